/*
 * Tests Plot2D, a strip chart of one server value, and its PlotArea against a HistoryServer and an
 * ElementHost made once in initTestCase. Before each case, init resets the server, gives values
 * 103 and 101 live readings and makes a fresh smallDataClient. cleanup destroys the chart before
 * that client, because the chart was built with the client's raw pointer. makeChart places a
 * chart, which triggers a history fetch that cases await with waitForFetches. reply emits a server
 * value, and readValToHistory is invoked by hand to take one sample without waiting for the timer.
 * The paint cases draw a bare PlotArea into a QImage and check single pixels.
 */
#include "backgroundmode.h"
#include "elementfactory.h"
#include "elementfixture.h"
#include "historyserver.h"
#include "jsoncompare.h"
#include "plot2d.h"
#include "plotarea.h"
#include "testaddresses.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <cmath>
#include <deque>
#include <memory>

using ElementFixture::ElementHost;
using ElementFixture::settings;

using nlohmann::json;
using Samples = std::deque<double>;

// Lets the deque serve as a QTest data column and as a QFETCH type.
Q_DECLARE_METATYPE(Samples)

namespace {

constexpr double knotsPerMetre = 1 / 0.51444444;

// Expected pixel colours: the default fill, the grid lines, and the trace colour set in the paint
// cases.
const QColor black(Qt::black);
const QColor grid(128, 128, 128);
const QColor trace(0, 255, 0);

// The plot area painted on its own, on its fill colour.
QImage render(PlotArea &area)
{
    // RGB32 has no alpha channel, so pixels read back opaque and compare exactly with the QColor
    // constants.
    QImage image(area.size().toSize(), QImage::Format_RGB32);
    image.fill(area.fillColor());
    QPainter painter(&image);
    // paint is called directly, with no scene or window, which gives the same pixels every run.
    area.paint(&painter);
    return image;
}

} // namespace

// One chart lives in m_chart at a time; it and m_client are replaced in every case.
class tst_Plot2D : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void configure_data();
    void configure();
    void historyRequest();
    void longHistoryIsDrawnUntilTrimmed();
    void angles_data();
    void angles();
    void turnedOver_data();
    void turnedOver();
    void hiddenItemGetsNoHistory();
    void liveValuesAreSampled();
    void emptyHistoryShowsPlaceholders();
    void textRepliesStopSampling();
    void refusedValueId();
    void tinyItem();
    void alarm_data();
    void alarm();
    void backgrounds_data();
    void backgrounds();
    void paintGridAndTrace();
    void paintScales_data();
    void paintScales();

private:
    // Replaces any earlier chart and places the new one with the Night background. Returns null if
    // placing fails. With visible false the chart is placed hidden.
    Plot2D *makeChart(const QVariantMap &config, int width = 400, int height = 200, bool visible = true);
    // Status 1 is the default; the alarm case uses 3.
    void reply(double value, int status = 1);
    // Reads one property of the chart's root item as a string.
    QString face(const char *name) const { return m_chart->item()->property(name).toString(); }

    // Answers getHistoryData with the tables set by setHistory and records each call for
    // historyCalls. sim() reaches the simulated box.
    HistoryServer m_server;
    const QHostAddress m_address {TestAddress::host(TestAddress::Plot2D)};
    std::unique_ptr<ElementHost> m_host;
    std::unique_ptr<smallDataClient> m_client;
    std::unique_ptr<Plot2D> m_chart;
};

void tst_Plot2D::initTestCase()
{
    QVERIFY(m_server.start(m_address));
    registerElementTypes();
    m_host = std::make_unique<ElementHost>();
    QVERIFY(m_host->root());
}

void tst_Plot2D::init()
{
    m_server.reset();
    // Value 103 reads 5.0, which liveValuesAreSampled expects as 9.7 kn.
    m_server.sim().run([](ServerBoxSim &sim) {
        sim.boat()->setValue(103, 5.0, 1);
        sim.boat()->setValue(101, 350.0, 1);
    });
    // A new client per case, so valueRequests in configure lists only this chart's request.
    m_client = std::make_unique<smallDataClient>();
}

void tst_Plot2D::cleanup()
{
    // The chart goes before the client it was built on.
    m_chart.reset();
    m_client.reset();
}

Plot2D *tst_Plot2D::makeChart(const QVariantMap &config, int width, int height, bool visible)
{
    m_chart = std::make_unique<Plot2D>(m_client.get());
    return m_host->place(*m_chart, config, QSize(width, height), Night, visible) ? m_chart.get() : nullptr;
}

