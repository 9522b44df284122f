/*
 * Serves the setup pages' JSON-RPC methods of the simulated box. Polar tables, backlight settings,
 * runtime data, presets and the value-alarm flag live here. reload rebuilds them from the scenario
 * at construction and on every scenarioLoaded, which drops earlier writes. Service settings and
 * sensor names are written into the JSON-RPC service's config, and button settings into the button
 * service's map. Screen mode and alarm resets are passed on to the backlight service. The write
 * methods check their parameters through invalid, which throws, before they change anything.
 */
#include "setuppagesservice.h"

#include "backlightservice.h"
#include "boatstate.h"
#include "buttonservice.h"
#include "jsonnumbers.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

using json = nlohmann::json;

namespace {

[[noreturn]] void invalid(const std::string &why)
{
    // Throws a JSON-RPC error with code -32602 and the reason. [[noreturn]] lets callers end on it
    // without a return, as writeSensorName does.
    throw RpcDispatcher::Error {-32602, "Invalid params", why};
}

json section(const QJsonObject &scenario, const char *name)
{
    // A missing or non-object section gives an empty object, so callers can always index the
    // result. Otherwise the Qt object is carried over as compact JSON text, parsed without
    // exceptions.
    const QJsonValue value = scenario.value(QLatin1String(name));
    if (!value.isObject())
        return json::object();
    return json::parse(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString(), nullptr,
                       false);
}

const json &member(const json &params, const char *name)
{
    // A missing member reads as this shared null, so an absent required member fails the same
    // checks as an explicit null.
    static const json none;
    if (!params.is_object())
        invalid("the parameters must be an object");
    const auto it = params.find(name);
    return it == params.end() ? none : *it;
}

std::string textMember(const json &params, const char *name)
{
    const json &value = member(params, name);
    if (!value.is_string())
        invalid(std::string("\"") + name + "\" must be a string");
    return value.get<std::string>();
}

// Numbers of any form are one kind; null is none.
bool sameKind(const json &stored, const json &value)
{
    // Example: stored 5 accepts 2.5, stored "x" refuses 3, and a null value is always refused. A
    // setting stored as null therefore cannot be written through this check.
    if (stored.is_number())
        return value.is_number();
    return !value.is_null() && stored.type() == value.type();
}

// An integer that converts to int.
bool isInt(const json &value)
{
    // A JSON value such as 3.0 is held as a float, so it is refused here though it is whole.
    return value.is_number_integer() && fitsInt(value);
}

int groupMember(const json &params)
{
    const json &group = member(params, "group");
    if (!isInt(group) || group.get<int>() < 1 || group.get<int>() > 6)
        invalid("\"group\" must be a number from 1 to 6");
    return group.get<int>();
}

bool isDecimal(const std::string &text)
{
    // "42" passes; "", "-1" and "4.2" do not.
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

SetupPagesService::SetupPagesService(BoatState *boat, JsonRpcService *rpc, ButtonService *buttons,
                                     BacklightService *backlight, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_rpc(rpc)
    , m_buttons(buttons)
    , m_backlightLevels(backlight)
{
    // reload runs before the connection is made, so the service starts from the scenario already
    // loaded.
    reload();
    connect(m_boat, &BoatState::scenarioLoaded, this, &SetupPagesService::reload);
}

void SetupPagesService::reload()
{
    const QJsonObject scenario = m_boat->scenario();
    m_polarTables = section(scenario, "polarTables");
    m_backlight = section(scenario, "backlightConfig");
    if (!m_backlight["groups"].is_object())
        m_backlight["groups"] = json::object();
    if (!m_backlight.contains("frontlight"))
        m_backlight["frontlight"] = 0;
    for (int group = 1; group <= 6; ++group) {
        json &record = m_backlight["groups"][std::to_string(group)];
        if (!record.is_object())
            record = json::object();
        // emplace adds only missing keys, so a scenario's own values stay. Each of groups 1 to 6
        // ends up with mode, brightness and minimum, which backlightConfig and backlightGroups
        // read with at.
        record.emplace("mode", 0);
        record.emplace("brightness", 0.0);
        record.emplace("minimum", 0.0);
    }
    m_runtime = section(scenario, "runtime");
    m_defaultPresets = section(scenario, "boatPresets");
    // With no presets in the scenario, four named ones are used.
    if (m_defaultPresets.empty()) {
        m_defaultPresets = {{"1", {{"Name", "Harbour"}}},
                            {"2", {{"Name", "Cruising"}}},
                            {"3", {{"Name", "Racing"}}},
                            {"4", {{"Name", "Night"}}}};
    }
    // m_defaultPresets stays unchanged after this copy; writePresetConfig takes a name from it
    // when given null.
    m_presets = m_defaultPresets;
    m_activePreset = 1;
    // Only a boolean true sets the flag. The key is then removed, so the flag lives in
    // m_valueAlarm alone.
    m_valueAlarm = m_runtime.value("valueAlarm", false) == true;
    m_runtime.erase("valueAlarm");
    // Set directly, not through setScreenMode, so the backlight service is not told and no signal
    // is sent.
    if (!m_runtime.contains("ScreenMode"))
        m_runtime["ScreenMode"] = "active";
    if (!m_runtime["Cloud"].is_object())
        m_runtime["Cloud"] = {{"Cloud_Status", 0}, {"Bytes_Transmitted", 0}};
    const QJsonValue serial = scenario.value(QLatin1String("serialNumber"));
    m_serialNumber = serial.isString() ? serial.toString().toStdString() : std::string("Q9-2417-00042");
}

void SetupPagesService::setRuntimeData(const std::string &name, const json &value)
{
    // ScreenMode goes through setScreenMode so the backlight service and the signal follow; any
    // other name is stored as given.
    if (name == "ScreenMode")
        setScreenMode(value);
    else
        m_runtime[name] = value;
}

void SetupPagesService::setScreenMode(const json &value)
{
    // Compared before the write, so writing "sleep" twice emits the signal once. Non-string values
    // are stored but not passed to the backlight service.
    const bool changed = m_runtime.value("ScreenMode", json()) != value;
    m_runtime["ScreenMode"] = value;
    if (value.is_string())
        m_backlightLevels->setScreenMode(QString::fromStdString(value.get<std::string>()));
    if (changed)
        emit screenModeChanged();
}

void SetupPagesService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("writeService"),
                               [this](const json &p) { return writeService(p); });
    dispatcher->registerMethod(QStringLiteral("getPolarTables"),
                               [this](const json &) { return m_polarTables; });
    dispatcher->registerMethod(QStringLiteral("setActivePolarTable"),
                               [this](const json &p) { return setActivePolarTable(p); });
    dispatcher->registerMethod(QStringLiteral("writeButtonConfig"),
                               [this](const json &p) { return writeButtonConfig(p); });
    dispatcher->registerMethod(QStringLiteral("resetValueAlarm"), [this](const json &) {
        m_valueAlarm = false;
        return json(true);
    });
    dispatcher->registerMethod(QStringLiteral("writeRuntimeData"),
                               [this](const json &p) { return writeRuntimeData(p); });
    // The display mode and the logging status come from here, the rest as
    // the backlight service has it.
    dispatcher->registerMethod(QStringLiteral("getRuntimeData"), [this](const json &p) {
        const std::string name = textMember(p, "name");
        // Other names, including AlarmState, ForceStandby and ForceSleep stored by
        // writeRuntimeData, are answered by the backlight service, not from m_runtime.
        if (name == "ScreenMode" || name == "Cloud")
            return m_runtime[name];
        QJsonValue result;
        if (!m_backlightLevels->runtimeData(QString::fromStdString(name), &result))
            invalid("unknown runtime data " + name);
        // The value is wrapped in an array because a QJsonDocument holds only an array or an
        // object; at(0) takes it back out with its kind.
        return json::parse(QJsonDocument(QJsonArray {result}).toJson(QJsonDocument::Compact).toStdString())
            .at(0);
    });
    dispatcher->registerMethod(QStringLiteral("writeSensorName"),
                               [this](const json &p) { return writeSensorName(p); });
    dispatcher->registerMethod(QStringLiteral("getSerialNumber"),
                               [this](const json &) { return json(m_serialNumber); });
    dispatcher->registerMethod(QStringLiteral("getBacklightConfig"),
                               [this](const json &p) { return backlightConfig(p); });
    dispatcher->registerMethod(QStringLiteral("writeBacklightConfig"),
                               [this](const json &p) { return writeBacklightConfig(p); });
    dispatcher->registerMethod(QStringLiteral("getBacklightGroups"),
                               [this](const json &) { return backlightGroups(); });
    dispatcher->registerMethod(QStringLiteral("getPresetConfig"), [this](const json &) { return m_presets; });
    dispatcher->registerMethod(QStringLiteral("getActivePreset"),
                               [this](const json &) { return json(m_activePreset); });
    dispatcher->registerMethod(QStringLiteral("setActivePreset"),
                               [this](const json &p) { return setActivePreset(p); });
    dispatcher->registerMethod(QStringLiteral("writePresetConfig"),
                               [this](const json &p) { return writePresetConfig(p); });
    dispatcher->registerMethod(QStringLiteral("cancelManOverboard"), [this](const json &) {
        // Each of the two values is zeroed only when the boat state has it, and the call answers
        // true either way.
        for (const int id : {1360, 1361}) {
            if (m_boat->contains(id))
                m_boat->setValue(id, 0.0, 0);
        }
        return json(true);
    });
}

json SetupPagesService::writeService(const json &params)
{
    const std::string name = textMember(params, "name");
    const json &value = member(params, "value");
    // services is a reference into the JSON-RPC config, so the checks below read it and the final
    // write changes it in place.
    json &services = m_rpc->config()["services"];
    if (name == "Simulation") {
        if (!value.is_string())
            invalid("\"Simulation\" must be a text");
        const json options = services.value("SimulationOptions", json::object());
        // Iterating an object yields its values. With options {"recording": "Playback recording"},
        // both "off" and "Playback recording" are accepted.
        const bool offered = value == "off"
            || (options.is_object()
                && std::any_of(options.begin(), options.end(), [&](const json &o) { return o == value; }));
        if (!offered)
            invalid("not a simulation option: " + value.get<std::string>());
    } else if (name == "PIN") {
        if (!value.is_string())
            invalid("\"PIN\" must be a text");
    } else if (name == "RawDataLogging") {
        if (!value.is_boolean())
            invalid("\"RawDataLogging\" must be a boolean");
        // Ending a recording makes it available for playback.
        if (services.value("RawDataLogging", false) == true && value == false) {
            json &options = services["SimulationOptions"];
            if (!options.is_object())
                options = json::object();
            options["recording"] = "Playback recording";
        }
    } else if (name == "StandbyTimeout" || name == "SleepTimeout") {
        // Whole seconds, not negative.
        if (!value.is_number() || value.get<double>() < 0
            || value.get<double>() != std::floor(value.get<double>()) || value.get<double>() > 1e9)
            invalid("\"" + name + "\" must be whole seconds, not negative");
        // Example: 30 and 30.0 are both stored as the integer 30; 2.5, -1 and 2e9 are refused
        // above.
        services[name] = value.get<long long>();
        return true;
    } else if (name == "Cloud_Logging") {
        if (!value.is_boolean())
            invalid("\"Cloud_Logging\" must be a boolean");
    } else if (name == "BoatName") {
        if (!value.is_object() || !value.value("name", json()).is_string()
            || !value.value("ChangedBy", json()).is_string())
            invalid("\"BoatName\" must be {\"name\", \"ChangedBy\"} texts");
    } else if (name == "SimulationOptions") {
        if (!value.is_object()
            || !std::all_of(value.begin(), value.end(), [](const json &o) { return o.is_string(); }))
            invalid("\"SimulationOptions\" must be a map of texts");
    } else if (!services.contains(name)) {
        invalid("unknown service \"" + name + "\"");
    } else if (!sameKind(services[name], value)) {
        invalid("\"" + name + "\" must keep its kind");
    }
    services[name] = value;
    return true;
}

json SetupPagesService::writeSensorName(const json &params)
{
    const json &id = member(params, "sensorID");
    if (!isInt(id))
        invalid("\"sensorID\" must be an integer");
    const std::string name = textMember(params, "name");
    json &sensors = m_rpc->config()["sensors"];
    if (sensors.is_array()) {
        for (json &sensor : sensors) {
            // The first object whose sensorId equals the given id takes the name. Entries that are
            // not objects are skipped.
            if (sensor.is_object() && sensor.value("sensorId", json()) == id) {
                sensor["name"] = name;
                return true;
            }
        }
    }
    invalid("no sensor " + id.dump());
}

json SetupPagesService::setActivePreset(const json &params)
{
    const json &preset = member(params, "preset");
    // Only the count of presets is checked: with the four built-in presets, 1 to 4 pass and 5 is
    // refused.
    if (!isInt(preset) || preset.get<int>() < 1 || preset.get<int>() > int(m_presets.size()))
        invalid("\"preset\" must be 1 to " + std::to_string(m_presets.size()));
    m_activePreset = preset.get<int>();
    return true;
}

json SetupPagesService::writePresetConfig(const json &params)
{
    const json &preset = member(params, "preset");
    // A preset that is not an integer is looked up under an empty key.
    const std::string key = isInt(preset) ? std::to_string(preset.get<int>()) : std::string();
    if (!m_presets.contains(key))
        invalid("no preset " + preset.dump());
    if (textMember(params, "name") != "Name")
        invalid("only \"Name\" can be written");
    // member reads a missing value as null, which would reset the name, so the key itself must be
    // present.
    if (!params.contains("value"))
        invalid("\"value\" is missing");
    const json &value = member(params, "value");
    if (value.is_null())
        m_presets[key]["Name"] = m_defaultPresets[key].value("Name", json(""));
    else if (value.is_string())
        m_presets[key]["Name"] = value;
    else
        invalid("\"value\" must be a text or null");
    return true;
}

json SetupPagesService::setActivePolarTable(const json &params)
{
    const json &id = member(params, "sailID");
    if (!isInt(id))
        invalid("\"sailID\" must be an integer");
    // m_polarTables is an object, so its values are searched. A table without sailId matches
    // sailID 0.
    const auto match = std::find_if(m_polarTables.begin(), m_polarTables.end(), [&id](const json &table) {
        return table.is_object() && table.value("sailId", json(0)) == id;
    });
    // The match is found before any flag changes, so an unknown id leaves every table as it was.
    if (match == m_polarTables.end())
        invalid("no polar table " + id.dump());
    // Each other table drops to 0, so at most the chosen table is marked 1.
    for (json &table : m_polarTables) {
        if (table.is_object())
            table["active"] = 0;
    }
    (*match)["active"] = 1;
    return true;
}

json SetupPagesService::writeButtonConfig(const json &params)
{
    const std::string id = textMember(params, "buttonID");
    const std::string name = textMember(params, "name");
    const json &value = member(params, "value");
    // buttons is the button service's own map, so the write below changes it in place; unknown
    // button ids are refused.
    json &buttons = m_buttons->buttons();
    if (!buttons.contains(id))
        invalid("unknown button " + id);
    if (name == "Action" || name == "Positions" || name == "Group" || name == "Description") {
        if (!value.is_string())
            invalid("\"" + name + "\" must be a text");
    } else if (name == "ValueID") {
        if (!value.is_string() || !isDecimal(value.get<std::string>()))
            invalid("\"ValueID\" must be a decimal text");
    } else if (name == "AlarmState") {
        if (!value.is_boolean())
            invalid("\"AlarmState\" must be a boolean");
    } else {
        invalid("unknown button setting " + name);
    }
    buttons[id][name] = value;
    return true;
}

json SetupPagesService::writeRuntimeData(const json &params)
{
    const std::string name = textMember(params, "name");
    const json &value = member(params, "value");
    if (name == "ScreenMode") {
        static const std::string modes[] = {"active", "standby", "sleep", "setup"};
        const bool known = value.is_string()
            && std::find(std::begin(modes), std::end(modes), value.get<std::string>()) != std::end(modes);
        if (!known)
            invalid("\"ScreenMode\" must be \"active\", \"standby\", \"sleep\" or \"setup\"");
        setScreenMode(value);
        return true;
    }
    if (name != "AlarmState" && name != "ForceStandby" && name != "ForceSleep")
        invalid("runtime data not writable: " + name);
    if (!value.is_object())
        invalid("\"value\" must be an object");
    // AlarmState accepts only an empty object, which also clears the backlight service's alarm
    // state. ForceStandby and ForceSleep take any object and are only stored.
    if (name == "AlarmState") {
        if (!value.empty())
            invalid("\"AlarmState\" can only be reset");
        m_backlightLevels->setAlarmState(QJsonArray());
    }
    m_runtime[name] = value;
    return true;
}

json SetupPagesService::backlightConfig(const json &params) const
{
    // Null or {} asks for the frontlight. Anything else must name a group, whose minimum is left
    // to getBacklightGroups.
    if (params.is_null() || (params.is_object() && params.empty()))
        return {{"frontlight", m_backlight.at("frontlight")}};
    const json &group = m_backlight.at("groups").at(std::to_string(groupMember(params)));
    return {{"mode", group.at("mode")}, {"brightness", group.at("brightness")}};
}

json SetupPagesService::writeBacklightConfig(const json &params)
{
    const std::string name = textMember(params, "name");
    const json &value = member(params, "value");
    const bool hasGroup = params.contains("group");
    if (name == "frontlight") {
        if (hasGroup)
            invalid("\"frontlight\" takes no group");
        // Example: 100 passes, while 50.0 is a float to the JSON library and 101 is out of range,
        // so both are refused.
        if (!isInt(value) || value.get<int>() < 0 || value.get<int>() > 100)
            invalid("\"frontlight\" must be 0 to 100");
        m_backlight["frontlight"] = value;
        return true;
    }
    if (name != "mode" && name != "brightness" && name != "minimum")
        invalid("unknown backlight setting " + name);
    // The group is checked before the value, so a bad group is reported even when the value is bad
    // too.
    const int group = groupMember(params);
    if (name == "mode" && (!isInt(value) || (value.get<int>() != 0 && value.get<int>() != 1)))
        invalid("\"mode\" must be 0 or 1");
    // brightness and minimum take any number in range, such as 37.5.
    if (name != "mode" && (!value.is_number() || value.get<double>() < 0 || value.get<double>() > 100))
        invalid("\"" + name + "\" must be 0 to 100");
    m_backlight["groups"][std::to_string(group)][name] = value;
    return true;
}

json SetupPagesService::backlightGroups() const
{
    json result = json::object();
    // Gives one entry per key of the groups map, such as {"1": {"minimum": 0.0}, ...}.
    for (auto it = m_backlight.at("groups").begin(); it != m_backlight.at("groups").end(); ++it)
        result[it.key()] = {{"minimum", it->at("minimum")}};
    return result;
}
