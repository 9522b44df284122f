/*
 * Tests the Value element against a simulated server. It covers how settings become a value
 * request, description and unit text, and how replies are formatted into valueStr and its
 * zero-digit twin dummyStr. It also covers alarms, hidden items, repeated replies, new settings,
 * the no-data watchdog, colours per background mode, fixed placement and plain face texts. Before
 * each test, init clears any server fault, sets data 112 to 38.0 and 103 to 5.0 with status 1,
 * then makes a fresh client. cleanup destroys the element before that client.
 */
#include "backgroundmode.h"
#include "boatstate.h"
#include "displayhelpers.h"
#include "elementfixture.h"
#include "elementsuite.h"
#include "livevalueservice.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "value.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using ElementFixture::ElementHost;
using ElementFixture::settings;

using Fault = LiveValueService::Fault;

namespace {

// These strings are compared exactly, surrounding spaces included.
const QString noData = QStringLiteral(" no data  ");
const QString alarmText = QStringLiteral(" ALARM  ");

} // namespace

class tst_Value : public ElementFixture::LiveElementSuite
{
    Q_OBJECT
public:
    tst_Value()
        : LiveElementSuite(TestAddress::host(TestAddress::Value))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void configure_data();
    void configure();
    void texts_data();
    void texts();
    void alarmOnColourDisplay();
    void alarmBlinksOnMonochrome();
    void ignoresOtherRequestsAndHiddenItem();
    void equalRepliesChangeNothing();
    void newSettingsBlankTheValue();
    void watchdog();
    void colours_data();
    void colours();
    void invertedElementStaysInvertedThroughAlarm();
    void configureFixed();
    void serverTextsArePlain();

private:
    // Places a fresh 300 x 200 element in the given background mode and returns null when
    // placement fails.
    Value *makeValue(const QVariantMap &config, int mode = Night);
    QString valueStr() const { return m_value->item()->property("valueStr").toString(); }

    std::unique_ptr<Value> m_value;
};

void tst_Value::initTestCase()
{
    startServerAndRoot();
}

void tst_Value::init()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.liveValues()->setFault({});
        sim.boat()->setValue(112, 38.0, 1);
        sim.boat()->setValue(103, 5.0, 1);
    });
    m_client = std::make_unique<smallDataClient>();
}

void tst_Value::cleanup()
{
    m_value.reset();
    m_client.reset();
}

Value *tst_Value::makeValue(const QVariantMap &config, int mode)
{
    m_value = std::make_unique<Value>(m_client.get());
    return m_host->place(*m_value, config, QSize(300, 200), mode) ? m_value.get() : nullptr;
}

void tst_Value::configure_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<int>("dataId");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("unitText");

    // Empty settings still request data 103 with unit 0 and show the placeholder description.
    QTest::newRow("empty settings") << QVariantMap() << true << 103 << 0 << "Unconfigured Element"
                                    << "";
    QTest::newRow("no ValueID, unit kn")
        << settings({{"Unit", 12}}) << true << 103 << 12 << "Unconfigured Element"
        << "kn";
    QTest::newRow("configured") << settings({{"ValueID", 112}, {"Name", "AWA"}, {"Unit", 3}}) << true << 112
                                << 3 << "AWA"
                                << "deg";
    QTest::newRow("NoDescription") << settings(
        {{"ValueID", 112}, {"Name", "AWA"}, {"Unit", 3}, {"NoDescription", true}})
                                   << true << 112 << 3 << ""
                                   << "";
    // Unit 52 is requested as unit 0 and shows no unit text.
    QTest::newRow("unit 52 is no unit")
        << settings({{"ValueID", 112}, {"Unit", 52}}) << true << 112 << 0 << "Unconfigured Element"
        << "";
    // Unit 4 shows the masculine ordinal sign U+00BA before C.
    QTest::newRow("degree Celsius") << settings({{"ValueID", 108}, {"Unit", 4}}) << true << 108 << 4
                                    << "Unconfigured Element" << QStringLiteral("\u00BA") + "C";
    // An id above range gives no request but keeps the configured name.
    QTest::newRow("id above range") << settings({{"ValueID", 40000}, {"Name", "Far"}}) << false << 0 << 0
                                    << "Far"
                                    << "";
    QTest::newRow("negative id") << settings({{"ValueID", -4}}) << false << 0 << 0 << "Unconfigured Element"
                                 << "";
}

