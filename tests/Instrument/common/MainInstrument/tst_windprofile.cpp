/*
 * Exercises the wind profile element end to end: WindProfile places its QML face, chooses the
 * direction and speed requests from the settings, finds its two WindProfilePlotArea children,
 * sizes their point count and sampling interval, fetches their history from the HistoryServer and,
 * through the readValuesToHistory slot, appends the live values it has received. The server starts
 * once for the whole run and is reset to empty histories and simulated live values before each
 * test. Each test gets a fresh smallDataClient, while the profile is made on demand in makeProfile
 * and destroyed before the client it was built with in cleanup. The last tests paint lone plot
 * areas into images and check single pixels.
 */
#include "backgroundmode.h"
#include "elementfactory.h"
#include "elementfixture.h"
#include "historyserver.h"
#include "jsoncompare.h"
#include "testaddresses.h"
#include "windprofile.h"
#include "windprofileplotarea.h"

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

namespace {

// Pixel colours the paint tests expect: the night fill, the frame, the dashed average and the
// trace colour that plotWith sets.
const QColor black(Qt::black);
const QColor frameGrey(192, 192, 192);
const QColor red(Qt::red);
const QColor trace(255, 255, 0);

// A wind profile whose face lacks the speed plot.
class ProfileWithoutSpeed : public WindProfile
{
public:
    explicit ProfileWithoutSpeed(smallDataClient *client)
        : WindProfile(client)
    {
        // Only the QML face changes, and it is set in the constructor so that it is already chosen
        // when makeProfile places the element.
        m_qmlFile = QStringLiteral("qrc:/tests/profile-without-speed.qml");
    }
};

QImage render(WindProfilePlotArea &plot)
{
    // The image has the plot's own size and is filled with the plot's fill colour first, so every
    // pixel that paint() leaves untouched reads as that colour.
    QImage image(plot.size().toSize(), QImage::Format_RGB32);
    image.fill(plot.fillColor());
    QPainter painter(&image);
    plot.paint(&painter);
    return image;
}

// A plot of the given size holding the samples, as the element would fill it.
std::unique_ptr<WindProfilePlotArea> plotWith(const QVector<double> &samples, int pointCount, int type = 1)
{
    auto plot = std::make_unique<WindProfilePlotArea>();
    // The paint tests work out their pixel positions from this 100 x 101 size.
    plot->setSize(QSizeF(100, 101));
    plot->setColor(trace);
    // The point count caps how many samples the history keeps, as tinyItem shows for the element.
    plot->setup(ValueRequest(112, 12, 1), type, pointCount, 1000);
    for (const double sample : samples) {
        // Each sample goes in the way the element's sampling does it: first a current value, then
        // appendSample adds it to the history.
        plot->setValue(sample, 0, 1);
        plot->appendSample();
    }
    return plot;
}

} // namespace

class tst_WindProfile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void configure_data();
    void configure();
    void history();
    void texts();
    void emptyHistoryShowsPlaceholders();
    void repliesFollowTheirRequests();
    void hiddenItemIgnoresReplies();
    void faceWithoutSpeedPlot();
    void backgrounds_data();
    void backgrounds();
    void textSignalsOnEveryWrite();
    void tinyItem();
    void paintFrameTraceAndAverage();
    void paintSteadyValue();
    void paintNeedsTwoSamples();

private:
    WindProfile *makeProfile(const QVariantMap &config, int width = 400, int height = 400,
                             bool visible = true);
    void reply(const ValueRequest &request, const QVariant &value);

    // Started once in initTestCase on the profile's own test address and reset in init, so history
    // set by one test never reaches the next.
    HistoryServer m_server;
    const QHostAddress m_address {TestAddress::host(TestAddress::WindProfile)};
    // The host and its root item outlive all tests, and each test places one profile into it.
    std::unique_ptr<ElementHost> m_host;
    std::unique_ptr<smallDataClient> m_client;
    // Null between tests; a test may fill it with a subclass before calling makeProfile, as
    // faceWithoutSpeedPlot does.
    std::unique_ptr<WindProfile> m_profile;
};

void tst_WindProfile::initTestCase()
{
    QVERIFY(m_server.start(m_address));
    registerElementTypes();
    // Makes the test faces, such as profile-without-speed.qml, reachable under qrc.
    Q_INIT_RESOURCE(profilefaces);
    m_host = std::make_unique<ElementHost>();
    QVERIFY(m_host->root());
}

