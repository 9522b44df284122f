/*
 * Checks RunPlayer, which loads a run (stepMs, sensors and legs as JSON) and, at each step of
 * stepMs, writes the boat's values into BoatState by numeric id and its raw sensor values into
 * BusService. Most tests drive the fixture's player directly with stepTo and read the resulting
 * values back. Two tests instead start the whole simulator in a SimThread and watch its message
 * bus through a BusReceiver. In those tests, marker messages sent through the box bracket the
 * stretch of received messages that belongs to one action.
 */
#include "boatstate.h"
#include "busmarkers.h"
#include "busreceiver.h"
#include "busservice.h"
#include "runplayer.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// Metres per second in one knot; runs give speeds in knots, and the boat's speeds are compared
// after multiplying by this.
constexpr double Knot = 0.51444444;

// A run of one leg (the leg's members as JSON text) and its head.
QByteArray oneLeg(const QByteArray &leg, const QByteArray &head = "\"stepMs\": 1000")
{
    // With the default head, oneLeg("\"duration\": 5") yields {"stepMs": 1000, "sensors": {"wind":
    // 1, "boatspeed": [2]}, "legs": [{"duration": 5}]}, so wind raw values come from source 1.
    return "{" + head + ", \"sensors\": {\"wind\": 1, \"boatspeed\": [2]}, \"legs\": [{" + leg + "}]}";
}

// The simulator on the suite's address with a receiver of its message bus:
// markers sent through the box tell where in what arrived a moment lies.
class BusWatch
{
public:
    // Returns false without starting the receiver if the simulator fails to start; otherwise
    // success rests on a marker coming back through the bus.
    bool start()
    {
        if (!sim.start(TestAddress::host(TestAddress::RunPlayer), TestServerBox::options()))
            return false;
        bus.start(QString::fromLatin1(TestAddress::RunPlayer));
        return markers.waitUntilLive();
    }

    // Loads the run into the box's player; false (and why) when it is no run.
    bool load(const QByteArray &run)
    {
        QString error;
        // get returns the lambda's result from the simulator's thread, so it waits for the load,
        // and error has been filled by the time it is read.
        const bool loaded = sim.get<bool>([&](ServerBoxSim &s) { return s.runPlayer()->load(run, &error); });
        if (!loaded)
            qWarning().noquote() << error;
        return loaded;
    }

    SimThread sim;
    BusReceiver bus;
    // The first function sends a marker as a message from source 250 with id 31; the second
    // returns the index of the first received message from source 250 carrying that marker, or -1
    // while none has arrived.
    BusMarkers markers {[this](int marker) {
                            sim.run([marker](ServerBoxSim &s) {
                                s.bus()->publishRaw(
                                    QJsonObject {{"source", 250}, {"id", 31}, {"tref", 0}, {"value", marker}});
                            });
                        },
                        [this](int marker) {
                            for (int i = 0; i < bus.received.size(); ++i) {
                                if (bus.received[i].value(QLatin1String("source")).toInt() == 250
                                    && bus.received[i].value(QLatin1String("value")).toInt() == marker)
                                    return i;
                            }
                            return -1;
                        }};
};

} // namespace

// The simulator's run player: the boat it computes from a run's legs, the
// raw values it publishes per step, and how it reads run files.
class tst_RunPlayer : public QObject
{
    Q_OBJECT
private slots:
    void windTriangle_data();
    void windTriangle();
    void wraps_data();
    void wraps();
    void distanceOverGround_data();
    void distanceOverGround();
    void stepToPastTheEnd();
    void playAndLoop();
    void dropoutsAndSampleRows();
    void badRuns_data();
    void badRuns();
    void shippedRuns_data();
    void shippedRuns();
    void rawValuesOncePerStepInOrder();
    void timedPublishingLeavesTheRunsSensors();

private:
    // Members are built in declaration order, and the bus and the player each take pointers to the
    // members above them, so this order must be kept.
    BoatState m_boat;
    BusService m_bus {&m_boat};
    RunPlayer m_player {&m_boat, &m_bus};
};

