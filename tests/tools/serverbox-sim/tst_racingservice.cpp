/*
 * Tests the simulated box's start-line tools on a fresh, unstarted ServerBoxSim that init makes
 * before each test and each data row. Requests go straight through the JSON-RPC dispatcher (call),
 * and the computed boat values are read after a racing refresh (value). The geometry is checked
 * row by row, with positions built by moving metres east and north from the port mark; NaN in a
 * row means absent and becomes an empty optional. The timer, marks, fault injection and value
 * configurations go through dispatcher methods. Only the last test starts a simulator thread, to
 * read the countdown over the live-value channel.
 */
#include "boatstate.h"
#include "jsonrpcservice.h"
#include "racinggeometry.h"
#include "racingservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"
#include "serverboxsim.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QSignalSpy>
#include <QtMath>
#include <QtTest>

#include <cmath>
#include <optional>

using nlohmann::json;

namespace {

// Marks an absent input or output in the data rows; given turns it into an empty optional.
constexpr double None = std::numeric_limits<double>::quiet_NaN();

std::optional<double> given(double x)
{
    return std::isnan(x) ? std::nullopt : std::optional<double>(x);
}

// The point east and north metres of the origin, on the plane the box
// measures the start area on.
RacingGeometry::Position moved(const RacingGeometry::Position &origin, double east, double north)
{
    // North metres become degrees of latitude by dividing by the earth radius. East metres are
    // divided by the radius scaled by cos(latitude), since a degree of longitude shortens toward
    // the poles; at latitude 10 that scale is about 0.985.
    const double latitude = origin.latitude + qRadiansToDegrees(north / RacingGeometry::EarthRadius);
    const double longitude = origin.longitude
        + qRadiansToDegrees(east
                            / (RacingGeometry::EarthRadius * std::cos(qDegreesToRadians(origin.latitude))));
    // The longitude goes through wrap180 before use. In the row at 179.999, the 300 m east to the
    // starboard mark carries its longitude past 180.
    return {latitude, RacingGeometry::wrap180(longitude)};
}

// A NaN expected value requires no value at all. Otherwise the value must be present and within
// 1e-6, and a failure prints both numbers to 12 digits.
void compareOptional(const std::optional<double> &actual, double expected, const char *what)
{
    if (std::isnan(expected)) {
        QVERIFY2(!actual, what);
        return;
    }
    QVERIFY2(actual, what);
    QVERIFY2(std::abs(*actual - expected) < 1e-6,
             qPrintable(QStringLiteral("%1: %2, expected %3")
                            .arg(QLatin1String(what))
                            .arg(*actual, 0, 'g', 12)
                            .arg(expected, 0, 'g', 12)));
}

} // namespace

// The simulated box's start tools: the start line formulas, the start timer
// and the marks through the JSON-RPC dispatcher, the values they give the
// boat, and the countdown over the live-value channel.
class tst_RacingService : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void lineValues_data();
    void lineValues();
    void remainingSeconds_data();
    void remainingSeconds();
    void startTimer_data();
    void startTimer();
    void marks_data();
    void marks();
    void boatValues();
    void silentAndHeldInputs();
    void faultsPerMethod();
    void valueConfigurations();
    void countdownOverTheLiveChannel();

private:
    // Runs a method directly through the dispatcher and returns the whole JSON-RPC reply, holding
    // either result or error.
    json call(const char *method, const json &params)
    {
        return rpcCall(*m_sim->rpc()->dispatcher(), method, params);
    }
    // Refreshes the racing service first, so the returned boat entry reflects the current settings
    // and inputs.
    const SimValue *value(int id)
    {
        m_sim->racing()->refresh();
        return m_sim->boat()->find(id);
    }

    // Recreated by init before each test and row, so settings, marks and timer state never carry
    // over between them.
    std::unique_ptr<ServerBoxSim> m_sim;
};

void tst_RacingService::init()
{
    m_sim = std::make_unique<ServerBoxSim>(); // not started: the same methods, no sockets
}

