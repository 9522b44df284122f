/*
 * Exercises the dashboard methods of DashboardService by dispatching JSON-RPC requests to an
 * RpcDispatcher on which the service has registered them. init reloads the default scenario into
 * m_boat before every test and registers the methods again. The monitors, layouts, value
 * configurations and display registry follow the loaded scenario, as followsTheScenario and
 * instrumentWrites show. call returns only a reply's result, or null on error; errorCode reports
 * the error code of a request that carries an id. Most write tests compare a monitor configuration
 * or the display registry before and after a call.
 */
#include "boatstate.h"
#include "dashboardservice.h"
#include "jsoncompare.h"
#include "rpccall.h"
#include "rpcdispatcher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using nlohmann::json;

class tst_DashboardService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void methodsRegistered();
    void monitorConfig();
    void layoutKeysOrderedAsText();
    void view_data();
    void view();
    void valueConfig();
    void followsTheScenario();
    void defaultBoatIsComplete();
    void instrumentData();
    void layoutTable();
    void writeMonitorConfig_data();
    void writeMonitorConfig();
    void writeMonitorLayout_data();
    void writeMonitorLayout();
    void instrumentWrites_data();
    void instrumentWrites();

private:
    // The result of one call through the dispatcher, as a client gets it.
    json call(const char *method, const json &params);
    // The error code of the reply to a request with an id; 0 without an error.
    int errorCode(const char *method, const json &params);

    BoatState m_boat;
    // Holds a pointer to m_boat, which is declared first and so is constructed before it.
    DashboardService m_service {&m_boat};
    RpcDispatcher m_dispatcher;
};

void tst_DashboardService::init()
{
    // Runs before each test and restores the default boat, including any monitor settings or
    // displays an earlier test wrote.
    QVERIFY(m_boat.loadScenario(BoatState::defaultScenario()));
    m_service.registerMethods(&m_dispatcher);
}

json tst_DashboardService::call(const char *method, const json &params)
{
    // A null params sends the request without a params member, which the methods answer as a call
    // without arguments.
    const json reply
        = dispatch(m_dispatcher, params.is_null() ? rpcRequest(method) : rpcRequest(method, params));
    // An error reply has no result, so this yields null.
    return reply.value("result", json());
}

int tst_DashboardService::errorCode(const char *method, const json &params)
{
    const json reply = rpcCall(m_dispatcher, method, params);
    // Gives -1 if the error has no code and 0 when the reply carries no error.
    return reply.contains("error") ? reply["error"].value("code", -1) : 0;
}

void tst_DashboardService::methodsRegistered()
{
    // Only checks that these names are present; other registered methods don't affect the test.
    const QStringList methods = m_dispatcher.methods();
    for (const char *name : {"getMonitorConfig", "getLayout", "getView", "getValueConfig", "getInstrumentData",
                             "writeMonitorConfig", "writeMonitorLayout", "registerInstrument", "deleteInstrument",
                             "writeInstrumentData"})
        QVERIFY2(methods.contains(QLatin1String(name)), name);
}

void tst_DashboardService::monitorConfig()
{
    const json config = call("getMonitorConfig", {{"layoutType", "KR508L"}, {"monitorNr", 1}});
    QCOMPARE(config.value("Preset", 0), 1);
    QVERIFY(config.contains("Preset2"));
    QVERIFY(config.contains("TextSizeFactor"));
    // Numbers may come as text; an unknown monitor has an empty configuration.
    QCOMPARE(call("getMonitorConfig", {{"layoutType", "KR508L"}, {"monitorNr", "2"}}).value("Preset", 0), 2);
    QCOMPARE(call("getMonitorConfig", {{"layoutType", "KR508L"}, {"monitorNr", 9}}), json::object());
    // Without params there is no monitor number, and the answer is an empty object.
    QCOMPARE(call("getMonitorConfig", json()), json::object());
}

