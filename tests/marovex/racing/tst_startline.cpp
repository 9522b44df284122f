/*
 * Checks the start line header, placed on its own page, against the simulated server box.
 * RacingFixture drives the box and ElementPage gives each test a fresh page, client and manual
 * clock. Replies reach the header directly through readData, built by reply(). Advancing the rig's
 * clock triggers the 2 s mark reads and the 3 s staleness limits. Mark and dialog windows are
 * found through the fixture and clicked. Calls that reached the box are read back once it settles.
 * Drawing is judged on grabs by counting white or blue pixels inside small rectangles.
 */
#include "marovextestmain.h"
#include "commitwidget.h"
#include "holdwindwidget.h"
#include "logcapture.h"
#include "racingfixture.h"
#include "startline.h"
#include "startlinesettigs.h"

#include "calibrationclock.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using nlohmann::json;

namespace {

// Shared NaN for the rows where the header gets or must show no usable number.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Builds a reply the header takes as the answer to a one-value request for id and unit. A status
// other than 1 marks a reply without a value, as the "no value" refusal row uses with 0.
Response reply(int id, int unit, const QVariant &value, int status = 1)
{
    Response response;
    response.request = ValueRequest(id, unit, 1);
    response.status = status;
    response.value = value;
    return response;
}

// Pixels of the night foreground (white) and of the drawings' blue.
int whitePixels(const QImage &image, const QRect &area)
{
    // Both loops are inclusive because QRect::bottom() and right() are the last pixel rows and
    // columns inside the area.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    return count;
}

// Green is not constrained, so any colour with strong blue and little red counts.
int bluePixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() > 150 && c.red() < 120;
        }
    }
    return count;
}

// A box of 13 x 13 pixels around a point: a dotted line 3 pixels wide has a
// dot in every 9 pixels along it.
QRect around(int x, int y)
{
    // Centred on the point: x − 6 through x + 6 inclusive is 13 pixels.
    return QRect(x - 6, y - 6, 13, 13);
}

} // namespace

// The start line header on a page of its own against the simulated server
// box: the marks it pings and deletes, the mark icons, its buttons, and what
// a grab of it shows.
class tst_Startline : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placement();
    void manyPlacements();
    void ping_data();
    void ping();
    void pingRefused_data();
    void pingRefused();
    void markWindowsOutliveThePage_data();
    void markWindowsOutliveThePage();
    void dialogsOutliveThePage();
    void icons();
    void badValuesAreLoggedOnce();
    void colours();
    void nothingBeforePlacement();
    void tilt_data();
    void tilt();
    void ends_data();
    void ends();
    void speedTextSide_data();
    void speedTextSide();

private:
    // Every pixel rectangle below assumes this size, 1022 × 176, so the centre is at 511, 88.
    void place() { m_header->placeFixed(1, 138, 1022, 176); }
    void feedPosition(double latitude, double longitude, double heading);
    CommitWidget *openMarkWindow(int markType);
    // Converted to RGB32 so that pixel reads and whole-image comparisons do not depend on the
    // grab's native format.
    QImage grab() { return m_header->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Box state survives between tests and is reset in init.
    RacingFixture m_box;
    ElementPage m_rig;
    // A QPointer, so a test can see the header destroyed with its page (see
    // markWindowsOutliveThePage).
    QPointer<Startline> m_header;
};

void tst_Startline::initTestCase()
{
    // The simulated box is started once for all tests.
    QVERIFY(m_box.start(TestAddress::StartLineBox));
}

void tst_Startline::init()
{
    // Each test starts from a reset box and a fresh page. The header is a child of that page, so
    // it is deleted with it.
    m_box.reset();
    m_rig.start();
    m_header = new Startline(m_rig.client, m_rig.page.get());
    m_rig.show();
}

void tst_Startline::cleanup()
{
    m_rig.stop();
}