void tst_RacingService::lineValues_data()
{
    QTest::addColumn<double>("portLongitude"); // NaN: no port mark
    QTest::addColumn<double>("lineEast"); // starboard mark from the port mark, metres
    QTest::addColumn<double>("lineNorth");
    QTest::addColumn<double>("wind"); // NaN: none
    QTest::addColumn<double>("boatEast"); // GPS from the port mark, metres
    QTest::addColumn<double>("boatNorth");
    QTest::addColumn<double>("heading"); // NaN: none
    QTest::addColumn<double>("bow");
    QTest::addColumn<double>("sog"); // m/s
    QTest::addColumn<double>("cog");
    QTest::addColumn<int>("end");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("bias");
    QTest::addColumn<double>("advantage");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("time");

    // The advantage expected for a 10 degree bias on a 300 m line: 300 · sin 10° ≈ 52.09 m.
    const double adv10 = 300.0 * std::sin(qDegreesToRadians(10.0));
    // A line 300 m due east: the course side is north.
    QTest::newRow("wind veered: starboard end")
        << 20.0 << 300.0 << 0.0 << 10.0 << 150.0 << -100.0 << 0.0 << 10.0 << 5.0 << 0.0 << 1 << 0.0 << 10.0
        << adv10 << 90.0 << 18.0;
    // Wind 350 mirrors the row above: bias -10 and the port end (0).
    QTest::newRow("wind backed: port end") << 20.0 << 300.0 << 0.0 << 350.0 << 150.0 << -100.0 << 0.0 << 10.0
                                           << 5.0 << 0.0 << 0 << 0.0 << -10.0 << adv10 << 90.0 << 18.0;
    // Wind square to the line gives bias 0 and advantage 0, and end 2 means no end is favoured.
    QTest::newRow("square line: no end") << 20.0 << 300.0 << 0.0 << 0.0 << 150.0 << -100.0 << 0.0 << 10.0
                                         << 5.0 << 0.0 << 2 << 0.0 << 0.0 << 0.0 << 90.0 << 18.0;
    // Line north of the port mark with wind 300: reference 270, bias 30 and advantage 300 · sin
    // 30° = 150. The boat is 100 m east with bow 0, heading west at 2 m/s, so it needs 100 / 2 =
    // 50 s.
    QTest::newRow("line due north, boat east of it")
        << 20.0 << 0.0 << 300.0 << 300.0 << 100.0 << 150.0 << 270.0 << 0.0 << 2.0 << 270.0 << 1 << 270.0
        << 30.0 << 150.0 << 100.0 << 50.0;
    // At 40 m north the boat is over the line, so its distance is -40. Heading back south at 4 m/s
    // gives 40 / 4 = 10 s.
    QTest::newRow("over the line, coming back")
        << 20.0 << 300.0 << 0.0 << 10.0 << 150.0 << 40.0 << 180.0 << 0.0 << 4.0 << 180.0 << 1 << 0.0 << 10.0
        << adv10 << -40.0 << 10.0;
    // Still heading north, away from the line, so there is no time.
    QTest::newRow("over the line, sailing on") << 20.0 << 300.0 << 0.0 << 10.0 << 150.0 << 40.0 << 0.0 << 0.0
                                               << 4.0 << 0.0 << 1 << 0.0 << 10.0 << adv10 << -40.0 << None;
    QTest::newRow("stopped boat: no time") << 20.0 << 300.0 << 0.0 << 10.0 << 150.0 << -100.0 << 0.0 << 10.0
                                           << 0.0 << 0.0 << 1 << 0.0 << 10.0 << adv10 << 90.0 << None;
    // A course of 90 runs along the line and never reaches it.
    QTest::newRow("along the line: no time") << 20.0 << 300.0 << 0.0 << 10.0 << 150.0 << -100.0 << 0.0 << 10.0
                                             << 5.0 << 90.0 << 1 << 0.0 << 10.0 << adv10 << 90.0 << None;
    // Without wind there is no bias, advantage or favoured end, but distance and time remain.
    QTest::newRow("no wind") << 20.0 << 300.0 << 0.0 << None << 150.0 << -100.0 << 0.0 << 10.0 << 5.0 << 0.0
                             << 2 << 0.0 << None << None << 90.0 << 18.0;
    QTest::newRow("no heading") << 20.0 << 300.0 << 0.0 << 10.0 << 150.0 << -100.0 << None << 10.0 << 5.0
                                << 0.0 << 1 << 0.0 << 10.0 << adv10 << None << None;
    // Marks 0.9 m apart are not treated as a line, so nothing is computed.
    QTest::newRow("line under 1 m") << 20.0 << 0.9 << 0.0 << 10.0 << 150.0 << -100.0 << 0.0 << 10.0 << 5.0
                                    << 0.0 << 2 << None << None << None << None << None;
    QTest::newRow("no port mark") << None << 300.0 << 0.0 << 10.0 << 150.0 << -100.0 << 0.0 << 10.0 << 5.0
                                  << 0.0 << 2 << None << None << None << None << None;
    QTest::newRow("line across 180 degrees")
        << 179.999 << 300.0 << 0.0 << 10.0 << 150.0 << -100.0 << 0.0 << 10.0 << 5.0 << 0.0 << 1 << 0.0 << 10.0
        << adv10 << 90.0 << 18.0;
}