void tst_Plot2D::reply(double value, int status)
{
    // The Response carries the chart's current request, so the chart takes it as its own.
    // textRepliesStopSampling shows that a reply for a different request is ignored.
    emit m_client->ServerValue(Response {m_chart->request(), status, value});
}

// Each row gives settings and item size, then the expected request (value id, unit, 1), text size,
// description, span text, point count, sample interval in ms and whether the plot is turned over.
// In every row the interval is the span in ms over the point count, truncated. For example, 60000
// / 600 = 100 and 7200000 / 384 = 18750.
void tst_Plot2D::configure_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<ValueRequest>("request");
    QTest::addColumn<int>("textSize");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("span");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("inverted");

    // Without settings the chart asks for value 103 in unit 0 over 30s. 30000 / 295 = 101.7
    // truncates to 101 ms.
    QTest::newRow("empty settings") << QVariantMap() << 300 << 200 << ValueRequest(103, 0, 1) << 10
                                    << "not configured"
                                    << "30s" << 295 << 101 << false;
    QTest::newRow("one minute") << settings(
        {{"ValueID", 106}, {"Name", "Depth"}, {"Unit", 1}, {"Timespan", 60000}})
                                << 400 << 300 << ValueRequest(106, 1, 1) << 16 << "Depth"
                                << "1min" << 600 << 100 << false;
    QTest::newRow("two hours, turned over")
        << settings({{"ValueID", 110}, {"Unit", 18}, {"Type", 5}, {"Timespan", 7200000}}) << 256 << 256
        << ValueRequest(110, 18, 1) << 12 << "not configured"
        << "2hours" << 384 << 18750 << true;
    // A 5000 ms Timespan still shows 30s, giving 30000 / 150 = 200 ms.
    QTest::newRow("narrow, fast") << settings({{"ValueID", 112}, {"Unit", 3}, {"Timespan", 5000}}) << 100
                                  << 400 << ValueRequest(112, 3, 1) << 5 << "not configured"
                                  << "30s" << 150 << 200 << false;
    // Unit 60 falls back to unit 0, the same request as with empty settings.
    QTest::newRow("unit outside the table") << settings({{"ValueID", 103}, {"Unit", 60}}) << 300 << 300
                                            << ValueRequest(103, 0, 1) << 12 << "not configured"
                                            << "30s" << 295 << 101 << false;
}

void tst_Plot2D::configure()
{
    QFETCH(QVariantMap, config);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(ValueRequest, request);
    QFETCH(int, textSize);
    QFETCH(QString, description);
    QFETCH(QString, span);
    QFETCH(int, count);
    QFETCH(int, interval);
    QFETCH(bool, inverted);

    QVERIFY(makeChart(config, width, height));
    QCOMPARE(m_chart->request(), request);
    QCOMPARE(m_client->valueRequests(), QVector<ValueRequest> {request});
    QCOMPARE(m_chart->item()->property("textsize").toInt(), textSize);
    QCOMPARE(face("description"), description);
    QCOMPARE(face("span"), span);
    QCOMPARE(m_chart->pointCount(), count);
    QCOMPARE(m_chart->item()->property("pointCount").toInt(), count);
    QCOMPARE(m_chart->sampleInterval(), interval);
    QCOMPARE(m_chart->item()->property("inverted").toBool(), inverted);

    // The PlotArea points at the chart's own history (same address) rather than a copy. It paints
    // opaquely into a framebuffer object.
    PlotArea *area = m_chart->plotArea();
    QVERIFY(area);
    QCOMPARE(area->objectName(), QStringLiteral("stripChartPlotArea"));
    QCOMPARE(area->count(), count);
    QCOMPARE(area->inverted(), inverted);
    QCOMPARE(area->history(), &m_chart->history());
    QCOMPARE(area->renderTarget(), QQuickPaintedItem::FramebufferObject);
    QVERIFY(area->opaquePainting());

    // The QTimer child drives sampling, and its interval must equal sampleInterval.
    auto *timer = m_chart->findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), interval);
    QVERIFY(m_server.waitForFetches(1));
}

