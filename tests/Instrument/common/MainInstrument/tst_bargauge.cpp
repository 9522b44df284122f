/*
 * Drives the bar gauge element, horizontal and vertical, through a live host. Each test builds a
 * BarGauge on a fresh smallDataClient through makeBar, places its face item in the host, then
 * feeds replies or reconfigures it and checks the face's properties and pixels of the grabbed
 * frame. init creates the client and log capture for every test, and cleanup destroys the bar
 * before the client. The last test takes its value from a simulated server box instead of feeding
 * the reply directly.
 */
#include "backgroundmode.h"
#include "bargauge.h"
#include "boatstate.h"
#include "elementfactory.h"
#include "elementfixture.h"
#include "elementsuite.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QJSValue>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace ElementFixture;

namespace {

// Element sizes of the tests: a bar 400 long either way. Horizontal: from
// x 50, top at y 112.5, 25 thick. Vertical: from y 50 (the maximum), x 100,
// 50 thick.
const QSize horizontalSize(500, 250);
const QSize verticalSize(250, 500);

// The colour between the two limits: the two inner gradient stops must carry it, and pixels
// sampled in the middle band must match it.
const QColor safe(QStringLiteral("#fdbf2c"));

// Adds value id 112 and unit 3, the request that the tests answer with feed(..., ValueRequest(112,
// 3, 1), ...); the row's scale settings pass through unchanged.
QVariantMap withValue(QVariantMap config)
{
    config.insert(QStringLiteral("ValueID"), 112);
    config.insert(QStringLiteral("Unit"), 3);
    return config;
}

} // namespace

// Each slot gets its own client and log capture from init. Because makeBar replaces m_bar, a test
// that builds twice destroys the first bar.
class tst_BarGauge : public ElementFixture::LiveElementSuite
{
    Q_OBJECT
public:
    tst_BarGauge()
        : LiveElementSuite(TestAddress::host(TestAddress::BarGauge))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void faces();
    void configure();
    void positions_data();
    void positions();
    void gradient_data();
    void gradient();
    void labels();
    void minorTicks_data();
    void minorTicks();
    void fill();
    void replies_data();
    void replies();
    void alarm();
    void degenerateScales_data();
    void degenerateScales();
    void againstServerBox();

private:
    // Returns null when placing fails, which is why callers wrap it in QVERIFY; the mode defaults
    // to Night.
    BarGauge *makeBar(bool vertical, const QVariantMap &config, int mode = Night);
    QQuickItem *face() const { return m_bar->item(); }
    // Finds a descendant of the face by object name, searching recursively.
    QQuickItem *child(const char *name) const { return face()->findChild<QQuickItem *>(QLatin1String(name)); }

    // Reset in cleanup before the client it was built on.
    std::unique_ptr<BarGauge> m_bar;
    std::unique_ptr<LogCapture> m_log;
};

void tst_BarGauge::initTestCase()
{
    // A single 500x500 host serves every test; both element sizes fit inside it.
    startServerAndRoot(QSize(500, 500));
    QVERIFY(m_host->exposed());
    // The black clear colour gives the pixel checks a dark background, so points with no tick read
    // near zero brightness.
    m_host->setClearColor(Qt::black);
}

void tst_BarGauge::init()
{
    m_client = std::make_unique<smallDataClient>();
    m_log = std::make_unique<LogCapture>();
}

void tst_BarGauge::cleanup()
{
    // The bar goes first because it holds the client's raw pointer from makeBar.
    m_bar.reset();
    m_client.reset();
    verifyNoFaceWarnings(m_log);
}

BarGauge *tst_BarGauge::makeBar(bool vertical, const QVariantMap &config, int mode)
{
    m_bar = std::make_unique<BarGauge>(m_client.get(), vertical);
    // Horizontal bars get 500x250 and vertical bars 250x500, the sizes that the geometry in the
    // tests assumes.
    if (!m_host->place(*m_bar, config, vertical ? verticalSize : horizontalSize, mode))
        return nullptr;
    return m_bar.get();
}

