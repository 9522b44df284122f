/*
 * Checks ServerInterface's typed calls and the DataID and RawDataID definition loaders against a
 * simulated server box running in a SimThread. Each test writes the simulator's JSON config
 * through m_sim.run, makes its calls, and then checks the results, the requests recorded by the
 * simulator's dispatcher, and the lines captured in m_log. initTestCase starts the simulator and
 * creates the single ServerInterface once. Before each test, init restores the default config,
 * clears faults and recorded calls, and opens a fresh log capture. The loaded definition
 * registries are not reset, so they carry over from one test to the next.
 */
#include "boatstate.h"
#include "dataid.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "rawdataid.h"
#include "rpcdispatcher.h"
#include "sensorinfo.h"
#include "serverinterface.h"
#include "simthread.h"
#include "stderrcapture.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QTest>

#include <functional>

using nlohmann::json;
using Fault = RpcDispatcher::Fault;

using Action = std::function<void()>;

// Both types are registered as metatypes so they can be data-table columns.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Action)

// The typed calls and the definition loaders against the simulated server
// box's state.
class tst_ServerCalls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writeThenRead();
    void settingValueIsNotLogged();
    void invalidIdsSendNothing_data();
    void invalidIdsSendNothing();
    void historyData();
    void supportedFeatures();
    void sensorInventory();
    void configSettingValues();
    void sensorCorrectionDefaults();
    void liveData();
    void failuresGiveDefaults();
    void definitionsLoad();
    void largeCatalogueLoads();
    void failedReloadKeepsDefinitions_data();
    void failedReloadKeepsDefinitions();

private:
    // This helper needs the ServerBoxSim that m_sim.run and m_sim.get hand to their lambdas, so it
    // is only called from inside those lambdas.
    json &config(ServerBoxSim &sim) { return sim.rpc()->config(); }
    QVector<RpcDispatcher::Call> calls();

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::ServerCalls)};
    std::unique_ptr<ServerInterface> m_interface;
    // The log capture is recreated in init and destroyed in cleanup, so each test sees only its
    // own log lines.
    std::unique_ptr<LogCapture> m_log;
};

void tst_ServerCalls::initTestCase()
{
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    // The address is set before the interface is constructed.
    ServerInterface::setServerAddress(m_address);
    m_interface = std::make_unique<ServerInterface>(0);
}

void tst_ServerCalls::init()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
        sim.rpc()->dispatcher()->clearFaults();
        sim.rpc()->dispatcher()->clearCalls();
    });
    // The address is set again for every test because failuresGiveDefaults points it at an address
    // where nothing listens.
    ServerInterface::setServerAddress(m_address);
    m_log = std::make_unique<LogCapture>();
}

void tst_ServerCalls::cleanup()
{
    m_log.reset();
}

QVector<RpcDispatcher::Call> tst_ServerCalls::calls()
{
    return m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
}

void tst_ServerCalls::writeThenRead()
{
    ServerInterface::writeConfigSetting(103, "Damping", 7);
    ServerInterface::writeConfigSetting(103, "Factor", 1.25);
    // getConfigSetting answers through a real call, while the Factor value is read directly from
    // the simulator's config, which does not count as a call.
    QCOMPARE(getConfigSetting(103).value(QStringLiteral("Damping")), 7);
    QCOMPARE(m_sim.get<double>([this](ServerBoxSim &sim) {
        return config(sim)["settings"]["103"]["Factor"].get<double>();
    }),
             1.25);

    ServerInterface::writeSensorCorrection(2, 10, 1.1, -0.25);
    const QMap<char, double> correction = ServerInterface::getSensorCorrection(2, 10);
    QCOMPARE(correction.value('k'), 1.1);
    QCOMPARE(correction.value('d'), -0.25);
    QVERIFY(m_log->contains(QStringLiteral("set linear correction 2 10 1.1 -0.25")));

    const QVector<RpcDispatcher::Call> seen = calls();
    // The five requests are: two setting writes, the setting read, the correction write and the
    // correction read. That puts the correction write at index 3.
    QCOMPARE(seen.size(), 5);
    QCOMPARE(
        seen.at(3).request,
        QByteArray(
            R"({"jsonrpc":"2.0","method":"writeSensorCorrection","params":{"correction":{"d":-0.25,"k":1.1},"rawID":10,"sensorID":2,"type":1}})"));
    QVERIFY(seen.at(3).notification);
}

void tst_ServerCalls::settingValueIsNotLogged()
{
    ServerInterface::writeConfigSetting(5, "Pin", QStringLiteral("4711"));
    // The log line names the config id and the setting but not the value "4711", although the
    // simulator still stores that value.
    QCOMPARE(m_log->lines(), QStringList {QStringLiteral("set config setting 5 Pin")});
    QCOMPARE(m_sim.get<QString>([this](ServerBoxSim &sim) {
        return QString::fromStdString(config(sim)["settings"]["5"]["Pin"].get<std::string>());
    }),
             QStringLiteral("4711"));
}