// Beam reach worked through: the wind along the boat is 10·cos 90° + 10 = 10 kn and across it is
// 10 kn, giving an apparent angle of 45° at √200 kn. Dead downwind gives 10 − 4 = 6 kn from 180°,
// and sailing at the wind's own speed leaves 0 kn, reported at an angle of 0.
void tst_RunPlayer::windTriangle_data()
{
    QTest::addColumn<double>("twa");
    QTest::addColumn<double>("tws");
    QTest::addColumn<double>("stw");
    QTest::addColumn<double>("awa");
    QTest::addColumn<double>("aws");

    QTest::newRow("lying still") << 40.0 << 10.0 << 0.0 << 40.0 << 10.0;
    QTest::newRow("beam reach") << 90.0 << 10.0 << 10.0 << 45.0 << std::sqrt(200.0);
    QTest::newRow("port beam") << -90.0 << 12.0 << 6.0 << -63.434949 << std::sqrt(180.0);
    QTest::newRow("upwind") << 40.0 << 12.0 << 6.5 << 26.175796 << 17.485792;
    QTest::newRow("dead downwind") << 180.0 << 10.0 << 4.0 << 180.0 << 6.0;
    QTest::newRow("as fast as the wind") << 180.0 << 10.0 << 10.0 << 0.0 << 0.0;
}

// Apparent values are checked to 0.001 because they are computed; the run's own twa, tws and stw
// must come back to 1e-9, with speeds converted by Knot and heel 12 passed straight through.
void tst_RunPlayer::windTriangle()
{
    QFETCH(double, twa);
    QFETCH(double, tws);
    QFETCH(double, stw);
    QFETCH(double, awa);
    QFETCH(double, aws);

    QString error;
    QVERIFY2(m_player.load(oneLeg(QStringLiteral("\"duration\": 10, \"twd\": 200, \"tws\": %1, \"twa\": %2, "
                                                 "\"stw\": %3, \"heel\": 12")
                                      .arg(tws)
                                      .arg(twa)
                                      .arg(stw)
                                      .toUtf8()),
                           &error),
             qPrintable(error));
    // Before any step, time() is -1; stepTo(0) plays the first sample and sets it to 0.
    m_player.stepTo(0);
    QCOMPARE(m_player.time(), 0.0);
    QVERIFY(std::fabs(m_boat.value(113).value.toDouble() - awa) < 0.001);
    QVERIFY(std::fabs(m_boat.value(111).value.toDouble() - aws * Knot) < 0.001);
    QVERIFY(std::fabs(m_boat.value(114).value.toDouble() - twa) < 1e-9);
    QVERIFY(std::fabs(m_boat.value(112).value.toDouble() - tws * Knot) < 1e-9);
    QVERIFY(std::fabs(m_boat.value(103).value.toDouble() - stw * Knot) < 1e-9);
    QCOMPARE(m_boat.value(1349).value.toDouble(), m_boat.value(103).value.toDouble());
    QCOMPARE(m_boat.value(139).value.toDouble(), 12.0);
}