void tst_BarGauge::faces()
{
    // Builds through the factory with its own client and parent instead of makeBar, checking that
    // each type name maps to its own QML file.
    smallDataClient client;
    QObject parent;
    for (const bool vertical : {false, true}) {
        auto *element = qobject_cast<BarGauge *>(createElement(
            vertical ? QStringLiteral("VBarGauge") : QStringLiteral("BarGauge"), false, &client, &parent));
        QVERIFY(element);
        QCOMPARE(element->qmlFile(),
                 vertical ? QStringLiteral("qrc:/QML/BarGauge/VBarGauge.qml")
                          : QStringLiteral("qrc:/QML/BarGauge/BarGauge.qml"));
        // Even when placed with empty settings, the face reports a label step of 20.
        QVERIFY(m_host->place(*element, {}));
        QCOMPARE(element->item()->property("vertical").toBool(), vertical);
        QCOMPARE(element->item()->property("options").toMap().value(QStringLiteral("labelStepSize")).toInt(),
                 20);
    }
}

// The same settings as the gauge: merged options, name and unit, the request.
void tst_BarGauge::configure()
{
    QVERIFY(
        makeBar(false, settings({{"ValueID", 116}, {"Unit", 3}, {"Name", "Heel"}, {"maximumValue", 45}})));
    // ValueID 116 with unit 3 becomes one request, registered once with the client.
    QCOMPARE(m_bar->request(), ValueRequest(116, 3, 1));
    QCOMPARE(m_client->valueRequests(), QVector<ValueRequest> {ValueRequest(116, 3, 1)});
    QVariantMap options = face()->property("options").toMap();
    QCOMPARE(options.value(QStringLiteral("name")).toString(), QStringLiteral("Heel"));
    QCOMPARE(options.value(QStringLiteral("unitText")).toString(), QStringLiteral("deg"));
    QCOMPARE(child("title")->property("text").toString(), QStringLiteral("Heel"));

    // This call leaves out maximumValue and Unit, yet 45 survives, so new settings merge into the
    // earlier options; NoDescription blanks the name.
    m_bar->configure(settings({{"ValueID", 116}, {"Name", "Heel"}, {"NoDescription", true}}), 2.0);
    options = face()->property("options").toMap();
    QCOMPARE(options.value(QStringLiteral("maximumValue")).toInt(), 45);
    QCOMPARE(options.value(QStringLiteral("name")).toString(), QString());
    // With factor 2.0 the title is 0.08 of the 250-pixel height, doubled: qRound(40.0) = 40
    // pixels.
    QCOMPARE(options.value(QStringLiteral("textSizeFactor")).toDouble(), 2.0);
    // The title scales with the monitor's text size factor.
    QCOMPARE(child("title")->property("font").value<QFont>().pixelSize(), qRound(0.08 * 250 * 2.0));

    // Declared before the call so that the warning for 32768 is expected instead of failing the
    // test.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^BarGauge: Integer is not a valid DataID\\.")));
    // Cleared first, so an empty list afterwards shows that the rejected id added no request.
    m_client->clearValueRequests();
    m_bar->configure(settings({{"ValueID", 32768}, {"Name", "Far"}}), 1.0);
    QVERIFY(!m_bar->hasRequest());
    QVERIFY(m_client->valueRequests().isEmpty());
    // The name still applies even though the request was dropped.
    QCOMPARE(face()->property("options").toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("Far"));
}

void tst_BarGauge::positions_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QVariantMap>("scale");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("text");

    const QVariantMap signedScale = settings({{"minimumValue", -50}, {"maximumValue", 50}});
    // -50..50 over 400 pixels is 4 pixels per unit, so 0 sits at 200. Values outside the scale pin
    // to 0 or 400, while the text keeps the real value.
    QTest::newRow("H zero in the middle") << false << signedScale << 0.0 << 200.0 << "0";
    QTest::newRow("H minimum at the left end") << false << signedScale << -50.0 << 0.0 << "-50";
    QTest::newRow("H beyond the maximum pins") << false << signedScale << 80.0 << 400.0 << "80";
    QTest::newRow("H below the minimum pins") << false << signedScale << -100.0 << 0.0 << "-100";
    // The default scale is 0..100: 12.5 maps to exactly 50 pixels, while the text rounds to 13.
    QTest::newRow("H not rounded") << false << QVariantMap() << 12.5 << 50.0 << "13";
    // Vertical positions count from the top, so value v on 0..100 lands at 400 - 4v; 25 gives 300.
    QTest::newRow("V minimum at the bottom") << true << QVariantMap() << 0.0 << 400.0 << "0";
    QTest::newRow("V maximum at the top") << true << QVariantMap() << 100.0 << 0.0 << "100";
    QTest::newRow("V a quarter") << true << QVariantMap() << 25.0 << 300.0 << "25";
    QTest::newRow("V beyond the maximum pins") << true << QVariantMap() << 140.0 << 0.0 << "140";
    // When minimum equals maximum, any value sits at position 0.
    QTest::newRow("empty range stays at the start")
        << false << settings({{"minimumValue", 10}, {"maximumValue", 10}}) << 20.0 << 0.0 << "20";
}

