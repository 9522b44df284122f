/*
 * Tests a reader that asks a simulated server box for one correction table by remote call and
 * turns the reply into a point map. The simulator runs on its own thread; setTable and calls reach
 * into it through SimThread::run and get. init restores the default configuration, clears faults
 * and the call log, and points the interface back at the simulator, so each test sees the default
 * tables and no earlier calls. Tests cover the three table types, duplicate and missing
 * coordinates, unknown types, reloads, malformed replies, an unreachable server, and handing the
 * points to an interpolator.
 */
#include <nlohmann/json.hpp>
#include <QMetaType>
// Registered so that json can be a QTest data column and be fetched with QFETCH in badReplies.
Q_DECLARE_METATYPE(nlohmann::json)
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "tws_interpolator.h"
#include "twa_interpolator.h"
#include "webippointreader.h"

#include <QTest>

#include <memory>

using nlohmann::json;
using Fault = RpcDispatcher::Fault;

// Registered for the same reason: badReplies_data passes a Fault per row.
Q_DECLARE_METATYPE(Fault)

// The correction-table reader against the simulated server box.
class tst_WebIpPointReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void readsEachTable_data();
    void readsEachTable();
    void firstValueWinsAndMissingIsZero();
    void unknownTypeAsksNothing();
    void reloadReplacesThePoints();
    void badReplies_data();
    void badReplies();
    void serverAway();
    void feedsAnInterpolator();

private:
    void setTable(const char *name, const json &points);
    QVector<RpcDispatcher::Call> calls();

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::WebIpPointReader)};
    const QHostAddress m_nobody {TestAddress::host(TestAddress::NobodyWebIp)}; // nothing listens here
    std::unique_ptr<ServerInterface> m_interface;
};

void tst_WebIpPointReader::initTestCase()
{
    // Called before start, so the options handed to the simulator carry the test ports.
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    ServerInterface::setServerAddress(m_address);
    m_interface = std::make_unique<ServerInterface>(0); // over HTTP
}

void tst_WebIpPointReader::init()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
        sim.rpc()->dispatcher()->clearFaults();
        sim.rpc()->dispatcher()->clearCalls();
    });
    // serverAway points the interface at an address where nothing listens; without this reset,
    // every later test would talk to nothing.
    ServerInterface::setServerAddress(m_address);
}

void tst_WebIpPointReader::setTable(const char *name, const json &points)
{
    // Replaces one named table in the simulator's configuration; the next init's loadConfig puts
    // the default back.
    m_sim.run([name, points](ServerBoxSim &sim) { sim.rpc()->config()["correctionPoints"][name] = points; });
}

QVector<RpcDispatcher::Call> tst_WebIpPointReader::calls()
{
    // Copies the recorded calls out of the simulator's thread, each with its method name and
    // params.
    return m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
}

void tst_WebIpPointReader::readsEachTable_data()
{
    // Reader types 0, 1 and 2 select the tables BS, TWA and TWS, and the name is what the reader
    // sends as the "type" parameter.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("boat speed") << 0 << "BS";
    QTest::newRow("true wind angle") << 1 << "TWA";
    QTest::newRow("true wind speed") << 2 << "TWS";
}

void tst_WebIpPointReader::readsEachTable()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    // Reads the default table straight from the simulator, so the test compares against whatever
    // it serves; the size check keeps the comparison from passing on a near-empty table.
    const json table = m_sim.get<json>(
        [&name](ServerBoxSim &sim) { return sim.rpc()->config()["correctionPoints"][name.toStdString()]; });
    QVERIFY(table.size() > 10);

    WebIpPointReader reader(type);
    // ignoreMessage also makes the test fail when the reader does not log this entry count.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Points in table: %1").arg(table.size())));
    QCOMPARE(reader.reload(), 0);
    const PointMap points = reader.points();
    QCOMPARE(points.size(), int(table.size()));
    // The -99 default makes an absent point show up as a mismatch instead of as a value that could
    // equal the expected z.
    for (const json &entry : table)
        QCOMPARE(points.value(entry["x"].get<double>(), entry["y"].get<double>(), -99.0),
                 entry["z"].get<double>());

    const QVector<RpcDispatcher::Call> seen = calls();
    // One reload makes exactly one call.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().method, QStringLiteral("getCorrectionPoints"));
    QCOMPARE(seen.first().params, json({{"type", name.toStdString()}}));
}

void tst_WebIpPointReader::firstValueWinsAndMissingIsZero()
{
    // Four entries: (5,10) twice with z 1.5 and 2.5, one without z, one without x. The reader logs
    // 4 but keeps 3 points: the duplicate keeps its first z of 1.5, the missing z reads as 0
    // (present, so the -1 default is not returned), the missing x as 0, and "changed" is not used.
    setTable("BS", json::parse(R"([
        {"x": 5, "y": 10, "z": 1.5, "changed": "2024-05-01T10:00:00Z"},
        {"x": 5, "y": 10, "z": 2.5, "changed": "2024-05-02T10:00:00Z"},
        {"x": 6.5, "y": -4, "changed": "2024-05-03T10:00:00Z"},
        {"y": 3, "z": 0.25}
    ])"));
    WebIpPointReader reader(0);
    QTest::ignoreMessage(QtDebugMsg, "Points in table: 4");
    QCOMPARE(reader.reload(), 0);
    const PointMap points = reader.points();
    QCOMPARE(points.size(), 3);
    QCOMPARE(points.value(5, 10), 1.5);
    QVERIFY(points.contains(6.5, -4));
    QCOMPARE(points.value(6.5, -4, -1.0), 0.0);
    QCOMPARE(points.value(0, 3), 0.25);
}