// Feeds the latitude, longitude and heading replies a ping needs, all with unit 3 and fresh stamps
// from the rig clock.
void tst_Startline::feedPosition(double latitude, double longitude, double heading)
{
    m_header->readData(reply(119, 3, latitude));
    m_header->readData(reply(120, 3, longitude));
    m_header->readData(reply(101, 3, heading));
}

// Clicks the port button for markType 1 and the starboard button otherwise. The window found may
// be null if none opened.
CommitWidget *tst_Startline::openMarkWindow(int markType)
{
    QTest::mouseClick(markType == 1 ? m_header->portMarkButton() : m_header->starboardMarkButton(),
                      Qt::LeftButton);
    return RacingFixture::window<CommitWidget>();
}

// The header lays out nothing and requests nothing until placeFixed. After it, the test checks the
// fixed child geometry, the 11 value requests in order, and the defaults: end 2, wind speed 10 and
// a NaN heading.
void tst_Startline::placement()
{
    QVERIFY(!m_header->isPlaced());
    place();
    QVERIFY(m_header->isPlaced());
    QCOMPARE(m_header->geometry(), QRect(1, 138, 1022, 176));
    QCOMPARE(m_header->settingsButton()->geometry(), QRect(238, 6, 150, 40));
    QCOMPARE(m_header->holdWindButton()->geometry(), QRect(633, 6, 130, 40));
    QCOMPARE(m_header->portMarkButton()->geometry(), QRect(10, 10, 100, 156));
    QCOMPARE(m_header->portMarkButton()->iconSize(), QSize(100, 156));
    QCOMPARE(m_header->starboardMarkButton()->geometry(), QRect(912, 10, 100, 156));
    QCOMPARE(m_header->settingsButton()->text(), QStringLiteral("Start Settings"));
    QCOMPARE(m_header->holdWindButton()->text(), QStringLiteral("Hold Wind"));
    const QVector<ValueRequest> requests {{191, 3, 1}, {190, 0, 1},  {134, 3, 1}, {136, 12, 1},
                                          {192, 1, 1}, {193, 3, 1},  {119, 3, 1}, {120, 3, 1},
                                          {177, 3, 1}, {112, 12, 1}, {101, 3, 1}};
    QCOMPARE(m_rig.client->valueRequests(), requests);
    QCOMPARE(m_header->endIndicator(), 2);
    QCOMPARE(m_header->windSpeed(), 10.0);
    QVERIFY(std::isnan(m_header->heading()));
}

// Twenty re-placements must not pile up children, timers or requests. The final placement still
// lays out as in placement().
void tst_Startline::manyPlacements()
{
    for (int i = 0; i < 20; ++i)
        m_header->placeFixed(1, 100 + i, 800 + 10 * i, 150 + i);
    place();
    QCOMPARE(m_header->findChildren<QPushButton *>().size(), 4);
    QCOMPARE(m_header->findChildren<CalibrationTimer *>().size(), 2);
    QCOMPARE(m_rig.client->valueRequests().size(), 11);
    QCOMPARE(m_header->starboardMarkButton()->geometry(), QRect(912, 10, 100, 156));
    // One connection: a reply is stored once (a second store would not show),
    // but the marks are read once per placement and once per 2 s.
    m_box.link().sim().run([](ServerBoxSim &box) { box.rpc()->dispatcher()->clearCalls(); });
    // One 2 s tick must cause exactly one getConfigSetting read.
    m_rig.clock->advance(2000);
    QCOMPARE(m_box.settledCalls(QStringLiteral("getConfigSetting")).size(), 1);
}