void tst_BarGauge::positions()
{
    QFETCH(bool, vertical);
    QFETCH(QVariantMap, scale);
    QFETCH(double, value);
    QFETCH(double, position);
    QFETCH(QString, text);

    QVERIFY(makeBar(vertical, withValue(scale)));
    feed(*m_client, ValueRequest(112, 3, 1), value);
    QCOMPARE(face()->property("value").toDouble(), value);
    QCOMPARE(face()->property("value_text").toString(), text);
    QCOMPARE(face()->property("valuePosition").toDouble(), position);

    // Marker and bubble move there (animated) and ride on the value.
    QQuickItem *marker = child("marker");
    QQuickItem *bubble = child("bubble");
    if (vertical) {
        // The bar starts 50 pixels in, so marker and bubble centre on 50 + position; QTRY keeps
        // retrying until the animation settles.
        QTRY_COMPARE(marker->y() + marker->height() / 2, 50 + position);
        QTRY_COMPARE(bubble->y() + bubble->height() / 2, 50 + position);
        // Vertical: the marker overhangs the 50-wide bar at x 100 by 4 on each side, and the
        // bubble's right edge meets the marker's left edge.
        QCOMPARE(marker->x(), 100.0 - 4);
        QCOMPARE(marker->width(), 50.0 + 8);
        QCOMPARE(bubble->x() + bubble->width(), 100.0 - 4);
        QVERIFY(bubble->width() >= bubble->height());
    } else {
        QTRY_COMPARE(marker->x() + marker->width() / 2, 50 + position);
        QTRY_COMPARE(bubble->x() + bubble->width() / 2, 50 + position);
        // Horizontal: the marker overhangs the 25-thick bar at y 112.5 by 8 on each side, and the
        // bubble's bottom meets the marker's top.
        QCOMPARE(marker->y(), 112.5 - 8);
        QCOMPARE(marker->height(), 25.0 + 16);
        QCOMPARE(bubble->y() + bubble->height(), 112.5 - 8);
    }
    QCOMPARE(child("valueText")->property("text").toString(), text);
}

void tst_BarGauge::gradient_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QVariantMap>("scale");
    QTest::addColumn<double>("lowerStop");
    QTest::addColumn<double>("upperStop");
    QTest::addColumn<QColor>("start");
    QTest::addColumn<QColor>("end");

    const QColor green(QStringLiteral("green"));
    const QColor red(QStringLiteral("red"));
    const QVariantMap limits = settings(
        {{"minimumValue", -50}, {"maximumValue", 50}, {"lowerLimitValue", -20}, {"upperLimitValue", 30}});
    // Limits -20 and 30 on -50..50 fall at (-20 + 50) / 100 = 0.3 and (30 + 50) / 100 = 0.8 of the
    // range.
    QTest::newRow("H limits at 30 and 80 %") << false << limits << 0.3 << 0.8 << green << red;
    QTest::newRow("V limits at 30 and 80 %") << true << limits << 0.3 << 0.8 << green << red;
    // Without limits the stops sit at 0.25 and 0.75, with green and red as the zone colours.
    QTest::newRow("defaults") << false << QVariantMap() << 0.25 << 0.75 << green << red;
    QTest::newRow("own zone colours")
        << false << settings({{"lowerLimitColor", "#2080ff"}, {"upperLimitColor", "magenta"}}) << 0.25 << 0.75
        << QColor(0x20, 0x80, 0xff) << QColor(Qt::magenta);
    // A limit on an end of the scale leaves that end's zone empty, so the end takes the safe
    // colour.
    QTest::newRow("lower limit at the minimum starts safe")
        << false << settings({{"lowerLimitValue", 0}}) << 0.0 << 0.75 << safe << red;
    QTest::newRow("upper limit at the maximum ends safe")
        << true << settings({{"upperLimitValue", 100}}) << 0.25 << 1.0 << green << safe;
    // Limits beyond the scale clamp to 0 and 1, leaving no zone band at either end.
    QTest::newRow("limits outside the scale are clamped")
        << false << settings({{"lowerLimitValue", -40}, {"upperLimitValue", 250}}) << 0.0 << 1.0 << safe
        << safe;
    QTest::newRow("V limits outside the scale are clamped")
        << true << settings({{"lowerLimitValue", -40}, {"upperLimitValue", 250}}) << 0.0 << 1.0 << safe
        << safe;
    // With the lower limit above the upper, both stops come out at 0.8, the lower limit's place.
    QTest::newRow("lower limit above the upper one")
        << false << settings({{"lowerLimitValue", 80}, {"upperLimitValue", 20}}) << 0.8 << 0.8 << green
        << red;
    // Colour values that do not parse, a bad name or a number, fall back to green and red.
    QTest::newRow("colours that name nothing keep the zone colours")
        << false << settings({{"lowerLimitColor", "notacolour"}, {"upperLimitColor", 7}}) << 0.25 << 0.75
        << green << red;
    // minimumValue 100 equals the default maximum, so both stops are 0, the start safe and the end
    // red.
    QTest::newRow("empty range") << false << settings({{"minimumValue", 100}}) << 0.0 << 0.0 << safe << red;
}

