/*
 * Tests IoSetupService's RPC methods by calling them through a JsonRpcService dispatcher with
 * rpcCall, then checking both the reply and the service's config tree. init rebuilds the service
 * before every row with a small fixed config, so each row starts from the same q9Ports,
 * inputConfig and outputConfig. defaultState instead builds a fresh service and checks the shape
 * of its own defaults. Refused writes must answer with error code -32602 and leave the config
 * unchanged. Accepted writes must store the value exactly as sent, and the matching get method
 * must return it.
 */
#include "boatstate.h"
#include "iosetupservice.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"

#include <QTest>

using nlohmann::json;

// The Q9 device's port modes and the box's interface tables, served from
// the box's state through the dispatcher as every transport uses it.
class tst_IoSetupService : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this before every data row of every test function, so the make_unique discards
    // the previous service and every write earlier rows made; only m_boat lives on across rows.
    void init();
    void defaultState();
    void portModes_data();
    void portModes();
    void interfaceWrites_data();
    void interfaceWrites();
    void outputMap_data();
    void outputMap();
    void dataPlayback_data();
    void dataPlayback();

private:
    // Returns the whole reply object, so tests check its "result" or "error" key themselves.
    json call(const char *method, const json &params);

    BoatState m_boat;
    // Held by pointer so init can replace the service with a fresh one.
    std::unique_ptr<JsonRpcService> m_rpc;
};

void tst_IoSetupService::init()
{
    m_rpc = std::make_unique<JsonRpcService>(&m_boat);
    IoSetupService::registerMethods(m_rpc.get(), m_rpc->dispatcher());
    // Port 1 in mode 4 and port 2 in mode 1; portModes_data's "before" string repeats this, as the
    // state expected after a refused write.
    m_rpc->config()["q9Ports"] = {{"1", 4}, {"2", 1}};
    // UDP carries Enabled and Port, and Modbus-A carries a Registers array: the settings the
    // interfaceWrites rows target.
    m_rpc->config()["inputConfig"] = {
        {"UDP", {{"Name", "UDP"}, {"Enabled", true}, {"Port", 10110}}},
        {"Modbus-A", {{"Name", "A"}, {"Registers", json::array({{{"Address", 1}}})}}}};
    // Flags is not mapable and holds a boolean and a null mapping entry; Values is mapable and
    // holds a numeric entry. The outputMap rows write DPT and Top.
    m_rpc->config()["outputConfig"] = {
        {"Flags", {{"Mapable", false}, {"Mapping", {{"HDG", true}, {"DPT", nullptr}}}}},
        {"Values", {{"Mapable", true}, {"Mapping", {{"Top", 103}}}}}};
}

json tst_IoSetupService::call(const char *method, const json &params)
{
    return rpcCall(*m_rpc->dispatcher(), method, params);
}

// Uses its own service, so init's overrides do not apply. It checks only the shape of the
// defaults, not their exact values.
void tst_IoSetupService::defaultState()
{
    JsonRpcService rpc(&m_boat);
    const json &config = rpc.config();
    QCOMPARE(config["q9Ports"].size(), std::size_t(2));
    const json &inputs = config["inputConfig"];
    const json &outputs = config["outputConfig"];
    bool modbus = false;
    bool staticInput = false;
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        // rfind with start position 0 can only match at the front, so this is a prefix test on the
        // key.
        modbus = modbus || it.key().rfind("Modbus", 0) == 0;
        staticInput = staticInput || it->contains("Static");
    }
    QVERIFY(modbus);
    QVERIFY(staticInput);
    QVERIFY(outputs.contains("undefined"));
    for (const char *gated : {"Expedition-User-UDP", "NMEA2000-BandG", "NMEA2000-Garmin"})
        QVERIFY2(outputs.contains(gated), gated);
    bool mapable = false;
    bool flags = false;
    for (const json &output : outputs) {
        mapable = mapable || output.value("Mapable", false);
        // value("Mapable", true) defaults to true, so an output that lacks the key does not count
        // as a flag table; only an explicit false with a Mapping does.
        flags = flags || (output.contains("Mapping") && !output.value("Mapable", true));
    }
    QVERIFY(mapable);
    QVERIFY(flags);
}

void tst_IoSetupService::portModes_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("ports"); // afterwards

    const QByteArray before = R"({"1":4,"2":1})";
    QTest::newRow("port 1 Nexus FDX") << QByteArray(R"({"portNr":1,"mode":5})") << true
                                      << QByteArray(R"({"1":5,"2":1})");
    QTest::newRow("port 2 NMEA0183-HS") << QByteArray(R"({"portNr":2,"mode":2})") << true
                                        << QByteArray(R"({"1":4,"2":2})");
    // Mode 4 is what port 1 holds after init, yet this row expects it to be refused for port 2.
    QTest::newRow("mode of the other port") << QByteArray(R"({"portNr":2,"mode":4})") << false << before;
    QTest::newRow("unknown port") << QByteArray(R"({"portNr":3,"mode":0})") << false << before;
    QTest::newRow("mode as text") << QByteArray(R"({"portNr":1,"mode":"0"})") << false << before;
    QTest::newRow("no mode") << QByteArray(R"({"portNr":1})") << false << before;
}

