/*
 * Qt Test suite for the Gauge element, run in a shown window on a LiveElementSuite that provides
 * the simulated server box, host, client and the feed and settings helpers. Each slot builds a 400
 * x 400 gauge with makeGauge and drives it, either by feeding replies straight into the client or,
 * in againstServerBox, through the simulator. Checks read the face's options map, value and needle
 * properties, child items found by object name, and grabbed window pixels. init makes a fresh
 * client and log per slot, and cleanup destroys the gauge before the client.
 */
#include "backgroundmode.h"
#include "boatstate.h"
#include "elementfactory.h"
#include "elementfixture.h"
#include "elementsuite.h"
#include "gauge.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace ElementFixture;

namespace {

// Where the middle of a tick at a dial angle lies in a 400 x 400 element: the
// stage is scaled by 0.91 about the element's centre.
QPoint tickPixel(double angle, double radius)
{
    // Scales the radius about the centre (200, 200); angle 0 points up and positive angles turn
    // clockwise because screen y grows downward. E.g. angle 0 and radius 187 give r = 170.17 and
    // the point (200, 30); angle 90 gives (370, 200).
    const double r = 0.91 * radius;
    const double a = angle * M_PI / 180;
    return QPoint(int(std::lround(200 + r * std::sin(a))), int(std::lround(200 - r * std::cos(a))));
}

// The colour class of the tick at a pixel: of the pixels around it, the one
// that stands out most from the dial (antialiased thin lines blend).
QString tickColour(const QImage &image, const QPoint &at, bool day)
{
    // The dial colour each pixel is measured against: light grey by day, black by night.
    const QColor dial = day ? QColor(235, 235, 235) : QColor(Qt::black);
    QColor c = image.pixelColor(at);
    // Starting at -1 lets the first pixel win even at distance 0; on ties the earlier pixel is
    // kept.
    int best = -1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor p = image.pixelColor(at + QPoint(dx, dy));
            // Manhattan distance in RGB from the dial colour.
            const int distance = std::abs(p.red() - dial.red()) + std::abs(p.green() - dial.green())
                + std::abs(p.blue() - dial.blue());
            if (distance > best) {
                best = distance;
                c = p;
            }
        }
    // The tests run in this order, so a bright greenish pixel counts as green before white. An
    // unmatched pixel returns "other" with its hex name, which then shows in a failed comparison.
    if (c.green() > 60 && c.green() > 2 * c.red() && c.green() > 2 * c.blue())
        return QStringLiteral("green");
    if (c.red() > 100 && c.red() > 2 * c.green() && c.red() > 2 * c.blue())
        return QStringLiteral("red");
    if (c.red() > 150 && c.green() > 150 && c.blue() > 150)
        return QStringLiteral("white");
    if (c.red() < 70 && c.green() < 70 && c.blue() < 70)
        return QStringLiteral("black");
    return QStringLiteral("other %1").arg(c.name());
}

} // namespace

class tst_Gauge : public ElementFixture::LiveElementSuite
{
    Q_OBJECT
public:
    // Points the suite at the gauge's test address.
    tst_Gauge()
        : LiveElementSuite(TestAddress::host(TestAddress::Gauge))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void configure_data();
    void configure();
    void optionMerging();
    void needleAngle_data();
    void needleAngle();
    void replies_data();
    void replies();
    void degenerateScales_data();
    void degenerateScales();
    void limitTickColours_data();
    void limitTickColours();
    void againstServerBox();

private:
    Gauge *makeGauge(const QVariantMap &config, int mode = Night);
    QQuickItem *face() const { return m_gauge->item(); }
    QVariantMap options() const { return face()->property("options").toMap(); }
    void waitForScale();

    std::unique_ptr<Gauge> m_gauge;
    std::unique_ptr<LogCapture> m_log;
};

void tst_Gauge::initTestCase()
{
    registerElementTypes();
    startServerAndRoot();
    // The window must be exposed, since limitTickColours grabs its pixels.
    QVERIFY(m_host->exposed());
}

void tst_Gauge::init()
{
    m_client = std::make_unique<smallDataClient>();
    m_log = std::make_unique<LogCapture>();
}