void tst_BarGauge::gradient()
{
    QFETCH(bool, vertical);
    QFETCH(QVariantMap, scale);
    QFETCH(double, lowerStop);
    QFETCH(double, upperStop);
    QFETCH(QColor, start);
    QFETCH(QColor, end);

    QVERIFY(makeBar(vertical, withValue(scale)));
    QCOMPARE(face()->property("lowerStop").toDouble(), lowerStop);
    QCOMPARE(face()->property("upperStop").toDouble(), upperStop);

    // The bar's own gradient, from the minimum's end to the maximum's; a
    // vertical gradient runs from the top, where the maximum is.
    QObject *gradient = child("bar")->property("gradient").value<QJSValue>().toQObject();
    QVERIFY(gradient);
    QList<QPair<double, QColor>> stops;
    for (QObject *stop : gradient->children())
        stops.append({stop->property("position").toDouble(), stop->property("color").value<QColor>()});
    QCOMPARE(stops.size(), 4);
    QList<QPair<double, QColor>> expected {{0.0, start}, {lowerStop, safe}, {upperStop, safe}, {1.0, end}};
    if (vertical) {
        // Vertical stops are reversed and mirrored: stops 0.3 and 0.8 become safe stops at 0.2 and
        // 0.7, with the end colour at 0 and the start colour at 1.
        expected = {{0.0, end}, {1 - upperStop, safe}, {1 - lowerStop, safe}, {1.0, start}};
    }
    for (int i = 0; i < stops.size(); ++i) {
        // One is added to both sides because qFuzzyCompare cannot compare against 0.
        QVERIFY2(qFuzzyCompare(stops[i].first + 1, expected[i].first + 1), qPrintable(QString::number(i)));
        QCOMPARE(stops[i].second, expected[i].second);
        QVERIFY(stops[i].first >= 0 && stops[i].first <= 1);
    }

    // The drawn bar: the zone colour at its start, safe between the limits
    // (the marker out of the way, near the end).
    const double minimum = face()->property("minimumValue").toDouble();
    const double maximum = face()->property("maximumValue").toDouble();
    // At 90% of the range the marker sits near the maximum's end, away from both sampled pixels.
    feed(*m_client, ValueRequest(112, 3, 1), minimum + 0.9 * (maximum - minimum));
    if (minimum == maximum)
        return;
    // Two pixels inside the minimum's end on the bar's centre line: x 52 at y 125 horizontally; y
    // 448 (the bottom is 450) at x 125 vertically.
    const QPoint startPixel = vertical ? QPoint(125, 448) : QPoint(52, 125);
    QTRY_VERIFY2(near(m_host->grab().pixelColor(startPixel), start, 60),
                 qPrintable(m_host->grab().pixelColor(startPixel).name()));
    // The safe band's middle is sampled only if the band is wider than a fifth of the bar;
    // 0.3..0.8 samples at 0.55, which is x 270 horizontally or y 230 vertically.
    if (upperStop - lowerStop > 0.2) {
        const double middle = (lowerStop + upperStop) / 2;
        const QPoint safePixel
            = vertical ? QPoint(125, int(50 + (1 - middle) * 400)) : QPoint(int(50 + middle * 400), 125);
        QVERIFY(near(m_host->grab().pixelColor(safePixel), safe, 12));
    }
}

