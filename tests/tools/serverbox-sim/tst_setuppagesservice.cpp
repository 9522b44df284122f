/*
 * Builds a JsonRpcService on a BoatState with the default scenario, plus ButtonService,
 * BacklightService and SetupPagesService, all registered on one dispatcher and all rebuilt before
 * each test. calls is table-driven: each row sends one method with its parameters, and a non-empty
 * read column names a read call whose result, dumped as compact JSON, must match that text byte
 * for byte, while an empty one expects error -32602 and an unchanged "services" config. The
 * remaining tests follow sequences: playback being offered after a recording stops, the active
 * polar table moving, runtime alarms and screen modes being reset, and the screenModeChanged
 * signal. SetupPagesService takes pointers to the other three services, so init creates them
 * first.
 */
#include "backlightservice.h"
#include "boatstate.h"
#include "buttonservice.h"
#include "jsonrpcservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"
#include "setuppagesservice.h"

#include <QtTest>

#include <memory>

using nlohmann::json;

// The simulated box's state behind the setup pages, through its dispatcher:
// what a write changes, and which parameters it refuses.
class tst_SetupPagesService : public QObject
{
    Q_OBJECT
private slots:
    // m_boat is a member that is not rebuilt, so loading the default scenario is what resets it
    // between tests.
    void init();
    void calls_data();
    void calls();
    void recordingOffOffersPlayback();
    void activePolarTableMoves();
    void runtimeResets();
    void screenModeChangesAnnounced();

private:
    json call(const std::string &method, const json &params);

    BoatState m_boat;
    std::unique_ptr<JsonRpcService> m_rpc;
    std::unique_ptr<ButtonService> m_buttons;
    std::unique_ptr<BacklightService> m_backlight;
    // Members are destroyed in reverse order, so m_service goes first and each object is destroyed
    // before whatever it points to.
    std::unique_ptr<SetupPagesService> m_service;
};

void tst_SetupPagesService::init()
{
    QVERIFY(m_boat.loadScenario(BoatState::defaultScenario()));
    m_rpc = std::make_unique<JsonRpcService>(&m_boat);
    m_buttons = std::make_unique<ButtonService>(&m_boat);
    m_backlight = std::make_unique<BacklightService>(&m_boat);
    m_service = std::make_unique<SetupPagesService>(&m_boat, m_rpc.get(), m_buttons.get(), m_backlight.get());
    // All three register on the one dispatcher, so a single call path reaches the button,
    // backlight and setup page methods.
    m_buttons->registerMethods(m_rpc->dispatcher());
    m_backlight->registerMethods(m_rpc->dispatcher());
    m_service->registerMethods(m_rpc->dispatcher());
}

json tst_SetupPagesService::call(const std::string &method, const json &params)
{
    return rpcCall(*m_rpc->dispatcher(), method, params);
}