void tst_Plot2D::historyRequest()
{
    // Metres per second from the server, knots in the chart.
    m_server.setHistory(103, {1.0, 2.0, 3.0, 4.0});
    m_server.setHistory(1030, {99.0}); // another value's history is not taken
    QVERIFY(makeChart(settings({{"ValueID", 103}, {"Unit", 12}, {"Autoscale", true}, {"Timespan", 60000}})));
    QVERIFY(m_server.waitForFetches(1));

    const RpcDispatcher::Call call = m_server.historyCalls().first();
    // range equals the point count and interval the sample interval: 600 points and 100 ms at 400
    // x 200 over one minute.
    QCOMPARE(call.params, json({{"dataID", 103}, {"range", 600}, {"interval", 100}}));
    const std::deque<double> expected {1.0 * knotsPerMetre, 2.0 * knotsPerMetre, 3.0 * knotsPerMetre,
                                       4.0 * knotsPerMetre};
    QCOMPARE(m_chart->history().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QVERIFY(qFuzzyCompare(m_chart->history().at(i), expected.at(i)));
    // Autoscale spans the history.
    QVERIFY(qFuzzyCompare(m_chart->scaleMinimum(), 1.0 * knotsPerMetre));
    QVERIFY(qFuzzyCompare(m_chart->scaleMaximum(), 4.0 * knotsPerMetre));
    QCOMPARE(m_chart->plotArea()->min(), m_chart->scaleMinimum());
    QCOMPARE(m_chart->plotArea()->max(), m_chart->scaleMaximum());

    // A new configuration empties the history and fetches it again.
    m_server.setHistory(103, {2.0});
    // Unit 0 takes the server's numbers as they are, so 2.0 stays 2.0. Without Timespan the span
    // is 30s, giving range 286 and 30000 / 286 = 104 ms.
    m_chart->configure(settings({{"ValueID", 103}, {"Unit", 0}, {"Autoscale", true}}), 1.0);
    QVERIFY(m_server.waitForFetches(2));
    QCOMPARE(m_server.historyCalls().last().params,
             json({{"dataID", 103}, {"range", 286}, {"interval", 104}}));
    QCOMPARE(m_chart->history(), std::deque<double> {2.0});
}

void tst_Plot2D::longHistoryIsDrawnUntilTrimmed()
{
    // Two pixels wide: three samples span the chart, but the server sends
    // five.
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::Result;
    fault.result = {{"103", {1.0, 2.0, 3.0, 4.0, 5.0}}};
    m_server.sim().run([&](ServerBoxSim &sim) {
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getHistoryData"), fault);
    });
    QVERIFY(makeChart(settings({{"ValueID", 103}, {"Autoscale", true}}), 2, 200));
    QCOMPARE(m_chart->pointCount(), 3);
    QVERIFY(m_server.waitForFetches(1));
    QCOMPARE(m_server.historyCalls().first().params["range"], 3);
    // All five samples are kept while no new sample arrives.
    QCOMPARE(m_chart->history(), (std::deque<double> {1.0, 2.0, 3.0, 4.0, 5.0}));

    // Taking the sample 6.0 trims the history to the three newest values, 4, 5 and 6, and
    // autoscale follows to 4..6.
    reply(6.0);
    QMetaObject::invokeMethod(m_chart.get(), "readValToHistory");
    QCOMPARE(m_chart->history(), (std::deque<double> {4.0, 5.0, 6.0}));
    QCOMPARE(m_chart->scaleMinimum(), 4.0);
    QCOMPARE(m_chart->scaleMaximum(), 6.0);
}

void tst_Plot2D::angles_data()
{
    QTest::addColumn<bool>("autoscale");
    QTest::addColumn<Samples>("history");
    QTest::addColumn<double>("scaleMin");
    QTest::addColumn<double>("scaleMax");

    // Across north with autoscale the trace runs on (350 to 370) and the
    // texts fold back; the manual range takes the values as they come.
    QTest::newRow("autoscale") << true << std::deque<double> {350.0, 370.0} << 350.0 << 370.0;
    QTest::newRow("manual range") << false << std::deque<double> {350.0, 10.0} << -360.0 << 360.0;
}

void tst_Plot2D::angles()
{
    QFETCH(bool, autoscale);
    QFETCH(Samples, history);
    QFETCH(double, scaleMin);
    QFETCH(double, scaleMax);

    // History 350 and a live 10 cross north between two samples for value 101 with Type 3.
    m_server.setHistory(101, {350.0});
    QVERIFY(makeChart(settings({{"ValueID", 101}, {"Unit", 3}, {"Type", 3}, {"Autoscale", autoscale}})));
    QVERIFY(m_server.waitForFetches(1));
    // The reply sets the current value; the invoke appends it to the history as a sample.
    reply(10.0);
    QMetaObject::invokeMethod(m_chart.get(), "readValToHistory");
    QCOMPARE(m_chart->history(), history);
    QCOMPARE(m_chart->scaleMinimum(), scaleMin);
    QCOMPARE(m_chart->scaleMaximum(), scaleMax);

    // The texts follow with the next reply: the statistics folded into
    // [0, 360), the smaller one as the minimum.
    reply(10.0);
    QCOMPARE(face("valText"), QStringLiteral("10 deg"));
    QCOMPARE(face("minText"), QStringLiteral("min 10"));
    // 370 folds back to 10, which is smaller than 350, so it becomes the minimum.
    QCOMPARE(face("maxText"), QStringLiteral("max 350"));
}

void tst_Plot2D::turnedOver_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("bottom");

    QTest::newRow("type 1") << 1 << "max 8"
                            << "min 2";
    // Type 5 draws the largest values at the bottom, and its texts follow.
    QTest::newRow("type 5") << 5 << "min 2"
                            << "max 8";
}

