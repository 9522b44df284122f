/*
 * Drives the simulated box's alarm service only through JSON-RPC text handed to a dispatcher, so
 * each check sees the reply a client would get. Before every test function, init reloads the
 * default scenario into the shared boat and builds a fresh service on it, so scripted states and
 * scenario loads from one test do not reach the next. The table-driven test checks replies and
 * error codes for both methods, and the other two tests check that scripted alarm states are
 * served in order and that a loaded scenario replaces the alarm data.
 */
#include "alarmservice.h"
#include "boatstate.h"
#include "rpcdispatcher.h"

#include <QtTest>

#include <memory>

using nlohmann::json;

// The simulated server box's alarm state and button configurations through
// its JSON-RPC dispatcher.
class tst_AlarmService : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test function; the row data below expects the default
    // scenario's alarms and buttons.
    void init();
    void replies_data();
    void replies();
    void scriptedSequence();
    void scenarioSection();

private:
    // Always sends a params member, and parses the reply strictly, so a reply that is not JSON
    // throws here instead of failing a comparison.
    json call(const std::string &method, const json &params);

    BoatState m_boat;
    RpcDispatcher m_dispatcher;
    std::unique_ptr<AlarmService> m_alarms;
};

void tst_AlarmService::init()
{
    QVERIFY(m_boat.loadScenario(BoatState::defaultScenario()));
    m_alarms = std::make_unique<AlarmService>(&m_boat);
    m_alarms->registerMethods(&m_dispatcher);
}

json tst_AlarmService::call(const std::string &method, const json &params)
{
    const json request = {{"jsonrpc", "2.0"}, {"id", 8373}, {"method", method}, {"params", params}};
    return json::parse(m_dispatcher.handle(QByteArray::fromStdString(request.dump())).toStdString());
}

void tst_AlarmService::replies_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("result"); // empty: an error

    // The default scenario's active alarms, in the order the service returns them.
    QTest::newRow("alarm state of the default boat")
        << QByteArray("getRuntimeData") << QByteArray(R"({"name":"AlarmState"})")
        << QByteArray(R"(["#106","2"])");
    // Among runtime data names, only AlarmState is served here; any other name is an
    // invalid-params error.
    QTest::newRow("other runtime data")
        << QByteArray("getRuntimeData") << QByteArray(R"({"name":"Backlight_1"})") << QByteArray();
    QTest::newRow("no name") << QByteArray("getRuntimeData") << QByteArray("{}") << QByteArray();
    QTest::newRow("button as text") << QByteArray("getButtonConfig") << QByteArray(R"({"buttonID":"2"})")
                                    << QByteArray(R"({"Description":"Bilge pump running"})");
    QTest::newRow("button as number") << QByteArray("getButtonConfig") << QByteArray(R"({"buttonID":1})")
                                      << QByteArray(R"({"Description":"Man overboard"})");
    // An unknown id is not an error: the reply is an empty object, while a missing or list-valued
    // id is an error.
    QTest::newRow("unknown button") << QByteArray("getButtonConfig") << QByteArray(R"({"buttonID":"#12345"})")
                                    << QByteArray("{}");
    QTest::newRow("no button") << QByteArray("getButtonConfig") << QByteArray("{}") << QByteArray();
    QTest::newRow("button as list") << QByteArray("getButtonConfig") << QByteArray(R"({"buttonID":[2]})")
                                    << QByteArray();
}

void tst_AlarmService::replies()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, result);

    const json reply = call(method.toStdString(), json::parse(params.toStdString()));
    if (result.isEmpty()) {
        QVERIFY2(reply.contains("error"), reply.dump().c_str());
        // -32602 is the JSON-RPC code for invalid params.
        QCOMPARE(reply["error"]["code"].get<int>(), -32602);
    } else {
        // Compares the dumped text, so key order and string against number both count; a reply
        // without a result dumps as null and never matches a row.
        QCOMPARE(QByteArray::fromStdString(reply.value("result", json()).dump()), result);
    }
}

void tst_AlarmService::scriptedSequence()
{
    // One state is served per call in the given order, after which the last one keeps repeating;
    // setActiveAlarms afterwards overrides the script.
    m_alarms->scriptAlarmStates({json {"#12", "7"}, json {"7"}, json::array()});
    const json params = {{"name", "AlarmState"}};
    QCOMPARE(call("getRuntimeData", params)["result"], (json {"#12", "7"}));
    QCOMPARE(call("getRuntimeData", params)["result"], json {"7"});
    QCOMPARE(call("getRuntimeData", params)["result"], json::array());
    QCOMPARE(call("getRuntimeData", params)["result"], json::array()); // the last one stays
    m_alarms->setActiveAlarms(json {"3"});
    QCOMPARE(call("getRuntimeData", params)["result"], json {"3"});
}

void tst_AlarmService::scenarioSection()
{
    // The scenario's alarms section replaces both the active list and the buttons, so button 2
    // from the default boat is no longer known and reads as an empty object.
    QVERIFY(m_boat.loadScenario(
        R"({"boat": "b", "values": [], "alarms": {"active": ["9"], "buttons": {"9": {"Description": "Fire"}}}})"));
    QCOMPARE(call("getRuntimeData", {{"name", "AlarmState"}})["result"], json {"9"});
    QCOMPARE(call("getButtonConfig", {{"buttonID", "9"}})["result"], (json {{"Description", "Fire"}}));
    QCOMPARE(call("getButtonConfig", {{"buttonID", "2"}})["result"], json::object());
}

QTEST_GUILESS_MAIN(tst_AlarmService)
#include "tst_alarmservice.moc"