void tst_DashboardService::layoutKeysOrderedAsText()
{
    // The raw reply text is kept so that the order of its keys can be checked.
    const QByteArray reply = m_dispatcher.handle(
        R"({"jsonrpc":"2.0","id":8373,"method":"getLayout","params":{"layoutType":"KR508L","layoutNr":5}})");
    const QJsonObject layout
        = QJsonDocument::fromJson(reply).object().value(QLatin1String("result")).toObject();
    // Layout 5 of KR508L has 12 entries, counted with QJsonDocument from the same reply text.
    QCOMPARE(layout.size(), 12);
    // As the reply text has them: "10" comes before "2".
    QVERIFY(reply.indexOf("\"1\":") < reply.indexOf("\"10\":"));
    QVERIFY(reply.indexOf("\"12\":") < reply.indexOf("\"2\":"));
    // The same layout number differs per layout type; an unknown number or type gives an empty
    // object.
    QCOMPARE(call("getLayout", {{"layoutType", "KR508L"}, {"layoutNr", 1}})["1"], json({0, 0, 1024, 768}));
    QCOMPARE(call("getLayout", {{"layoutType", "ZA36P"}, {"layoutNr", 1}})["1"], json({0, 0, 800, 1280}));
    QCOMPARE(call("getLayout", {{"layoutType", "KR508L"}, {"layoutNr", 99}}), json::object());
    QCOMPARE(call("getLayout", {{"layoutType", "XY1L"}, {"layoutNr", 1}}), json::object());
}

void tst_DashboardService::view_data()
{
    QTest::addColumn<int>("monitor");
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("entries");
    // Columns are monitor, preset, entries asked for and entries expected. Preset 2 of monitor 1
    // holds 12, so the answer holds the smaller of count and 12.
    QTest::newRow("whole preset") << 1 << 2 << 12 << 12;
    QTest::newRow("first three") << 1 << 2 << 3 << 3;
    QTest::newRow("more asked than held") << 1 << 2 << 20 << 12;
    QTest::newRow("none asked") << 1 << 2 << 0 << 0;
    QTest::newRow("unknown preset") << 1 << 9 << 4 << 0;
    QTest::newRow("unknown monitor") << 9 << 1 << 4 << 0;
}

void tst_DashboardService::view()
{
    QFETCH(int, monitor);
    QFETCH(int, preset);
    QFETCH(int, count);
    QFETCH(int, entries);
    const json view
        = call("getView",
               {{"layoutType", "KR508L"}, {"monitorNr", monitor}, {"presetNr", preset}, {"count", count}});
    // Even when nothing matches, the answer is an array, never an object or null.
    QVERIFY(view.is_array());
    QCOMPARE(int(view.size()), entries);
    for (const json &element : view)
        QVERIFY(element.contains("Element"));
}

void tst_DashboardService::valueConfig()
{
    const json all = call("getValueConfig", json());
    QVERIFY(all.is_object());
    // Without valueID, every value of the boat is listed, keyed by its id as text.
    QCOMPARE(int(all.size()), m_boat.ids().size());
    QCOMPARE(all["103"], json({{"Name", "Boat Speed"}, {"Type", 1}, {"Unit", 12}, {"TrailingDigits", 2}}));
    // A value without a display configuration still has its name.
    QCOMPARE(all["1500"], json({{"Name", "Telltale 1"}}));

    QCOMPARE(call("getValueConfig", {{"valueID", "115"}}),
             json({{"Name", "True Wind Direction"}, {"Type", 3}, {"LeadingDigits", 3}, {"Unit", 3}}));
    // An id the boat lacks, or one that isn't a number, gives an empty object.
    QCOMPARE(call("getValueConfig", {{"valueID", "9999"}}), json::object());
    QCOMPARE(call("getValueConfig", {{"valueID", "x"}}), json::object());
}

void tst_DashboardService::followsTheScenario()
{
    const QByteArray scenario = R"({"values": [{"id": 103, "name": "Speed", "value": 1.0}],
        "dashboard": {"monitors": {"1": {"config": {"Preset": 4}}}}})";
    // The new scenario replaces the dashboard wholly: layouts it lacks are gone, and value
    // configurations shrink to the names of its values.
    QVERIFY(m_boat.loadScenario(scenario));
    QCOMPARE(call("getMonitorConfig", {{"monitorNr", 1}}), json({{"Preset", 4}}));
    QCOMPARE(call("getLayout", {{"layoutType", "KR508L"}, {"layoutNr", 1}}), json::object());
    QCOMPARE(call("getValueConfig", json()), json({{"103", {{"Name", "Speed"}}}}));
}