void tst_RunPlayer::wraps_data()
{
    QTest::addColumn<QByteArray>("leg");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("twa");
    QTest::addColumn<double>("uncorrectedTwd");
    QTest::addColumn<double>("rawAwa");

    // awaRange 360 makes raw apparent angles run from 0 to 360 instead of -180 to 180.
    const QByteArray plain = "\"stepMs\": 1000";
    const QByteArray full = "\"stepMs\": 1000, \"awaRange\": 360";
    // No boat speed: the apparent angle is the true one.
    QTest::newRow("port tack across north")
        << QByteArray("\"twd\": 350, \"twa\": -30, \"errors\": {\"twa\": 2, \"mhu\": 3}") << plain << 20.0
        << -30.0 << 348.0 << -27.0;
    QTest::newRow("starboard tack across north")
        << QByteArray("\"twd\": 359, \"twa\": 40, \"errors\": {\"twa\": 2, \"mhu\": 3}") << plain << 319.0
        << 40.0 << 1.0 << 43.0;
    QTest::newRow("0..360 sensor on port") << QByteArray("\"twd\": 0, \"twa\": -40, \"errors\": {\"mhu\": 3}")
                                           << full << 40.0 << -40.0 << 0.0 << 323.0;
    QTest::newRow("0..360 sensor across its zero")
        << QByteArray("\"twd\": 0, \"twa\": -2, \"errors\": {\"mhu\": 3}") << full << 2.0 << -2.0 << 0.0
        << 1.0;
    QTest::newRow("heading steered") << QByteArray("\"twd\": 10, \"heading\": 200") << plain << 200.0 << 170.0
                                     << 10.0 << 170.0;
    QTest::newRow("the other way round")
        << QByteArray("\"twd\": 10, \"heading\": 180, \"errors\": {\"mhu\": -5}") << plain << 180.0 << -170.0
        << 10.0 << -175.0;
}

// The run has no current, so the value read from id 105 must equal the heading.
void tst_RunPlayer::wraps()
{
    QFETCH(QByteArray, leg);
    QFETCH(QByteArray, head);
    QFETCH(double, heading);
    QFETCH(double, twa);
    QFETCH(double, uncorrectedTwd);
    QFETCH(double, rawAwa);

    QString error;
    QVERIFY2(m_player.load(oneLeg("\"duration\": 5, \"tws\": 10, \"stw\": 0, " + leg, head), &error),
             qPrintable(error));
    m_player.stepTo(0);
    QVERIFY(std::fabs(m_boat.value(101).value.toDouble() - heading) < 1e-9);
    QVERIFY(std::fabs(m_boat.value(114).value.toDouble() - twa) < 1e-9);
    QVERIFY(std::fabs(m_boat.value(118).value.toDouble() - uncorrectedTwd) < 1e-9);
    const double twd = m_boat.value(115).value.toDouble();
    QVERIFY(twd >= 0.0 && twd < 360.0);
    QVERIFY(std::fabs(m_boat.value(105).value.toDouble() - heading) < 1e-9); // no current
    // Keeps the last raw value from source 1 with id 31; it stays NaN if none was published, which
    // fails the check.
    double raw = qQNaN();
    for (const BusService::RawValue &value : m_bus.rawValues()) {
        if (value.source == 1 && value.id == 31)
            raw = value.value.toDouble();
    }
    QVERIFY2(std::fabs(raw - rawAwa) < 1e-9, qPrintable(QString::number(raw)));
}

// All three rows make 5 kn over the ground on the heading: 5 kn through the water, 4 kn plus 1 kn
// of current set the same way, or 6 kn minus 1 kn of current set the opposite way.
void tst_RunPlayer::distanceOverGround_data()
{
    QTest::addColumn<QByteArray>("leg");

    QTest::newRow("5 kn through the water") << QByteArray("\"heading\": 0, \"stw\": 5");
    QTest::newRow("4 kn and 1 kn of current")
        << QByteArray("\"heading\": 0, \"stw\": 4, \"current\": {\"set\": 0, "
                      "\"drift\": 1}");
    QTest::newRow("against the current")
        << QByteArray("\"heading\": 90, \"stw\": 6, \"current\": {\"set\": 270, "
                      "\"drift\": 1}");
}