// Rows expect the mark to be the GPS position moved DistanceBowGps metres along the heading. A
// zero, negative, missing or textual distance leaves the mark on the GPS position.
void tst_Startline::ping_data()
{
    QTest::addColumn<int>("markType");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("markLatitude");
    QTest::addColumn<double>("markLongitude");

    const QByteArray ten = R"({"DistanceBowGps":10})";
    QTest::newRow("heading 0, 10 m") << 1 << ten << 0.0 << 0.0 << 0.0 << 0.00008993216059187306 << 0.0;
    QTest::newRow("heading 90, 10 m") << 2 << ten << 0.0 << 0.0 << 90.0 << 5.5e-21 << 0.00008993216059187306;
    QTest::newRow("distance 0") << 1 << QByteArray(R"({"DistanceBowGps":0})") << 54.3 << 10.1 << 45.0 << 54.3
                                << 10.1;
    QTest::newRow("negative distance")
        << 2 << QByteArray(R"({"DistanceBowGps":-3})") << 54.3 << 10.1 << 45.0 << 54.3 << 10.1;
    QTest::newRow("no distance") << 1 << QByteArray("{}") << 54.3 << 10.1 << 45.0 << 54.3 << 10.1;
    QTest::newRow("distance as text")
        << 1 << QByteArray(R"({"DistanceBowGps":"ten"})") << 54.3 << 10.1 << 45.0 << 54.3 << 10.1;
    QTest::newRow("across the date line") << 1 << ten << 0.0 << 180.0 << 90.0 << 0.0 << -179.99991006783941;
}

void tst_Startline::ping()
{
    QFETCH(int, markType);
    QFETCH(QByteArray, group);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    QFETCH(double, markLatitude);
    QFETCH(double, markLongitude);

    m_box.setStartLineGroup(json::parse(group.toStdString()));
    place();
    feedPosition(latitude, longitude, heading);
    const QPointer<CommitWidget> window = openMarkWindow(markType);
    QVERIFY(window);
    // The port window opens at x 440 and the starboard window at x 540.
    QCOMPARE(window->geometry(), QRect(markType == 1 ? 440 : 540, 10, 400, 200));
    QCOMPARE(window->pingButton()->text(),
             markType == 1 ? QStringLiteral("Ping\nPort Mark") : QStringLiteral("Ping\nStarboard Mark"));
    QTest::mouseClick(window->pingButton(), Qt::LeftButton);
    m_box.settle();
    // A ping closes and deletes its window.
    QVERIFY(!window);

    const QVector<json> sent = m_box.settledParams(QStringLiteral("setMark"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first()["markType"], json(markType));
    const double lat = sent.first()["lat"].get<double>();
    const double lon = sent.first()["lon"].get<double>();
    // The absolute term of 1e-20 admits the 5.5e-21 rounding residue where the expected latitude
    // is almost zero. Otherwise the tolerance is relative.
    QVERIFY2(std::abs(lat - markLatitude) <= 1e-20 + 1e-15 * std::abs(markLatitude),
             qPrintable(QString::number(lat, 'g', 17)));
    QVERIFY2(std::abs(lon - markLongitude) <= 1e-20 + 1e-13 * std::abs(markLongitude),
             qPrintable(QString::number(lon, 'g', 17)));
}

// The three position faults share one message. An unread settings group gives a different message.
void tst_Startline::pingRefused_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("logged");
    const QString noPosition
        = QStringLiteral("Startline: no current heading and position, mark 1 not pinged");
    QTest::newRow("position older than 3 s") << "stale" << noPosition;
    QTest::newRow("position without value") << "no value" << noPosition;
    QTest::newRow("no heading yet") << "no heading" << noPosition;
    QTest::newRow("settings unread")
        << "failed read" << QStringLiteral("Startline: without the bow to GPS distance mark 1 is not pinged");
}