// Every preset of every monitor of the default boat fills its layout in all
// four layout types, so that whole dashboards can be built from it.
void tst_DashboardService::defaultBoatIsComplete()
{
    int presets = 0;
    // Monitors are walked from 1 upward; the first monitor with an empty configuration ends the
    // walk.
    for (int monitor = 1;; ++monitor) {
        const json config = call("getMonitorConfig", {{"monitorNr", monitor}});
        if (config.empty())
            break;
        for (int preset = 1;; ++preset) {
            // Presets are the keys "Preset1", "Preset2" and so on of the monitor's configuration,
            // read until the first missing number.
            const auto entry = config.find("Preset" + std::to_string(preset));
            if (entry == config.end())
                break;
            ++presets;
            // A preset without a Layout entry gives layout 0, which then has to yield a non-empty
            // layout for the test to pass.
            const int layoutNr = entry->value("Layout", 0);
            for (const char *layoutType : {"KR508L", "KR508P", "ZA36L", "ZA36P"}) {
                const json layout = call("getLayout", {{"layoutType", layoutType}, {"layoutNr", layoutNr}});
                // The view is asked for as many entries as the layout has and must return exactly
                // that many, so each layout entry gets an element.
                const json view = call("getView",
                                       {{"layoutType", layoutType},
                                        {"monitorNr", monitor},
                                        {"presetNr", preset},
                                        {"count", layout.size()}});
                const QByteArray where = QStringLiteral("monitor %1 preset %2 %3")
                                             .arg(monitor)
                                             .arg(preset)
                                             .arg(QLatin1String(layoutType))
                                             .toUtf8();
                QVERIFY2(!layout.empty(), where.constData());
                QVERIFY2(view.size() == layout.size(), where.constData());
                // Elements showing a value must name a value the boat has; elements without
                // ValueID aren't checked.
                for (const json &element : view) {
                    if (element.contains("ValueID"))
                        QVERIFY2(m_boat.contains(element.value("ValueID", 0)), where.constData());
                }
            }
        }
    }
    // A floor on the number of presets across all monitors, so the walk can't pass by finding
    // none.
    QVERIFY(presets >= 6);
}

// The default boat's displays: hardware displays in both orientations, an
// e-paper display and a virtual screen, each with the configuration of its
// position.
void tst_DashboardService::instrumentData()
{
    // An empty params object and no params both list every display, keyed by serial.
    const json all = call("getInstrumentData", json::object());
    QCOMPARE(call("getInstrumentData", json()), all);
    QStringList kinds;
    for (auto it = all.begin(); it != all.end(); ++it) {
        const json &record = it.value();
        for (const char *key : {"Position", "Location", "Layout", "Orientation", "Type"})
            QVERIFY2(record.contains(key), key);
        // Every display's Position must be a monitor number that has a configuration.
        QVERIFY(!call("getMonitorConfig", {{"monitorNr", record["Position"]}}).empty());
        QCOMPARE(call("getInstrumentData", {{"serial", it.key()}}), record);
        const std::string serial = it.key();
        // The kind combines the serial's first four characters, the first letter of the
        // orientation and the type. Sorted, the four kinds must match the list exactly.
        kinds << QString::fromStdString(serial.substr(0, 4) + "/" + record["Orientation"].get<std::string>().substr(0, 1)
                                        + "/" + record["Type"].get<std::string>());
    }
    kinds.sort();
    QCOMPARE(kinds, (QStringList {"Glas/L/", "VEK-/L/MURO", "VEK-/L/PANOLA", "VEK-/P/PANOLA2"}));
    // A serial is matched in full, not by prefix: VEK-1 finds nothing although VEK-10231 starts
    // with it.
    QCOMPARE(call("getInstrumentData", {{"serial", "VEK-1"}}), json::object());
}