void tst_RunPlayer::distanceOverGround()
{
    QFETCH(QByteArray, leg);

    const QByteArray run
        = "{\"stepMs\": 1000, \"sensors\": {\"wind\": 1}, \"start\": {\"lat\": 0, \"lon\": 0},"
          "\"legs\": [{\"distance\": 0.5, \"twd\": 0, \"tws\": 8, "
        + leg + "}, {\"duration\": 10, \"stw\": 0, \"current\": {\"set\": 0, \"drift\": 0}}]}";
    QString error;
    QVERIFY2(m_player.load(run, &error), qPrintable(error));
    // 0.5 nm at 5 kn takes 0.1 h = 360 s, plus the second leg's 10 s, which gives 370.
    QCOMPARE(m_player.duration(), 370.0);
    m_player.stepTo(0);
    QVERIFY(std::fabs(m_boat.value(104).value.toDouble() - 5 * Knot) < 1e-9);
    // At the start of the next leg the boat has made 0.5 nm good.
    m_player.stepTo(360);
    const double lat = m_boat.value(119).value.toDouble();
    const double lon = m_boat.value(120).value.toDouble();
    // Starting from 0,0, a degree is 60 nm, so the distance from the origin in degrees times 60
    // must be the leg's 0.5 nm.
    QVERIFY(std::fabs(std::hypot(lat, lon) * 60.0 - 0.5) < 1e-6);
}

// With stepMs 300 over 1 s the samples fall at 0, 0.3, 0.6 and 0.9, so stepTo(0.5) emits two
// steps. Past the end time() stays at the last sample, 0.9, and not at the duration, and a second
// stepTo past the end emits nothing.
void tst_RunPlayer::stepToPastTheEnd()
{
    QVERIFY(m_player.load(
        oneLeg("\"duration\": 1, \"twd\": 0, \"tws\": 8, \"twa\": 45, \"stw\": 5", "\"stepMs\": 300")));
    QSignalSpy stepped(&m_player, &RunPlayer::stepped);
    QSignalSpy finished(&m_player, &RunPlayer::finished);
    QCOMPARE(m_player.time(), -1.0);
    m_player.stepTo(0.5);
    QCOMPARE(stepped.count(), 2);
    m_player.stepTo(1e9);
    // Samples at 0, 0.3, 0.6 and 0.9 s: every one once, the end once.
    QCOMPARE(stepped.count(), 4);
    QCOMPARE(stepped.last().first().toDouble(), 0.9);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_player.time(), 0.9);
    m_player.stepTo(1e9);
    QCOMPARE(stepped.count(), 4);
    QCOMPARE(finished.count(), 1);
}

// Duration 0.3 at 100 ms gives samples 0, 0.1 and 0.2, so one play emits three steps and then
// finished. With looping on, the fourth and fifth steps are 0 and 0.1 again. Loop is switched off
// at the end because the player is shared with later tests.
void tst_RunPlayer::playAndLoop()
{
    QVERIFY(m_player.load(
        oneLeg("\"duration\": 0.3, \"twd\": 0, \"tws\": 8, \"twa\": 45, \"stw\": 5", "\"stepMs\": 100")));
    QSignalSpy stepped(&m_player, &RunPlayer::stepped);
    QSignalSpy finished(&m_player, &RunPlayer::finished);
    m_player.play(50.0);
    QVERIFY(m_player.isPlaying());
    QVERIFY(finished.wait(5000));
    QCOMPARE(stepped.count(), 3);
    QTRY_VERIFY(!m_player.isPlaying());

    // Looping starts over: the run's samples again, from 0.
    m_player.rewind();
    stepped.clear();
    m_player.setLoop(true);
    m_player.play(50.0);
    QTRY_VERIFY(stepped.count() >= 5);
    m_player.pause();
    QVERIFY(!m_player.isPlaying());
    QCOMPARE(stepped.at(3).first().toDouble(), 0.0);
    QCOMPARE(stepped.at(4).first().toDouble(), 0.1);
    m_player.setLoop(false);
}