void tst_Startline::pingRefused()
{
    QFETCH(QString, why);
    QFETCH(QString, logged);
    m_box.setStartLineGroup({{"DistanceBowGps", 10.0}});
    place();
    // Only the position is sent, so no heading has ever arrived.
    if (why == QLatin1String("no heading")) {
        m_header->readData(reply(119, 3, 54.3));
        m_header->readData(reply(120, 3, 10.1));
    } else {
        feedPosition(54.3, 10.1, 45.0);
    }
    if (why == QLatin1String("stale")) {
        // The heading goes on, the position fell silent.
        m_rig.clock->advance(3000);
        // The heading is refreshed at 3000 ms, then one more millisecond leaves the position 3001
        // ms old, just past the 3 s limit.
        m_header->readData(reply(101, 3, 45.0));
        m_rig.clock->advance(1);
    }
    if (why == QLatin1String("no value"))
        m_header->readData(reply(120, 3, 10.1, 0));
    if (why == QLatin1String("failed read"))
        m_box.link().failNext(QStringLiteral("getConfigSetting"), 1);

    LogCapture log;
    QTest::mouseClick(openMarkWindow(1)->pingButton(), Qt::LeftButton);
    QVERIFY2(log.contains(logged), qPrintable(log.lines().join(QLatin1Char('\n'))));
    // Each refusal must leave the box without any setMark call.
    QVERIFY(m_box.settledCalls(QStringLiteral("setMark")).isEmpty());
}

void tst_Startline::markWindowsOutliveThePage_data()
{
    QTest::addColumn<int>("markType");
    QTest::addColumn<bool>("pageGone");
    QTest::newRow("delete port") << 1 << false;
    QTest::newRow("delete starboard") << 2 << false;
    QTest::newRow("delete port after the page went") << 1 << true;
    QTest::newRow("delete starboard after the page went") << 2 << true;
}

// Opens a window for markType, used for deletion, and one for the other mark, used for a ping. It
// optionally destroys the page, then clicks both. The delete must reach the box either way. The
// ping is sent only while the header exists, and is otherwise refused with a log line.
void tst_Startline::markWindowsOutliveThePage()
{
    QFETCH(int, markType);
    QFETCH(bool, pageGone);
    place();
    feedPosition(54.3, 10.1, 45.0);
    const QPointer<CommitWidget> deleting = openMarkWindow(markType);
    QVERIFY(deleting);
    // The first window is modal: the second one opens as the header's slot would open it.
    QMetaObject::invokeMethod(m_header, markType == 1 ? "StarboardMarkClicked" : "PortMarkClicked");
    QPointer<CommitWidget> pinging;
    // The ping window is whichever open CommitWidget is not the deleting one.
    for (CommitWidget *window : RacingFixture::windows<CommitWidget>()) {
        if (window != deleting)
            pinging = window;
    }
    QVERIFY(pinging);
    if (pageGone) {
        // Destroying the page deletes its child header, which nulls the QPointer.
        m_rig.page.reset();
        QVERIFY(!m_header);
    }

    QTest::mouseClick(deleting->deleteButton(), Qt::LeftButton);
    LogCapture log;
    QTest::mouseClick(pinging->pingButton(), Qt::LeftButton);
    m_box.settle();
    QVERIFY(!deleting && !pinging);
    QCOMPARE(m_box.settledParams(QStringLiteral("deleteMark")),
             (QVector<json> {json {{"markType", markType}}}));
    // A ping needs the header's position: without the page it is refused aloud.
    QCOMPARE(m_box.settledCalls(QStringLiteral("setMark")).size(), pageGone ? 0 : 1);
    QCOMPARE(log.startingWith(QStringLiteral("Startline: the racing page is gone")).size(), pageGone ? 1 : 0);
}