void tst_Value::configure()
{
    QFETCH(QVariantMap, config);
    QFETCH(bool, requested);
    QFETCH(int, dataId);
    QFETCH(int, unit);
    QFETCH(QString, description);
    QFETCH(QString, unitText);

    // Every row without a request logs the DataID warning, the negative id included.
    if (!requested)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Integer is not a valid DataID")));
    QVERIFY(makeValue(config));
    QCOMPARE(m_value->hasRequest(), requested);
    QCOMPARE(m_value->item()->property("description").toString(), description);
    QCOMPARE(m_value->item()->property("unitStr").toString(), unitText);
    if (requested) {
        // A configured element requests its data id and unit with flag 1, and does so exactly
        // once.
        QCOMPARE(m_value->request(), ValueRequest(dataId, unit, 1));
        QCOMPARE(m_client->valueRequests(), QVector<ValueRequest> {ValueRequest(dataId, unit, 1)});
    } else {
        QVERIFY(m_client->valueRequests().isEmpty());
        // Without a request the element shows "no data" once the watchdog fires.
        QTRY_COMPARE_WITH_TIMEOUT(valueStr(), noData, 3000);
    }
}

void tst_Value::texts_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<int>("dataId");
    QTest::addColumn<QVariant>("value"); // in base units
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("twin");
    QTest::addColumn<int>("indicator");

    // Type 4 with AngleIndicator shows the magnitude and gives the side as indicator -1 or 1. Zero
    // counts as 1, and the indicator is 0 without data.
    const QVariantMap signedAngle = settings(
        {{"ValueID", 112}, {"Unit", 3}, {"Type", 4}, {"AngleIndicator", true}, {"TrailingDigits", 1}});
    QTest::newRow("port angle") << signedAngle << 112 << QVariant(-35.2) << 1 << "35.2"
                                << "00.0" << -1;
    QTest::newRow("starboard angle") << signedAngle << 112 << QVariant(12.0) << 1 << "12.0"
                                     << "00.0" << 1;
    QTest::newRow("zero angle") << signedAngle << 112 << QVariant(0.0) << 1 << "0.0"
                                << "0.0" << 1;
    QTest::newRow("no arrow without data")
        << signedAngle << 112 << QVariant(-35.2) << 0 << noData << noData << 0;
    // Without the indicator, the sign stays in both the text and the twin.
    QVariantMap noIndicator = signedAngle;
    noIndicator.remove(QStringLiteral("AngleIndicator"));
    QTest::newRow("signed angle, no indicator") << noIndicator << 112 << QVariant(-35.2) << 1 << "-35.2"
                                                << "-00.0" << 0;
    QVariantMap heading = signedAngle;
    heading.insert(QStringLiteral("Type"), 3);
    // Type 3 wraps -10 into 350.0 and has no arrow.
    QTest::newRow("kind 3 has no arrow") << heading << 112 << QVariant(-10.0) << 1 << "350.0"
                                         << "000.0" << 0;

    const QVariantMap oneDecimal = settings({{"ValueID", 112}, {"Unit", 3}, {"TrailingDigits", 1}});
    // The twin keeps the shown text's layout with every digit as 0, so 123.4 becomes 000.0 and
    // -8.5 becomes -0.0.
    QTest::newRow("twin of 123.4") << oneDecimal << 112 << QVariant(123.4) << 1 << "123.4"
                                   << "000.0" << 0;
    QTest::newRow("twin of -8.5") << oneDecimal << 112 << QVariant(-8.5) << 1 << "-8.5"
                                  << "-0.0" << 0;
    // Status 2 values are shown, and 7.25 rounds to 7.3 at one decimal.
    QTest::newRow("unreliable is shown") << oneDecimal << 112 << QVariant(7.25) << 2 << "7.3"
                                         << "0.0" << 0;
    QTest::newRow("not a number") << oneDecimal << 112 << QVariant(std::numeric_limits<double>::quiet_NaN())
                                  << 1 << noData << noData << 0;
    // 5 m/s times about 1.944 gives 9.72 kn at two decimals.
    QTest::newRow("knots from m/s") << settings({{"ValueID", 103}, {"Unit", 12}, {"TrailingDigits", 2}})
                                    << 103 << QVariant(5.0) << 1 << "9.72"
                                    << "0.00" << 0;
    // An integer value shows no decimals, whatever TrailingDigits says.
    QTest::newRow("integer ignores decimals")
        << settings({{"ValueID", 124}, {"TrailingDigits", 2}}) << 124 << QVariant(qint64(42)) << 1 << "42"
        << "00" << 0;
    // Text values pass unchanged, markup included, and only their digits are zeroed in the twin.
    QTest::newRow("text as it is") << settings({{"ValueID", 125}}) << 125
                                   << QVariant(QStringLiteral("<b>54 19.120N</b>")) << 1
                                   << "<b>54 19.120N</b>"
                                   << "<b>00 00.000N</b>" << 0;
}

