/*
 * Tests the value catalogue on its own dispatcher, where a DashboardService and a
 * ValueCatalogueService are both registered over a BoatState. init reloads the default scenario
 * and rebuilds the dispatcher and both services before every test function, so recorded calls and
 * faults do not leak between tests. The catalogue service is built over the dashboard service, and
 * getValueConfig replies carry the dashboard's members plus a Group string. The tests cover group
 * listing and name lookup by user or factory names, the Group member, catalogues supplied by a
 * scenario, the dispatcher's call record, and one-shot faults.
 */
#include "boatstate.h"
#include "dashboardservice.h"
#include "jsoncompare.h"
#include "rpccall.h"
#include "rpcdispatcher.h"
#include "valuecatalogueservice.h"

#include <QTest>

#include <memory>

using nlohmann::json;

// The simulated server box's value catalogue through its JSON-RPC dispatcher.
class tst_ValueCatalogueService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void replies_data();
    void replies();
    void valueConfigHasGroups();
    void scenarioSection();
    void callsAndFaults();

private:
    json call(const char *method, const json &params);

    BoatState m_boat;
    std::unique_ptr<RpcDispatcher> m_dispatcher;
    std::unique_ptr<DashboardService> m_dashboard;
    std::unique_ptr<ValueCatalogueService> m_catalogue;
};

void tst_ValueCatalogueService::init()
{
    // Reloading the default scenario each time undoes the custom catalogue that scenarioSection
    // loads.
    QVERIFY(m_boat.loadScenario(BoatState::defaultScenario()));
    m_dispatcher = std::make_unique<RpcDispatcher>();
    m_dashboard = std::make_unique<DashboardService>(&m_boat);
    // The catalogue is given the dashboard service, and both register on the same dispatcher.
    m_catalogue = std::make_unique<ValueCatalogueService>(&m_boat, m_dashboard.get());
    m_dashboard->registerMethods(m_dispatcher.get());
    m_catalogue->registerMethods(m_dispatcher.get());
}

json tst_ValueCatalogueService::call(const char *method, const json &params)
{
    // Null params produce a request with no params member at all, which is how the "no parameters"
    // row reaches the service.
    return dispatch(*m_dispatcher, params.is_null() ? rpcRequest(method) : rpcRequest(method, params));
}

void tst_ValueCatalogueService::replies_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params"); // empty: none
    QTest::addColumn<QByteArray>("result"); // empty: the error -32602

    // Replies are compared as compact JSON text, so list order matters and the built-in group
    // order is checked exactly.
    QTest::newRow("groups in the box's order")
        << QByteArray("getValueGroups") << QByteArray()
        << QByteArray(R"(["Navigation","Wind","Performance","Electrics","Engine","Spare"])");
    // The factory flag chooses between user and factory names: value 135 appears as House Battery
    // or as Battery Voltage, while Engine Speed reads the same both ways.
    QTest::newRow("a group's user names")
        << QByteArray("getGroupValues") << QByteArray(R"({"group":"Engine","factory":false})")
        << QByteArray(R"(["House Battery","Engine Speed"])");
    QTest::newRow("a group's factory names")
        << QByteArray("getGroupValues") << QByteArray(R"({"group":"Engine","factory":true})")
        << QByteArray(R"(["Battery Voltage","Engine Speed"])");
    QTest::newRow("the empty group") << QByteArray("getGroupValues")
                                     << QByteArray(R"({"group":"Spare","factory":false})")
                                     << QByteArray("[]");
    // A group missing from getValueGroups still returns the values tagged with it.
    QTest::newRow("a group that is not listed")
        << QByteArray("getGroupValues") << QByteArray(R"({"group":"Rigging","factory":false})")
        << QByteArray(R"(["Mast Angle"])");
    // An unknown group is not an error, just an empty list.
    QTest::newRow("unknown group") << QByteArray("getGroupValues")
                                   << QByteArray(R"({"group":"Galley","factory":false})") << QByteArray("[]");
    // Members of the wrong JSON type are invalid params; they are not coerced.
    QTest::newRow("group as number") << QByteArray("getGroupValues")
                                     << QByteArray(R"({"group":3,"factory":false})") << QByteArray();
    QTest::newRow("factory as text") << QByteArray("getGroupValues")
                                     << QByteArray(R"({"group":"Wind","factory":"false"})") << QByteArray();
    // The QML values page asks without "factory": the names the user sees.
    QTest::newRow("factory missing") << QByteArray("getGroupValues") << QByteArray(R"({"group":"Engine"})")
                                     << QByteArray(R"(["House Battery","Engine Speed"])");
    QTest::newRow("no parameters") << QByteArray("getGroupValues") << QByteArray() << QByteArray();
    QTest::newRow("find by user name")
        << QByteArray("findValueByName") << QByteArray(R"({"name":"House Battery","factory":false})")
        << QByteArray("135");
    QTest::newRow("find by factory name")
        << QByteArray("findValueByName") << QByteArray(R"({"name":"Battery Voltage","factory":true})")
        << QByteArray("135");
    // Names are looked up only in the chosen set, so a factory name asked for as a user name finds
    // nothing.
    QTest::newRow("factory name asked as user name")
        << QByteArray("findValueByName") << QByteArray(R"({"name":"Battery Voltage","factory":false})")
        << QByteArray("0");
    // A value without a user name is found by its factory name even when factory is false.
    QTest::newRow("name without user name")
        << QByteArray("findValueByName") << QByteArray(R"({"name":"Heading","factory":false})")
        << QByteArray("101");
    // 0 is the not-found answer, not an error.
    QTest::newRow("unknown name") << QByteArray("findValueByName")
                                  << QByteArray(R"({"name":"Galley Fridge","factory":true})")
                                  << QByteArray("0");
    QTest::newRow("name missing") << QByteArray("findValueByName") << QByteArray(R"({"factory":true})")
                                  << QByteArray();
    QTest::newRow("name as list") << QByteArray("findValueByName")
                                  << QByteArray(R"({"name":["Heading"],"factory":true})") << QByteArray();
}