// Opens the hold dialog, from the 177 and 112 replies, and the settings dialog, from the group's
// Boatlength. It destroys the page, then sets a distance, holds, and closes. Both dialogs must
// still write their values into the start line group.
void tst_Startline::dialogsOutliveThePage()
{
    m_box.setStartLineGroup({{"Boatlength", 11.0}});
    place();
    m_header->readData(reply(177, 3, 222.0));
    m_header->readData(reply(112, 12, 9.5));
    QTest::mousePress(m_header->holdWindButton(), Qt::LeftButton);
    // The hold dialog is modal: the second dialog opens as the button's slot would open it.
    m_header->openSettings();
    const QPointer<HoldWindWidget> hold = RacingFixture::window<HoldWindWidget>();
    const QPointer<StartLineSettigs> settings = RacingFixture::window<StartLineSettigs>();
    QVERIFY(hold && settings);
    // Without a parent, page destruction cannot take the hold dialog with it. WA_DeleteOnClose
    // frees it when it closes.
    QVERIFY(!hold->parent() && hold->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(hold->directionBox()->value(), 222.0);
    QCOMPARE(hold->speedBox()->value(), 9.5);
    QCOMPARE(settings->boatLengthBox()->value(), 11.0);

    m_rig.page.reset();
    settings->distanceBox()->setValue(2.5);
    QTest::mouseClick(hold->holdButton(), Qt::LeftButton);
    QTest::mouseClick(settings->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    m_box.settle();
    QVERIFY(!hold && !settings);
    m_box.settledCalls(QString());
    // The stored group must now hold the original key plus the three keys the dialogs wrote.
    QCOMPARE(m_box.startLineGroup(),
             (json {{"Boatlength", 11.0}, {"DistanceBowGps", 2.5}, {"TWD_hold", 222.0}, {"TWS_hold", 9.5}}));
}

// Marks come from the group read on the 2 s tick: at 1999 ms nothing is read, at 2000 ms port is
// set. The icons must match the Ok and Err resources.
void tst_Startline::icons()
{
    place();
    QVERIFY(!m_header->portMarkSet() && !m_header->starboardMarkSet());
    const QImage portErr = m_header->portMarkButton()->icon().pixmap(43, 111).toImage();
    m_box.setStartLineGroup({{"PortMark_lat", 54.3},
                             {"PortMark_lon", 10.1},
                             {"StarboardMark_lat", 43.7},
                             {"StarboardMark_lon", 0.0}});
    m_rig.clock->advance(1999);
    QVERIFY(!m_header->portMarkSet());
    m_rig.clock->advance(1);
    QVERIFY(m_header->portMarkSet());
    QVERIFY(!m_header->starboardMarkSet()); // a longitude of 0 is no mark
    QCOMPARE(m_header->portMarkButton()->icon().pixmap(43, 111).toImage(),
             QIcon(QStringLiteral(":PortMarkOk")).pixmap(43, 111).toImage());
    QVERIFY(m_header->portMarkButton()->icon().pixmap(43, 111).toImage() != portErr);
    QCOMPARE(m_header->starboardMarkButton()->icon().pixmap(71, 144).toImage(),
             QIcon(QStringLiteral(":StarboardMarkErr")).pixmap(71, 144).toImage());

    // A failed read shows no marks.
    m_box.link().failNext(QStringLiteral("getConfigSetting"), 1);
    // After a failed read, port is no longer reported as set even though the group still holds it.
    m_rig.clock->advance(2000);
    QVERIFY(!m_header->portMarkSet());
}

// Three bad replies for each of two ids must log exactly two warnings, one per id. Text leaves the
// earlier 5.0 in place. Infinity is stored as is.
void tst_Startline::badValuesAreLoggedOnce()
{
    place();
    m_header->readData(reply(191, 3, 5.0));
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        m_header->readData(reply(191, 3, QStringLiteral("five")));
        m_header->readData(reply(192, 1, std::numeric_limits<double>::infinity()));
    }
    QCOMPARE(log.warnings().size(), 2);
    QCOMPARE(m_header->lineBias(), 5.0); // text is no value: kept
    QVERIFY(std::isinf(m_header->lineAdvantage()));
    // An end beyond the int range leaves the indicator at its default of 2.
    m_header->readData(reply(190, 0, 1e12));
    QCOMPARE(m_header->endIndicator(), 2);
}

void tst_Startline::colours()
{
    // Before placement, setting Day leaves the background black.
    m_header->setBackgroundState(Day);
    QCOMPARE(m_header->backgroundColour(), QColor(Qt::black)); // the day colour comes with the placement
    place();
    m_header->setBackgroundState(Day);
    QCOMPARE(m_header->backgroundColour(), QColor(Qt::white));
    QCOMPARE(m_header->foregroundColour(), QColor(Qt::black));
    // MonoDay swaps the two colours: a black background with a white foreground.
    m_header->setBackgroundState(MonoDay);
    QCOMPARE(m_header->backgroundColour(), QColor(Qt::black));
    QCOMPARE(m_header->foregroundColour(), QColor(Qt::white));
}

// A sized but unplaced header that has data must still paint one uniform colour everywhere.
void tst_Startline::nothingBeforePlacement()
{
    m_header->resize(1022, 176);
    m_header->readData(reply(191, 3, 30.0));
    const QImage image = grab();
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                QFAIL(qPrintable(QStringLiteral("painted at %1, %2").arg(x).arg(y)));
        }
    }
}