void tst_Value::texts()
{
    QFETCH(QVariantMap, config);
    QFETCH(int, dataId);
    QFETCH(QVariant, value);
    QFETCH(int, status);
    QFETCH(QString, shown);
    QFETCH(QString, twin);
    QFETCH(int, indicator);

    // The value is set before the element exists, so the first poll already answers its request.
    m_sim.run([&](ServerBoxSim &sim) { sim.boat()->setValue(dataId, value, status); });
    QVERIFY(makeValue(config));
    poll();
    QCOMPARE(valueStr(), shown);
    QCOMPARE(m_value->item()->property("dummyStr").toString(), twin);
    QCOMPARE(m_value->item()->property("indicator").toInt(), indicator);
    // None of these statuses raises the alarm.
    QVERIFY(!m_value->item()->property("alarm").toBool());
}

void tst_Value::alarmOnColourDisplay()
{
    const QVariantMap config
        = settings({{"ValueID", 112}, {"Unit", 3}, {"TrailingDigits", 1}, {"Color", "yellow"}});
    QVERIFY(makeValue(config, Night));
    QQuickItem *face = m_value->item();

    // Status 3 raises the alarm: the fill turns #990000 by night while the value keeps its
    // configured yellow.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, 41.0, 3); });
    poll();
    QCOMPARE(valueStr(), QStringLiteral("41.0"));
    QVERIFY(face->property("alarm").toBool());
    QCOMPARE(face->property("color").value<QColor>(), QColor(QStringLiteral("#990000")));
    QCOMPARE(face->property("valuecolor").value<QColor>(), QColor(Qt::yellow));

    // By day the alarm fill is #FF4444, and the value colour goes through adaptColorDay.
    m_value->setBackground(Day);
    QCOMPARE(face->property("color").value<QColor>(), QColor(QStringLiteral("#FF4444")));
    QCOMPARE(face->property("valuecolor").value<QColor>(), adaptColorDay(Qt::yellow));

    // The alarm ends with the next valid value.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setStatus(112, 1); });
    poll();
    QVERIFY(!face->property("alarm").toBool());
    // With the alarm over, the fill is transparent again and the last value stays.
    QCOMPARE(face->property("color").value<QColor>(), QColor(Qt::transparent));
    QCOMPARE(valueStr(), QStringLiteral("41.0"));
}

void tst_Value::alarmBlinksOnMonochrome()
{
    QVERIFY(makeValue(settings({{"ValueID", 112}, {"Unit", 3}}), MonoNight));
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, 41.0, 3); });

    // Two updates of " ALARM  " alternate with two of the value, starting
    // with " ALARM  "; the face never gets the alarm fill.
    const QStringList expected {alarmText, QStringLiteral("41"), QStringLiteral("41"), alarmText,
                                alarmText, QStringLiteral("41"), QStringLiteral("41")};
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        poll();
        seen << valueStr();
        QVERIFY(!m_value->item()->property("alarm").toBool());
    }
    QCOMPARE(seen, expected);
    // Without a configured colour, monochrome night draws the value white.
    QCOMPARE(m_value->item()->property("valuecolor").value<QColor>(), QColor(Qt::white));

    // A valid value ends the blinking at once.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setStatus(112, 1); });
    poll();
    QCOMPARE(valueStr(), QStringLiteral("41"));
}