void tst_IoSetupService::portModes()
{
    QFETCH(QByteArray, params);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, ports);

    // After the write, both ports are read back through getQ9PortMode, so a write to one port must
    // leave the other untouched. Port 0 and null params must be refused in every row.
    const json reply = call("writeQ9PortMode", json::parse(params.toStdString()));
    QCOMPARE(reply.contains("error"), !accepted);
    QCOMPARE(m_rpc->config()["q9Ports"], json::parse(ports.toStdString()));
    const json stored = json::parse(ports.toStdString());
    QCOMPARE(call("getQ9PortMode", {{"portNr", 1}})["result"], stored["1"]);
    QCOMPARE(call("getQ9PortMode", {{"portNr", 2}})["result"], stored["2"]);
    QVERIFY(call("getQ9PortMode", {{"portNr", 0}}).contains("error"));
    QVERIFY(call("getQ9PortMode", nullptr).contains("error"));
}

void tst_IoSetupService::interfaceWrites_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("enable") << QByteArray("writeInputConfig")
                            << QByteArray(R"({"interface":"UDP","name":"Enabled","value":false})") << true;
    QTest::newRow("address") << QByteArray("writeOutputConfig")
                             << QByteArray(R"({"interface":"Flags","name":"Address","value":"10.0.0.1"})") << true;
    QTest::newRow("port") << QByteArray("writeInputConfig")
                          << QByteArray(R"({"interface":"UDP","name":"Port","value":65535})") << true;
    // 65535 is accepted and 70000 is refused, so the port bound lies between them.
    QTest::newRow("registers") << QByteArray("writeInputConfig")
                               << QByteArray(R"({"interface":"Modbus-A","name":"Registers","value":[{"Address":7}]})")
                               << true;
    // Registers is writable on the Modbus input but refused on an output.
    QTest::newRow("registers of an output") << QByteArray("writeOutputConfig")
                                            << QByteArray(R"({"interface":"Flags","name":"Registers","value":[]})")
                                            << false;
    QTest::newRow("enable as text") << QByteArray("writeInputConfig")
                                    << QByteArray(R"({"interface":"UDP","name":"Enabled","value":"yes"})") << false;
    QTest::newRow("port as text") << QByteArray("writeInputConfig")
                                  << QByteArray(R"({"interface":"UDP","name":"Port","value":"502"})") << false;
    QTest::newRow("port too high") << QByteArray("writeInputConfig")
                                   << QByteArray(R"({"interface":"UDP","name":"Port","value":70000})") << false;
    QTest::newRow("unknown interface") << QByteArray("writeInputConfig")
                                       << QByteArray(R"({"interface":"CAN","name":"Enabled","value":true})") << false;
    QTest::newRow("unknown setting") << QByteArray("writeInputConfig")
                                     << QByteArray(R"({"interface":"UDP","name":"Name","value":"x"})") << false;
}

void tst_IoSetupService::interfaceWrites()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    QFETCH(bool, accepted);

    // A snapshot of the whole config, so a refused write is shown to change nothing anywhere, not
    // just in the targeted table.
    const json before = m_rpc->config();
    const json p = json::parse(params.toStdString());
    const json reply = call(method.constData(), p);
    QCOMPARE(reply.contains("error"), !accepted);
    const char *table = method == "writeInputConfig" ? "inputConfig" : "outputConfig";
    const char *read = method == "writeInputConfig" ? "getInputConfig" : "getOutputConfig";
    if (accepted) {
        // "Address" is absent from init's Flags entry yet accepted, while UDP's existing "Name" is
        // refused. Acceptance therefore depends on the setting name, not on whether the key
        // already exists.
        QCOMPARE(m_rpc->config()[table][p["interface"].get<std::string>()][p["name"].get<std::string>()],
                 p["value"]);
    } else {
        QCOMPARE(reply["error"]["code"], json(-32602));
        QCOMPARE(m_rpc->config(), before);
    }
    // Whatever the outcome, the get method must return the whole stored table.
    QCOMPARE(call(read, nullptr)["result"], m_rpc->config()[table]);
}

void tst_IoSetupService::outputMap_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("accepted");

    // A null entry may become true, and the "none" row sets a numeric entry to null, so null is an
    // accepted map value.
    QTest::newRow("flag null to true") << QByteArray(R"({"interface":"Flags","id":"DPT","value":true})") << true;
    QTest::newRow("value id") << QByteArray(R"({"interface":"Values","id":"Top","value":112})") << true;
    QTest::newRow("none") << QByteArray(R"({"interface":"Values","id":"Top","value":null})") << true;
    QTest::newRow("text value") << QByteArray(R"({"interface":"Values","id":"Top","value":"112"})") << false;
    QTest::newRow("unknown entry") << QByteArray(R"({"interface":"Values","id":"Bottom","value":1})") << false;
    QTest::newRow("unknown interface") << QByteArray(R"({"interface":"X","id":"Top","value":1})") << false;
    QTest::newRow("no value") << QByteArray(R"({"interface":"Values","id":"Top"})") << false;
}