void tst_DashboardService::layoutTable()
{
    // Without layoutNr, getLayout returns the type's whole table, keyed by "Layout" followed by
    // the number.
    const json table = call("getLayout", {{"layoutType", "KR508P"}});
    QCOMPARE(table.size(), size_t(6));
    QCOMPARE(table["Layout2"], call("getLayout", {{"layoutType", "KR508P"}, {"layoutNr", 2}}));
    QCOMPARE(call("getLayout", {{"layoutType", "XY99L"}}), json::object());

    // A scenario with layouts 1, 2 and 10 shows that the table's keys come in text order, with
    // Layout10 before Layout2.
    QVERIFY(m_boat.loadScenario(R"({"values": [{"id": 103, "name": "Speed", "value": 1.0}],
        "dashboard": {"layouts": {"KR508L": {
        "1": {"1": [0, 0, 1, 1]}, "2": {"1": [0, 0, 2, 2]}, "10": {"1": [0, 0, 3, 3]}}}}})"));
    const QByteArray reply = m_dispatcher.handle(
        R"({"jsonrpc":"2.0","id":8373,"method":"getLayout","params":{"layoutType":"KR508L"}})");
    QVERIFY(reply.indexOf("\"Layout1\":") < reply.indexOf("\"Layout10\":"));
    QVERIFY(reply.indexOf("\"Layout10\":") < reply.indexOf("\"Layout2\":"));
}

void tst_DashboardService::writeMonitorConfig_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("accepted");

    // Rows write to monitor 2. The preset table set in writeMonitorConfig lists presets 1 and 3
    // only, so Preset 4 is refused.
    QTest::newRow("preset") << QByteArray(R"({"monitorNr": 2, "name": "Preset", "value": 3})") << true;
    QTest::newRow("preset not listed") << QByteArray(R"({"monitorNr": 2, "name": "Preset", "value": 4})") << false;
    QTest::newRow("preset as text") << QByteArray(R"({"monitorNr": 2, "name": "Preset", "value": "3"})") << false;
    QTest::newRow("context switch") << QByteArray(R"({"monitorNr": 2, "name": "ContextSwitch", "value": true})") << true;
    QTest::newRow("frame") << QByteArray(R"({"monitorNr": 2, "name": "Frame", "value": false})") << true;
    // Values must have the setting's own JSON type: Preset a number, ContextSwitch and Frame
    // booleans, DayBackground text. So 0 for Frame or "3" for Preset is refused.
    QTest::newRow("frame as number") << QByteArray(R"({"monitorNr": 2, "name": "Frame", "value": 0})") << false;
    QTest::newRow("day background") << QByteArray(R"({"monitorNr": 2, "name": "DayBackground", "value": "black"})") << true;
    QTest::newRow("day background bool") << QByteArray(R"({"monitorNr": 2, "name": "DayBackground", "value": true})") << false;
    QTest::newRow("text size") << QByteArray(R"({"monitorNr": 2, "name": "TextSizeFactor", "value": 1.1})") << true;
    // TextSizeFactor is accepted from 0.3 to 3 inclusive; 0.29 and 3.01 fall outside.
    QTest::newRow("text size 0.3") << QByteArray(R"({"monitorNr": 2, "name": "TextSizeFactor", "value": 0.3})") << true;
    QTest::newRow("text size 3") << QByteArray(R"({"monitorNr": 2, "name": "TextSizeFactor", "value": 3})") << true;
    QTest::newRow("text size small") << QByteArray(R"({"monitorNr": 2, "name": "TextSizeFactor", "value": 0.29})") << false;
    QTest::newRow("text size large") << QByteArray(R"({"monitorNr": 2, "name": "TextSizeFactor", "value": 3.01})") << false;
    // Names other than the listed settings are refused, Preset2 among them.
    QTest::newRow("other name") << QByteArray(R"({"monitorNr": 2, "name": "Preset2", "value": {"Layout": 1}})") << false;
    QTest::newRow("no value") << QByteArray(R"({"monitorNr": 2, "name": "Frame"})") << false;
    // Monitor number 0 is refused.
    QTest::newRow("display 0") << QByteArray(R"({"monitorNr": 0, "name": "Frame", "value": true})") << false;
}