void tst_Value::ignoresOtherRequestsAndHiddenItem()
{
    // Unit 12 gives knots at one decimal; the extra requests below share data id 103.
    QVERIFY(makeValue(settings({{"ValueID", 103}, {"Unit", 12}, {"TrailingDigits", 1}})));
    // The same data id in metres per second and with another flag on the same
    // channel: only the element's own request counts.
    QVERIFY(m_client->addValueRequest(ValueRequest(103, 17, 1)));
    QVERIFY(m_client->addValueRequest(ValueRequest(103, 12, 0)));
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(103, 5.0, 1); });
    poll();
    // 5 m/s shows as 9.7 kn, so only the element's own unit 12 reply was used.
    QCOMPARE(valueStr(), QStringLiteral("9.7"));

    // While hidden, the element ignores replies, so neither the new value nor status 3 reaches the
    // face.
    m_value->item()->setVisible(false);
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(103, 6.0, 3); });
    poll();
    QCOMPARE(valueStr(), QStringLiteral("9.7"));
    QVERIFY(!m_value->item()->property("alarm").toBool());

    m_value->item()->setVisible(true);
    poll();
    // Once the item is visible again, the next poll shows 6 m/s as 11.7 kn.
    QCOMPARE(valueStr(), QStringLiteral("11.7"));
}

void tst_Value::equalRepliesChangeNothing()
{
    const QVariantMap config = settings(
        {{"ValueID", 112}, {"Unit", 3}, {"Type", 4}, {"AngleIndicator", true}, {"TrailingDigits", 1}});
    QVERIFY(makeValue(config));
    // Status 3 puts the element in alarm, so the repeat also covers the alarm and colour signals.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, -20.0, 3); });
    poll();
    QCOMPARE(valueStr(), QStringLiteral("20.0"));

    QQuickItem *face = m_value->item();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char *signal :
         {"valueStrChanged()", "dummyStrChanged()", "indicatorChanged()", "alarmChanged()",
          "valuecolorChanged()", "bgmodeChanged()", "descriptionChanged()"}) {
        // The "2" prefix is the code SIGNAL() puts before a signature, which QSignalSpy expects.
        // isValid confirms that each signal exists on the face.
        spies.push_back(std::make_unique<QSignalSpy>(face, QByteArray("2") + signal));
        QVERIFY(spies.back()->isValid());
    }
    // An identical second reply must emit none of these signals.
    poll();
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
}

void tst_Value::newSettingsBlankTheValue()
{
    const QVariantMap config = settings({{"ValueID", 112}, {"Unit", 3}});
    QVERIFY(makeValue(config));
    poll();
    // With no TrailingDigits set, 38.0 shows as 38.
    QCOMPARE(valueStr(), QStringLiteral("38"));

    // The same settings again keep the value; new ones blank it until the next reply.
    m_value->configure(config, 1.0);
    QCOMPARE(valueStr(), QStringLiteral("38"));
    QVariantMap changed = config;
    changed.insert(QStringLiteral("TrailingDigits"), 2);
    // Changed settings blank the value at once and take the second argument as userFactor; the
    // next poll then shows 38.00 with two decimals.
    m_value->configure(changed, 1.5);
    QCOMPARE(valueStr(), QString());
    QCOMPARE(m_value->item()->property("userFactor").toDouble(), 1.5);
    poll();
    QCOMPARE(valueStr(), QStringLiteral("38.00"));
}