void tst_ValueCatalogueService::replies()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, result);

    const json reply
        = call(method.constData(), params.isEmpty() ? json() : json::parse(params.toStdString()));
    if (result.isEmpty()) {
        QCOMPARE(reply["error"]["code"].get<int>(), -32602);
        // An invalid-params reply must not also carry a result.
        QVERIFY(!reply.contains("result"));
    } else {
        // dump() gives compact text, matching the literals in the data rows byte for byte.
        QCOMPARE(QString::fromStdString(reply["result"].dump()), QString::fromLatin1(result));
    }
}

void tst_ValueCatalogueService::valueConfigHasGroups()
{
    const json all = call("getValueConfig", json())["result"];
    // Every configured value gets a Group string, including values that belong to no group.
    for (auto it = all.begin(); it != all.end(); ++it)
        QVERIFY2(it->contains("Group") && (*it)["Group"].is_string(), it.key().c_str());
    QCOMPARE(all["135"]["Group"], json("Electrics,Engine"));
    QCOMPARE(all["135"]["Name"], json("House Battery"));
    QCOMPARE(all["141"]["Group"], json("Rigging,Wind"));
    // A value in no group carries an empty string rather than lacking the member.
    QCOMPARE(all["107"]["Group"], json(""));
    QCOMPARE(all["101"]["Unit"], json(3)); // the dashboard's settings stay
    QCOMPARE(all["101"]["Name"], json("Heading"));

    const json one = call("getValueConfig", {{"valueID", "135"}})["result"];
    QCOMPARE(one["Group"], json("Electrics,Engine"));
    // An unknown id answers an empty object, not an error.
    QCOMPARE(call("getValueConfig", {{"valueID", 99999}})["result"], json::object());
}

void tst_ValueCatalogueService::scenarioSection()
{
    // A scenario with its own valueCatalogue section replaces the built-in groups and names.
    QVERIFY(m_boat.loadScenario(R"({"values": [{"id": 5, "name": "Five", "value": 1.0}],
        "valueCatalogue": {"groups": ["Only"],
                           "values": [{"id": 5, "name": "Five", "userName": "My Five", "groups": ["Only"]}]}})"));
    QCOMPARE(call("getValueGroups", json())["result"], json({"Only"}));
    QCOMPARE(call("getGroupValues", {{"group", "Only"}, {"factory", false}})["result"], json({"My Five"}));
    QCOMPARE(call("getValueConfig", json())["result"]["5"]["Group"], json("Only"));

    // Back to the built-in catalogue for a scenario without one.
    QVERIFY(m_boat.loadScenario(R"({"values": []})"));
    // Six is the built-in group count, the same groups as in the first replies row.
    QCOMPARE(call("getValueGroups", json())["result"].size(), std::size_t(6));
}

void tst_ValueCatalogueService::callsAndFaults()
{
    call("getGroupValues", {{"group", "Wind"}, {"factory", true}});
    // The dispatcher records each call's params, so the last record is the request just sent.
    QCOMPARE(m_dispatcher->calls().last().params, (json {{"group", "Wind"}, {"factory", true}}));

    for (const char *method : {"getValueGroups", "getGroupValues", "findValueByName", "getValueConfig"}) {
        // An ErrorObject fault with remaining 1 answers only the next call to this method with
        // -32001; the call after it gets a normal result.
        RpcDispatcher::Fault fault;
        fault.kind = RpcDispatcher::Fault::ErrorObject;
        fault.code = -32001;
        fault.remaining = 1;
        m_dispatcher->setFault(QString::fromLatin1(method), fault);
        // The params carry every member any of the four methods reads, so the same call is valid
        // for each of them.
        QCOMPARE(call(method, {{"group", "Wind"}, {"name", "Heading"}, {"factory", false}})["error"]["code"],
                 json(-32001));
        QVERIFY(
            call(method, {{"group", "Wind"}, {"name", "Heading"}, {"factory", false}}).contains("result"));
    }
}

QTEST_APPLESS_MAIN(tst_ValueCatalogueService)
#include "tst_valuecatalogueservice.moc"