// Duration is 0.2 + 0.1 + three sample rows of 0.1 each = 0.6. The status map belongs to its leg,
// so 112 is back to status 1 at 0.2; the second leg gives only a duration, and its wind is still
// computed from the first leg's values. Each sample row's set lasts only for that row: "NaN"
// becomes a number, "calm" stays text, and at 0.5 112 is the computed 10 kn again.
void tst_RunPlayer::dropoutsAndSampleRows()
{
    const QByteArray run = R"({"stepMs": 100, "sensors": {"wind": 1}, "legs": [
        {"duration": 0.2, "twd": 0, "tws": 10, "twa": 40, "stw": 5, "status": {"112": 0, "118": 0}},
        {"duration": 0.1},
        {"samples": [{"set": {"112": "NaN"}}, {"set": {"112": "calm"}}, {"status": {"114": 0}}]}]})";
    QString error;
    QVERIFY2(m_player.load(run, &error), qPrintable(error));
    QCOMPARE(m_player.duration(), 0.6);
    m_player.stepTo(0.1);
    QCOMPARE(m_boat.value(112).status, 0);
    QCOMPARE(m_boat.value(118).status, 0);
    QCOMPARE(m_boat.value(114).status, 1);
    QCOMPARE(m_boat.value(151).status, 0); // no polar in this run
    m_player.stepTo(0.2);
    QCOMPARE(m_boat.value(112).status, 1);
    m_player.stepTo(0.3);
    QVERIFY(std::isnan(m_boat.value(112).value.toDouble()));
    m_player.stepTo(0.4);
    QCOMPARE(m_boat.value(112).value, QVariant(QStringLiteral("calm")));
    m_player.stepTo(0.5);
    QCOMPARE(m_boat.value(114).status, 0);
    QVERIFY(std::fabs(m_boat.value(112).value.toDouble() - 10 * Knot) < 1e-9);
}

// Each row gives a bad run and a piece of text that the load error must contain.
void tst_RunPlayer::badRuns_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<QString>("why");

    QTest::newRow("not JSON") << QByteArray("{\"stepMs\": ") << "not JSON";
    QTest::newRow("no step") << QByteArray(R"({"sensors": {"wind": 1}, "legs": [{}]})") << "\"stepMs\"";
    QTest::newRow("no wind sensor") << QByteArray(R"({"stepMs": 100, "legs": [{}]})") << "\"wind\"";
    QTest::newRow("no legs") << QByteArray(R"({"stepMs": 100, "sensors": {"wind": 1}, "legs": []})")
                             << "\"legs\"";
    QTest::newRow("no course") << oneLeg("\"duration\": 5, \"twd\": 0, \"tws\": 5")
                               << "leg 1: the first leg needs";
    QTest::newRow("both courses") << oneLeg(
        "\"duration\": 5, \"twd\": 0, \"tws\": 5, \"twa\": 40, \"heading\": 9")
                                  << "not both";
    QTest::newRow("no duration") << oneLeg("\"twd\": 0, \"tws\": 5, \"twa\": 40") << "\"duration\"";
    QTest::newRow("text for a number") << oneLeg("\"duration\": 5, \"twd\": \"N\", \"tws\": 5, \"twa\": 40")
                                       << "leg 1: \"twd\" must be a number";
    QTest::newRow("bad status") << oneLeg(
        "\"duration\": 5, \"twd\": 0, \"tws\": 5, \"twa\": 40, \"status\": {\"x\": 0}")
                                << "\"x\" is not an id";
    QTest::newRow("bad range") << oneLeg("\"duration\": 5, \"twd\": 0, \"tws\": 5, \"twa\": 40",
                                         "\"stepMs\": 100, \"awaRange\": 90")
                               << "\"awaRange\"";
    const QByteArray course = "\"twd\": 0, \"tws\": 5, \"twa\": 40, ";
    QTest::newRow("a later leg without duration")
        << QByteArray(R"({"stepMs": 100, "sensors": {"wind": 1}, "legs": [{"duration": 5, "twd": 0, "tws": 5,
                         "twa": 40}, {"twa": -40}]})")
        << "leg 2: \"duration\"";
    QTest::newRow("longer than a week") << oneLeg(course + "\"duration\": 1e300") << "a week";
    QTest::newRow("far too many miles") << oneLeg(course + "\"stw\": 5, \"distance\": 1e12") << "a week";
    QTest::newRow("current not an object")
        << oneLeg(course + "\"duration\": 5, \"current\": 3") << "leg 1: \"current\" must be an object";
    QTest::newRow("sensors not an object") << QByteArray(R"({"stepMs": 100, "sensors": [1], "legs": [{}]})")
                                           << "\"sensors\" must be an object";
    QTest::newRow("seed out of range")
        << oneLeg(course + "\"duration\": 5, \"noise\": {\"seed\": 1e20}") << "\"seed\" is out of range";
    QTest::newRow("rawGap not a bool") << oneLeg(course + "\"duration\": 5, \"rawGap\": 1") << "\"rawGap\"";
}

