/*
 * Exercises the values-page editing calls of a simulated box through its dispatcher. init builds a
 * new ServerBoxSim before every test function, so user changes never carry over between tests.
 * Refused requests must answer JSON-RPC invalid params (-32602) and leave the user-change record
 * empty. Accepted writes land in that record, and getValueConfig and findValueByName reflect them,
 * while getValueDefinition keeps the factory members. Writing null, or the factory value itself,
 * drops the change again. Data types are read whole or by id, and their global unit can be set
 * only to one of the units the type offers.
 */
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"
#include "serverboxsim.h"
#include "valueeditservice.h"

#include <QTest>

#include <memory>

using nlohmann::json;

// What the values page changes on the simulated server box, through its
// JSON-RPC dispatcher.
class tst_ValueEditService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void refusals_data();
    void refusals();
    void writesAndRestores();
    void definitions();

private:
    json call(const char *method, const json &params);

    std::unique_ptr<ServerBoxSim> m_sim;
};

void tst_ValueEditService::init()
{
    // A new simulator for each test function, so no test's writes are seen by another.
    m_sim = std::make_unique<ServerBoxSim>();
}

json tst_ValueEditService::call(const char *method, const json &params)
{
    return rpcCall(*m_sim->rpc()->dispatcher(), method, params);
}

void tst_ValueEditService::refusals_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params");

    // Each row names one method with params the service must refuse; a call that raised no error
    // would leave code 0 and fail.
    QTest::newRow("unknown value") << QByteArray("getValueDefinition") << QByteArray(R"({"valueID":99999})");
    // IDs must be JSON numbers; the text "101" is refused even though value 101 exists.
    QTest::newRow("id as text") << QByteArray("getValueUserChanges") << QByteArray(R"({"valueID":"101"})");
    // Value 4 is not defined, so even reading its filter is refused.
    QTest::newRow("filter of unknown value") << QByteArray("getValueFilter") << QByteArray(R"({"valueID":4})");
    QTest::newRow("filter as text") << QByteArray("writeValueFilter")
                                    << QByteArray(R"({"valueID":101,"filter":"0.2"})");
    // Filters must be non-negative numbers.
    QTest::newRow("negative filter") << QByteArray("writeValueFilter")
                                     << QByteArray(R"({"valueID":101,"filter":-1})");
    // writeValueConfig accepts only known member names, with a value of that member's kind, and
    // the value member must be present.
    QTest::newRow("unknown member") << QByteArray("writeValueConfig")
                                    << QByteArray(R"({"valueID":101,"name":"Wobble","value":1})");
    QTest::newRow("wrong kind") << QByteArray("writeValueConfig")
                                << QByteArray(R"({"valueID":101,"name":"LeadingDigits","value":"2"})");
    QTest::newRow("no value") << QByteArray("writeValueConfig") << QByteArray(R"({"valueID":101,"name":"Unit"})");
    QTest::newRow("unknown id") << QByteArray("writeValueConfig")
                                << QByteArray(R"({"valueID":99999,"name":"Unit","value":3})");
    QTest::newRow("unknown data type") << QByteArray("getDataType") << QByteArray(R"({"typeID":99})");
    QTest::newRow("type id as text") << QByteArray("getDataType") << QByteArray(R"({"typeID":"1"})");
    // 22 is not among type 1's units, which definitions() shows to be 12, 17 and 45.
    QTest::newRow("unit not offered")
        << QByteArray("writeDataType") << QByteArray(R"({"typeID":1,"name":"Unit","value":22})");
    // Of a data type's members, only Unit may be written.
    QTest::newRow("other member of a type")
        << QByteArray("writeDataType") << QByteArray(R"({"typeID":1,"name":"Filtered","value":false})");
    QTest::newRow("unit of unknown type")
        << QByteArray("writeDataType") << QByteArray(R"({"typeID":99,"name":"Unit","value":12})");
}

