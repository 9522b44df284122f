/*
 * Tests the sensor correction and sensor mapping methods of a JsonRpcService by sending requests
 * through its dispatcher with rpcCall, against sensor 30, raw 457, whose correction init seeds
 * into the config before every test. writes is table-driven: each row sends one
 * writeSensorCorrection and then reads the correction back, so a refused write must leave the
 * seeded object as it was. A type 2 write replaces the numeric-keyed points and keeps k and d, and
 * a type 1 write replaces k and d and keeps the points. nothingStored loads a scenario on m_boat
 * to choose what a sensor without a correction answers, then loads the default scenario again.
 */
#include "boatstate.h"
#include "jsonrpcservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"

#include <QtTest>

using nlohmann::json;

// The box's sensor corrections (the linear k and d, and a table of points
// beside them) and its sensor mappings, through the dispatcher as every
// transport uses it.
class tst_SensorCorrections : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so each one starts from a new service
    // and the same seeded correction.
    void init();
    void writes_data();
    void writes();
    void mappings();
    void nothingStored_data();
    void nothingStored();

private:
    // Returns the whole reply object, so a test checks "error" or "result" itself.
    json call(const char *method, const json &params);

    // Declared before m_rpc, so it outlives each service that init hands a pointer to it; unlike
    // m_rpc it is not rebuilt between tests.
    BoatState m_boat;
    std::unique_ptr<JsonRpcService> m_rpc;
};

void tst_SensorCorrections::init()
{
    m_rpc = std::make_unique<JsonRpcService>(&m_boat);
    // The key "30:457" is what the sensorID 30, rawID 457 calls below read and write; the object
    // mixes k and d with two points, "0" and "5000".
    m_rpc->config()["corrections"] = {{"30:457", {{"k", 2.0}, {"d", 1.0}, {"0", 1.0}, {"5000", 10001.0}}}};
}

json tst_SensorCorrections::call(const char *method, const json &params)
{
    return rpcCall(*m_rpc->dispatcher(), method, params);
}

void tst_SensorCorrections::writes_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("stored"); // afterwards, read back

    // What every refused row expects to read back: the seeded correction, unchanged.
    const QByteArray before = R"({"0":1.0,"5000":10001.0,"d":1.0,"k":2.0})";
    // Both seeded points go and the two new ones take their place, a negative fractional key among
    // them, while k and d stay.
    QTest::newRow("a table replaces the points")
        << QByteArray(R"({"sensorID":30,"rawID":457,"type":2,"correction":{"100":3,"-2.5":1.5}})") << true
        << QByteArray(R"({"-2.5":1.5,"100":3,"d":1.0,"k":2.0})");
    // An empty table removes every point and leaves only k and d.
    QTest::newRow("an empty table") << QByteArray(R"({"sensorID":30,"rawID":457,"type":2,"correction":{}})")
                                    << true << QByteArray(R"({"d":1.0,"k":2.0})");
    // The integer -3 is stored and read back as the integer -3.
    QTest::newRow("linear keeps the points")
        << QByteArray(R"({"sensorID":30,"rawID":457,"type":1,"correction":{"k":0.5,"d":-3}})") << true
        << QByteArray(R"({"0":1.0,"5000":10001.0,"d":-3,"k":0.5})");
    // Every row from here on is refused: a point key must be a plain number, so "abc", "k" in a
    // type 2 table and the exponent form "1e999" all fail, as do a null value, type 3 and an array
    // in place of an object.
    QTest::newRow("a key that is no number")
        << QByteArray(R"({"sensorID":30,"rawID":457,"type":2,"correction":{"abc":1}})") << false << before;
    QTest::newRow("k is no point") << QByteArray(R"({"sensorID":30,"rawID":457,"type":2,"correction":{"k":1}})")
                                   << false << before;
    QTest::newRow("an exponent") << QByteArray(R"({"sensorID":30,"rawID":457,"type":2,"correction":{"1e999":1}})")
                                 << false << before;
    QTest::newRow("a value that is no number")
        << QByteArray(R"({"sensorID":30,"rawID":457,"type":2,"correction":{"1":null}})") << false << before;
    QTest::newRow("an unknown type")
        << QByteArray(R"({"sensorID":30,"rawID":457,"type":3,"correction":{"1":1}})") << false << before;
    QTest::newRow("no object") << QByteArray(R"({"sensorID":30,"rawID":457,"type":2,"correction":[1]})") << false
                               << before;
}