void tst_RacingService::lineValues()
{
    QFETCH(double, portLongitude);
    QFETCH(double, lineEast);
    QFETCH(double, lineNorth);
    QFETCH(double, wind);
    QFETCH(double, boatEast);
    QFETCH(double, boatNorth);
    QFETCH(double, heading);
    QFETCH(double, bow);
    QFETCH(double, sog);
    QFETCH(double, cog);
    QFETCH(int, end);

    // Latitude 10 in every row. A NaN port longitude still needs a point to move from, so 20 is
    // used while input.port stays unset.
    const RacingGeometry::Position port {10.0, std::isnan(portLongitude) ? 20.0 : portLongitude};
    RacingGeometry::LineInput input;
    if (!std::isnan(portLongitude))
        input.port = port;
    input.starboard = moved(port, lineEast, lineNorth);
    input.windDirection = given(wind);
    input.gps = moved(port, boatEast, boatNorth);
    input.heading = given(heading);
    input.bowDistance = bow;
    input.speedOverGround = sog;
    input.courseOverGround = cog;

    const RacingGeometry::LineValues values = RacingGeometry::compute(input);
    QFETCH(double, reference);
    QFETCH(double, bias);
    QFETCH(double, advantage);
    QFETCH(double, distance);
    QFETCH(double, time);
    QCOMPARE(values.favouredEnd, end);
    compareOptional(values.reference, reference, "reference");
    compareOptional(values.bias, bias, "bias");
    compareOptional(values.advantage, advantage, "advantage");
    compareOptional(values.distance, distance, "distance");
    compareOptional(values.timeToLine, time, "time");
}

void tst_RacingService::remainingSeconds_data()
{
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<qint64>("seconds");
    // A start at 300000 ms.
    QTest::newRow("just set") << qint64(0) << qint64(300);
    QTest::newRow("half a second on") << qint64(500) << qint64(300);
    QTest::newRow("a second on") << qint64(1000) << qint64(299);
    QTest::newRow("the last half second") << qint64(299500) << qint64(1);
    QTest::newRow("the start") << qint64(300000) << qint64(0);
    QTest::newRow("half a second after") << qint64(300500) << qint64(0);
    QTest::newRow("a second after") << qint64(301000) << qint64(-1);
    QTest::newRow("an hour after") << qint64(3900000) << qint64(-3600);
}

void tst_RacingService::remainingSeconds()
{
    QFETCH(qint64, nowMs);
    QFETCH(qint64, seconds);
    QCOMPARE(RacingGeometry::remainingSeconds(300000, nowMs), seconds);
}

void tst_RacingService::startTimer_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<int>("countdown"); // -1000000: refused with -32602

    // -1000000 lies outside the accepted range and marks rows that must be refused.
    const int refused = -1000000;
    QTest::newRow("five minutes") << QByteArray(R"({"seconds":300})") << 300;
    // The accepted range runs from -86400 to 864000 s inclusive. The rows just past each end,
    // 2^32, a fraction, a string and a missing field are all refused.
    QTest::newRow("ten days") << QByteArray(R"({"seconds":864000})") << 864000;
    QTest::newRow("a day ago") << QByteArray(R"({"seconds":-86400})") << -86400;
    QTest::newRow("zero") << QByteArray(R"({"seconds":0})") << 0;
    QTest::newRow("beyond ten days") << QByteArray(R"({"seconds":864001})") << refused;
    QTest::newRow("before a day ago") << QByteArray(R"({"seconds":-86401})") << refused;
    QTest::newRow("beyond 32 bits") << QByteArray(R"({"seconds":4294967296})") << refused;
    QTest::newRow("fraction") << QByteArray(R"({"seconds":1.5})") << refused;
    QTest::newRow("text") << QByteArray(R"({"seconds":"300"})") << refused;
    QTest::newRow("missing") << QByteArray(R"({})") << refused;
}