void tst_SetupPagesService::calls_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("readMethod"); // then read with these parameters
    QTest::addColumn<QByteArray>("readParams");
    QTest::addColumn<QByteArray>("read"); // empty: the write is refused with -32602

    // The expected results are compared as dumped text, so object keys must be written in the
    // sorted order that nlohmann::json prints them in, and floats must keep their ".0".
    QTest::newRow("simulation option")
        << QByteArray("writeService") << QByteArray(R"({"name":"Simulation","value":"Regatta start"})")
        << QByteArray("getService") << QByteArray(R"({"name":"Simulation"})")
        << QByteArray(R"("Regatta start")");
    QTest::newRow("simulation off") << QByteArray("writeService")
                                    << QByteArray(R"({"name":"Simulation","value":"off"})")
                                    << QByteArray("getService") << QByteArray(R"({"name":"Simulation"})")
                                    << QByteArray(R"("off")");
    // The value must be one that is offered, and the match is case-sensitive: "off" is accepted
    // and "Off" is refused.
    QTest::newRow("simulation not offered")
        << QByteArray("writeService") << QByteArray(R"({"name":"Simulation","value":"Off"})") << QByteArray()
        << QByteArray() << QByteArray();
    // RawDataLogging takes only a boolean.
    QTest::newRow("recording not a boolean")
        << QByteArray("writeService") << QByteArray(R"({"name":"RawDataLogging","value":1})") << QByteArray()
        << QByteArray() << QByteArray();
    // The read answers the button's whole object: its Action from the scenario next to the
    // Description just written.
    QTest::newRow("button description")
        << QByteArray("writeButtonConfig")
        << QByteArray(R"({"buttonID":"B1","name":"Description","value":"Pump"})")
        << QByteArray("getButtonConfig") << QByteArray(R"({"buttonID":"B1"})")
        << QByteArray(R"({"Action":"log-event","Description":"Pump"})");
    // ValueID is text that must hold only decimal digits, so "12a" is refused.
    QTest::newRow("button value id") << QByteArray("writeButtonConfig")
                                     << QByteArray(R"({"buttonID":"A8","name":"ValueID","value":"123"})")
                                     << QByteArray("getButtonConfig") << QByteArray(R"({"buttonID":"A8"})")
                                     << QByteArray(R"({"Action":"trigger-mob","ValueID":"123"})");
    QTest::newRow("value id not decimal") << QByteArray("writeButtonConfig")
                                          << QByteArray(R"({"buttonID":"A8","name":"ValueID","value":"12a"})")
                                          << QByteArray() << QByteArray() << QByteArray();
    // The text "true" is refused for AlarmState.
    QTest::newRow("alarm state as text")
        << QByteArray("writeButtonConfig")
        << QByteArray(R"({"buttonID":"B2","name":"AlarmState","value":"true"})") << QByteArray()
        << QByteArray() << QByteArray();
    // Both an unknown buttonID and an unknown setting name are refused.
    QTest::newRow("unknown button") << QByteArray("writeButtonConfig")
                                    << QByteArray(R"({"buttonID":"Z9","name":"Group","value":"1"})")
                                    << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("unknown key") << QByteArray("writeButtonConfig")
                                 << QByteArray(R"({"buttonID":"A1","name":"Colour","value":"red"})")
                                 << QByteArray() << QByteArray() << QByteArray();
    // The read shows brightness as 0.0, a float, next to the mode that was written; mode 2 is
    // refused.
    QTest::newRow("mode") << QByteArray("writeBacklightConfig")
                          << QByteArray(R"({"name":"mode","value":1,"group":4})")
                          << QByteArray("getBacklightConfig") << QByteArray(R"({"group":4})")
                          << QByteArray(R"({"brightness":0.0,"mode":1})");
    QTest::newRow("mode 2") << QByteArray("writeBacklightConfig")
                            << QByteArray(R"({"name":"mode","value":2,"group":4})") << QByteArray()
                            << QByteArray() << QByteArray();
    // Brightness needs a group, and 4294967297, which is 2^32 + 1, is refused rather than cut down
    // to an int, where it would wrap to group 1.
    QTest::newRow("brightness without group")
        << QByteArray("writeBacklightConfig") << QByteArray(R"({"name":"brightness","value":20})")
        << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("group beyond int")
        << QByteArray("writeBacklightConfig") << QByteArray(R"({"name":"mode","value":1,"group":4294967297})")
        << QByteArray() << QByteArray() << QByteArray();
    // The read for minimum below lists groups 1 to 6, and group 7 is refused.
    QTest::newRow("group 7") << QByteArray("writeBacklightConfig")
                             << QByteArray(R"({"name":"brightness","value":20,"group":7})") << QByteArray()
                             << QByteArray() << QByteArray();
    // A fractional minimum is accepted; the other groups keep the scenario's minimums, with groups
    // 4 and 5 printed as 0.0.
    QTest::newRow("minimum") << QByteArray("writeBacklightConfig")
                             << QByteArray(R"({"name":"minimum","value":0.5,"group":6})")
                             << QByteArray("getBacklightGroups") << QByteArray("{}")
                             << QByteArray(R"({"1":{"minimum":10},"2":{"minimum":2},"3":{"minimum":3},)"
                                           R"("4":{"minimum":0.0},"5":{"minimum":0.0},"6":{"minimum":0.5}})");
    // A minimum above 100 is refused.
    QTest::newRow("minimum above 100")
        << QByteArray("writeBacklightConfig") << QByteArray(R"({"name":"minimum","value":100.5,"group":6})")
        << QByteArray() << QByteArray() << QByteArray();
    // The front light takes no group: the read uses empty params, and a write that gives a group
    // is refused.
    QTest::newRow("front light") << QByteArray("writeBacklightConfig")
                                 << QByteArray(R"({"name":"frontlight","value":0})")
                                 << QByteArray("getBacklightConfig") << QByteArray("{}")
                                 << QByteArray(R"({"frontlight":0})");
    QTest::newRow("front light with group")
        << QByteArray("writeBacklightConfig") << QByteArray(R"({"name":"frontlight","value":5,"group":1})")
        << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("unknown backlight setting")
        << QByteArray("writeBacklightConfig") << QByteArray(R"({"name":"colour","value":5,"group":1})")
        << QByteArray() << QByteArray() << QByteArray();
    // PIN is text, and service names are case-sensitive, so "Pin" is an unknown service.
    QTest::newRow("pin") << QByteArray("writeService") << QByteArray(R"({"name":"PIN","value":"2468"})")
                         << QByteArray("getService") << QByteArray(R"({"name":"PIN"})") << QByteArray(R"("2468")");
    QTest::newRow("pin not a text") << QByteArray("writeService") << QByteArray(R"({"name":"PIN","value":2468})")
                                    << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("unknown service") << QByteArray("writeService") << QByteArray(R"({"name":"Pin","value":"2468"})")
                                     << QByteArray() << QByteArray() << QByteArray();
    // DevelopmentMode takes only a boolean, and a write with no value at all is refused.
    QTest::newRow("development mode") << QByteArray("writeService")
                                      << QByteArray(R"({"name":"DevelopmentMode","value":true})")
                                      << QByteArray("getService") << QByteArray(R"({"name":"DevelopmentMode"})")
                                      << QByteArray("true");
    QTest::newRow("development mode as text")
        << QByteArray("writeService") << QByteArray(R"({"name":"DevelopmentMode","value":"on"})") << QByteArray()
        << QByteArray() << QByteArray();
    QTest::newRow("boat name without value")
        << QByteArray("writeService") << QByteArray(R"({"name":"BoatName"})") << QByteArray() << QByteArray()
        << QByteArray();
    // A null params value is what json::parse("null") gives; presets 1 to 4 exist, so 0 and 5 are
    // refused.
    QTest::newRow("active preset") << QByteArray("setActivePreset") << QByteArray(R"({"preset":4})")
                                   << QByteArray("getActivePreset") << QByteArray("null") << QByteArray("4");
    QTest::newRow("preset 0") << QByteArray("setActivePreset") << QByteArray(R"({"preset":0})") << QByteArray()
                              << QByteArray() << QByteArray();
    QTest::newRow("preset 5") << QByteArray("setActivePreset") << QByteArray(R"({"preset":5})") << QByteArray()
                              << QByteArray() << QByteArray();
    // Every preset is listed; the next row shows that preset 2's default name is "Cruising",
    // because init rebuilt the state.
    QTest::newRow("preset renamed")
        << QByteArray("writePresetConfig") << QByteArray(R"({"preset":2,"name":"Name","value":"Bay"})")
        << QByteArray("getPresetConfig") << QByteArray("null")
        << QByteArray(R"({"1":{"Name":"Harbour"},"2":{"Name":"Bay"},"3":{"Name":"Racing"},"4":{"Name":"Night"}})");
    // A null value puts back the default name, which for preset 3 is "Racing".
    QTest::newRow("preset default name")
        << QByteArray("writePresetConfig") << QByteArray(R"({"preset":3,"name":"Name","value":null})")
        << QByteArray("getPresetConfig") << QByteArray("null")
        << QByteArray(R"({"1":{"Name":"Harbour"},"2":{"Name":"Cruising"},"3":{"Name":"Racing"},"4":{"Name":"Night"}})");
    QTest::newRow("unknown preset")
        << QByteArray("writePresetConfig") << QByteArray(R"({"preset":9,"name":"Name","value":"Bay"})")
        << QByteArray() << QByteArray() << QByteArray();
    // Timeouts take whole seconds of zero or more: 0 turns the timeout off, while -60, 1.5 and
    // null are refused.
    QTest::newRow("standby timeout") << QByteArray("writeService")
                                     << QByteArray(R"({"name":"StandbyTimeout","value":300})")
                                     << QByteArray("getService") << QByteArray(R"({"name":"StandbyTimeout"})")
                                     << QByteArray("300");
    QTest::newRow("sleep timeout off")
        << QByteArray("writeService") << QByteArray(R"({"name":"SleepTimeout","value":0})")
        << QByteArray("getService") << QByteArray(R"({"name":"SleepTimeout"})") << QByteArray("0");
    QTest::newRow("negative timeout")
        << QByteArray("writeService") << QByteArray(R"({"name":"SleepTimeout","value":-60})") << QByteArray()
        << QByteArray() << QByteArray();
    QTest::newRow("timeout in fractions")
        << QByteArray("writeService") << QByteArray(R"({"name":"StandbyTimeout","value":1.5})")
        << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("timeout null") << QByteArray("writeService")
                                  << QByteArray(R"({"name":"StandbyTimeout","value":null})") << QByteArray()
                                  << QByteArray() << QByteArray();
    // Cloud_Logging takes only a boolean.
    QTest::newRow("cloud logging") << QByteArray("writeService")
                                   << QByteArray(R"({"name":"Cloud_Logging","value":true})")
                                   << QByteArray("getService") << QByteArray(R"({"name":"Cloud_Logging"})")
                                   << QByteArray("true");
    QTest::newRow("cloud logging not a boolean")
        << QByteArray("writeService") << QByteArray(R"({"name":"Cloud_Logging","value":"on"})")
        << QByteArray() << QByteArray() << QByteArray();
    // BoatName is an object; it reads back as "ChangedBy" before "name" because uppercase letters
    // sort first, and a plain text value is refused.
    QTest::newRow("boat name")
        << QByteArray("writeService")
        << QByteArray(R"({"name":"BoatName","value":{"name":"Sea #1","ChangedBy":"Marovex"}})")
        << QByteArray("getService") << QByteArray(R"({"name":"BoatName"})")
        << QByteArray(R"({"ChangedBy":"Marovex","name":"Sea #1"})");
    QTest::newRow("boat name as a text")
        << QByteArray("writeService") << QByteArray(R"({"name":"BoatName","value":"Sea"})") << QByteArray()
        << QByteArray() << QByteArray();
    // ScreenMode takes only known mode names, so "off" is refused.
    QTest::newRow("display mode") << QByteArray("writeRuntimeData")
                                  << QByteArray(R"({"name":"ScreenMode","value":"standby"})")
                                  << QByteArray("getRuntimeData") << QByteArray(R"({"name":"ScreenMode"})")
                                  << QByteArray(R"("standby")");
    QTest::newRow("unknown display mode")
        << QByteArray("writeRuntimeData") << QByteArray(R"({"name":"ScreenMode","value":"off"})")
        << QByteArray() << QByteArray() << QByteArray();
    // getSerialNumber is only a harmless first call with null or empty params; the check is the
    // read that follows, where Cloud answers zeros and AlarmState answers an empty array.
    QTest::newRow("logging status") << QByteArray("getSerialNumber") << QByteArray("null")
                                    << QByteArray("getRuntimeData") << QByteArray(R"({"name":"Cloud"})")
                                    << QByteArray(R"({"Bytes_Transmitted":0,"Cloud_Status":0})");
    QTest::newRow("backlight runtime data still served")
        << QByteArray("getSerialNumber") << QByteArray("{}") << QByteArray("getRuntimeData")
        << QByteArray(R"({"name":"AlarmState"})") << QByteArray("[]");
    // An unknown sensor ID is refused, and so is a name that is not text.
    QTest::newRow("unknown sensor renamed")
        << QByteArray("writeSensorName") << QByteArray(R"({"sensorID":99,"name":"Weather"})") << QByteArray()
        << QByteArray() << QByteArray();
    QTest::newRow("sensor name not a text")
        << QByteArray("writeSensorName") << QByteArray(R"({"sensorID":14,"name":7})") << QByteArray()
        << QByteArray() << QByteArray();
    // A preset name must be text.
    QTest::newRow("preset name not a text")
        << QByteArray("writePresetConfig") << QByteArray(R"({"preset":1,"name":"Name","value":7})") << QByteArray()
        << QByteArray() << QByteArray();
}

void tst_SetupPagesService::calls()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, readMethod);
    QFETCH(QByteArray, readParams);
    QFETCH(QByteArray, read);
    // A copy taken before the call; only the "services" part of the config is compared.
    const json servicesBefore = m_rpc->config()["services"];
    const json reply = call(method.toStdString(), json::parse(params.toStdString()));
    if (read.isEmpty()) {
        // The value() defaults mean that a reply without an error yields code 0 and fails this
        // compare instead of throwing.
        QCOMPARE(reply.value("error", json::object()).value("code", 0), -32602);
        // A refused write changes nothing.
        QCOMPARE(m_rpc->config()["services"], servicesBefore);
        return;
    }
    // On failure the reply's dump is printed with the message.
    QVERIFY2(!reply.contains("error"), reply.dump().c_str());
    const json after = call(readMethod.toStdString(), json::parse(readParams.toStdString()));
    // A missing result dumps as null; the compare is on text, so key order and number format
    // count.
    QCOMPARE(QByteArray::fromStdString(after.value("result", json()).dump()), read);
}