void tst_Gauge::cleanup()
{
    // The gauge was built with the raw client pointer, so it is destroyed first; any face warning
    // logged during the slot then fails it.
    m_gauge.reset();
    m_client.reset();
    verifyNoFaceWarnings(m_log);
}

Gauge *tst_Gauge::makeGauge(const QVariantMap &config, int mode)
{
    m_gauge = std::make_unique<Gauge>(m_client.get());
    // On a failed placement the gauge stays in m_gauge and is freed in cleanup; callers wrap this
    // call in QVERIFY.
    if (!m_host->place(*m_gauge, config, QSize(400, 400), mode))
        return nullptr;
    return m_gauge.get();
}

// The scale canvas paints asynchronously after a change.
void tst_Gauge::waitForScale()
{
    auto *canvas = face()->findChild<QQuickItem *>(QStringLiteral("scale"));
    QVERIFY(canvas);
    // The spy is set up after the change, so the check relies on the paint not having happened
    // yet; it waits up to 3 seconds for one painted signal.
    QSignalSpy painted(canvas, SIGNAL(painted()));
    QVERIFY(painted.wait(3000));
}

// An empty config or ValueID 0 asks for 103, Unit 52 becomes unit 0, and NoDescription blanks name
// and unit text. Ids 40000 and -1 are refused: no request is sent, and request() stays at (103,
// 12, 1), unlike the (103, 0, 1) from an empty config. Name and unit text still reach the options.
void tst_Gauge::configure_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<ValueRequest>("request");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unitText");

    QTest::newRow("empty settings") << QVariantMap() << true << ValueRequest(103, 0, 1) << ""
                                    << "";
    QTest::newRow("ValueID 0 asks for 103")
        << settings({{"ValueID", 0}, {"Unit", 12}}) << true << ValueRequest(103, 12, 1) << ""
        << "kn";
    QTest::newRow("configured") << settings({{"ValueID", 112}, {"Unit", 3}, {"Name", "AWA"}}) << true
                                << ValueRequest(112, 3, 1) << "AWA"
                                << "deg";
    QTest::newRow("NoDescription") << settings(
        {{"ValueID", 112}, {"Unit", 3}, {"Name", "AWA"}, {"NoDescription", true}})
                                   << true << ValueRequest(112, 3, 1) << ""
                                   << "";
    QTest::newRow("unit 52 is no unit")
        << settings({{"ValueID", 112}, {"Unit", 52}}) << true << ValueRequest(112, 0, 1) << ""
        << "";
    QTest::newRow("id above range") << settings({{"ValueID", 40000}, {"Name", "Far"}, {"Unit", 1}}) << false
                                    << ValueRequest(103, 12, 1) << "Far"
                                    << "m";
    QTest::newRow("negative id") << settings({{"ValueID", -1}}) << false << ValueRequest(103, 12, 1) << ""
                                 << "";
}

void tst_Gauge::configure()
{
    QFETCH(QVariantMap, config);
    QFETCH(bool, requested);
    QFETCH(ValueRequest, request);
    QFETCH(QString, name);
    QFETCH(QString, unitText);

    // ignoreMessage fails the slot unless a warning matching this pattern appears, and keeps that
    // warning out of the test output.
    if (!requested)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Gauge: Integer is not a valid DataID\\.")));
    QVERIFY(makeGauge(config));
    QCOMPARE(m_gauge->hasRequest(), requested);
    // A refused id leaves the request as it was and adds nothing.
    QCOMPARE(m_gauge->request(), request);
    QCOMPARE(m_client->valueRequests().size(), requested ? 1 : 0);
    if (requested)
        QCOMPARE(m_client->valueRequests().first(), request);
    // The options are written either way.
    QCOMPARE(options().value(QStringLiteral("name")).toString(), name);
    QCOMPARE(options().value(QStringLiteral("unitText")).toString(), unitText);
    QCOMPARE(options().value(QStringLiteral("textSizeFactor")).toDouble(), 1.0);
    QCOMPARE(face()->findChild<QQuickItem *>(QStringLiteral("name"))->property("text").toString(), name);
    QCOMPARE(face()->findChild<QQuickItem *>(QStringLiteral("unit"))->property("text").toString(), unitText);

    // Without a request no reply reaches the face.
    feed(*m_client, m_gauge->request(), 7.0);
    QCOMPARE(face()->property("value_text").toString(),
             requested ? QStringLiteral("7") : QStringLiteral("0"));
}