void tst_RacingService::startTimer()
{
    QFETCH(QByteArray, params);
    QFETCH(int, countdown);
    // With the clock at 7000 ms, a start set for countdown seconds falls at 7000 + countdown ·
    // 1000 ms.
    m_sim->racing()->setTime(7000);
    const json reply = call("triggerStartTimer", json::parse(params.toStdString()));
    // A refused call must start no timer and leave the countdown value silent (status 0).
    if (countdown == -1000000) {
        QCOMPARE(reply["error"]["code"], json(-32602));
        QVERIFY(!m_sim->racing()->isTimerRunning());
        QCOMPARE(value(RacingService::CountdownId)->status, 0);
        return;
    }
    QVERIFY(reply.contains("result"));
    QCOMPARE(value(RacingService::CountdownId)->status, 1);
    QCOMPARE(value(RacingService::CountdownId)->value.toLongLong(), qint64(countdown));
    QCOMPARE(value(RacingService::CountdownId)->format, SimValue::Integer);

    // The clock moves on; past the start the countdown goes negative.
    m_sim->racing()->setTime(7000 + qint64(countdown) * 1000 + 61000);
    QCOMPARE(value(RacingService::CountdownId)->value.toLongLong(), qint64(-61));

    QVERIFY(call("killStartTimer", json::object()).contains("result"));
    // Killing the timer makes the countdown silent again.
    QCOMPARE(value(RacingService::CountdownId)->status, 0);
}

void tst_RacingService::marks_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("stored"); // group 8 afterwards; empty: refused with -32602

    // Before each row group 8 holds {"PortMark_lat": 1.0, "PortMark_lon": 2.0}.
    QTest::newRow("port") << QByteArray("setMark") << QByteArray(R"({"markType":1,"lat":54.5,"lon":-180})")
                          << QByteArray(R"({"PortMark_lat":54.5,"PortMark_lon":-180})");
    // The starboard fields are added beside the untouched port fields.
    QTest::newRow("starboard")
        << QByteArray("setMark") << QByteArray(R"({"markType":2,"lat":-90,"lon":10.25})")
        << QByteArray(
               R"({"PortMark_lat":1.0,"PortMark_lon":2.0,"StarboardMark_lat":-90,"StarboardMark_lon":10.25})");
    QTest::newRow("type 3") << QByteArray("setMark") << QByteArray(R"({"markType":3,"lat":1,"lon":1})")
                            << QByteArray();
    QTest::newRow("type -1") << QByteArray("setMark") << QByteArray(R"({"markType":-1,"lat":1,"lon":1})")
                             << QByteArray();
    // Values just past 90 or 180 are refused.
    QTest::newRow("latitude beyond 90")
        << QByteArray("setMark") << QByteArray(R"({"markType":1,"lat":90.0001,"lon":1})") << QByteArray();
    QTest::newRow("longitude beyond 180")
        << QByteArray("setMark") << QByteArray(R"({"markType":1,"lat":1,"lon":180.0001})") << QByteArray();
    QTest::newRow("not a number (null)")
        << QByteArray("setMark") << QByteArray(R"({"markType":1,"lat":null,"lon":1})") << QByteArray();
    QTest::newRow("text") << QByteArray("setMark") << QByteArray(R"({"markType":1,"lat":"1","lon":1})")
                          << QByteArray();
    // Deleting the port mark stores zeros instead of removing the keys.
    QTest::newRow("delete port") << QByteArray("deleteMark") << QByteArray(R"({"markType":1})")
                                 << QByteArray(R"({"PortMark_lat":0.0,"PortMark_lon":0.0})");
    QTest::newRow("delete type 0") << QByteArray("deleteMark") << QByteArray(R"({"markType":0})")
                                   << QByteArray();
}

void tst_RacingService::marks()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, stored);
    const json before = {{"PortMark_lat", 1.0}, {"PortMark_lon", 2.0}};
    // config() is written to and read back directly, so group 8 is reset before each row.
    m_sim->rpc()->config()["settings"]["8"] = before;
    const json reply = call(method.constData(), json::parse(params.toStdString()));
    const json group = m_sim->rpc()->config()["settings"]["8"];
    if (stored.isEmpty()) {
        QCOMPARE(reply["error"]["code"], json(-32602));
        // A refused call leaves the group exactly as it was.
        QCOMPARE(group, before);
        return;
    }
    QVERIFY(reply.contains("result"));
    QCOMPARE(group, json::parse(stored.toStdString()));
}