// Rows: a raise of 69 is tan 5° × 790 truncated, and 456 is tan 30° × 790. End 1 raises the left
// end and end 0 the right. End 2 falls back to the left. After 3000 ms of silence the line still
// shows, after 3001 ms it does not. A NaN bias draws no line.
void tst_Startline::tilt_data()
{
    QTest::addColumn<double>("bias");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("staleMs");
    QTest::addColumn<int>("raise"); // -1: no tilted line
    QTest::addColumn<QPoint>("drawn"); // a point on the tilted line
    QTest::addColumn<QPoint>("empty"); // a point where it is not

    const QPoint left(200, 30); // on the line with the left end raised by 69
    const QPoint right(822, 30); // on the line with the right end raised by 69
    QTest::newRow("5, left end raised") << 5.0 << 1 << 0 << 69 << left << right;
    QTest::newRow("-5 alike") << -5.0 << 1 << 0 << 69 << left << right;
    QTest::newRow("5, right end raised") << 5.0 << 0 << 0 << 69 << right << left;
    QTest::newRow("5, no end: left raised") << 5.0 << 2 << 0 << 69 << left << right;
    QTest::newRow("30 raises by 456") << 30.0 << 1 << 0 << 456 << QPoint(800, 15) << left;
    QTest::newRow("silent for 3 s") << 5.0 << 1 << 3000 << 69 << left << right;
    QTest::newRow("silent beyond 3 s") << 5.0 << 1 << 3001 << -1 << QPoint() << left;
    QTest::newRow("NaN bias") << NaN << 1 << 0 << -1 << QPoint() << left;
}

void tst_Startline::tilt()
{
    QFETCH(double, bias);
    QFETCH(int, end);
    QFETCH(int, staleMs);
    QFETCH(int, raise);
    QFETCH(QPoint, drawn);
    QFETCH(QPoint, empty);
    place();
    // Night makes the tilted line white, which whitePixels counts.
    m_header->setBackgroundState(Night);
    m_header->readData(reply(191, 3, bias));
    m_header->readData(reply(190, 0, end));
    m_rig.clock->advance(staleMs);
    QCOMPARE(m_header->drawnTilt(), raise < 0 ? std::nullopt : std::optional<int>(raise));
    const QImage image = grab();
    QCOMPARE(image.size(), QSize(1022, 176));
    if (raise >= 0)
        QVERIFY2(whitePixels(image, around(drawn.x(), drawn.y())) > 0, "no tilted line");
    QCOMPARE(whitePixels(image, around(empty.x(), empty.y())), 0);
    // A bias of -5 must draw exactly what 5 draws, so the sign of the bias is ignored.
    if (bias == -5.0) {
        m_header->readData(reply(191, 3, 5.0));
        QCOMPARE(grab(), image);
    }
}