void tst_ServerCalls::invalidIdsSendNothing_data()
{
    QTest::addColumn<Action>("call");
    // Every row passes an id that fails validation: raw id -1, sensor 0 or config 0.
    QTest::newRow("correction, raw id -1")
        << Action([] { ServerInterface::writeSensorCorrection(2, -1, 1, 0); });
    QTest::newRow("correction, sensor 0")
        << Action([] { ServerInterface::writeSensorCorrection(0, 3, 1, 0); });
    QTest::newRow("setting, config 0")
        << Action([] { ServerInterface::writeConfigSetting(0, "Damping", 1); });
    QTest::newRow("read correction, sensor 0") << Action([] {
        const QMap<char, double> correction = ServerInterface::getSensorCorrection(0, 3);
        // Reading with sensor 0 returns the defaults k 1 and d 0 without asking the server.
        QCOMPARE(correction, (QMap<char, double> {{'k', 1.0}, {'d', 0.0}}));
    });
}

void tst_ServerCalls::invalidIdsSendNothing()
{
    QFETCH(Action, call);
    call();
    // No request reaches the dispatcher and nothing is logged.
    QCOMPARE(calls().size(), 0);
    QVERIFY(m_log->lines().isEmpty());
}

void tst_ServerCalls::historyData()
{
    m_sim.run([this](ServerBoxSim &sim) {
        // History is keyed by the id as text. The member "70" has to stay separate from id 7.
        config(sim)["history"] = {{"7", {1.0, 2.0, 3.0, 4.0}}, {"70", {9.0}}, {"8", {1, "x", 2.5}}};
    });
    // Range 3 takes the last three of the four values: {1,2,3,4} gives {2,3,4}.
    QCOMPARE(ServerInterface::getHistoryData(7, 3, 1000), (QVector<double> {2.0, 3.0, 4.0}));
    QVERIFY(m_log->contains(QStringLiteral("got 3 history values for range 3 interval 1000")));
    QCOMPARE(
        calls().last().request,
        QByteArray(
            R"({"id":8373,"jsonrpc":"2.0","method":"getHistoryData","params":{"dataID":7,"interval":1000,"range":3}})"));
    // Elements that are not numbers are skipped.
    QCOMPARE(ServerInterface::getHistoryData(8, 10, 500), (QVector<double> {1.0, 2.5}));
    // No member for the id: an empty list and a count of 0.
    QVERIFY(ServerInterface::getHistoryData(9999, 5, 1000).isEmpty());
    QVERIFY(m_log->contains(QStringLiteral("got 0 history values for range 5 interval 1000")));
    // Values of the boat's own motion.
    QCOMPARE(ServerInterface::getHistoryData(103, 20, 1000).size(), 20);
}

void tst_ServerCalls::supportedFeatures()
{
    m_sim.run([this](ServerBoxSim &sim) {
        // The number 3 is dropped because only strings count as features.
        config(sim)["services"]["SupportedFeatures"] = {"Polar", 3, "Racing"};
    });
    QCOMPARE(ServerInterface::getSupportedFeatures(),
             (QStringList {QStringLiteral("Polar"), QStringLiteral("Racing")}));
    QCOMPARE(calls().last().params, (json {{"name", "SupportedFeatures"}}));
}