void tst_SetupPagesService::recordingOffOffersPlayback()
{
    // Recording starts off and nothing has been recorded, so no playback option is offered yet.
    QVERIFY(!call("writeService", {{"name", "RawDataLogging"}, {"value", false}}).contains("error"));
    QVERIFY(!call("getService", {{"name", "SimulationOptions"}})["result"].contains("recording"));
    call("writeService", {{"name", "RawDataLogging"}, {"value", true}});
    // A recording turned on and then off again is what makes the playback option appear.
    call("writeService", {{"name", "RawDataLogging"}, {"value", false}});
    const json options = call("getService", {{"name", "SimulationOptions"}})["result"];
    // value() gives "" if the option is absent, so a missing option fails the compare instead of
    // throwing.
    QCOMPARE(options.value("recording", ""), "Playback recording");
    // Now a simulation option of its own.
    QVERIFY(
        !call("writeService", {{"name", "Simulation"}, {"value", "Playback recording"}}).contains("error"));
}

void tst_SetupPagesService::activePolarTableMoves()
{
    // Choosing sailID 5 makes table "3" active and table "2" inactive.
    QVERIFY(!call("setActivePolarTable", {{"sailID", 5}}).contains("error"));
    const json tables = call("getPolarTables", json::object())["result"];
    QCOMPARE(tables["2"]["active"], 0);
    QCOMPARE(tables["3"]["active"], 1);
    // An unknown sailID, a sailID given as text and the largest 64-bit unsigned number are all
    // refused, and the final compare shows they left the tables as they were.
    QCOMPARE(call("setActivePolarTable", {{"sailID", 9}})["error"]["code"], -32602);
    QCOMPARE(call("setActivePolarTable", {{"sailID", "5"}})["error"]["code"], -32602);
    QCOMPARE(call("setActivePolarTable", {{"sailID", 18446744073709551615u}})["error"]["code"], -32602);
    QCOMPARE(call("getPolarTables", json::object())["result"], tables);
}