void tst_DashboardService::writeMonitorConfig()
{
    QFETCH(QByteArray, params);
    QFETCH(bool, accepted);

    // Preset values are checked against this table, whose keys are 1 and 3.
    m_service.setPresetTable([] { return json {{"1", {{"Name", "A"}}}, {"3", {{"Name", "C"}}}}; });
    const json given = json::parse(params.toStdString());
    const json before = call("getMonitorConfig", {{"monitorNr", 2}});
    // A refusal returns the invalid-params code and leaves the monitor's configuration unchanged.
    QCOMPARE(errorCode("writeMonitorConfig", given), accepted ? 0 : -32602);
    json expected = before;
    if (accepted)
        expected[given["name"].get<std::string>()] = given["value"];
    // Read back with a layoutType that the earlier read omitted; the comparison shows that it
    // doesn't change the answer.
    QCOMPARE(call("getMonitorConfig", {{"layoutType", "KR508P"}, {"monitorNr", 2}}), expected);
}

void tst_DashboardService::writeMonitorLayout_data()
{
    QTest::addColumn<int>("monitorNr");
    QTest::addColumn<int>("layoutNr");
    QTest::addColumn<bool>("accepted");

    // Monitor 2 is a portrait display: layout 6 exists for its type and layout 7 does not.
    // Position 9 has no display.
    QTest::newRow("portrait display") << 2 << 6 << true;
    QTest::newRow("layout the type lacks") << 2 << 7 << false;
    QTest::newRow("no display at the position") << 9 << 1 << false;
}

void tst_DashboardService::writeMonitorLayout()
{
    QFETCH(int, monitorNr);
    QFETCH(int, layoutNr);
    QFETCH(bool, accepted);

    const json before = call("getMonitorConfig", {{"monitorNr", monitorNr}});
    QCOMPARE(errorCode("writeMonitorLayout", {{"monitorNr", monitorNr}, {"presetNr", 3}, {"layoutNr", layoutNr}}),
             accepted ? 0 : -32602);
    json expected = before;
    // The preset's entry is replaced whole by an object holding only the new Layout; it is not
    // merged into the old entry.
    if (accepted)
        expected["Preset3"] = json {{"Layout", layoutNr}};
    QCOMPARE(call("getMonitorConfig", {{"monitorNr", monitorNr}}), expected);
}