void tst_Value::watchdog()
{
    QVERIFY(makeValue(settings({{"ValueID", 112}, {"Unit", 3}})));
    // Nothing has been asked: "no data" after the first second.
    QTRY_COMPARE_WITH_TIMEOUT(valueStr(), noData, 3000);

    // The first poll answers with 38, replacing "no data".
    poll();
    QCOMPARE(valueStr(), QStringLiteral("38"));
    // Timing starts just before the fault, so 3000 ms or more shows that the shorter first-second
    // timeout did not apply.
    QElapsedTimer silence;
    silence.start();
    // Replies stop: "no data" again after four seconds, not after one.
    m_sim.run([](ServerBoxSim &sim) {
        Fault fault;
        fault.kind = Fault::Silence;
        sim.liveValues()->setFault(fault);
    });
    QTRY_COMPARE_WITH_TIMEOUT(valueStr(), noData, 8000);
    QVERIFY2(silence.elapsed() >= 3000, qPrintable(QString::number(silence.elapsed())));
}

void tst_Value::colours_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QString>("bgmode");
    QTest::addColumn<QColor>("valuecolor");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("textcolor");

    const QColor none(Qt::transparent);
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // Without a valid colour the value is red, or (200, 0, 0) by day.
    QTest::newRow("no colour is red by night")
        << int(Night) << QVariantMap() << "night" << QColor(Qt::red) << none << white;
    QTest::newRow("red by day") << int(Day) << QVariantMap() << "day" << QColor(200, 0, 0) << none << black;
    QTest::newRow("invalid name is red")
        << int(Night) << settings({{"Color", "notacolour"}}) << "night" << QColor(Qt::red) << none << white;
    // By night a very dark colour is lifted, turning #000050 into (0, 0, 115).
    QTest::newRow("dark blue lifted by night")
        << int(Night) << settings({{"Color", "#000050"}}) << "night" << QColor(0, 0, 115) << none << white;
    QTest::newRow("named colour") << int(Night) << settings({{"Color", "lime"}}) << "night"
                                  << QColor(0, 255, 0) << none << white;
    // Inverted flips the scheme. On a night view the element uses day colours with a white fill;
    // on a day view it uses night colours with a black fill.
    QTest::newRow("inverted on night") << int(Night) << settings({{"Color", "yellow"}, {"Inverted", true}})
                                       << "day" << QColor(200, 200, 0) << white << black;
    QTest::newRow("inverted on day") << int(Day) << settings({{"Color", "yellow"}, {"Inverted", true}})
                                     << "night" << QColor(Qt::yellow) << black << white;
    // Monochrome modes ignore the configured colour: white by night, black by day.
    QTest::newRow("MonoNight") << int(MonoNight) << settings({{"Color", "yellow"}}) << "night" << white
                               << none << white;
    QTest::newRow("MonoDay") << int(MonoDay) << settings({{"Color", "yellow"}}) << "day" << black << none
                             << black;
    QTest::newRow("inverted on MonoNight")
        << int(MonoNight) << settings({{"Inverted", true}}) << "day" << black << white << black;
    // Without a background mode, the element behaves as it does by night.
    QTest::newRow("no mode yet") << NoBackground << settings({{"Color", "#000050"}}) << "night"
                                 << QColor(0, 0, 115) << none << white;
}

void tst_Value::colours()
{
    QFETCH(int, mode);
    QFETCH(QVariantMap, config);
    QFETCH(QString, bgmode);
    QFETCH(QColor, valuecolor);
    QFETCH(QColor, fill);
    QFETCH(QColor, textcolor);

    config.insert(QStringLiteral("ValueID"), 112);
    // The element starts in a different mode from the row's, so setBackground below is a real
    // change; Night rows start in Day and all others start in Night.
    QVERIFY(makeValue(config, Night == mode ? Day : Night));
    m_value->setBackground(mode);
    QQuickItem *face = m_value->item();
    QCOMPARE(face->property("bgmode").toString(), bgmode);
    QCOMPARE(face->property("valuecolor").value<QColor>(), valuecolor);
    QCOMPARE(face->property("color").value<QColor>(), fill);
    QCOMPARE(face->property("textcolor").value<QColor>(), textcolor);
}