void tst_SetupPagesService::runtimeResets()
{
    // The alarm state is set on the backlight service directly, and SetupPagesService reports it
    // as active.
    m_backlight->setAlarmState(QJsonArray {QStringLiteral("12")});
    QVERIFY(m_service->valueAlarmActive());
    call("resetValueAlarm", json::object());
    QVERIFY(!m_service->valueAlarmActive());
    // An empty object is accepted for AlarmState and reads back as an empty array.
    QVERIFY(!call("writeRuntimeData", {{"name", "AlarmState"}, {"value", json::object()}}).contains("error"));
    QCOMPARE(call("getRuntimeData", {{"name", "AlarmState"}})["result"], json::array());
    // The default scenario starts with ForceStandby holding {"3": true}; writing an empty object
    // clears it.
    QCOMPARE(m_service->runtimeData("ForceStandby"), (json {{"3", true}}));
    call("writeRuntimeData", {{"name", "ForceStandby"}, {"value", json::object()}});
    QCOMPARE(m_service->runtimeData("ForceStandby"), json::object());
    // ScreenMode refuses both an object and an unknown name.
    QCOMPARE(call("writeRuntimeData", {{"name", "ScreenMode"}, {"value", json::object()}})["error"]["code"],
             -32602);
    QCOMPARE(call("writeRuntimeData", {{"name", "ScreenMode"}, {"value", "party"}})["error"]["code"], -32602);
    // Each mode is written and read back, and "setup" comes twice, so writing the mode that is
    // already set is still accepted.
    for (const char *mode : {"setup", "standby", "sleep", "active", "setup"}) {
        QVERIFY(!call("writeRuntimeData", {{"name", "ScreenMode"}, {"value", mode}}).contains("error"));
        QCOMPARE(call("getRuntimeData", {{"name", "ScreenMode"}})["result"], json(mode));
    }
    // ForceSleep with the value 1 is refused.
    QCOMPARE(call("writeRuntimeData", {{"name", "ForceSleep"}, {"value", 1}})["error"]["code"], -32602);
}