void tst_ServerCalls::sensorInventory()
{
    const QVector<SensorInfo> all = getSensorList(false);
    // Listing every sensor sends no parameters at all, while the active-only query on the next
    // call sends {"active": true}.
    QVERIFY(calls().last().params.is_null());
    QCOMPARE(all.size(), 37); // with the three boatspeed sensors
    // In the text order of the member names: "10" before "2".
    QCOMPARE(all.at(0).sensorId, 1);
    QCOMPARE(all.at(1).sensorId, 10);
    QCOMPARE(all.at(0).name, QStringLiteral("Masthead Unit"));
    QCOMPARE(all.at(0).snr, QStringLiteral("MHU-21-04417"));
    for (const SensorInfo &sensor : all)
        QVERIFY(!sensor.active);

    const QVector<SensorInfo> active = getSensorList(true);
    QCOMPARE(calls().last().params, (json {{"active", true}}));
    // The active filter leaves 31 of the 37 sensors.
    QCOMPARE(active.size(), 31);

    const QVector<SensorValueInfo> values = getSensorValues(2);
    // Sensor 2 has six values. The first is raw id 10, it is active, and its name is empty.
    QCOMPARE(values.size(), 6);
    QCOMPARE(values.at(0).rawId, 10);
    QVERIFY(values.at(0).active);
    QVERIFY(!values.at(3).active);
    QVERIFY(values.at(0).name.isEmpty());

    const QVector<SensorInfo> choices = getSensorChoices(103);
    // The two choices for value 103 come in the order 11 then 2, and only sensor 2 is active.
    QCOMPARE(choices.size(), 2);
    QCOMPARE(choices.at(0).sensorId, 11);
    QVERIFY(!choices.at(0).active);
    QCOMPARE(choices.at(1).sensorId, 2);
    QVERIFY(choices.at(1).active);

    // An id beyond the int range drops the entry with a log line.
    m_sim.run([this](ServerBoxSim &sim) {
        config(sim)["sensors"] = {{{"sensorId", 5000000000LL}, {"name", "far"}}, {{"name", "no id"}}};
    });
    const QVector<SensorInfo> odd = getSensorList(false);
    // The far id is dropped with one log line, while the entry without a sensorId is kept with id
    // 0.
    QCOMPARE(odd.size(), 1);
    QCOMPARE(odd.at(0).sensorId, 0);
    QCOMPARE(odd.at(0).name, QStringLiteral("no id"));
    QCOMPARE(m_log->startingWith(QStringLiteral("ServerInterface: entry dropped")).size(), 1);
}

void tst_ServerCalls::configSettingValues()
{
    m_sim.run([this](ServerBoxSim &sim) {
        config(sim)["settings"]["42"]
            = {{"round", 2.6}, {"name", "Boat Speed"}, {"flag", true},        {"text", "12"},
               {"huge", 1e12}, {"negative", -2.5},     {"big", 5000000000LL}, {"list", {1, 2}}};
    });
    // Only values that can be read as an int are kept: 2.6 becomes 3, true becomes 1, "12" becomes
    // 12 and -2.5 becomes -2. "name", "huge", "big" and "list" are left out, and two of the
    // dropped members produce log lines.
    const QMap<QString, int> settings = getConfigSetting(42);
    QCOMPARE(settings,
             (QMap<QString, int> {{QStringLiteral("round"), 3},
                                  {QStringLiteral("flag"), 1},
                                  {QStringLiteral("text"), 12},
                                  {QStringLiteral("negative"), -2}}));
    QCOMPARE(m_log->startingWith(QStringLiteral("ServerInterface: setting")).size(), 2);
}

void tst_ServerCalls::sensorCorrectionDefaults()
{
    m_sim.run([this](ServerBoxSim &sim) {
        config(sim)["corrections"]["3:20"] = {{"d", 0.5}};
        config(sim)["corrections"]["3:21"] = {{"k", 2}, {"d", 1}, {"x", 7}, {"", 4}, {"kk", "text"}};
    });
    // A stored correction without "k" gets k = 1.0 filled in.
    QCOMPARE(ServerInterface::getSensorCorrection(3, 20), (QMap<char, double> {{'k', 1.0}, {'d', 0.5}}));
    // Other keys are kept under their first character, and the empty key becomes '\0'. "kk" is
    // dropped because its value is text.
    QCOMPARE(ServerInterface::getSensorCorrection(3, 21),
             (QMap<char, double> {{'k', 2.0}, {'d', 1.0}, {'x', 7.0}, {'\0', 4.0}}));
}

void tst_ServerCalls::liveData()
{
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(103, 5.5); });
    const QMap<int, double> values = ServerInterface::getLiveData();
    // The value set on the simulated boat is the one returned for id 103.
    QCOMPARE(values.value(103), 5.5);
    QVERIFY(values.contains(124)); // an integer value
    QVERIFY(!values.contains(1359)); // a text
    QVERIFY(calls().last().params.is_null());
}

void tst_ServerCalls::failuresGiveDefaults()
{
    // Each getter below gets no answer and returns its empty or default value.
    ServerInterface::setServerAddress(TestAddress::host(TestAddress::NobodyJsonRpc)); // nothing listens
    QVERIFY(ServerInterface::getHistoryData(103, 5, 1000).isEmpty());
    QVERIFY(ServerInterface::getSupportedFeatures().isEmpty());
    QCOMPARE(ServerInterface::getSensorCorrection(2, 10), (QMap<char, double> {{'k', 1.0}, {'d', 0.0}}));
    QVERIFY(ServerInterface::getLiveData().isEmpty());
    QVERIFY(getSensorList(false).isEmpty());
    QVERIFY(getSensorValues(2).isEmpty());
    QVERIFY(getSensorChoices(103).isEmpty());
    QVERIFY(getConfigSetting(103).isEmpty());
    ServerInterface::writeConfigSetting(103, "Damping", 2);
    ServerInterface::writeSensorCorrection(2, 10, 1, 0);
    // Ten lines are expected, one for each of the eight reads and two writes. No "set " line means
    // the writes log their success line only after a send succeeds.
    QCOMPARE(m_log->startingWith(QStringLiteral("ServerInterface: -32000: ")).size(), 10);
    QVERIFY(m_log->startingWith(QStringLiteral("set ")).isEmpty());
}