void tst_RacingService::boatValues()
{
    BoatState *boat = m_sim->boat();
    const RacingGeometry::Position port {54.3, 10.1};
    const RacingGeometry::Position starboard = moved(port, 300.0, 0.0);
    const RacingGeometry::Position gps = moved(port, 150.0, -100.0);
    // The same inputs as the "wind veered" row of lineValues: wind 10, the boat 150 m east and 100
    // m south of the port mark, heading 0, 5 m/s, course 0 and a 10 m bow distance.
    boat->setValue(115, 10.0);
    boat->setValue(119, gps.latitude);
    boat->setValue(120, gps.longitude);
    boat->setValue(101, 0.0);
    boat->setValue(104, 5.0);
    boat->setValue(105, 0.0);
    m_sim->rpc()->config()["settings"]["8"] = {{"DistanceBowGps", 10.0}};

    // Without marks: no end and no line values.
    QCOMPARE(value(RacingService::FavouredEndId)->value.toLongLong(), qint64(2));
    QCOMPARE(value(RacingService::FavouredEndId)->status, 1);
    for (int id : {191, 192, 193, 168, 169})
        QCOMPARE(value(id)->status, 0);
    QCOMPARE(value(RacingService::LineWindId)->value.toDouble(), 10.0);

    // Marks set through the dispatcher are picked up on the next refresh, so the values match that
    // row: end 1, bias 10, reference 0, advantage ≈ 52.09, distance 90 and time 18.
    call("setMark", {{"markType", 1}, {"lat", port.latitude}, {"lon", port.longitude}});
    call("setMark", {{"markType", 2}, {"lat", starboard.latitude}, {"lon", starboard.longitude}});
    QCOMPARE(value(RacingService::FavouredEndId)->value.toLongLong(), qint64(1));
    QVERIFY(std::abs(value(RacingService::BiasId)->value.toDouble() - 10.0) < 1e-6);
    QVERIFY(std::abs(value(RacingService::ReferenceId)->value.toDouble()) < 1e-6);
    QVERIFY(std::abs(value(RacingService::AdvantageId)->value.toDouble()
                     - 300.0 * std::sin(qDegreesToRadians(10.0)))
            < 1e-4);
    QVERIFY(std::abs(value(RacingService::DistanceToLineId)->value.toDouble() - 90.0) < 1e-4);
    QVERIFY(std::abs(value(RacingService::TimeToLineId)->value.toDouble() - 18.0) < 1e-4);
    for (int id : {190, 191, 192, 193, 168, 169})
        QCOMPARE(value(id)->status, 1);

    // A stopped boat has no time to the line; a deleted mark no line at all.
    boat->setValue(104, 0.0);
    QCOMPARE(value(RacingService::TimeToLineId)->status, 0);
    QCOMPARE(value(RacingService::DistanceToLineId)->status, 1);
    // Without the starboard mark the end goes back to 2 and the line values go silent.
    call("deleteMark", {{"markType", 2}});
    QCOMPARE(value(RacingService::FavouredEndId)->value.toLongLong(), qint64(2));
    for (int id : {191, 192, 193, 168, 169})
        QCOMPARE(value(id)->status, 0);
}

void tst_RacingService::silentAndHeldInputs()
{
    BoatState *boat = m_sim->boat();
    const RacingGeometry::Position port {54.3, 10.1};
    const RacingGeometry::Position starboard = moved(port, 300.0, 0.0);
    m_sim->rpc()->config()["settings"]["8"] = {{"PortMark_lat", port.latitude},
                                               {"PortMark_lon", port.longitude},
                                               {"StarboardMark_lat", starboard.latitude},
                                               {"StarboardMark_lon", starboard.longitude}};
    // Wind 350 favours the port end (0), as in the "wind backed" row.
    boat->setValue(115, 350.0);
    QCOMPARE(value(RacingService::FavouredEndId)->value.toLongLong(), qint64(0));

    // A held wind overrides the true wind direction, even while that is silent.
    m_sim->rpc()->config()["settings"]["8"]["TWD_hold"] = 365.0;
    boat->setStatus(115, 0);
    QCOMPARE(value(RacingService::LineWindId)->value.toDouble(), 5.0);
    QCOMPARE(value(RacingService::FavouredEndId)->value.toLongLong(), qint64(1));

    // Without it and with a silent true wind there is no wind: no bias, no end.
    m_sim->rpc()->config()["settings"]["8"].erase("TWD_hold");
    QCOMPARE(value(RacingService::LineWindId)->status, 0);
    QCOMPARE(value(RacingService::BiasId)->status, 0);
    QCOMPARE(value(RacingService::FavouredEndId)->value.toLongLong(), qint64(2));
    // The reference stays reported without any wind.
    QCOMPARE(value(RacingService::ReferenceId)->status, 1);

    // A silent position gives no distance.
    boat->setStatus(119, 0);
    QCOMPARE(value(RacingService::DistanceToLineId)->status, 0);
}