void tst_SensorCorrections::writes()
{
    QFETCH(QByteArray, params);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, stored);

    // Whether the reply holds "error" is the only sign of acceptance checked.
    const json reply = call("writeSensorCorrection", json::parse(params.toStdString()));
    QCOMPARE(reply.contains("error"), !accepted);
    // Read back whether or not the write was accepted, which proves a refused write stored
    // nothing.
    QCOMPARE(call("getSensorCorrection", {{"sensorID", 30}, {"rawID", 457}})["result"],
             json::parse(stored.toStdString()));
}

void tst_SensorCorrections::mappings()
{
    // A sensor with no mapping answers 0.
    QCOMPARE(call("getSensorMapping", {{"sensorID", 30}, {"rawID", 457}})["result"], json(0));
    QVERIFY(!call("writeSensorMapping", {{"sensorID", 30}, {"rawID", 457}, {"mapID", 22}}).contains("error"));
    QCOMPARE(call("getSensorMapping", {{"sensorID", 30}, {"rawID", 457}})["result"], json(22));
    // Mappings are kept per rawID as well: 458 is untouched by the write to 457.
    QCOMPARE(call("getSensorMapping", {{"sensorID", 30}, {"rawID", 458}})["result"], json(0));
    // A mapID given as text is refused, and so is a missing one.
    QVERIFY(call("writeSensorMapping", {{"sensorID", 30}, {"rawID", 457}, {"mapID", "22"}}).contains("error"));
    QVERIFY(call("writeSensorMapping", {{"sensorID", 30}, {"rawID", 457}}).contains("error"));
    // A null mapID is accepted and clears the mapping, which then reads as 0 again.
    QVERIFY(!call("writeSensorMapping", {{"sensorID", 30}, {"rawID", 457}, {"mapID", nullptr}}).contains("error"));
    QCOMPARE(call("getSensorMapping", {{"sensorID", 30}, {"rawID", 457}})["result"], json(0));
}

void tst_SensorCorrections::nothingStored_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QByteArray>("answer");
    // With an empty scenario an unknown sensor answers the identity k 1.0, d 0.0; the
    // noCorrectionAnswersNull switch makes it answer null.
    QTest::newRow("the identity") << QByteArray(R"({"values": []})") << QByteArray(R"({"k":1.0,"d":0.0})");
    QTest::newRow("null, by the scenario's switch")
        << QByteArray(R"({"values": [], "noCorrectionAnswersNull": true})") << QByteArray("null");
}

void tst_SensorCorrections::nothingStored()
{
    // A sensor that holds no correction yet; one that holds one answers it.
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, answer);
    QVERIFY(m_boat.loadScenario(scenario));
    QCOMPARE(call("getSensorCorrection", {{"sensorID", 31}, {"rawID", 41}})["result"],
             json::parse(answer.toStdString()));
    // The correction seeded into the config in init survives loadScenario.
    QCOMPARE(call("getSensorCorrection", {{"sensorID", 30}, {"rawID", 457}})["result"]["k"], json(2.0));
    // m_boat is not rebuilt by init, so without this the null switch would carry into later tests;
    // the return value is not checked.
    m_boat.loadScenario(BoatState::defaultScenario());
}

QTEST_MAIN(tst_SensorCorrections)
#include "tst_sensorcorrections.moc"