void tst_WindProfile::init()
{
    m_server.reset();
    m_server.sim().run([](ServerBoxSim &sim) {
        // Every history the element may fetch starts empty, so a test sees only what it sets with
        // setHistory. The simulated live values feed the full client path that
        // repliesFollowTheirRequests uses.
        sim.rpc()->config()["history"]
            = {{"115", json::array()}, {"196", json::array()}, {"112", json::array()}};
        sim.boat()->setValue(115, 94.0, 1);
        sim.boat()->setValue(112, 6.0, 1);
    });
    m_client = std::make_unique<smallDataClient>();
}

void tst_WindProfile::cleanup()
{
    // The profile goes first because it was built on this client.
    m_profile.reset();
    m_client.reset();
}

WindProfile *tst_WindProfile::makeProfile(const QVariantMap &config, int width, int height, bool visible)
{
    // A profile a test has already made is reused, so a subclass set beforehand is placed instead
    // of a plain WindProfile.
    if (!m_profile)
        m_profile = std::make_unique<WindProfile>(m_client.get());
    // Placement always uses the Night background. A failed placement returns null, which every
    // caller checks with QVERIFY.
    if (!m_host->place(*m_profile, config, QSize(width, height), Night, visible))
        return nullptr;
    return m_profile.get();
}

void tst_WindProfile::reply(const ValueRequest &request, const QVariant &value)
{
    // Feeds a reply straight into the client's ServerValue signal without the network, so the
    // value reaches the element exactly as given.
    emit m_client->ServerValue(Response {request, 1, value});
}

void tst_WindProfile::configure_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("directionId");
    QTest::addColumn<QString>("magnetic");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("interval");

    // Count times interval gives the timespan: 600 x 100 ms = 60000 ms here, and 900 x 24000 ms =
    // 21600000 ms for six hours. Setting magnetic swaps the direction id from 115 to 196 and the
    // suffix from T to M.
    QTest::newRow("true, one minute") << settings({{"Timespan", 60000}}) << 400 << 115 << "T" << 600 << 100;
    QTest::newRow("magnetic") << settings({{"Timespan", 60000}, {"magnetic", true}}) << 400 << 196 << "M"
                              << 600 << 100;
    // Without a Timespan the element still derives the count and interval: 279 points every 107 ms
    // at 256 pixels high.
    QTest::newRow("256 high, no span") << QVariantMap() << 256 << 115 << "T" << 279 << 107;
    QTest::newRow("six hours") << settings({{"Timespan", 21600000}}) << 600 << 115 << "T" << 900 << 24000;
}

void tst_WindProfile::configure()
{
    QFETCH(QVariantMap, config);
    QFETCH(int, height);
    QFETCH(int, directionId);
    QFETCH(QString, magnetic);
    QFETCH(int, count);
    QFETCH(int, interval);

    QVERIFY(makeProfile(config, 300, height));
    QCOMPARE(m_profile->directionRequest(), ValueRequest(directionId, 3, 1));
    QCOMPARE(m_profile->speedRequest(), ValueRequest(112, 12, 1));
    // The client is asked for exactly these two values, with the direction first.
    QCOMPARE(m_client->valueRequests(),
             (QVector<ValueRequest> {ValueRequest(directionId, 3, 1), ValueRequest(112, 12, 1)}));
    // The expected text size is 12 above 255 pixels high and 10 otherwise; every row here is above
    // that height.
    QCOMPARE(m_profile->item()->property("textsize").toInt(), height > 255 ? 12 : 10);

    WindProfilePlotArea *direction = m_profile->directionPlot();
    WindProfilePlotArea *speed = m_profile->speedPlot();
    QVERIFY(direction && speed);
    QCOMPARE(direction->valName(), QStringLiteral("TWD"));
    QCOMPARE(direction->magnetic(), magnetic);
    QCOMPARE(speed->valName(), QStringLiteral("TWS"));
    for (WindProfilePlotArea *plot : {direction, speed}) {
        QCOMPARE(plot->pointCount(), count);
        QCOMPARE(plot->sampleInterval(), interval);
        QCOMPARE(plot->renderTarget(), QQuickPaintedItem::FramebufferObject);
        QVERIFY(plot->opaquePainting());
    }
    QCOMPARE(direction->request(), m_profile->directionRequest());
    QCOMPARE(speed->request(), m_profile->speedRequest());

    // The first QTimer child found must be running at the plots' sampling interval.
    auto *timer = m_profile->findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), interval);

    // Two history fetches, direction then speed, each asking for count points at the sampling
    // interval.
    QVERIFY(m_server.waitForFetches(2));
    const QVector<RpcDispatcher::Call> calls = m_server.historyCalls();
    QCOMPARE(calls.at(0).params, json({{"dataID", directionId}, {"range", count}, {"interval", interval}}));
    QCOMPARE(calls.at(1).params, json({{"dataID", 112}, {"range", count}, {"interval", interval}}));
}