void tst_BarGauge::labels()
{
    // -50..50 in steps of 25 gives five labels, 100 pixels apart on the 400-pixel bar.
    const QVariantMap scale = settings({{"minimumValue", -50}, {"maximumValue", 50}, {"labelStepSize", 25}});
    for (const bool vertical : {false, true}) {
        QVERIFY(makeBar(vertical, withValue(scale)));
        QStringList texts;
        QList<QQuickItem *> labels = findItems(face(), QStringLiteral("label"));
        // Sorted by position along the bar, so the test does not depend on the labels' child
        // order.
        std::sort(labels.begin(), labels.end(), [vertical](QQuickItem *a, QQuickItem *b) {
            return vertical ? a->y() < b->y() : a->x() < b->x();
        });
        for (QQuickItem *label : labels)
            texts << label->property("text").toString();
        // Vertical: the maximum at the top.
        const QStringList expected = vertical ? QStringList {"50", "25", "0", "-25", "-50"}
                                              : QStringList {"-50", "-25", "0", "25", "50"};
        QCOMPARE(texts, expected);
        QCOMPARE(face()->property("stepPixels").toInt(), 100);
        // The first label centres on the bar's start at 50, which is the top for a vertical bar.
        QQuickItem *first = labels.first();
        if (vertical)
            QCOMPARE(first->y() + first->height() / 2, 50.0);
        else
            QCOMPARE(first->x() + first->width() / 2, 50.0);
    }
}

void tst_BarGauge::minorTicks_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<QList<int>>("lit");
    QTest::addColumn<QList<int>>("dark");

    // 0 to 100 in steps of 20: majors 80 pixels apart from x 50; minor ticks
    // 8 long from 5 below the bar (y 142.5).
    QTest::newRow("1 draws no minor ticks") << 1 << QList<int> {50, 130} << QList<int> {70, 90, 110};
    // Two parts halve the 80-pixel gap, putting a tick at 90.
    QTest::newRow("2 draws one halfway") << 2 << QList<int> {50, 90, 170} << QList<int> {70, 110};
    // Eight parts put ticks every 10 pixels from 60 to 120; 65 and 95 fall between them.
    QTest::newRow("8 draws seven") << 8 << QList<int> {60, 70, 80, 90, 100, 110, 120} << QList<int> {65, 95};
    QTest::newRow("0 draws majors only") << 0 << QList<int> {50, 130} << QList<int> {90};
}

void tst_BarGauge::minorTicks()
{
    QFETCH(int, parts);
    QFETCH(QList<int>, lit);
    QFETCH(QList<int>, dark);

    // Built in Day mode and then switched to Night, so the wait below catches a repaint caused by
    // the mode change.
    QVERIFY(makeBar(false, withValue(settings({{"minorTickmarkCount", parts}})), Day));
    // The marker away from the sampled ticks.
    feed(*m_client, ValueRequest(112, 3, 1), 95.0);
    auto *canvas = child("ticks");
    // Attached before the mode switch so that the repaint cannot be missed.
    QSignalSpy painted(canvas, SIGNAL(painted()));
    m_bar->setBackground(Night);
    QVERIFY(painted.wait(3000));
    // Takes the brightest grey of three neighbouring pixels on row 146, inside the tick span from
    // 142.5 to 150.5, so a one-pixel offset still finds a tick.
    auto brightness = [this](int x) {
        const QImage image = m_host->grab();
        int best = 0;
        for (int dx = -1; dx <= 1; ++dx)
            best = std::max(best, qGray(image.pixel(x + dx, 146)));
        return best;
    };
    for (int x : lit)
        QTRY_VERIFY2(brightness(x) > 60, qPrintable(QString::number(x)));
    for (int x : dark)
        QVERIFY2(brightness(x) < 30, qPrintable(QString::number(x)));
}