void tst_RunPlayer::badRuns()
{
    QFETCH(QByteArray, run);
    QFETCH(QString, why);

    // A valid 7 s run is loaded first, so the duration check below shows that a failed load leaves
    // the earlier run in place.
    QVERIFY(m_player.load(oneLeg("\"duration\": 7, \"twd\": 0, \"tws\": 8, \"twa\": 45, \"stw\": 5")));
    QString error;
    QVERIFY(!m_player.load(run, &error));
    QVERIFY2(error.contains(why), qPrintable(error));
    QCOMPARE(m_player.duration(), 7.0); // the run before stays

    QVERIFY(!m_player.loadFile(QStringLiteral("/nonexistent/run.json"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("cannot open /nonexistent/run.json")), qPrintable(error));
}

void tst_RunPlayer::shippedRuns_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("awa360");

    QTest::newRow("two-tacks") << "two-tacks.json" << false;
    QTest::newRow("north-wind-tacks") << "north-wind-tacks.json" << true;
    QTest::newRow("upwind-downwind") << "upwind-downwind.json" << false;
    QTest::newRow("reacher-tacks") << "reacher-tacks.json" << false;
    QTest::newRow("downwind-gybes") << "downwind-gybes.json" << false;
}

// Steps every 5 s through each file and collects the wind sensor's raw angles. lowest < 0 must
// hold exactly for the −180..180 files, so a 0..360 file never goes negative and a −180..180 file
// does at some point.
void tst_RunPlayer::shippedRuns()
{
    QFETCH(QString, file);
    QFETCH(bool, awa360);

    QString error;
    QVERIFY2(m_player.loadFile(QDir(QStringLiteral(VELTORA_RUNS_DIR)).filePath(file), &error),
             qPrintable(error));
    QCOMPARE(m_player.windSensor(), 1);
    // Raw angles stay in the sensor's range all the way.
    double lowest = 1e9;
    double highest = -1e9;
    for (double t = 0; t < m_player.duration(); t += 5) {
        m_player.stepTo(t);
        for (const BusService::RawValue &value : m_bus.rawValues()) {
            if (value.source == 1 && value.id == 31) {
                lowest = std::min(lowest, value.value.toDouble());
                highest = std::max(highest, value.value.toDouble());
            }
        }
        const double twd = m_boat.value(118).value.toDouble();
        QVERIFY(twd >= 0.0 && twd < 360.0);
    }
    QVERIFY(lowest >= (awa360 ? 0.0 : -180.0));
    QVERIFY(highest <= (awa360 ? 360.0 : 180.0));
    QCOMPARE(lowest < 0.0, !awa360);
}