void tst_WindProfile::history()
{
    // Direction across north runs on; the speed arrives in metres per second.
    m_server.setHistory(115, {350.0, 10.0});
    // 5.144444 m/s times 1.943844 gives 10.0000 knots, which is why the first speed sample below
    // is checked with a 1e-5 tolerance.
    m_server.setHistory(112, {5.144444, 6.0});
    QVERIFY(makeProfile(settings({{"Timespan", 60000}})));
    QVERIFY(m_server.waitForFetches(2));
    WindProfilePlotArea *direction = m_profile->directionPlot();
    WindProfilePlotArea *speed = m_profile->speedPlot();
    // 350 followed by 10 is read as a 20 degree step across north, so 10 is stored as 370 and the
    // scale spans 350 to 370 without wrapping.
    QCOMPARE(direction->history(), (std::deque<double> {350.0, 370.0}));
    QCOMPARE(direction->scaleMinimum(), 350.0);
    QCOMPARE(direction->scaleMaximum(), 370.0);
    QCOMPARE(speed->history().size(), std::size_t(2));
    QVERIFY(std::abs(speed->history().front() - 10.0) < 1e-5);

    // Samples continue the unwrapped trace.
    reply(m_profile->directionRequest(), 20.0);
    reply(m_profile->speedRequest(), 11.0);
    // The slot is invoked by name in place of a timer tick. The 20 continues on from 370 as 380,
    // while the speed reply, given straight to ServerValue, is stored as 11.0 with no conversion.
    QMetaObject::invokeMethod(m_profile.get(), "readValuesToHistory");
    QCOMPARE(direction->history(), (std::deque<double> {350.0, 370.0, 380.0}));
    QCOMPARE(speed->history().back(), 11.0);

    // A rebuild starts over and fetches again.
    m_server.setHistory(115, {90.0});
    // configure clears the history at once, before the new fetches answer. The server's fetch
    // count then goes from 2 to 4, and the direction history becomes the single new value.
    m_profile->configure(settings({{"Timespan", 60000}}), 1.0);
    QVERIFY(direction->history().empty());
    QVERIFY(m_server.waitForFetches(4));
    QCOMPARE(direction->history(), std::deque<double> {90.0});
}

void tst_WindProfile::texts()
{
    m_server.setHistory(115, {350.0, 10.0});
    QVERIFY(makeProfile(settings({{"Timespan", 60000}})));
    QVERIFY(m_server.waitForFetches(2));
    WindProfilePlotArea *direction = m_profile->directionPlot();
    WindProfilePlotArea *speed = m_profile->speedPlot();

    // The history is 350 and 370, and texts are shown modulo 360 in three digits: the live 10
    // shows as 010, and the history average (350 + 370) / 2 = 360 shows as 000.
    reply(m_profile->directionRequest(), 10.0);
    QCOMPARE(direction->valText(), QStringLiteral("010"));
    QCOMPARE(direction->minText(), QStringLiteral("010"));
    QCOMPARE(direction->maxText(), QStringLiteral("350"));
    QCOMPARE(direction->avgText(), QStringLiteral("000"));

    // The direction shows whole degrees, so 7.4 gives 007, while the speed keeps one decimal, so
    // 12.345 gives 12.3.
    reply(m_profile->directionRequest(), 7.4);
    QCOMPARE(direction->valText(), QStringLiteral("007"));
    reply(m_profile->speedRequest(), 12.345);
    QCOMPARE(speed->valText(), QStringLiteral("12.3"));

    // The face shows the plots' texts.
    QCOMPARE(m_profile->item()->findChildren<QQuickItem *>().isEmpty(), false);
    // Collects every text property in the face's object tree, so the check sees what the QML shows
    // from the plots, including the unit labels °T and Kn.
    QStringList shown;
    for (QObject *child : m_profile->item()->findChildren<QObject *>()) {
        const QVariant text = child->property("text");
        if (text.isValid())
            shown << text.toString();
    }
    for (const QString &text :
         {QStringLiteral("TWD"), QStringLiteral("TWS"), QStringLiteral("007"), QStringLiteral("12.3"),
          QStringLiteral("350"), QStringLiteral("000"), QStringLiteral("\u00B0T"), QStringLiteral("Kn")})
        QVERIFY2(shown.contains(text),
                 qPrintable(text + QStringLiteral(" in ") + shown.join(QLatin1Char('|'))));
}