void tst_Plot2D::turnedOver()
{
    QFETCH(int, type);
    QFETCH(QString, top);
    QFETCH(QString, bottom);

    m_server.setHistory(106, {2.0, 8.0});
    QVERIFY(makeChart(settings({{"ValueID", 106}, {"Type", type}, {"Autoscale", true}})));
    QVERIFY(m_server.waitForFetches(1));
    // The reply fills the corner texts from the history's 2 and 8.
    reply(5.0);
    const auto text = [this](const char *name) {
        QObject *item = m_chart->item()->findChild<QObject *>(QLatin1String(name));
        return item ? item->property("text").toString() : QString();
    };
    QCOMPARE(text("topRightText"), top);
    QCOMPARE(text("bottomRightText"), bottom);
    QCOMPARE(m_chart->plotArea()->inverted(), type == 5);

    // The texts follow a change of the setting on a rebuild.
    m_chart->configure(settings({{"ValueID", 106}, {"Type", type == 5 ? 1 : 5}, {"Autoscale", true}}), 1.0);
    QVERIFY(m_server.waitForFetches(2));
    QCOMPARE(text("topRightText"), bottom);
    QCOMPARE(text("bottomRightText"), top);
}

void tst_Plot2D::hiddenItemGetsNoHistory()
{
    m_server.setHistory(103, {1.0, 2.0, 3.0});
    QVERIFY(makeChart(settings({{"ValueID", 103}, {"Unit", 0}}), 400, 200, false));
    QVERIFY(m_server.waitForFetches(1)); // asked for, then dropped
    QVERIFY(m_chart->history().empty());

    // Hidden, it takes no replies either, so it has nothing to sample.
    reply(7.0);
    QMetaObject::invokeMethod(m_chart.get(), "readValToHistory");
    QVERIFY(m_chart->history().empty());
    // The hidden chart did not take the reply, so valText stays empty.
    QCOMPARE(face("valText"), QString());
}

void tst_Plot2D::liveValuesAreSampled()
{
    // The whole road: the simulator's live value, the channel, the reply in
    // knots, then samples at the chart's interval (100 ms at 400 pixels and
    // one minute).
    m_server.setHistory(103, json::array());
    QVERIFY(makeChart(settings({{"ValueID", 103},
                                {"Name", "Boat Speed"},
                                {"Unit", 12},
                                {"TrailingDigits", 1},
                                {"Autoscale", true},
                                {"Timespan", 60000}})));
    QVERIFY(m_server.waitForFetches(1));
    QSignalSpy replies(m_client.get(), &smallDataClient::dataReceived);
    // getServerData asks the simulator for the requested values; the spy counts each answer.
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 2000);
    // 5.0 m/s times 1.944 is 9.72, shown with one trailing digit as 9.7 kn.
    QCOMPARE(face("valText"), QStringLiteral("9.7 kn"));
    // At 100 ms per sample, three samples need about 300 ms; the 3000 ms timeout leaves room.
    QTRY_VERIFY_WITH_TIMEOUT(m_chart->history().size() >= 3, 3000);
    for (const double sample : m_chart->history())
        QVERIFY(qFuzzyCompare(sample, 5.0 * knotsPerMetre));
    // A flat series: the scale collapses to one value.
    QCOMPARE(m_chart->scaleMinimum(), m_chart->scaleMaximum());
    // The min and max texts change only on a reply, so a second one is fetched before they are
    // read.
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 2000);
    QCOMPARE(face("minText"), QStringLiteral("min 9.7"));
    QCOMPARE(face("maxText"), QStringLiteral("max 9.7"));
}