void tst_Gauge::optionMerging()
{
    QVERIFY(makeGauge(settings({{"ValueID", 112},
                                {"maximumValue", 40},
                                {"labelStepSize", 5},
                                {"lowerLimitValue", 10},
                                {"name", "ignored"},
                                {"textSizeFactor", 2.5},
                                {"colour", "blue"}})));
    QVariantMap merged = options();
    QCOMPARE(merged.value(QStringLiteral("maximumValue")).toInt(), 40);
    QCOMPARE(merged.value(QStringLiteral("labelStepSize")).toInt(), 5);
    QCOMPARE(merged.value(QStringLiteral("lowerLimitValue")).toInt(), 10);
    // Keys the face does not declare are not added; name and factor are the
    // element's own and win over settings of the same names.
    QVERIFY(!merged.contains(QStringLiteral("colour")));
    QCOMPARE(merged.value(QStringLiteral("name")).toString(), QString());
    QCOMPARE(merged.value(QStringLiteral("textSizeFactor")).toDouble(), 1.0);
    // labelCount 9: the scale runs from 0 to 40 in steps of 5, giving 0, 5, ..., 40.
    QCOMPARE(face()->property("labelCount").toInt(), 9);

    // A later build without the scale keys keeps what the earlier one set,
    // not the face's initial values.
    m_gauge->configure(settings({{"ValueID", 112}, {"upperLimitValue", 30}, {"Name", "AWA"}}), 1.5);
    merged = options();
    QCOMPARE(merged.value(QStringLiteral("maximumValue")).toInt(), 40);
    QCOMPARE(merged.value(QStringLiteral("labelStepSize")).toInt(), 5);
    QCOMPARE(merged.value(QStringLiteral("lowerLimitValue")).toInt(), 10);
    QCOMPARE(merged.value(QStringLiteral("upperLimitValue")).toInt(), 30);
    // minimumDisplayAngle was never set, so it keeps the face's -135.
    QCOMPARE(merged.value(QStringLiteral("minimumDisplayAngle")).toInt(), -135);
    QCOMPARE(merged.value(QStringLiteral("name")).toString(), QStringLiteral("AWA"));
    QCOMPARE(merged.value(QStringLiteral("textSizeFactor")).toDouble(), 1.5);
    QCOMPARE(m_gauge->config().value(QStringLiteral("Name")).toString(), QStringLiteral("AWA"));
}

// On the default 0..20 scale over -135..135 degrees, the angle is -135 + 13.5 * value, truncated
// toward zero. 1.0 gives -121.5, so -121; 12.346 is first rounded to 12.35, giving 31.725, so 31.
// Values outside the scale pin at the ends. atZero is the angle of the initial 0 clamped into each
// scale.
void tst_Gauge::needleAngle_data()
{
    QTest::addColumn<QVariantMap>("scale");
    QTest::addColumn<int>("atZero");
    QTest::addColumn<double>("reply");
    QTest::addColumn<double>("needle");
    QTest::addColumn<int>("angle");

    const QVariantMap standard;
    QTest::newRow("middle") << standard << -135 << 10.0 << 10.0 << 0;
    QTest::newRow("maximum") << standard << -135 << 20.0 << 20.0 << 135;
    QTest::newRow("above the scale pins") << standard << -135 << 25.0 << 25.0 << 135;
    QTest::newRow("below the scale pins") << standard << -135 << -3.0 << -3.0 << -135;
    QTest::newRow("negative angle truncated toward zero") << standard << -135 << 1.0 << 1.0 << -121;
    QTest::newRow("two decimals, angle truncated") << standard << -135 << 12.346 << 12.35 << 31;
    const QVariantMap belowZero = settings({{"minimumValue", -10}, {"maximumValue", 10}});
    // On -10..10 the angle is 13.5 * value: -0.125 rounds away from zero to -0.13, giving -1.755,
    // so -1.
    QTest::newRow("halves away from zero") << belowZero << 0 << -0.125 << -0.13 << -1;
    QTest::newRow("below half a hundredth") << belowZero << 0 << 0.004999 << 0.0 << 0;
    // With the start angle above the end, the needle still turns clockwise from 135, so 10, half
    // way, lands at 135 + 135 = 270.
    QTest::newRow("reversed angles run clockwise")
        << settings({{"minimumDisplayAngle", 135}, {"maximumDisplayAngle", -135}}) << 135 << 10.0 << 10.0
        << 270;
    // Equal minimum and maximum leave the needle at the start angle whatever the value.
    QTest::newRow("empty range stays at the minimum angle")
        << settings({{"minimumValue", 5}, {"maximumValue", 5}}) << -135 << 7.0 << 7.0 << -135;
}