void tst_ValueEditService::refusals()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    const json reply = call(method.constData(), json::parse(params.toStdString()));
    // A missing error object or code reads as 0, which fails the comparison.
    QCOMPARE(reply.value("error", json::object()).value("code", 0), -32602);
    // Checked after every refusal: none of them may leave a user change behind.
    QVERIFY(m_sim->valueEdit()->userChanges().empty());
}

void tst_ValueEditService::writesAndRestores()
{
    // A value with no user changes answers null, not an empty object.
    QCOMPARE(call("getValueUserChanges", {{"valueID", 103}})["result"], json());
    call("writeValueConfig", {{"valueID", 103}, {"name", "Unit"}, {"value", 17}});
    call("writeValueConfig", {{"valueID", 103}, {"name", "Name"}, {"value", "Log Speed"}});
    QCOMPARE(call("getValueUserChanges", {{"valueID", 103}})["result"],
             json({{"Unit", 17}, {"Name", "Log Speed"}}));
    // The configuration serves the change; the definition does not.
    QCOMPARE(call("getValueConfig", {{"valueID", 103}})["result"]["Unit"], json(17));
    QCOMPARE(call("getValueConfig", json())["result"]["103"]["Name"], json("Log Speed"));
    // The definition keeps the factory unit 12 and the name Boat Speed, which the steps below
    // return to.
    QCOMPARE(call("getValueDefinition", {{"valueID", 103}})["result"]["Unit"], json(12));
    QCOMPARE(call("getValueDefinition", {{"valueID", 103}})["result"]["Name"], json("Boat Speed"));
    // The catalogue lists and finds the new name.
    QCOMPARE(call("findValueByName", {{"name", "Log Speed"}})["result"], json(103));
    // null restores the definition's member; writing the factory name too.
    call("writeValueConfig", {{"valueID", 103}, {"name", "Unit"}, {"value", nullptr}});
    // Writing the factory name back counts as no change, so together with the null unit the record
    // empties.
    call("writeValueConfig", {{"valueID", 103}, {"name", "Name"}, {"value", "Boat Speed"}});
    QCOMPARE(call("getValueUserChanges", {{"valueID", 103}})["result"], json());
    QCOMPARE(call("getValueConfig", {{"valueID", 103}})["result"]["Unit"], json(12));
    // Once dropped, the old user name no longer finds anything.
    QCOMPARE(call("findValueByName", {{"name", "Log Speed"}})["result"], json(0));

    // An unset filter reads 0.0, and a written filter reads back exactly.
    QCOMPARE(call("getValueFilter", {{"valueID", 103}})["result"], json(0.0));
    call("writeValueFilter", {{"valueID", 103}, {"filter", 0.2}});
    QCOMPARE(call("getValueFilter", {{"valueID", 103}})["result"], json(0.2));
}

void tst_ValueEditService::definitions()
{
    // Without parameters: the whole document, as the widgets load it.
    const json all = call("getValueDefinition", nullptr)["result"];
    // The whole document is keyed by value id as text.
    QVERIFY(all.contains("101"));
    QCOMPARE(all["101"]["Name"], json("Heading"));
    const json types = call("getDataType", nullptr)["result"];
    QCOMPARE(types["1"]["type"], json("Speed"));
    // These are the only units type 1 accepts, which is why refusals' unit 22 is rejected.
    QCOMPARE(types["1"]["units"], json({12, 17, 45}));
    QCOMPARE(types["1"]["Filtered"], json(true));
    // One type by id; its global unit is written among those it offers.
    QCOMPARE(call("getDataType", {{"typeID", 5}})["result"]["type"], json("Depth"));
    QVERIFY(!call("writeDataType", {{"typeID", 5}, {"name", "Unit"}, {"value", 6}}).contains("error"));
    // getDataType returns the written unit at once.
    QCOMPARE(call("getDataType", {{"typeID", 5}})["result"]["Unit"], json(6));
}

QTEST_MAIN(tst_ValueEditService)
#include "tst_valueeditservice.moc"