void tst_BarGauge::fill()
{
    for (const bool vertical : {false, true}) {
        // fill2needle turns the fill on, and lowerLimitColor sets its colour.
        QVERIFY(makeBar(vertical, withValue(settings({{"fill2needle", true}, {"lowerLimitColor", "blue"}}))));
        QQuickItem *fillItem = child("fill");
        QVERIFY(fillItem->isVisible());
        QCOMPARE(fillItem->property("color").value<QColor>(), QColor(Qt::blue));
        feed(*m_client, ValueRequest(112, 3, 1), 0.0);
        QCOMPARE(vertical ? fillItem->height() : fillItem->width(), 0.0);
        feed(*m_client, ValueRequest(112, 3, 1), 25.0);
        // 25 on 0..100 fills a quarter of 400 pixels, which is 100. A vertical fill's bottom edge
        // stays at 400, so it grows up from the bottom.
        QCOMPARE(vertical ? fillItem->height() : fillItem->width(), 100.0);
        // From the start: the bottom of a vertical bar.
        if (vertical)
            QCOMPARE(fillItem->y() + fillItem->height(), 400.0);
        else
            QCOMPARE(fillItem->x(), 0.0);
    }
    // Without fill2needle the fill is hidden.
    QVERIFY(makeBar(false, withValue({})));
    QVERIFY(!child("fill")->isVisible());
}

void tst_BarGauge::replies_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("barValue");

    // TrailingDigits 1 rounds 42.57 to 42.6 in the text, while the bar keeps the exact value.
    QTest::newRow("formatted") << QVariant(42.57) << 1 << "42.6" << 42.57;
    // Status 0, an integer, a string or NaN all show " --- " and put the bar at 0.
    QTest::newRow("no data") << QVariant(42.0) << 0 << " --- " << 0.0;
    QTest::newRow("integer") << QVariant(qint64(42)) << 1 << " --- " << 0.0;
    QTest::newRow("text") << QVariant(QStringLiteral("high")) << 1 << " --- " << 0.0;
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 1 << " --- "
                                  << 0.0;
}

void tst_BarGauge::replies()
{
    QFETCH(QVariant, value);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(double, barValue);

    QVERIFY(makeBar(false, withValue(settings({{"minimumValue", 10}, {"TrailingDigits", 1}}))));
    // Status 3 raises the alarm first, so every row also checks that its reply clears it.
    feed(*m_client, ValueRequest(112, 3, 1), 60.0, 3);
    QVERIFY(face()->property("alarm").toBool());

    feed(*m_client, ValueRequest(112, 3, 1), value, status);
    QCOMPARE(face()->property("value_text").toString(), text);
    QCOMPARE(face()->property("value").toDouble(), barValue);
    QVERIFY(!m_bar->alarm());
    QVERIFY(!face()->property("alarm").toBool());
    if (barValue == 0.0)
        QCOMPARE(face()->property("valuePosition").toDouble(), 0.0); // 0 clamped to the minimum
}

void tst_BarGauge::alarm()
{
    QVERIFY(makeBar(false, withValue({})));
    // Status 3 sets the alarm: #990000 at night, #FF4444 by day with black text; status 2 then
    // clears the colour to transparent.
    feed(*m_client, ValueRequest(112, 3, 1), 60.0, 3);
    QVERIFY(m_bar->alarm());
    QCOMPARE(face()->property("color").value<QColor>(), QColor(QStringLiteral("#990000")));
    m_bar->setBackground(Day);
    QCOMPARE(face()->property("color").value<QColor>(), QColor(QStringLiteral("#FF4444")));
    QCOMPARE(face()->property("textcolor").value<QColor>(), QColor(Qt::black));
    feed(*m_client, ValueRequest(112, 3, 1), 60.0, 2);
    QCOMPARE(face()->property("color").value<QColor>(), QColor(Qt::transparent));

    // Monochrome displays never show the alarm colour.
    for (const int mode : {int(MonoNight), int(MonoDay)}) {
        m_bar->setBackground(mode);
        QSignalSpy alarmChanged(face(), SIGNAL(alarmChanged()));
        feed(*m_client, ValueRequest(112, 3, 1), 61.0, 3);
        QVERIFY(m_bar->alarm());
        QCOMPARE(alarmChanged.count(), 0);
        QCOMPARE(face()->property("color").value<QColor>(), QColor(Qt::transparent));
        QCOMPARE(face()->property("value_text").toString(), QStringLiteral("61"));
        feed(*m_client, ValueRequest(112, 3, 1), 61.0, 1);
    }
    // A mode change re-applies the alarm rule.
    feed(*m_client, ValueRequest(112, 3, 1), 61.0, 3);
    m_bar->setBackground(Night);
    QCOMPARE(face()->property("color").value<QColor>(), QColor(QStringLiteral("#990000")));
}