void tst_WindProfile::emptyHistoryShowsPlaceholders()
{
    // With no Timespan and empty histories, the plot has a current value but nothing to compute
    // statistics from, so min, max and average show --.
    QVERIFY(makeProfile(QVariantMap()));
    QVERIFY(m_server.waitForFetches(2));
    reply(m_profile->speedRequest(), 6.0);
    WindProfilePlotArea *speed = m_profile->speedPlot();
    QCOMPARE(speed->valText(), QStringLiteral("6.0"));
    QCOMPARE(speed->minText(), QStringLiteral("--"));
    QCOMPARE(speed->maxText(), QStringLiteral("--"));
    QCOMPARE(speed->avgText(), QStringLiteral("--"));

    // One tick samples the speed's 6.0 into the history, and the next reply recomputes the
    // statistics from it.
    QMetaObject::invokeMethod(m_profile.get(), "readValuesToHistory");
    reply(m_profile->speedRequest(), 6.0);
    QCOMPARE(speed->minText(), QStringLiteral("6.0"));
    QCOMPARE(speed->avgText(), QStringLiteral("6.0"));
    // The direction had no reply: nothing sampled.
    QVERIFY(m_profile->directionPlot()->history().empty());
}

void tst_WindProfile::repliesFollowTheirRequests()
{
    QVERIFY(makeProfile(QVariantMap()));
    QVERIFY(m_server.waitForFetches(2));
    WindProfilePlotArea *direction = m_profile->directionPlot();
    WindProfilePlotArea *speed = m_profile->speedPlot();

    // A reply must match a request in id and in every field and must carry a finite number. None
    // of the four below does, so both texts stay empty.
    reply(ValueRequest(196, 3, 1), 20.0); // magnetic, not asked for
    reply(ValueRequest(112, 3, 1), 20.0); // another unit
    reply(m_profile->speedRequest(), QStringLiteral("7")); // not a number
    reply(m_profile->speedRequest(), qQNaN());
    QCOMPARE(direction->valText(), QString());
    QCOMPARE(speed->valText(), QString());

    // The whole road from the simulator: the speed in knots.
    QSignalSpy replies(m_client.get(), &smallDataClient::dataReceived);
    // A real round trip to the simulator: its 94.0 and 6.0 come back as 094 and, at 1.943844 knots
    // per m/s, as 11.7.
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 2000);
    QCOMPARE(direction->valText(), QStringLiteral("094"));
    QCOMPARE(speed->valText(), QStringLiteral("11.7"));
}

void tst_WindProfile::hiddenItemIgnoresReplies()
{
    m_server.setHistory(112, {5.0});
    // Placed invisible: the history still loads, but live replies are dropped, so valText stays
    // empty while the one history sample is kept.
    QVERIFY(makeProfile(QVariantMap(), 400, 400, false));
    // The history is fetched whether or not the item shows.
    QVERIFY(m_server.waitForFetches(2));
    QCOMPARE(m_profile->speedPlot()->history().size(), std::size_t(1));
    reply(m_profile->speedRequest(), 6.0);
    QCOMPARE(m_profile->speedPlot()->valText(), QString());
}