void tst_Plot2D::emptyHistoryShowsPlaceholders()
{
    m_server.setHistory(103, json::array());
    QVERIFY(makeChart(settings({{"ValueID", 103}, {"Unit", 0}, {"Type", 3}, {"Autoscale", true}})));
    QVERIFY(m_server.waitForFetches(1));
    reply(12.0);
    // With no history, the statistics have nothing to show and the min and max texts read --.
    QCOMPARE(face("valText"), QStringLiteral("12 "));
    QCOMPARE(face("minText"), QStringLiteral("min --"));
    QCOMPARE(face("maxText"), QStringLiteral("max --"));
    // Nothing to draw: an empty scale.
    QVERIFY(!(m_chart->plotArea()->min() <= m_chart->plotArea()->max()));
}

void tst_Plot2D::textRepliesStopSampling()
{
    m_server.setHistory(103, json::array());
    QVERIFY(makeChart(settings({{"ValueID", 103}, {"Unit", 0}})));
    QVERIFY(m_server.waitForFetches(1));
    reply(4.0);
    QMetaObject::invokeMethod(m_chart.get(), "readValToHistory");
    QCOMPARE(m_chart->history().size(), std::size_t(1));

    // A string value leaves valText at the last number and adds no sample.
    emit m_client->ServerValue(Response {m_chart->request(), 1, QStringLiteral("4.5")});
    QCOMPARE(face("valText"), QStringLiteral("4 "));
    QMetaObject::invokeMethod(m_chart.get(), "readValToHistory");
    QCOMPARE(m_chart->history().size(), std::size_t(1));

    // A reply for another unit is not this chart's.
    emit m_client->ServerValue(Response {ValueRequest(103, 12, 1), 1, 9.0});
    QCOMPARE(face("valText"), QStringLiteral("4 "));
}

void tst_Plot2D::refusedValueId()
{
    m_server.setHistory(106, {1.0, 2.0});
    QVERIFY(makeChart(settings({{"ValueID", 106}, {"Unit", 1}, {"Timespan", 60000}})));
    QVERIFY(m_server.waitForFetches(1));
    QCOMPARE(m_chart->history().size(), std::size_t(2));

    // configure logs this warning for 40000. ignoreMessage makes the warning expected, so it does
    // not fail the test, and the test fails if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Integer is not a valid DataID")));
    m_chart->configure(settings({{"ValueID", 40000}, {"Name", "Far"}, {"Timespan", 120000}}), 1.0);
    // The face and the timer follow; the request and the history stay.
    QCOMPARE(face("description"), QStringLiteral("Far"));
    QCOMPARE(face("span"), QStringLiteral("2min"));
    // 120000 / 600 = 200 ms: the timer follows the new span even though the value id was refused.
    QCOMPARE(m_chart->sampleInterval(), 200);
    QCOMPARE(m_chart->request(), ValueRequest(106, 1, 1));
    QCOMPARE(m_chart->history().size(), std::size_t(2));
    // qWait(0) lets queued events run, so any fetch the refused configure had started would be
    // counted.
    QTest::qWait(0);
    QCOMPARE(m_server.historyCalls().size(), 1);
}

void tst_Plot2D::tinyItem()
{
    m_server.setHistory(103, {1.0, 2.0});
    // A 0 x 0 item keeps one point, so the interval is the whole span, 60000 / 1. The text size is
    // 1 and the history range 1.
    QVERIFY(makeChart(settings({{"ValueID", 103}, {"Unit", 0}, {"Timespan", 60000}}), 0, 0));
    QCOMPARE(m_chart->pointCount(), 1);
    QCOMPARE(m_chart->sampleInterval(), 60000);
    QCOMPARE(m_chart->item()->property("textsize").toInt(), 1);
    QVERIFY(m_server.waitForFetches(1));
    QCOMPARE(m_server.historyCalls().first().params["range"], 1);
    reply(3.0);
    QMetaObject::invokeMethod(m_chart.get(), "readValToHistory");
    // With one point, the history holds only the newest sample.
    QCOMPARE(m_chart->history(), std::deque<double> {3.0});
}