// sync returns the index of a fresh marker in received; messages between the two markers are those
// caused by the load and the steps.
void tst_RunPlayer::rawValuesOncePerStepInOrder()
{
    BusWatch watch;
    QVERIFY(watch.start());
    SimThread &sim = watch.sim;
    const QVector<QJsonObject> &bus = watch.bus.received;
    BusMarkers &markers = watch.markers;

    // Legs give samples at 0 and 0.2, a gap sample at 0.4 with no raw values, and one at 0.6, so
    // three steps publish. Each step sends wind ids 31 and 29 from source 4, then speed id 13 from
    // sources 2 and 11 in sensor order.
    const QByteArray run = R"({"stepMs": 200, "sensors": {"wind": 4, "boatspeed": [2, 11]}, "legs": [
        {"duration": 0.4, "twd": 0, "tws": 10, "twa": 40, "stw": 5, "errors": {"bs": {"11": 1.1}}},
        {"duration": 0.2, "rawGap": true},
        {"duration": 0.2}]})";
    const int from = markers.sync();
    QVERIFY(from >= 0);
    QVERIFY(watch.load(run));
    sim.run([](ServerBoxSim &s) { s.runPlayer()->stepTo(10); });
    const int to = markers.sync();
    QVERIFY(to >= 0);

    QStringList seen;
    for (int i = from + 1; i < to; ++i) {
        const QJsonObject &msg = bus[i];
        seen << QStringLiteral("%1:%2")
                    .arg(msg.value(QLatin1String("source")).toInt())
                    .arg(msg.value(QLatin1String("id")).toInt());
    }
    // Samples at 0 and 0.2 s, none in the gap at 0.4 s, one at 0.6 s.
    const QStringList step {"4:31", "4:29", "2:13", "11:13"};
    QCOMPARE(seen, step + step + step);
    // from + 3 is the first step's message from source 2 and from + 4 the one from source 11,
    // whose 1.1 error scales 5 kn.
    const double stw = bus[from + 3].value(QLatin1String("value")).toDouble();
    const double second = bus[from + 4].value(QLatin1String("value")).toDouble();
    QVERIFY(std::fabs(stw - 5 * Knot) < 1e-9);
    QVERIFY(std::fabs(second - 5 * Knot * 1.1) < 1e-9);
}

// The run ends in a ten-second rawGap leg, so after stepping to 0.2 the run's sensors are in a gap
// while timed publishing goes on.
void tst_RunPlayer::timedPublishingLeavesTheRunsSensors()
{
    // The box republishes its raw values every few milliseconds (as it does
    // when live): not those of the run's sensors, whose gaps stay gaps.
    BusWatch watch;
    QVERIFY(watch.start());
    SimThread &sim = watch.sim;
    const QVector<QJsonObject> &bus = watch.bus.received;
    BusMarkers &markers = watch.markers;

    const QByteArray run = R"({"stepMs": 200, "sensors": {"wind": 4, "boatspeed": [2]}, "legs": [
        {"duration": 0.2, "twd": 0, "tws": 10, "twa": 40, "stw": 5},
        {"duration": 10, "rawGap": true}]})";
    QVERIFY(watch.load(run));
    sim.run([](ServerBoxSim &s) { s.runPlayer()->stepTo(0.2); });
    const int from = markers.sync();
    QVERIFY(from >= 0);
    sim.run([](ServerBoxSim &s) { s.bus()->setPublishInterval(10); });
    // Three rounds of the scenario's own raw values (two of sensor 13 in each).
    const auto rounds = [&] {
        int count = 0;
        for (int i = from + 1; i < bus.size(); ++i)
            count += bus[i].value(QLatin1String("source")).toInt() == 13 ? 1 : 0;
        return count;
    };
    // Sensor 13 sends two messages per round, so six of them mean three rounds have passed since
    // the first marker.
    QTRY_VERIFY(rounds() >= 6);
    // The interval is set back to 0 before the closing marker, so the window being checked ends at
    // that marker.
    sim.run([](ServerBoxSim &s) { s.bus()->setPublishInterval(0); });
    const int to = markers.sync();
    QVERIFY(to >= 0);
    for (int i = from + 1; i < to; ++i) {
        const int source = bus[i].value(QLatin1String("source")).toInt();
        // Nothing from the run's wind sensor (4) or speed sensor (2) may appear between the
        // markers, because timed publishing must leave their gap in place.
        QVERIFY2(source != 4 && source != 2, qPrintable(QString::number(source)));
    }
}

QTEST_GUILESS_MAIN(tst_RunPlayer)
#include "tst_runplayer.moc"
