/*
 * Serves the scenario's "dashboard" section over JSON-RPC. reload copies it from the boat's
 * scenario into an nlohmann::json tree. The getters read that tree through member(), which turns
 * any missing level into an empty object. The writers check all their parameters, throwing
 * RpcDispatcher::Error with -32602, before the assignment that ends each of them, so a refused
 * request changes nothing. Edits live only in this copy: the next scenarioLoaded signal reloads
 * the section and drops them.
 */
#include "dashboardservice.h"

#include "boatstate.h"
#include "jsonnumbers.h"
#include "rpcdispatcher.h"
#include "rpcparams.h"

#include <QJsonDocument>

namespace {

using nlohmann::json;

// A number parameter, as a JSON number or as decimal text; 0 otherwise. A
// number beyond int's range is refused as invalid.
int intParam(const json &params, const char *name)
{
    if (!params.is_object())
        return 0;
    const auto it = params.find(name);
    if (it == params.end())
        return 0;
    if (it->is_number()) {
        // fitsInt is checked before get<int>(), so a number such as 3000000000 is refused rather
        // than narrowed.
        if (!fitsInt(*it))
            throw RpcDispatcher::Error {-32602, "Invalid params",
                                        std::string("\"") + name + "\" is out of range"};
        return it->get<int>();
    }
    // Text goes through QString::toInt, so "12" gives 12 while "12a" gives 0 without an error.
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toInt();
    return 0;
}

// The member of an object, or an empty object when either is missing.
const json &member(const json &object, const std::string &name)
{
    // The empty object is static, so the returned reference stays valid and callers can chain
    // member() calls without checking each level.
    static const json empty = json::object();
    if (!object.is_object())
        return empty;
    const auto it = object.find(name);
    return it == object.end() ? empty : *it;
}

std::string key(int number)
{
    // The dashboard's keys are decimal text, so numbers are looked up in that form, e.g. monitor 7
    // under "7".
    return std::to_string(number);
}

using RpcParams::invalidParams;

// A text parameter that is not empty.
std::string textParam(const json &params, const char *name)
{
    std::string text = RpcParams::stringParam(params, name);
    if (text.empty())
        invalidParams(std::string("\"") + name + "\" must be a text that is not empty");
    return text;
}

// A display, preset or layout number: an integer of 1 or more.
int positiveParam(const json &params, const char *name)
{
    // The writers use RpcParams::intParam here; the getters use the lenient local intParam, which
    // turns bad input into 0.
    const int number = RpcParams::intParam(params, name);
    if (number < 1)
        invalidParams(std::string("\"") + name + "\" must be an integer of 1 or more");
    return number;
}

} // namespace

DashboardService::DashboardService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
{
    // Loading before the connection makes the tree ready for the first request; each later
    // scenario replaces it, edits included.
    reload();
    connect(m_boat, &BoatState::scenarioLoaded, this, &DashboardService::reload);
}

