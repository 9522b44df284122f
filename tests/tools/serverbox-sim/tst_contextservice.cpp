/*
 * Tests the context-configuration methods, and the null-removal rule of writeConfigSetting, by
 * sending JSON-RPC requests to a JsonRpcService's dispatcher and then inspecting its config
 * document. init builds a fresh service for every test, registers ContextService's methods on its
 * dispatcher and seeds two contexts, so each test starts from the same map. m_boat lives for the
 * whole run.
 */
#include "boatstate.h"
#include "contextservice.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"

#include <QTest>

using nlohmann::json;

// The box's context configuration and the removal of a setting written null,
// through the dispatcher as every transport uses it.
class tst_ContextService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readsTheMap();
    void writes_data();
    void writes();
    void nullRemovesASetting();

private:
    json call(const json &request);

    BoatState m_boat;
    // Recreated in init, so that one test's writes never reach the next.
    std::unique_ptr<JsonRpcService> m_rpc;
};

void tst_ContextService::init()
{
    m_rpc = std::make_unique<JsonRpcService>(&m_boat);
    ContextService::registerMethods(m_rpc.get(), m_rpc->dispatcher());
    m_rpc->config()["contexts"] = {{"Upwind", {{"Preset", 4}, {"Limit", 70}}}, {"MOB", {{"Preset", 2}}}};
}

json tst_ContextService::call(const json &request)
{
    // Returns the whole reply, so tests can look at result and error alike.
    return dispatch(*m_rpc->dispatcher(), request);
}

void tst_ContextService::readsTheMap()
{
    QCOMPARE(call({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "getContextConfig"}})["result"],
             m_rpc->config()["contexts"]);
    // With no contexts entry at all, the method still answers with an empty object rather than
    // null.
    m_rpc->config().erase("contexts");
    QCOMPARE(call({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "getContextConfig"}})["result"], json::object());
}

void tst_ContextService::writes_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("upwind"); // afterwards

    // The Upwind context as init seeds it; every refused write must leave it like this.
    const QByteArray before = R"({"Limit":70,"Preset":4})";
    QTest::newRow("a limit") << QByteArray(R"({"context":"Upwind","name":"Limit","value":75})") << true
                             << QByteArray(R"({"Limit":75,"Preset":4})");
    // A name the context lacks is added rather than refused.
    QTest::newRow("a new setting") << QByteArray(R"({"context":"Upwind","name":"Enabled","value":false})")
                                   << true << QByteArray(R"({"Enabled":false,"Limit":70,"Preset":4})");
    // Only existing contexts are written to; Reaching must not be created.
    QTest::newRow("unknown context") << QByteArray(R"({"context":"Reaching","name":"Enabled","value":true})")
                                     << false << before;
    QTest::newRow("no value") << QByteArray(R"({"context":"Upwind","name":"Limit"})") << false << before;
    QTest::newRow("name not a text") << QByteArray(R"({"context":"Upwind","name":3,"value":1})") << false
                                     << before;
    QTest::newRow("empty context") << QByteArray(R"({"context":"","name":"Limit","value":1})") << false
                                   << before;
    QTest::newRow("params not an object") << QByteArray(R"([1,2])") << false << before;
}

void tst_ContextService::writes()
{
    QFETCH(QByteArray, params);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, upwind);

    const json reply = call({{"jsonrpc", "2.0"},
                             {"id", 1},
                             {"method", "writeContextConfig"},
                             {"params", json::parse(params.toStdString())}});
    // An accepted write returns no error; a refused one returns JSON-RPC's invalid-params code
    // -32602.
    QCOMPARE(reply.contains("error"), !accepted);
    if (!accepted)
        QCOMPARE(reply["error"]["code"], json(-32602));
    QCOMPARE(m_rpc->config()["contexts"]["Upwind"], json::parse(upwind.toStdString()));
    // Checked for every row, including the one that names Reaching.
    QVERIFY(!m_rpc->config()["contexts"].contains("Reaching"));
}

void tst_ContextService::nullRemovesASetting()
{
    m_rpc->config()["settings"]["6"] = {{"alarm", 2.4}, {"Damping", 2}};
    // Sent without an id, as a notification, so only the config is checked and the reply is
    // ignored. Settings are keyed by configID as text, here "6".
    call({{"jsonrpc", "2.0"},
          {"method", "writeConfigSetting"},
          {"params", {{"configID", 6}, {"name", "alarm"}, {"value", nullptr}}}});
    QCOMPARE(m_rpc->config()["settings"]["6"], (json {{"Damping", 2}}));
    // Removing what is not there is no error.
    const json reply = call({{"jsonrpc", "2.0"},
                             {"id", 3},
                             {"method", "writeConfigSetting"},
                             {"params", {{"configID", 6}, {"name", "alarm"}, {"value", nullptr}}}});
    QVERIFY(!reply.contains("error"));
    QCOMPARE(m_rpc->config()["settings"]["6"], (json {{"Damping", 2}}));
}

QTEST_GUILESS_MAIN(tst_ContextService)
#include "tst_contextservice.moc"