void tst_Plot2D::alarm_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<QColor>("colour");

    // The expected colour is the item's color property during the alarm. The monochrome rows raise
    // no alarm flag.
    QTest::newRow("night") << int(Night) << true << QColor(QStringLiteral("#990000"));
    QTest::newRow("day") << int(Day) << true << QColor(QStringLiteral("#FF4444"));
    QTest::newRow("monochrome night") << int(MonoNight) << false << QColor(Qt::black);
    QTest::newRow("monochrome day") << int(MonoDay) << false << QColor(Qt::white);
}

void tst_Plot2D::alarm()
{
    QFETCH(int, mode);
    QFETCH(bool, alarm);
    QFETCH(QColor, colour);

    m_server.setHistory(106, json::array());
    QVERIFY(makeChart(settings({{"ValueID", 106}, {"Unit", 1}})));
    m_chart->setBackground(mode);
    QVERIFY(m_server.waitForFetches(1));
    // Status 3 raises the alarm in colour modes; the following status 1 clears it in every mode.
    reply(2.0, 3);
    QCOMPARE(m_chart->item()->property("alarm").toBool(), alarm);
    QCOMPARE(m_chart->item()->property("color").value<QColor>(), colour);
    reply(2.0, 1);
    QCOMPARE(m_chart->item()->property("alarm").toBool(), false);
}

void tst_Plot2D::backgrounds_data()
{
    QTest::addColumn<QString>("colourSetting");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("valueColour");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QString>("bgmode");

    // Colour modes adapt the Color setting per background, for example #000064 to (0, 0, 115) at
    // night. Monochrome rows ignore it, white on night and black on day.
    QTest::newRow("night") << "#000064" << int(Night) << QColor(0, 0, 115) << QColor(Qt::black) << "night";
    QTest::newRow("day") << "#FAFA00" << int(Day) << QColor(200, 200, 0) << QColor(Qt::white) << "day";
    QTest::newRow("monochrome night")
        << "red" << int(MonoNight) << QColor(Qt::white) << QColor(Qt::black) << "night";
    QTest::newRow("monochrome day") << "red" << int(MonoDay) << QColor(Qt::black) << QColor(Qt::white)
                                    << "day";
    QTest::newRow("no colour, night")
        << "" << int(Night) << QColor(Qt::white) << QColor(Qt::black) << "night";
    QTest::newRow("no colour, day") << "" << int(Day) << QColor(0, 0, 0) << QColor(Qt::white) << "day";
    // With NoBackground, the fill and bgmode are those of night.
    QTest::newRow("no mode yet") << "lime" << NoBackground << QColor(0, 255, 0) << QColor(Qt::black)
                                 << "night";
}

void tst_Plot2D::backgrounds()
{
    QFETCH(QString, colourSetting);
    QFETCH(int, mode);
    QFETCH(QColor, valueColour);
    QFETCH(QColor, fill);
    QFETCH(QString, bgmode);

    m_server.setHistory(103, json::array());
    QVERIFY(makeChart(settings({{"ValueID", 103}, {"Color", colourSetting}})));
    m_chart->setBackground(mode);
    // Compared as drawn: without a colour setting the day trace is drawn in
    // the colour adaptColorDay leaves an invalid colour, opaque black.
    QCOMPARE(m_chart->item()->property("valuecolor").value<QColor>().rgba(), valueColour.rgba());
    QCOMPARE(m_chart->plotArea()->color().rgba(), valueColour.rgba());
    QCOMPARE(m_chart->plotArea()->fillColor(), fill);
    QCOMPARE(face("bgmode"), bgmode);
    QVERIFY(m_server.waitForFetches(1));
}