void tst_Gauge::needleAngle()
{
    QFETCH(QVariantMap, scale);
    QFETCH(int, atZero);
    QFETCH(double, reply);
    QFETCH(double, needle);
    QFETCH(int, angle);

    QVariantMap config = scale;
    config.insert(QStringLiteral("ValueID"), 112);
    config.insert(QStringLiteral("Unit"), 3);
    QVERIFY(makeGauge(config));
    // Before the first reply the needle shows 0, clamped into the scale.
    QCOMPARE(face()->property("value_text").toString(), QStringLiteral("0"));
    QCOMPARE(face()->property("needleAngle").toInt(), atZero);

    feed(*m_client, ValueRequest(112, 3, 1), reply);
    QCOMPARE(face()->property("value").toDouble(), needle);
    QCOMPARE(face()->property("needleAngle").toInt(), angle);
    auto *needleItem = face()->findChild<QQuickItem *>(QStringLiteral("needle"));
    QVERIFY(needleItem);
    // The needle turns there and about its foot, the centre of the stage.
    QTRY_COMPARE(needleItem->rotation(), qreal(angle));
    QCOMPARE(needleItem->transformOrigin(), QQuickItem::Bottom);
    // The needle's bottom middle, mapped into the face, must sit at the centre (200, 200) of the
    // 400 x 400 element.
    QCOMPARE(needleItem->mapToItem(face(), QPointF(needleItem->width() / 2, needleItem->height())),
             QPointF(200, 200));
}

void tst_Gauge::replies_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("needle");

    const QVariantMap oneDecimal = settings({{"TrailingDigits", 1}});
    QTest::newRow("formatted") << oneDecimal << QVariant(12.346) << 1 << "12.3" << 12.35;
    QTest::newRow("signed angle kind folds the text")
        << settings({{"Type", 4}, {"TrailingDigits", 1}}) << QVariant(190.0) << 1 << "-170.0" << 190.0;
    QTest::newRow("alarm shows like any value") << oneDecimal << QVariant(4.25) << 3 << "4.3" << 4.25;
    QTest::newRow("unreliable") << oneDecimal << QVariant(4.0) << 2 << "4.0" << 4.0;
    QTest::newRow("no data") << oneDecimal << QVariant(4.0) << 0 << "---" << 0.0;
    QTest::newRow("integer") << oneDecimal << QVariant(qint64(42)) << 1 << "---" << 0.0;
    QTest::newRow("text") << oneDecimal << QVariant(QStringLiteral("12:00")) << 1 << "---" << 0.0;
    QTest::newRow("not a number") << oneDecimal << QVariant(std::numeric_limits<double>::quiet_NaN()) << 1
                                  << "---" << 0.0;
    QTest::newRow("infinite") << oneDecimal << QVariant(std::numeric_limits<double>::infinity()) << 1 << "---"
                              << 0.0;
}