void tst_Value::invertedElementStaysInvertedThroughAlarm()
{
    // Inverted on a night view, the face uses the day scheme from the start.
    QVERIFY(makeValue(settings({{"ValueID", 112}, {"Unit", 3}, {"Inverted", true}}), Night));
    QQuickItem *face = m_value->item();
    QCOMPARE(face->property("bgmode").toString(), QStringLiteral("day"));

    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, 41.0, 3); });
    poll();
    QVERIFY(face->property("alarm").toBool());
    QCOMPARE(face->property("bgmode").toString(), QStringLiteral("day"));
    // The alarm fill is the day one, #FF4444, because the inverted face is in day mode.
    QCOMPARE(face->property("color").value<QColor>(), QColor(QStringLiteral("#FF4444")));

    // A rebuild re-applies the view's mode while the alarm lasts.
    m_value->setBackground(Night);
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setStatus(112, 1); });
    poll();
    QVERIFY(!face->property("alarm").toBool());
    QCOMPARE(face->property("bgmode").toString(), QStringLiteral("day"));
    // After the alarm, the inverted white fill returns and bgmode is still day.
    QCOMPARE(face->property("color").value<QColor>(), QColor(Qt::white));
}

void tst_Value::configureFixed()
{
    m_value = std::make_unique<Value>(m_client.get());
    // The item is created without place(), so its configuration comes only from the fixed calls
    // below.
    m_value->createItem(m_host->engine(), m_host->root());
    QVERIFY(m_value->item());

    QTest::ignoreMessage(QtDebugMsg, "calling static init of value 0");
    // The map has no entry for id 0, so the element falls back to data 103 with unit 0 and the
    // placeholder description, and stores 103 as its ValueID.
    m_value->configureFixed(
        0, QVariantMap {{QStringLiteral("112"), QVariantMap {{QStringLiteral("Name"), "AWA"}}}});
    QCOMPARE(m_value->request(), ValueRequest(103, 0, 1));
    QCOMPARE(m_value->item()->property("description").toString(), QStringLiteral("Unconfigured Element"));
    QCOMPARE(m_value->config().value(QStringLiteral("ValueID")).toInt(), 103);

    const QVariantMap valueConfigs {
        {QStringLiteral("112"),
         settings({{"Name", "AWA"}, {"Unit", 3}, {"Type", 4}, {"TrailingDigits", 1}})}};
    QTest::ignoreMessage(QtDebugMsg, "calling static init of value 112");
    // Sets position and size and takes id 112's settings from the map: unit 3, name AWA and
    // userFactor 1.0.
    m_value->placeFixed(5, 6, 70, 80, 112, valueConfigs);
    QCOMPARE(m_value->item()->position(), QPointF(5, 6));
    QCOMPARE(m_value->item()->size(), QSizeF(70, 80));
    QCOMPARE(m_value->request(), ValueRequest(112, 3, 1));
    QCOMPARE(m_value->item()->property("description").toString(), QStringLiteral("AWA"));
    QCOMPARE(m_value->item()->property("userFactor").toDouble(), 1.0);
    QCOMPARE(m_value->config().value(QStringLiteral("ValueID")).toInt(), 112);

    // The item is attached to the host's root before values are fed.
    m_value->item()->setParentItem(m_host->root());
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, -12.34, 1); });
    poll();
    // Type 4 without AngleIndicator keeps the sign, so -12.34 shows as -12.3 at one decimal.
    QCOMPARE(valueStr(), QStringLiteral("-12.3"));
}

void tst_Value::serverTextsArePlain()
{
    // Names, values and units come from the server: no text of the face may
    // read them as rich text.
    QVERIFY(makeValue(settings({{"ValueID", 125}, {"Name", "<i>Position</i>"}})));
    int texts = 0;
    for (QQuickItem *child : m_value->item()->findChildren<QQuickItem *>()) {
        // Only items whose exact class is QQuickText are checked.
        if (qstrcmp(child->metaObject()->className(), "QQuickText") != 0)
            continue;
        ++texts;
        QCOMPARE(child->property("textFormat").toInt(), 0); // Text.PlainText
    }
    // At least four texts must exist, so a face whose texts are missing cannot pass.
    QVERIFY(texts >= 4);
}

QTEST_MAIN(tst_Value)
#include "tst_value.moc"