void tst_Plot2D::paintGridAndTrace()
{
    PlotArea area;
    QCOMPARE(area.fillColor(), black);
    QCOMPARE(area.count(), 1);
    QCOMPARE(area.color(), QColor(Qt::red));
    // A fresh area starts with min +inf and max -inf, an empty scale.
    QVERIFY(std::isinf(area.min()) && area.min() > 0);
    QVERIFY(std::isinf(area.max()) && area.max() < 0);
    area.setSize(QSizeF(200, 102));

    // Without a history only the grid: thick lines at the top and bottom,
    // thin ones at every fifth of the height.
    QImage image = render(area);
    QCOMPARE(image.pixelColor(100, 0), grid);
    QCOMPARE(image.pixelColor(100, 101), grid);
    // Rows 100 and 101 are both grid, so the bottom line is two pixels thick.
    QCOMPARE(image.pixelColor(100, 100), grid);
    QCOMPARE(image.pixelColor(100, 2), black);
    // Rows 20, 40, 61 and 81 are k * 102 / 5 rounded down: 20.4, 40.8, 61.2 and 81.6.
    for (const int y : {20, 40, 61, 81})
        QCOMPARE(image.pixelColor(150, y), grid);
    QCOMPARE(image.pixelColor(150, 50), black);

    // Four samples across the width: up, along the top, down.
    const std::deque<double> history {0.0, 10.0, 10.0, 0.0};
    area.setHistory(&history);
    area.setCount(4);
    area.setColor(trace);
    area.setMin(0.0);
    area.setMax(10.0);
    image = render(area);
    // The pixels fit samples 200 / 4 = 50 apart at x 0, 50, 100 and 150. x 25 is halfway up at row
    // 50, x 75 is on the top, and x 175 lies past the last sample.
    QCOMPARE(image.pixelColor(75, 1), trace); // along the top
    QCOMPARE(image.pixelColor(25, 50), trace); // rising
    QCOMPARE(image.pixelColor(125, 50), trace); // falling
    QCOMPARE(image.pixelColor(175, 50), black); // the chart is not full yet
    QCOMPARE(image.pixelColor(75, 50), black);

    // Turned over: the largest values at the bottom.
    area.setInverted(true);
    image = render(area);
    // Inverted, the value 10 lies near the bottom, at row 99, and the top stays empty.
    QCOMPARE(image.pixelColor(75, 99), trace);
    QCOMPARE(image.pixelColor(75, 3), black);
    area.setInverted(false);

    // A history longer than the count runs past the right edge.
    const std::deque<double> longer {10.0, 10.0, 10.0, 10.0, 10.0, 0.0, 0.0};
    area.setHistory(&longer);
    image = render(area);
    // x 199 falls between the fourth and fifth samples, both 10, so the trace is on the top.
    QCOMPARE(image.pixelColor(199, 1), trace);

    area.setHistory(nullptr);
    image = render(area);
    // With no history only the grid is drawn again.
    QCOMPARE(image.pixelColor(75, 1), black);
}

void tst_Plot2D::paintScales_data()
{
    QTest::addColumn<Samples>("history");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("traceRow"); // -1: no trace

    // A flat series (moored, autoscaled) runs through the middle.
    QTest::newRow("flat") << std::deque<double> {5.0, 5.0, 5.0} << 5.0 << 5.0 << 50;
    QTest::newRow("flat at zero") << std::deque<double> {0.0, 0.0} << 0.0 << 0.0 << 50;
    // A minimum above the maximum, a single sample, or infinite bounds each leave the column
    // without a trace.
    QTest::newRow("range upside down") << std::deque<double> {5.0, 5.0} << 10.0 << 0.0 << -1;
    QTest::newRow("one sample") << std::deque<double> {5.0} << 0.0 << 10.0 << -1;
    QTest::newRow("empty scale") << std::deque<double> {5.0, 5.0} << qInf() << -qInf() << -1;
    QTest::newRow("unbounded scale") << std::deque<double> {5.0, 5.0} << -qInf() << qInf() << -1;
    // 5 in 0..10 is halfway, row 50 of the 102.
    QTest::newRow("middle of the range") << std::deque<double> {5.0, 5.0} << 0.0 << 10.0 << 50;
}

void tst_Plot2D::paintScales()
{
    QFETCH(Samples, history);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, traceRow);

    PlotArea area;
    area.setSize(QSizeF(200, 102));
    area.setHistory(&history);
    area.setCount(2);
    area.setColor(trace);
    area.setMin(min);
    area.setMax(max);
    const QImage image = render(area);
    // Rows 0 to 2 and 99 to 101 hold the thick outer lines and are not checked.
    for (int y = 3; y < 99; ++y) {
        if (y % 20 == 0 || y == 61 || y == 81)
            continue; // the grid
        // The pen is 4 wide: rows 48 to 51 around 50.
        const bool onTrace = traceRow >= 0 && y >= traceRow - 2 && y <= traceRow + 1;
        // With two samples 100 apart, column 30 lies on the flat segment between them.
        QCOMPARE(image.pixelColor(30, y), onTrace ? trace : black);
    }
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(tst_Plot2D)
#include "tst_plot2d.moc"