// The display list's writes on the registry: each row one call, and the
// record of its serial afterwards (null: not registered).
void tst_DashboardService::instrumentWrites_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("params");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("record");

    // VEK-10231's record in the default boat; refused writes on it must leave it like this.
    const QString mast = R"({"Position":1,"Location":"Mast","Layout":"KR508","Orientation":"Landscape","Type":"PANOLA"})";
    // Registering stores Position 0, an empty Location and Type, Layout taken from layoutType, and
    // Orientation spelled out from its letter.
    QTest::newRow("register landscape")
        << "registerInstrument" << R"({"serial":"Glassel-2L","layoutType":"KR508","orientation":"L"})" << true
        << "Glassel-2L" << R"({"Position":0,"Location":"","Layout":"KR508","Orientation":"Landscape","Type":""})";
    QTest::newRow("register portrait")
        << "registerInstrument" << R"({"serial":"Glassel-3P","layoutType":"ZA36","orientation":"P"})" << true
        << "Glassel-3P" << R"({"Position":0,"Location":"","Layout":"ZA36","Orientation":"Portrait","Type":""})";
    // A serial that is already registered is refused, and its record is kept.
    QTest::newRow("register a serial already there")
        << "registerInstrument" << R"({"serial":"VEK-10231","layoutType":"KR508","orientation":"P"})" << false
        << "VEK-10231" << mast;
    // Only the L and P orientations and known models register; in every other case nothing is
    // stored.
    QTest::newRow("register another orientation")
        << "registerInstrument" << R"({"serial":"Glassel-2L","layoutType":"KR508","orientation":"X"})" << false
        << "Glassel-2L" << "null";
    QTest::newRow("register an unknown model")
        << "registerInstrument" << R"({"serial":"Glassel-2L","layoutType":"XY99","orientation":"L"})" << false
        << "Glassel-2L" << "null";
    QTest::newRow("register without serial")
        << "registerInstrument" << R"({"serial":"","layoutType":"KR508","orientation":"L"})" << false << ""
        << "null";
    // Deleting removes the record; an unknown serial is refused.
    QTest::newRow("delete") << "deleteInstrument" << R"({"serial":"VEK-10231"})" << true << "VEK-10231"
                            << "null";
    QTest::newRow("delete an unknown serial")
        << "deleteInstrument" << R"({"serial":"VEK-1"})" << false << "VEK-1" << "null";
    QTest::newRow("position")
        << "writeInstrumentData" << R"({"serial":"VEK-10231","name":"Position","value":32})" << true << "VEK-10231"
        << R"({"Position":32,"Location":"Mast","Layout":"KR508","Orientation":"Landscape","Type":"PANOLA"})";
    // Position accepts 0 and 32 but refuses 33 and text.
    QTest::newRow("position 0")
        << "writeInstrumentData" << R"({"serial":"VEK-10231","name":"Position","value":0})" << true << "VEK-10231"
        << R"({"Position":0,"Location":"Mast","Layout":"KR508","Orientation":"Landscape","Type":"PANOLA"})";
    QTest::newRow("position 33")
        << "writeInstrumentData" << R"({"serial":"VEK-10231","name":"Position","value":33})" << false
        << "VEK-10231" << mast;
    QTest::newRow("position as text")
        << "writeInstrumentData" << R"({"serial":"VEK-10231","name":"Position","value":"4"})" << false
        << "VEK-10231" << mast;
    // Location text is stored as given, markup characters and all.
    QTest::newRow("location")
        << "writeInstrumentData" << R"({"serial":"VEK-10231","name":"Location","value":"Boom <b>"})" << true
        << "VEK-10231"
        << R"({"Position":1,"Location":"Boom <b>","Layout":"KR508","Orientation":"Landscape","Type":"PANOLA"})";
    QTest::newRow("location as number")
        << "writeInstrumentData" << R"({"serial":"VEK-10231","name":"Location","value":4})" << false
        << "VEK-10231" << mast;
    // Only Position and Location can be written; Type is refused.
    QTest::newRow("other key")
        << "writeInstrumentData" << R"({"serial":"VEK-10231","name":"Type","value":"MURO"})" << false
        << "VEK-10231" << mast;
    // A write to an unknown serial is refused and creates no record.
    QTest::newRow("unknown serial")
        << "writeInstrumentData" << R"({"serial":"VEK-1","name":"Location","value":"Bow"})" << false << "VEK-1"
        << "null";
}

void tst_DashboardService::instrumentWrites()
{
    QFETCH(QString, method);
    QFETCH(QString, params);
    QFETCH(bool, accepted);
    QFETCH(QString, serial);
    QFETCH(QString, record);

    // The method name comes from the row, so this one test drives all three registry methods.
    QCOMPARE(errorCode(method.toLatin1().constData(), json::parse(params.toStdString())), accepted ? 0 : -32602);
    const json all = call("getInstrumentData", json::object());
    const json expected = json::parse(record.toStdString());
    // A record of "null" means the serial must be absent afterwards.
    QCOMPARE(all.contains(serial.toStdString()), !expected.is_null());
    if (!expected.is_null())
        QCOMPARE(all[serial.toStdString()], expected);
    // A new scenario restores the boat's displays.
    QVERIFY(m_boat.loadScenario(BoatState::defaultScenario()));
    // The default boat has four displays; reloading the scenario brings them back whatever the row
    // changed.
    QCOMPARE(call("getInstrumentData", json::object()).size(), std::size_t(4));
}

// No application object is created; the tests only call the dispatcher directly.
QTEST_APPLESS_MAIN(tst_DashboardService)
#include "tst_dashboardservice.moc"