void tst_RacingService::faultsPerMethod()
{
    // A fault of the ErrorObject kind with remaining 1 fails only the next triggerStartTimer call,
    // with -32000; the call after it succeeds.
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::ErrorObject;
    fault.remaining = 1;
    m_sim->rpc()->dispatcher()->setFault(QStringLiteral("triggerStartTimer"), fault);
    const json sixty = {{"seconds", 60}};
    QCOMPARE(call("triggerStartTimer", sixty)["error"]["code"], json(-32000));
    // The failed call must not have started the timer.
    QVERIFY(!m_sim->racing()->isTimerRunning());
    QVERIFY(call("triggerStartTimer", sixty).contains("result"));
    QVERIFY(m_sim->racing()->isTimerRunning());
}

void tst_RacingService::valueConfigurations()
{
    // getValueConfig returns one object keyed by each value id written as text.
    const json configs = call("getValueConfig", json::object())["result"];
    for (int id :
         {168, 169, 183, 184, 185, 186, 187, 188, 189, 122, 191, 192, 115, 112, 103, 176, 177, 190, 193}) {
        // value() with a default gives null for a missing id, which then fails the is_object
        // check.
        const json config = configs.value(std::to_string(id), json());
        QVERIFY2(config.is_object() && config.contains("Name") && config.contains("Unit"),
                 qPrintable(QString::number(id)));
    }
    QCOMPARE(configs["134"]["Name"], json("Current Direction"));
    QCOMPARE(configs["134"]["Unit"], json(3));
    QCOMPARE(configs["136"]["Name"], json("Current Speed"));
    QCOMPARE(configs["136"]["Unit"], json(12));
    QCOMPARE(configs["1341"]["Name"], json("Trip Log"));
    QCOMPARE(configs["1342"]["Name"], json("Engine Speed"));
}

void tst_RacingService::countdownOverTheLiveChannel()
{
    // The only test that starts a simulator thread, on its own address, because the live channel
    // needs sockets.
    const QHostAddress address = TestAddress::host(TestAddress::RacingServiceBox);
    SimThread sim;
    QVERIFY(sim.start(address, TestServerBox::options()));
    sim.run([](ServerBoxSim &box) {
        // The timer is set at 1000 ms for 120 s. At 31000 ms, 30 s later, 90 s remain.
        box.racing()->setTime(1000);
        box.racing()->triggerStartTimer({{"seconds", 120}});
        box.racing()->setTime(31000);
    });
    // The server address is set on the client class before the client is created.
    smallDataClient::setServerAddress(address);
    smallDataClient client;
    // One value request; its reply arrives through the ServerValue signal.
    client.addValueRequest(ValueRequest(176, 0, 0));
    QSignalSpy replies(&client, &smallDataClient::ServerValue);
    // The reply can come while the request is still being sent.
    client.getServerData();
    QTRY_COMPARE(replies.count(), 1);
    const Response response = replies.first().first().value<Response>();
    QCOMPARE(response.status, 1);
    QCOMPARE(response.value.toInt(), 90);

    // After the timer is killed, the next reply reports the value as silent (status 0).
    sim.run([](ServerBoxSim &box) { box.racing()->killStartTimer(); });
    replies.clear();
    client.getServerData();
    QTRY_COMPARE(replies.count(), 1);
    QCOMPARE(replies.first().first().value<Response>().status, 0);
}

QTEST_GUILESS_MAIN(tst_RacingService)
#include "tst_racingservice.moc"