void tst_ServerCalls::definitionsLoad()
{
    StderrCapture reports;
    QVERIFY(m_interface->loadDataDefinition());
    QVERIFY(DataID::isValidId(103));
    QCOMPARE(DataID(103).name(), QStringLiteral("Boat Speed"));
    // Id 103's configID is its own id, while id 300 maps to config 7.
    QCOMPARE(DataID(103).configID(), 103);
    QCOMPARE(DataID(300).name(), QStringLiteral("Analog Input 1"));
    QCOMPARE(DataID(300).configID(), 7);
    // The call goes through the meta-object system, so loadRawDataDefinition has to be invokable
    // by name.
    QVERIFY(QMetaObject::invokeMethod(m_interface.get(), "loadRawDataDefinition"));
    QCOMPARE(RawDataID(0).name(), QStringLiteral("Date"));
    QCOMPARE(RawDataID(40).type(), 22);
    QCOMPARE(RawDataID(5).timeout(), 4000u);
    // Neither load made any stderr report.
    QVERIFY(reports.lines().isEmpty());
}

void tst_ServerCalls::largeCatalogueLoads()
{
    m_sim.run([this](ServerBoxSim &sim) {
        json definitions = json::array();
        for (int id = 2000; id < 4000; ++id)
            definitions.push_back({{"id", id},
                                   {"name", "Value " + std::to_string(id)},
                                   {"type", id % 20},
                                   {"configGroup", id % 3}});
        // This replaces the simulator's definitions with 2000 entries whose type is id % 20 and
        // whose configGroup is id % 3.
        config(sim)["definitions"] = definitions;
    });
    QVERIFY(m_interface->loadDataDefinition());
    for (int id = 2000; id < 4000; ++id)
        QVERIFY(DataID::isValidId(id));
    QCOMPARE(DataID(3999).name(), QStringLiteral("Value 3999"));
    // configGroup 0 gives configID 0 (3999 % 3 = 0), group 2 gives 2 (3998), and group 1 gives the
    // id itself (3997 % 3 = 1, so 3997).
    QCOMPARE(DataID(3999).configID(), 0);
    QCOMPARE(DataID(3998).configID(), 2);
    QCOMPARE(DataID(3997).configID(), 3997);
    QCOMPARE(DataID::minId(), 100); // the boat's rudder angle
    QCOMPARE(DataID::maxId(), 3999);
}

void tst_ServerCalls::failedReloadKeepsDefinitions_data()
{
    QTest::addColumn<Fault>("fault");
    Fault served;
    served.kind = Fault::Result;
    // Each served result is unusable as definitions: an empty object, an empty array, null, or a
    // JSON string that only contains object text.
    for (const char *document : {"{}", "[]", "null", R"("{\"1\":{\"Type\":1,\"Name\":\"x\"}}")"}) {
        served.result = json::parse(document);
        QTest::newRow(document) << served;
    }
    // Besides bad results, a server error object and an answer that is not JSON are tried.
    Fault failing;
    failing.kind = Fault::ErrorObject;
    QTest::newRow("server error") << failing;
    failing.kind = Fault::NotJson;
    QTest::newRow("not json") << failing;
}

void tst_ServerCalls::failedReloadKeepsDefinitions()
{
    QFETCH(Fault, fault);
    // Both registries are loaded first so the failed reloads can be seen to keep them.
    QVERIFY(m_interface->loadDataDefinition());
    QVERIFY(m_interface->loadRawDataDefinition());
    m_sim.run([&](ServerBoxSim &sim) {
        // The same fault is set on both definition methods so that both reloads fail.
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getValueDefinition"), fault);
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getInputDataDefinition"), fault);
    });
    StderrCapture reports;
    QVERIFY(!m_interface->loadDataDefinition());
    QVERIFY(!m_interface->loadRawDataDefinition());
    QVERIFY(m_log->contains(QStringLiteral("Error reading DataID JSON definitions from server!")));
    QVERIFY(m_log->contains(QStringLiteral("Error reading RawDataID JSON definitions from server!")));
    // The definitions from before the failed reloads are still answered.
    QCOMPARE(DataID(103).name(), QStringLiteral("Boat Speed"));
    QCOMPARE(RawDataID(0).name(), QStringLiteral("Date"));
}

QTEST_GUILESS_MAIN(tst_ServerCalls)
#include "tst_servercalls.moc"