void tst_WindProfile::faceWithoutSpeedPlot()
{
    // Only the direction plot exists, so just one fetch happens, and the missing speed plot is
    // reported by the warning that is ignored below.
    m_server.setHistory(115, {90.0});
    m_profile = std::make_unique<ProfileWithoutSpeed>(m_client.get());
    QTest::ignoreMessage(QtWarningMsg, "windSpeedPlot: Plot Area not found");
    QVERIFY(makeProfile(QVariantMap()));
    QVERIFY(m_profile->directionPlot());
    QVERIFY(!m_profile->speedPlot());
    QVERIFY(m_server.waitForFetches(1));
    QCOMPARE(m_profile->directionPlot()->history(), std::deque<double> {90.0});

    // A speed reply and a tick with no speed plot must not fail, and the direction still samples
    // 95 after its history value of 90.
    reply(m_profile->speedRequest(), 6.0);
    reply(m_profile->directionRequest(), 95.0);
    QMetaObject::invokeMethod(m_profile.get(), "readValuesToHistory");
    QCOMPARE(m_profile->directionPlot()->valText(), QStringLiteral("095"));
    QCOMPARE(m_profile->directionPlot()->history(), (std::deque<double> {90.0, 95.0}));
    // Changing the background while a plot is missing must also work.
    m_profile->setBackground(Day);
}

void tst_WindProfile::backgrounds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("valueColour");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QString>("bgmode");

    QTest::newRow("night") << int(Night) << QColor(255, 255, 0) << QColor(Qt::black) << "night";
    QTest::newRow("day") << int(Day) << QColor(0, 0, 200) << QColor(Qt::white) << "day";
    QTest::newRow("monochrome night") << int(MonoNight) << QColor(Qt::white) << QColor(Qt::black) << "night";
    QTest::newRow("monochrome day") << int(MonoDay) << QColor(Qt::black) << QColor(Qt::white) << "day";
    // NoBackground gives the same colours as night.
    QTest::newRow("no mode yet") << NoBackground << QColor(255, 255, 0) << QColor(Qt::black) << "night";
}

void tst_WindProfile::backgrounds()
{
    QFETCH(int, mode);
    QFETCH(QColor, valueColour);
    QFETCH(QColor, fill);
    QFETCH(QString, bgmode);

    QVERIFY(makeProfile(QVariantMap()));
    // setBackground sets the face's valuecolor and bgmode as well as each plot's value and fill
    // colours.
    m_profile->setBackground(mode);
    QCOMPARE(m_profile->item()->property("valuecolor").value<QColor>(), valueColour);
    QCOMPARE(m_profile->item()->property("bgmode").toString(), bgmode);
    for (WindProfilePlotArea *plot : {m_profile->directionPlot(), m_profile->speedPlot()}) {
        QCOMPARE(plot->color(), valueColour);
        QCOMPARE(plot->fillColor(), fill);
    }
    // Waits for the fetches that the placement started.
    QVERIFY(m_server.waitForFetches(2));
}

void tst_WindProfile::textSignalsOnEveryWrite()
{
    WindProfilePlotArea plot;
    QSignalSpy valText(&plot, &WindProfilePlotArea::valTextChanged);
    QSignalSpy magnetic(&plot, &WindProfilePlotArea::magneticChanged);
    QSignalSpy avgText(&plot, &WindProfilePlotArea::avgTextChanged);
    // Writing the same value twice still emits both text signals twice, and the same magnetic
    // suffix twice emits twice as well; a change check would fail these counts.
    plot.setValue(5.0, 0, 1);
    plot.setValue(5.0, 0, 1);
    QCOMPARE(valText.count(), 2);
    QCOMPARE(avgText.count(), 2);
    plot.setMagnetic(QStringLiteral("T"));
    plot.setMagnetic(QStringLiteral("T"));
    QCOMPARE(magnetic.count(), 2);
}

void tst_WindProfile::tinyItem()
{
    // A 0 x 0 item gets one point, whose interval is the whole 60000 ms span.
    QVERIFY(makeProfile(settings({{"Timespan", 60000}}), 0, 0));
    QCOMPARE(m_profile->directionPlot()->pointCount(), 1);
    QCOMPARE(m_profile->directionPlot()->sampleInterval(), 60000);
    QVERIFY(m_server.waitForFetches(2));
    reply(m_profile->directionRequest(), 45.0);
    // Two ticks with room for only one point leave a single sample.
    QMetaObject::invokeMethod(m_profile.get(), "readValuesToHistory");
    QMetaObject::invokeMethod(m_profile.get(), "readValuesToHistory");
    QCOMPARE(m_profile->directionPlot()->history(), std::deque<double> {45.0});
}