void tst_IoSetupService::outputMap()
{
    QFETCH(QByteArray, params);
    QFETCH(bool, accepted);

    // Unlike interfaceWrites, no error code is checked here; only the unchanged config is.
    const json before = m_rpc->config();
    const json p = json::parse(params.toStdString());
    const json reply = call("writeOutputMap", p);
    QCOMPARE(reply.contains("error"), !accepted);
    if (accepted)
        QCOMPARE(m_rpc->config()["outputConfig"][p["interface"].get<std::string>()]["Mapping"]
                                [p["id"].get<std::string>()],
                 p["value"]);
    else
        QCOMPARE(m_rpc->config(), before);
}

void tst_IoSetupService::dataPlayback_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params");
    // The state column is compared with IoSetupService::playbackState, which reduces the config to
    // mode, dataTimeout, inputResets and outputResets.
    QTest::addColumn<QByteArray>("result"); // empty: refused with -32602
    QTest::addColumn<QByteArray>("state");

    // The state right after init: no mode, timeout on, no resets.
    const QByteArray untouched = R"({"mode":null,"dataTimeout":true,"inputResets":0,"outputResets":0})";
    QTest::newRow("mode network") << QByteArray("writeInputConfig")
                                  << QByteArray(R"({"interface":"simulation","name":"mode","value":"network"})")
                                  << QByteArray("null")
                                  << QByteArray(R"({"mode":"network","dataTimeout":true,"inputResets":0,"outputResets":0})");
    // Setting mode to null is accepted but leaves the state untouched, since the mode is already
    // null.
    QTest::newRow("mode off") << QByteArray("writeInputConfig")
                              << QByteArray(R"({"interface":"simulation","name":"mode","value":null})")
                              << QByteArray("null") << untouched;
    QTest::newRow("mode as number") << QByteArray("writeInputConfig")
                                    << QByteArray(R"({"interface":"simulation","name":"mode","value":1})")
                                    << QByteArray() << untouched;
    QTest::newRow("other setting") << QByteArray("writeInputConfig")
                                   << QByteArray(R"({"interface":"simulation","name":"Enabled","value":true})")
                                   << QByteArray() << untouched;
    QTest::newRow("no value") << QByteArray("writeInputConfig")
                              << QByteArray(R"({"interface":"simulation","name":"mode"})") << QByteArray()
                              << untouched;
    // setDataTimeout answers true rather than null on success.
    QTest::newRow("timeout off") << QByteArray("setDataTimeout") << QByteArray(R"({"enabled":false})")
                                 << QByteArray("true")
                                 << QByteArray(R"({"mode":null,"dataTimeout":false,"inputResets":0,"outputResets":0})");
    QTest::newRow("timeout as number") << QByteArray("setDataTimeout") << QByteArray(R"({"enabled":0})")
                                       << QByteArray() << untouched;
    QTest::newRow("timeout without params") << QByteArray("setDataTimeout") << QByteArray("null") << QByteArray()
                                            << untouched;
    QTest::newRow("reset input") << QByteArray("resetDataInput") << QByteArray("{}") << QByteArray("null")
                                 << QByteArray(R"({"mode":null,"dataTimeout":true,"inputResets":1,"outputResets":0})");
    // The resets accept null params or an empty object, but refuse an object with members or an
    // array.
    QTest::newRow("reset output, no params") << QByteArray("resetDataOutput") << QByteArray("null")
                                             << QByteArray("null")
                                             << QByteArray(R"({"mode":null,"dataTimeout":true,"inputResets":0,"outputResets":1})");
    QTest::newRow("reset with params") << QByteArray("resetDataInput") << QByteArray(R"({"all":true})")
                                       << QByteArray() << untouched;
    QTest::newRow("reset with a list") << QByteArray("resetDataOutput") << QByteArray("[]") << QByteArray()
                                       << untouched;
}

void tst_IoSetupService::dataPlayback()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, result);
    QFETCH(QByteArray, state);

    // Writes to the "simulation" interface go through writeInputConfig, yet they must change only
    // the playback state, never inputConfig itself.
    const json inputs = m_rpc->config()["inputConfig"];
    const json reply = call(method.constData(), json::parse(params.toStdString()));
    if (result.isEmpty())
        QCOMPARE(reply["error"]["code"], json(-32602));
    else
        QCOMPARE(reply["result"], json::parse(result.toStdString()));
    QCOMPARE(IoSetupService::playbackState(m_rpc->config()), json::parse(state.toStdString()));
    QCOMPARE(m_rpc->config()["inputConfig"], inputs);
}

QTEST_GUILESS_MAIN(tst_IoSetupService)
#include "tst_iosetupservice.moc"