// Any end other than 0 or 1, and any end older than 3 s, shows neither arrow nor advantage text.
void tst_Startline::ends_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("staleMs");
    QTest::addColumn<int>("shown"); // the end with an arrow and the advantage
    QTest::newRow("left") << 0 << 0 << 0;
    QTest::newRow("right") << 1 << 0 << 1;
    QTest::newRow("none") << 2 << 0 << 2;
    QTest::newRow("another number") << 5 << 0 << 2;
    QTest::newRow("left, silent beyond 3 s") << 0 << 3001 << 2;
}

void tst_Startline::ends()
{
    QFETCH(int, end);
    QFETCH(int, staleMs);
    QFETCH(int, shown);
    place();
    m_header->setBackgroundState(Night);
    m_header->readData(reply(190, 0, end));
    m_header->readData(reply(192, 1, 12.34));
    m_rig.clock->advance(staleMs);
    const QImage image = grab();
    // cy 88 is the vertical centre of the 176-pixel header. The right-hand rectangles mirror the
    // left ones from the width of 1022.
    const int cy = 88;
    const QRect leftArrow(91, cy - 30, 60, 60);
    const QRect rightArrow(1022 - 141, cy - 30, 60, 60);
    // Over 200 blue pixels in a 60 × 60 box counts as an arrow.
    QCOMPARE(bluePixels(image, leftArrow) > 200, shown == 0);
    QCOMPARE(bluePixels(image, rightArrow) > 200, shown == 1);
    // "Advantage: 12.3m" on the marked end's side, below the line.
    const QRect leftText(100, cy + 32, 150, 22);
    const QRect rightText(1022 - 250, cy + 32, 150, 22);
    QCOMPARE(whitePixels(image, leftText) > 20, shown == 0);
    QCOMPARE(whitePixels(image, rightText) > 20, shown == 1);
    // drawnEnd must agree with what the grab shows.
    QCOMPARE(m_header->drawnEnd(), shown);
}

void tst_Startline::speedTextSide_data()
{
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("reference");
    QTest::addColumn<bool>("above");
    QTest::addColumn<QRect>("arrow"); // where the current's arrow lies; null: not checked
    // Boxes 30 × 70 centred on x 511, one above and one below the centre at 88.
    const QRect up(511 - 15, 8, 30, 70);
    const QRect down(511 - 15, 98, 30, 70);
    QTest::newRow("180: above") << 200.0 << 20.0 << true << down;
    QTest::newRow("0: below") << 20.0 << 20.0 << false << up;
    // A null rectangle skips the arrow check for this row.
    QTest::newRow("90: below") << 110.0 << 20.0 << false << QRect();
    QTest::newRow("-900 folds to 180: above") << 20.0 << 920.0 << true << down;
}

void tst_Startline::speedTextSide()
{
    QFETCH(double, current);
    QFETCH(double, reference);
    QFETCH(bool, above);
    QFETCH(QRect, arrow);
    place();
    m_header->setBackgroundState(Night);
    // Sends the current's direction, the reference direction and a speed of 0.534, which shows as
    // "0.53kn".
    m_header->readData(reply(134, 3, current));
    m_header->readData(reply(193, 3, reference));
    m_header->readData(reply(136, 12, 0.534));
    const QImage image = grab();
    const int cx = 511;
    const int cy = 88;
    // "0.53kn": its baseline 30 pixels above or below the centre.
    const QRect aboveText(cx - 40, cy - 30 - 16, 80, 16);
    const QRect belowText(cx - 40, cy + 30 - 16, 80, 16);
    // Text must appear on exactly one side: above when speedTextAbove holds, below otherwise.
    QCOMPARE(whitePixels(image, aboveText) > 20, above);
    QCOMPARE(whitePixels(image, belowText) > 20, !above);
    // The current's arrow, head at the centre, on the other side.
    if (!arrow.isNull())
        QVERIFY(bluePixels(image, arrow) > 100);
}

// The project's own test main provides the application the header's widgets need.
MAROVEX_TEST_MAIN(tst_Startline)
#include "tst_startline.moc"