void tst_BarGauge::degenerateScales_data()
{
    QTest::addColumn<QVariantMap>("scale");
    QTest::addColumn<int>("labelCount");
    QTest::addColumn<int>("stepPixels");

    // A step of 0, a negative step, an empty range or a step beyond the range all leave one label
    // and a step of 0 pixels.
    QTest::newRow("step 0") << settings({{"labelStepSize", 0}}) << 1 << 0;
    QTest::newRow("negative step") << settings({{"labelStepSize", -5}}) << 1 << 0;
    // A 0.0001 step is capped at 51 labels, 400 / 50 = 8 pixels apart.
    QTest::newRow("tiny step is capped") << settings({{"labelStepSize", 0.0001}}) << 51 << 8;
    QTest::newRow("empty range") << settings({{"maximumValue", 0}}) << 1 << 0;
    QTest::newRow("step beyond the range") << settings({{"labelStepSize", 500}}) << 1 << 0;
    // A minor count of 1e9 or a negative thickness keeps the default five steps of 80 pixels with
    // six labels; minorParts stays at most 20.
    QTest::newRow("many minor ticks") << settings({{"minorTickmarkCount", 1e9}}) << 6 << 80;
    QTest::newRow("no bar thickness") << settings({{"barWidthPercentage", -10}}) << 6 << 80;
}

void tst_BarGauge::degenerateScales()
{
    QFETCH(QVariantMap, scale);
    QFETCH(int, labelCount);
    QFETCH(int, stepPixels);

    QVERIFY(makeBar(false, withValue({})));
    auto *canvas = child("ticks");
    QSignalSpy painted(canvas, SIGNAL(painted()));
    // Reconfigured after placing, so the spy catches the repaint that the new scale causes.
    m_bar->configure(withValue(scale), 1.0);
    QVERIFY(painted.wait(3000));
    QCOMPARE(face()->property("labelCount").toInt(), labelCount);
    QCOMPARE(face()->property("stepPixels").toInt(), stepPixels);
    QCOMPARE(findItems(face(), QStringLiteral("label")).size(), labelCount);
    QVERIFY(face()->property("minorParts").toInt() <= 20);
    feed(*m_client, ValueRequest(112, 3, 1), 50.0);
    const double position = face()->property("valuePosition").toDouble();
    // Whatever the scale, a value of 50 must map to a finite position on the 400-pixel bar.
    QVERIFY(std::isfinite(position) && position >= 0 && position <= 400);
}

void tst_BarGauge::againstServerBox()
{
    // A vertical bar on 0..20 with one trailing digit, for value 106 in unit 1.
    QVERIFY(makeBar(true,
                    settings({{"ValueID", 106}, {"Unit", 1}, {"TrailingDigits", 1}, {"maximumValue", 20}})));
    QVERIFY(m_client->addValueRequest(ValueRequest(106, 1, 0)));
    // The simulated box holds 2.46 with status 3, so the reply should show 2.5 and set the alarm.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(106, 2.46, 3); });
    QSignalSpy replies(m_client.get(), &smallDataClient::dataReceived);
    m_client->getServerData();
    // Waits up to two seconds for the reply to reach the bar.
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 2000);
    QCOMPARE(face()->property("value_text").toString(), QStringLiteral("2.5"));
    QCOMPARE(face()->property("value").toDouble(), 2.46);
    QVERIFY(face()->property("alarm").toBool());

    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(106, 8.0, 1); });
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 2000);
    QCOMPARE(face()->property("value_text").toString(), QStringLiteral("8.0"));
    QVERIFY(!face()->property("alarm").toBool());
    // 8 on 0..20 is 40% up a vertical bar, so it sits 400 - 0.4 * 400 = 240 from the top.
    QCOMPARE(face()->property("valuePosition").toDouble(), 240.0);
}

// Unlike the appless artwork test, this creates an application object, which the QML faces need.
QTEST_MAIN(tst_BarGauge)
#include "tst_bargauge.moc"