void tst_WindProfile::paintFrameTraceAndAverage()
{
    // 100 x 101: values 0 to 10 across 98 pixels, two samples span the
    // height. The samples 0, 10, 0 average 10/3, at x 32.7.
    auto plot = plotWith({0.0, 10.0}, 4);
    // The statistics come from the history as it stood at the last setValue. So after this third
    // sample the average stays 5.0 until the next value gives (0 + 10 + 0) / 3 = 3.3.
    plot->setValue(0.0, 0, 1);
    plot->appendSample();
    QCOMPARE(plot->avgText(), QStringLiteral("5.0")); // the texts follow with the next value
    plot->setValue(0.0, 0, 1);
    QCOMPARE(plot->avgText(), QStringLiteral("3.3"));
    const QImage image = render(*plot);

    // Frame on all four edges.
    QCOMPARE(image.pixelColor(50, 0), frameGrey);
    QCOMPARE(image.pixelColor(50, 100), frameGrey);
    QCOMPARE(image.pixelColor(0, 20), frameGrey);
    QCOMPARE(image.pixelColor(99, 20), frameGrey);

    // The trace rises from the bottom left, a quarter of the height per
    // sample: (0, 100), (98, 74.75), (0, 49.5).
    QCOMPARE(image.pixelColor(49, 87), trace);
    QCOMPARE(image.pixelColor(49, 62), trace);
    QCOMPARE(image.pixelColor(60, 30), black); // above the newest sample

    // The dashed average: a long dash from the top, a gap, a short dash.
    int column = -1;
    for (int x = 30; x <= 35 && column < 0; ++x) {
        if (image.pixelColor(x, 8) == red)
            column = x;
    }
    // 10/3 of the 0 to 10 range across 98 pixels is x 32.7, which may land in column 32 or 33.
    QVERIFY2(column >= 32 && column <= 33, qPrintable(QString::number(column)));
    QCOMPARE(image.pixelColor(column, 2), red);
    QCOMPARE(image.pixelColor(column, 14), red);
    // Rows 2 to 14 lie in the long dash, row 18 in the gap, row 22 in the short dash, row 26 in
    // the following gap and row 30 in the next dash.
    QCOMPARE(image.pixelColor(column, 18), black);
    QCOMPARE(image.pixelColor(column, 22), red);
    QCOMPARE(image.pixelColor(column, 26), black);
    QCOMPARE(image.pixelColor(column, 30), red);
}

void tst_WindProfile::paintSteadyValue()
{
    // No range: the trace and the average run up the middle (x 49).
    auto plot = plotWith({6.0, 6.0, 6.0}, 3);
    const QImage image = render(*plot);
    QCOMPARE(image.pixelColor(49, 90), trace);
    QCOMPARE(image.pixelColor(49, 50), trace);
    QCOMPARE(image.pixelColor(20, 50), black);
    QCOMPARE(image.pixelColor(80, 50), black);
    // Row 2 shows the average's red rather than the trace colour, because only the average reaches
    // that high.
    QCOMPARE(image.pixelColor(49, 2), red); // the average above the trace
}

void tst_WindProfile::paintNeedsTwoSamples()
{
    // A single sample draws no trace: every third pixel inside the frame stays the black fill.
    auto plot = plotWith({6.0}, 3);
    QImage image = render(*plot);
    QCOMPARE(image.pixelColor(50, 0), frameGrey);
    for (int y = 2; y < 99; y += 3) {
        for (int x = 2; x < 98; x += 3)
            QCOMPARE(image.pixelColor(x, y), black);
    }
    // An empty plot: frame only, placeholders for the statistics.
    auto empty = plotWith({}, 3);
    // A value with an empty history sets the value text but leaves the statistics at --, and the
    // middle of the plot stays unpainted.
    empty->setValue(6.0, 0, 1);
    QCOMPARE(empty->minText(), QStringLiteral("--"));
    image = render(*empty);
    QCOMPARE(image.pixelColor(50, 50), black);
}

QTEST_MAIN(tst_WindProfile)
#include "tst_windprofile.moc"