void DashboardService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getMonitorConfig"),
                               [this](const json &params) { return monitorConfig(params); });
    dispatcher->registerMethod(QStringLiteral("getLayout"),
                               [this](const json &params) { return layout(params); });
    dispatcher->registerMethod(QStringLiteral("getView"),
                               [this](const json &params) { return view(params); });
    dispatcher->registerMethod(QStringLiteral("getValueConfig"),
                               [this](const json &params) { return valueConfig(params); });
    dispatcher->registerMethod(QStringLiteral("getInstrumentData"),
                               [this](const json &params) { return instrumentData(params); });
    dispatcher->registerMethod(QStringLiteral("writeMonitorConfig"), [this](const json &params) {
        writeMonitorConfig(params);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("writeMonitorLayout"), [this](const json &params) {
        writeMonitorLayout(params);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("registerInstrument"), [this](const json &params) {
        registerInstrument(params);
        return json(true);
    });
    dispatcher->registerMethod(QStringLiteral("deleteInstrument"), [this](const json &params) {
        deleteInstrument(params);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("writeInstrumentData"), [this](const json &params) {
        writeInstrumentData(params);
        return json();
    });
}

QString DashboardService::describe() const
{
    const json &monitors = member(m_dashboard, "monitors");
    const json &instruments = member(m_dashboard, "instruments");
    const json &layouts = member(m_dashboard, "layouts");
    QStringList types;
    for (auto it = layouts.begin(); it != layouts.end(); ++it)
        types << QString::fromStdString(it.key());
    return QStringLiteral("dashboard        json-rpc, %1 monitors, %2 displays, layouts for %3")
        .arg(monitors.size())
        .arg(instruments.size())
        .arg(types.isEmpty() ? QStringLiteral("none") : types.join(QStringLiteral(", ")));
}

void DashboardService::reload()
{
    // A missing "dashboard" gives an empty QJsonObject. The object is passed to nlohmann as
    // compact text.
    const QJsonObject dashboard = m_boat->scenario().value(QLatin1String("dashboard")).toObject();
    m_dashboard
        = json::parse(QJsonDocument(dashboard).toJson(QJsonDocument::Compact).toStdString(), nullptr, false);
    if (!m_dashboard.is_object())
        m_dashboard = json::object();
}

json DashboardService::monitorConfig(const json &params) const
{
    // A missing or invalid "monitorNr" becomes 0 and so is looked up under "0".
    return member(member(member(m_dashboard, "monitors"), key(intParam(params, "monitorNr"))), "config");
}

json DashboardService::layout(const json &params) const
{
    // A missing or non-string "layoutType" becomes an empty key, so the table lookup yields {}.
    const std::string layoutType = params.is_object() && params.value("layoutType", json()).is_string()
        ? params["layoutType"].get<std::string>()
        : std::string();
    const json &table = member(member(m_dashboard, "layouts"), layoutType);
    // nlohmann::json keeps an object's members ordered as text.
    if (params.is_object() && params.contains("layoutNr"))
        return member(table, key(intParam(params, "layoutNr")));
    // Without "layoutNr", each layout is re-keyed "Layout" plus its number, e.g. "3" becomes
    // "Layout3".
    json all = json::object();
    for (auto it = table.begin(); it != table.end(); ++it)
        all["Layout" + it.key()] = it.value();
    return all;
}

json DashboardService::instrumentData(const json &params) const
{
    const json &instruments = member(m_dashboard, "instruments");
    if (!params.is_object() || !params.contains("serial"))
        return instruments;
    // A "serial" that is present but not text is refused rather than treated as absent.
    if (!params["serial"].is_string())
        invalidParams("\"serial\" must be a text");
    return member(instruments, params["serial"].get<std::string>());
}

void DashboardService::writeMonitorConfig(const json &params)
{
    if (!params.is_object())
        invalidParams("params must be an object");
    const int monitorNr = positiveParam(params, "monitorNr");
    const auto name = params.find("name");
    const auto value = params.find("value");
    if (name == params.end() || !name->is_string() || value == params.end())
        invalidParams("\"name\" (a text) and \"value\" are required");
    const std::string setting = name->get<std::string>();
    // Each known setting has its own type check. The preset table is asked for on every call; with
    // no table set, the empty object refuses every preset. For example, value 3 passes only when
    // the table has a key "3".
    if (setting == "Preset") {
        const json presets = m_presets ? m_presets() : json::object();
        if (!value->is_number_integer() || !fitsInt(*value) || !presets.is_object()
            || !presets.contains(key(value->get<int>())))
            invalidParams("\"Preset\" must be a preset of the boat");
    } else if (setting == "ContextSwitch" || setting == "Frame") {
        if (!value->is_boolean())
            invalidParams(setting + " must be a bool");
    } else if (setting == "DayBackground") {
        if (!value->is_string())
            invalidParams("DayBackground must be a text");
    } else if (setting == "TextSizeFactor") {
        // The bounds are inclusive: 0.3 and 3.0 pass, 3.01 is refused.
        if (!value->is_number() || value->get<double>() < 0.3 || value->get<double>() > 3.0)
            invalidParams("TextSizeFactor must be a number from 0.3 to 3.0");
    } else {
        invalidParams("unknown display setting " + setting);
    }
    // operator[] creates the monitor and "config" levels as needed, so a monitor number absent
    // from the scenario gets a new entry.
    m_dashboard["monitors"][key(monitorNr)]["config"][setting] = *value;
}

void DashboardService::writeMonitorLayout(const json &params)
{
    if (!params.is_object())
        invalidParams("params must be an object");
    const int monitorNr = positiveParam(params, "monitorNr");
    const int presetNr = positiveParam(params, "presetNr");
    const int layoutNr = positiveParam(params, "layoutNr");
    // The layout type is found from the first display whose "Position" equals monitorNr: its
    // "Layout" model plus the first letter of its "Orientation", e.g. model "M" in "Landscape"
    // gives "ML".
    std::string layoutType;
    const json &instruments = member(m_dashboard, "instruments");
    for (const json &record : instruments) {
        const json position = record.is_object() ? record.value("Position", json()) : json();
        if (position.is_number_integer() && position.get<long long>() == monitorNr) {
            const json &model = member(record, "Layout");
            const json &orientation = member(record, "Orientation");
            if (model.is_string() && orientation.is_string())
                layoutType = model.get<std::string>() + orientation.get<std::string>().substr(0, 1);
            // The loop stops at the first display at that position even when its fields are not
            // text; layoutType then stays empty.
            break;
        }
    }
    // The layout must exist under that type, so a position with no display is refused.
    if (!member(member(m_dashboard, "layouts"), layoutType).contains(key(layoutNr)))
        invalidParams("no layout " + key(layoutNr) + " for the display at position " + key(monitorNr));
    // Replaces the whole "Preset<n>" entry, e.g. presetNr 2 and layoutNr 5 give "Preset2":
    // {"Layout": 5}.
    m_dashboard["monitors"][key(monitorNr)]["config"]["Preset" + key(presetNr)] = json {{"Layout", layoutNr}};
}

void DashboardService::registerInstrument(const json &params)
{
    if (!params.is_object())
        invalidParams("params must be an object");
    const std::string serial = textParam(params, "serial");
    const std::string model = textParam(params, "layoutType");
    const std::string orientation = textParam(params, "orientation");
    // Orientation is checked before model, so a request wrong in both is refused for its
    // orientation.
    if (orientation != "L" && orientation != "P")
        invalidParams("\"orientation\" must be \"L\" or \"P\"");
    if (model != "KR508" && model != "ZA36")
        invalidParams("unknown display model " + model);
    if (member(m_dashboard, "instruments").contains(serial))
        invalidParams("the display " + serial + " is registered already");
    // A missing or non-object member is replaced by an object, because indexing it by a string
    // would otherwise throw.
    if (!m_dashboard["instruments"].is_object())
        m_dashboard["instruments"] = json::object();
    // A new display starts at position 0 with empty "Location" and "Type"; "L" or "P" is stored as
    // the full orientation word.
    m_dashboard["instruments"][serial] = {{"Position", 0},
                                          {"Location", ""},
                                          {"Layout", model},
                                          {"Orientation", orientation == "L" ? "Landscape" : "Portrait"},
                                          {"Type", ""}};
}

void DashboardService::deleteInstrument(const json &params)
{
    if (!params.is_object())
        invalidParams("params must be an object");
    const std::string serial = textParam(params, "serial");
    if (!member(m_dashboard, "instruments").contains(serial))
        invalidParams("no display " + serial);
    // Only a serial found just above reaches the erase.
    m_dashboard["instruments"].erase(serial);
}

void DashboardService::writeInstrumentData(const json &params)
{
    if (!params.is_object())
        invalidParams("params must be an object");
    const std::string serial = textParam(params, "serial");
    const std::string name = textParam(params, "name");
    const auto value = params.find("value");
    // The serial is checked before "value", so a request lacking both is refused as an unknown
    // display.
    if (!member(m_dashboard, "instruments").contains(serial))
        invalidParams("no display " + serial);
    if (value == params.end())
        invalidParams("\"value\" is required");
    if (name == "Position") {
        // 0 and 32 are both accepted; fitsInt runs before get<int>().
        if (!value->is_number_integer() || !fitsInt(*value) || value->get<int>() < 0 || value->get<int>() > 32)
            invalidParams("\"Position\" must be an integer from 0 to 32");
    } else if (name == "Location") {
        if (!value->is_string())
            invalidParams("\"Location\" must be a text");
    } else {
        invalidParams("unknown display setting " + name);
    }
    // Only "Position" or "Location" reach this point; the display's other fields stay as
    // registered.
    m_dashboard["instruments"][serial][name] = *value;
}

json DashboardService::view(const json &params) const
{
    // Missing numbers become 0, so the lookups usually find nothing and the answer is an empty
    // array.
    const json &monitor = member(member(m_dashboard, "monitors"), key(intParam(params, "monitorNr")));
    const json &presets = member(monitor, "presets");
    const auto preset = presets.find(key(intParam(params, "presetNr")));
    const int count = intParam(params, "count");

    json elements = json::array();
    if (preset != presets.end() && preset->is_array()) {
        // Takes the first `count` elements: count 3 on a preset of 5 gives 3, count 10 on a preset
        // of 2 gives 2, and 0 or less gives none.
        for (int i = 0; i < count && i < int(preset->size()); ++i)
            elements.push_back(preset->at(i));
    }
    return elements;
}

json DashboardService::valueConfigOf(int id) const
{
    const SimValue *value = m_boat->find(id);
    // An id the boat does not know answers {}, even when the scenario holds overrides for it.
    if (!value)
        return json::object();
    json config = {{"Name", value->name.toStdString()}};
    const json &overrides = member(member(m_dashboard, "valueConfig"), key(id));
    // Scenario overrides are copied over the boat's name, so they may replace "Name" too.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        config[it.key()] = it.value();
    return config;
}

json DashboardService::valueConfig(const json &params) const
{
    if (params.is_object() && params.contains("valueID"))
        return valueConfigOf(intParam(params, "valueID"));

    json all = json::object();
    // The keys come from the boat's values, so a value with no override still appears with only
    // its "Name".
    for (int id : m_boat->ids())
        all[key(id)] = valueConfigOf(id);
    return all;
}