void tst_Gauge::replies()
{
    QFETCH(QVariantMap, config);
    QFETCH(QVariant, value);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(double, needle);

    config.insert(QStringLiteral("ValueID"), 112);
    config.insert(QStringLiteral("Unit"), 3);
    QVERIFY(makeGauge(config));
    // A valid first reply of 9.0 makes a later reset of the needle to 0 visible as a change.
    feed(*m_client, ValueRequest(112, 3, 1), 9.0);
    QCOMPARE(face()->property("value").toDouble(), 9.0);

    feed(*m_client, ValueRequest(112, 3, 1), value, status);
    QCOMPARE(face()->property("value_text").toString(), text);
    QCOMPARE(face()->property("value").toDouble(), needle);
    QCOMPARE(face()->findChild<QQuickItem *>(QStringLiteral("valueText"))->property("text").toString(), text);
}

// The default 0..20 scale with step 2 gives 11 labels 27 degrees apart (270 / 10). A step of zero,
// a negative step or one larger than the range leaves one label and no step. A step that is too
// fine is capped at 51 labels, 270 / 50 = 5.4 degrees. On 0..1000 the value 10 lands at -135 + 270
// * 10 / 1000 = -132.3, so -132.
void tst_Gauge::degenerateScales_data()
{
    QTest::addColumn<QVariantMap>("scale");
    QTest::addColumn<int>("labelCount");
    QTest::addColumn<double>("angleStep");
    QTest::addColumn<int>("angleOfTen");

    QTest::newRow("standard") << QVariantMap() << 11 << 27.0 << 0;
    QTest::newRow("step 0") << settings({{"labelStepSize", 0}}) << 1 << 0.0 << 0;
    QTest::newRow("negative step") << settings({{"labelStepSize", -2}}) << 1 << 0.0 << 0;
    QTest::newRow("tiny step is capped") << settings({{"labelStepSize", 1e-6}}) << 51 << 5.4 << 0;
    QTest::newRow("step 1 on a long scale is capped")
        << settings({{"maximumValue", 1000}, {"labelStepSize", 1}}) << 51 << 5.4 << -132;
    QTest::newRow("step beyond the range") << settings({{"labelStepSize", 100}}) << 1 << 0.0 << 0;
    // Four labels 90 degrees apart; the fed 10 lies far above 0.3 and pins at 135.
    QTest::newRow("decimal step") << settings({{"maximumValue", 0.3}, {"labelStepSize", 0.1}}) << 4 << 90.0
                                  << 135;
    // minimumValue 20 equals the default maximum, so the range is empty and the needle stays at
    // -135.
    QTest::newRow("empty range") << settings({{"minimumValue", 20}}) << 1 << 0.0 << -135;
    QTest::newRow("text that is no number keeps the default")
        << settings({{"labelStepSize", "wide"}}) << 11 << 27.0 << 0;
    // Extreme minor tick counts must end up between 0 and 20, as degenerateScales checks.
    QTest::newRow("many minor ticks") << settings({{"minorTickmarkCount", 100000}}) << 11 << 27.0 << 0;
    QTest::newRow("negative minor ticks") << settings({{"minorTickmarkCount", -3}}) << 11 << 27.0 << 0;
}

void tst_Gauge::degenerateScales()
{
    QFETCH(QVariantMap, scale);
    QFETCH(int, labelCount);
    QFETCH(double, angleStep);
    QFETCH(int, angleOfTen);

    // From a standard scale, so that the canvas repaints for the new one.
    QVERIFY(makeGauge(settings({{"ValueID", 112}, {"Unit", 3}})));
    scale.insert(QStringLiteral("ValueID"), 112);
    scale.insert(QStringLiteral("Unit"), 3);
    // Reconfigures the placed gauge with factor 1.0, so the scale change triggers a repaint.
    m_gauge->configure(scale, 1.0);
    waitForScale();
    QCOMPARE(face()->property("labelCount").toInt(), labelCount);
    // Both sides are shifted by 1 because qFuzzyCompare cannot compare against 0.0, which several
    // rows expect.
    QVERIFY(qFuzzyCompare(face()->property("angleStep").toDouble() + 1, angleStep + 1));
    QVERIFY(face()->property("minorTickmarkCount").toInt() >= 0);
    QVERIFY(face()->property("minorTickmarkCount").toInt() <= 20);
    feed(*m_client, ValueRequest(112, 3, 1), 10.0);
    QCOMPARE(face()->property("needleAngle").toInt(), angleOfTen);
}