void tst_WebIpPointReader::unknownTypeAsksNothing()
{
    // Types outside 0..2 make reload return 1 and leave the map empty; the check after the loop
    // shows neither type sent any call.
    for (int type : {3, -1}) {
        WebIpPointReader reader(type);
        QTest::ignoreMessage(QtDebugMsg, "Unknown type of interpolation table!");
        QCOMPARE(reader.reload(), 1);
        QVERIFY(reader.points().isEmpty());
    }
    QVERIFY(calls().isEmpty());
}

void tst_WebIpPointReader::reloadReplacesThePoints()
{
    WebIpPointReader reader(1);
    // Reloading an unchanged table gives an equal map; after the table becomes one entry, reload
    // holds only that entry, so old points are not merged in.
    QCOMPARE(reader.reload(), 0);
    const PointMap once = reader.points();
    QCOMPARE(reader.reload(), 0);
    QVERIFY(reader.points() == once);

    setTable("TWA", json::parse(R"([{"x": 8, "y": 40, "z": 0.5}])"));
    QCOMPARE(reader.reload(), 0);
    QCOMPARE(reader.points().size(), 1);
    QVERIFY(once.size() > 1); // a copy taken before is left alone
}

void tst_WebIpPointReader::badReplies_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<json>("table");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("warning");

    // The "none" rows leave the reply alone; the table content carries the fault instead.
    Fault none;
    Fault error;
    error.kind = Fault::ErrorObject;
    Fault notJson;
    notJson.kind = Fault::NotJson;
    Fault object;
    object.kind = Fault::Result;
    object.result = json::parse(R"({"x": 1, "y": 2, "z": 3})");
    Fault number;
    number.kind = Fault::Result;
    number.result = 42;
    const json ok = json::parse(R"([{"x": 1, "y": 2, "z": 3}])");

    // Dispatcher faults give zero points with no warning, while reload still returns 0.
    QTest::newRow("error object") << error << ok << 0 << QString();
    QTest::newRow("not JSON") << notJson << ok << 0 << QString();
    QTest::newRow("result is an object") << object << ok << 0 << QString();
    QTest::newRow("result is a number") << number << ok << 0 << QString();
    // Bad entries are dropped with a warning naming their index and the table, and the good
    // entries are kept.
    QTest::newRow("entry not an object") << none << json::parse(R"([7, {"x": 1, "y": 2, "z": 3}, "x"])") << 1
                                         << "WebIpPointReader: ignored entry 0 of table TWS (not an object)";
    QTest::newRow("x not a number")
        << none << json::parse(R"([{"x": "abc", "y": 2, "z": 3}, {"x": 1, "y": 2, "z": 3}])") << 1
        << "WebIpPointReader: ignored entry 0 of table TWS (x, y or z is not a finite number)";
    QTest::newRow("z an object")
        << none << json::parse(R"([{"x": 1, "y": 2, "z": {"v": 3}}, {"x": 2, "y": 2, "z": 3}])") << 1
        << "WebIpPointReader: ignored entry 0 of table TWS (x, y or z is not a finite number)";
    QTest::newRow("infinite y")
        << none << json::parse(R"([{"x": 1, "y": "inf", "z": 3}, {"x": 2, "y": 2, "z": 3}])") << 1
        << "WebIpPointReader: ignored entry 0 of table TWS (x, y or z is not a finite number)";
    // Numbers sent as text are accepted, unlike "abc" and "inf".
    QTest::newRow("numbers as text") << none << json::parse(R"([{"x": "1.5", "y": "20", "z": "0.5"}])") << 1
                                     << QString();
}

void tst_WebIpPointReader::badReplies()
{
    QFETCH(Fault, fault);
    QFETCH(json, table);
    QFETCH(int, points);
    QFETCH(QString, warning);

    // The fault is set after the table, for getCorrectionPoints only, and only when the row has
    // one.
    setTable("TWS", table);
    m_sim.run([fault](ServerBoxSim &sim) {
        if (fault.kind != Fault::None)
            sim.rpc()->dispatcher()->setFault(QStringLiteral("getCorrectionPoints"), fault);
    });
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // Type 2 reads TWS, the table the rows fill.
    WebIpPointReader reader(2);
    // Reload returns 0 for every reply here; only an unknown type gives 1 in these tests.
    QCOMPARE(reader.reload(), 0);
    QCOMPARE(reader.points().size(), points);
}

void tst_WebIpPointReader::serverAway()
{
    // init points the interface back at the simulator before the next test.
    ServerInterface::setServerAddress(m_nobody);
    WebIpPointReader reader(0);
    QTest::ignoreMessage(QtDebugMsg, "Points in table: 0");
    // An unreachable server still gives 0 and logs a count of 0.
    QCOMPARE(reader.reload(), 0);
    QVERIFY(reader.points().isEmpty());
}

void tst_WebIpPointReader::feedsAnInterpolator()
{
    // The way a program uses it: reload, points, setPoints, interpolate.
    WebIpPointReader reader(1);
    QCOMPARE(reader.reload(), 0);
    TWA_Interpolator interpolator;
    interpolator.setPoints(reader.points());
    interpolator.interpolate();
    QCOMPARE(interpolator.status(), 0);
    // The map iterates as ((x, y), z), and the interpolated surface must pass through every table
    // point within 1e-9.
    for (const auto &p : reader.points())
        QVERIFY(std::fabs(interpolator.getValue(p.first.first, p.first.second) - p.second) < 1e-9);
    // The test expects the TWA interpolator to give an angle and its negative the same value.
    QCOMPARE(interpolator.getValue(10, -75), interpolator.getValue(10, 75));
}

QTEST_GUILESS_MAIN(tst_WebIpPointReader)
#include "tst_webippointreader.moc"