// A display learns of a new screen mode from the box at once: every change,
// written or scripted, is announced once; the same mode again is not.
void tst_SetupPagesService::screenModeChangesAnnounced()
{
    // Counts every emission of screenModeChanged from here on.
    QSignalSpy changed(m_service.get(), &SetupPagesService::screenModeChanged);
    call("writeRuntimeData", {{"name", "ScreenMode"}, {"value", "setup"}});
    QCOMPARE(changed.count(), 1);
    // Neither the same mode again nor a refused mode adds an emission.
    call("writeRuntimeData", {{"name", "ScreenMode"}, {"value", "setup"}});
    call("writeRuntimeData", {{"name", "ScreenMode"}, {"value", "party"}}); // refused
    QCOMPARE(changed.count(), 1);
    // A direct setRuntimeData call announces the change too, and the backlight service's screen
    // mode follows it.
    m_service->setRuntimeData("ScreenMode", "active");
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_backlight->screenMode(), QStringLiteral("active"));
    m_service->setRuntimeData("ScreenMode", "active");
    // Writing the same mode again, or a different runtime name, announces nothing.
    m_service->setRuntimeData("Cloud", json::object());
    QCOMPARE(changed.count(), 2);
}

QTEST_GUILESS_MAIN(tst_SetupPagesService)
#include "tst_setuppagesservice.moc"