void tst_Gauge::limitTickColours_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("colour");

    // 0 to 20 in steps of 2 over -135..135 degrees (27 degrees apart), limits
    // 5 and 15, four minor ticks between majors (5.4 degrees apart).
    QTest::newRow("0 below the lower limit") << int(Night) << -135.0 << 187.0 << "green";
    QTest::newRow("4 below the lower limit") << int(Night) << -81.0 << 187.0 << "green";
    QTest::newRow("6 inside") << int(Night) << -54.0 << 187.0 << "white";
    QTest::newRow("14 inside") << int(Night) << 54.0 << 187.0 << "white";
    QTest::newRow("16 above the upper limit") << int(Night) << 81.0 << 187.0 << "red";
    QTest::newRow("20 above the upper limit") << int(Night) << 135.0 << 187.0 << "red";
    // Radius 190 samples a minor tick. Minors take the colour of the major before them: three
    // minors after 4 lie at 4 + 3 * 0.4 = 5.2, past the lower limit 5, yet stay green; four after
    // 14 lie at 15.6 and stay white.
    QTest::newRow("minor after 4 takes its colour") << int(Night) << -81.0 + 3 * 5.4 << 190.0 << "green";
    QTest::newRow("minor after 14 takes its colour") << int(Night) << 54.0 + 4 * 5.4 << 190.0 << "white";
    QTest::newRow("minor after 16") << int(Night) << 81.0 + 2 * 5.4 << 190.0 << "red";
    // By day, inside ticks are black on the light dial rather than white.
    QTest::newRow("day: 10 inside") << int(Day) << 0.0 << 187.0 << "black";
    QTest::newRow("day: 2 below") << int(Day) << -108.0 << 187.0 << "green";
    QTest::newRow("day: 18 above") << int(Day) << 108.0 << 187.0 << "red";
}

void tst_Gauge::limitTickColours()
{
    QFETCH(int, mode);
    QFETCH(double, angle);
    QFETCH(double, radius);
    QFETCH(QString, colour);

    m_host->setClearColor(mode == Day ? Qt::white : Qt::black);
    // The gauge is built in the opposite scheme, so setBackground below changes the face and the
    // scale repaints for waitForScale.
    QVERIFY(makeGauge(settings({{"ValueID", 112}, {"Unit", 3}}), mode == Day ? Night : Day));
    // The needle away from every sampled tick.
    feed(*m_client, ValueRequest(112, 3, 1), 11.0);
    m_gauge->setBackground(mode);
    waitForScale();
    const QPoint at = tickPixel(angle, radius);
    // QTRY retries the grab until the colour matches, since the repainted scale may reach the
    // window later.
    QTRY_COMPARE(tickColour(m_host->grab(), at, mode == Day), colour);
}

void tst_Gauge::againstServerBox()
{
    QVERIFY(makeGauge(settings({{"ValueID", 112}, {"Unit", 3}, {"TrailingDigits", 1}})));
    // A second request for the same id with unit 17 goes directly to the client, next to the
    // gauge's own (112, 3, 1).
    QVERIFY(m_client->addValueRequest(ValueRequest(112, 17, 1)));
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, 12.346, 1); });

    QSignalSpy replies(m_client.get(), &smallDataClient::dataReceived);
    // One poll of the server; the reply 12.346 shows as 12.3, with the needle at 12.35.
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 2000);
    QCOMPARE(face()->property("value_text").toString(), QStringLiteral("12.3"));
    QCOMPARE(face()->property("value").toDouble(), 12.35);

    // A hidden gauge ignores replies.
    face()->setVisible(false);
    // The simulated value changes while the face is hidden, so after the second reply the text
    // still reads 12.3.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, 3.0, 1); });
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 2000);
    QCOMPARE(face()->property("value_text").toString(), QStringLiteral("12.3"));

    face()->setVisible(true);
    // No new value is set here; the first reply after the face is shown again carries the 3.0
    // stored earlier.
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 3, 2000);
    QCOMPARE(face()->property("value_text").toString(), QStringLiteral("3.0"));
}

QTEST_MAIN(tst_Gauge)
#include "tst_gauge.moc"
