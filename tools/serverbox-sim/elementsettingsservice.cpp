/*
 * Keeps the dashboard element settings that the element menus read and write over RPC, starting
 * from each monitor's preset lists in the scenario and changing with every write. reload copies
 * those lists into m_monitors, and per-type globals live in m_globals; both are rebuilt whenever
 * the boat loads a scenario, so earlier writes are dropped then. Reads go through storedElement
 * for one element's own keys and merged for the served view, which layers that element's type
 * globals and then its value's configuration from ValueEditService on top. Every write validates
 * all of its parameters before touching any stored JSON, so a refused call leaves the state
 * unchanged.
 */
#include "elementsettingsservice.h"

#include "boatstate.h"
#include "valueeditservice.h"
#include "rpcdispatcher.h"

#include <QJsonDocument>

#include <map>

namespace {

using nlohmann::json;

// Throws the JSON-RPC "Invalid params" error (-32602), which the dispatcher turns into the answer;
// [[noreturn]] lets the callers fall through without a return after it.
[[noreturn]] void invalidParams(const std::string &why)
{
    throw RpcDispatcher::Error {-32602, "Invalid params", why};
}

// The JSON type a known setting must have, as hasKind checks it.
enum class Kind { Bool, Integer, Number, Text, TextList };

// The JSON kind of each element setting that the elements read.
const std::map<std::string, Kind> &settingKinds()
{
    // Built once on first use by an immediately invoked lambda, so later calls only return the
    // same map.
    static const std::map<std::string, Kind> kinds = [] {
        std::map<std::string, Kind> k;
        // Flags that must arrive as JSON true or false.
        for (const char *name :
             {"Autoscale", "Inverted", "NoDescription", "AngleIndicator", "turnBarOn", "overwrite_hdg",
              "fill2needle", "magnetic", "Text_HDG", "Text_String", "Stretch", "AWA", "TWA", "OPTTWA",
              "OPT_TWA", "Text_AW", "Text_TW", "Text_OPT", "Windex", "Hist_AWA", "Hist_TWA", "Hist_OPT_TWA", "overwrite_twa", "overwrite_awa",
              "overwrite_opttwa", "overwrite_tws", "overwrite_aws", "overwrite_awaraw"})
            k[name] = Kind::Bool;
        // Ids, counts and angles that must be JSON integers; 3.0 is refused here because it is a
        // floating-point number in JSON.
        for (const char *name :
             {"ValueID", "Timespan", "labelStepSize", "minorTickmarkCount", "minimumDisplayAngle",
              "maximumDisplayAngle", "barWidthPercentage", "PortID", "StbID", "overwrite_twa_id",
              "overwrite_awa_id", "overwrite_opttwa_id", "overwrite_tws_id", "overwrite_aws_id",
              "overwrite_awaraw_id"})
            k[name] = Kind::Integer;
        // Limits that take any JSON number, integer or floating point.
        for (const char *name : {"manualMin", "manualMax", "minimumValue", "maximumValue", "lowerLimitValue",
                                 "upperLimitValue"})
            k[name] = Kind::Number;
        // Settings that must be JSON strings; "Element" is checked further against the type list
        // in checkSetting.
        for (const char *name :
             {"Element", "Mode", "Needle", "turnBarRes", "Title", "upperLimitColor", "lowerLimitColor"})
            k[name] = Kind::Text;
        // Lists of strings; an empty array also passes hasKind.
        k["Video"] = Kind::TextList;
        k["Picture"] = Kind::TextList;
        return k;
    }();
    return kinds;
}

// Tells whether a JSON value has the JSON type a setting of the given kind needs.
bool hasKind(const json &value, Kind kind)
{
    switch (kind) {
    case Kind::Bool:
        return value.is_boolean();
    case Kind::Integer:
        // Unsigned and signed integers both count, but not floating-point numbers.
        return value.is_number_integer();
    case Kind::Number:
        // Integers pass as well, so 5 and 5.5 both fit a Number setting.
        return value.is_number();
    case Kind::Text:
        return value.is_string();
    // Every entry must be a string; a single non-string entry refuses the whole list.
    case Kind::TextList:
        if (!value.is_array())
            return false;
        for (const json &entry : value) {
            if (!entry.is_string())
                return false;
        }
        return true;
    }
    return false;
}

// A positive integer parameter; anything else is refused.
int addressParam(const json &params, const char *name)
{
    // A missing key and a non-integer value both give the "must be an integer" message.
    const auto it = params.find(name);
    // A floating-point value such as 2.0 is refused here, before the range check.
    if (it == params.end() || !it->is_number_integer())
        invalidParams(std::string(name) + " must be an integer");
    // Read as long long so that values beyond int are still compared against the range before the
    // cast.
    const long long number = it->get<long long>();
    // Valid addresses run from 1 to 100000: 0 and -3 are refused, and 100000 passes.
    if (number < 1 || number > 100000)
        invalidParams(std::string(name) + " out of range");
    return int(number);
}

// Returns a required string parameter, refusing a missing, non-string or empty one.
std::string textParam(const json &params, const char *name)
{
    const auto it = params.find(name);
    // An empty string counts as missing.
    if (it == params.end() || !it->is_string() || it->get<std::string>().empty())
        invalidParams(std::string(name) + " must be a non-empty text");
    return it->get<std::string>();
}

// Guards every method so the later find calls run on an object.
void requireObject(const json &params)
{
    if (!params.is_object())
        invalidParams("params must be an object");
}

// The "value" parameter, which any JSON may be.
const json &valueParam(const json &params)
{
    // Only the key's presence is checked here; its type is checked against the setting name in
    // checkSetting.
    const auto value = params.find("value");
    if (value == params.end())
        invalidParams("value missing");
    return *value;
}

// The "element" parameter: one of the element type names.
std::string typeParam(const json &params)
{
    // The name must be non-empty text first, then one of the names isElementType accepts.
    std::string type = textParam(params, "element");
    if (!ElementSettingsService::isElementType(type))
        invalidParams("unknown element type");
    return type;
}

// One setting: not read-only, of the kind the elements read.
void checkSetting(const std::string &name, const json &value)
{
    // Name and Unit come from the value's configuration in merged, so they cannot be written on an
    // element or as a global.
    if (name == "Name" || name == "Unit")
        invalidParams(name + " is read-only");
    // A name missing from settingKinds is stored with any value.
    const auto kind = settingKinds().find(name);
    // For example "Autoscale" with the value 1 is refused, because it must be a boolean.
    if (kind != settingKinds().end() && !hasKind(value, kind->second))
        invalidParams(name + " has the wrong kind");
    // By this point "Element" has passed the Text check, so get<std::string> works on it; the name
    // must also be a known element type.
    if (name == "Element" && !ElementSettingsService::isElementType(value.get<std::string>()))
        invalidParams("unknown element type");
}

// The decimal text of a number, used as a monitor or preset key, so monitor 2 is stored under "2".
std::string key(int number)
{
    return std::to_string(number);
}

} // namespace

// Loads the scenario's presets at once and again on every scenarioLoaded signal, which also clears
// the globals.
ElementSettingsService::ElementSettingsService(BoatState *boat, ValueEditService *values, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_values(values)
{
    reload();
    connect(m_boat, &BoatState::scenarioLoaded, this, &ElementSettingsService::reload);
}

// A linear search through the thirteen type names, matched exactly and with case.
bool ElementSettingsService::isElementType(const std::string &name)
{
    static const char *const types[] = {"Value",   "WindInstrument", "Compass",      "Plot2D",    "WindProfile",
                                        "Video",   "Picture",        "Gauge",        "BarGauge",  "VBarGauge",
                                        "SevenSegment", "AlarmList", "Telltale"};
    // A match must be exact: "gauge" is refused and "Gauge" is accepted.
    for (const char *type : types) {
        if (name == type)
            return true;
    }
    return false;
}

// Exposes the five element methods on the dispatcher; the lambdas capture this, so the service
// must outlive the dispatcher's use of them.
void ElementSettingsService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getElementConfig"),
                               [this](const json &params) { return elementConfig(params); });
    dispatcher->registerMethod(QStringLiteral("getView"), [this](const json &params) { return view(params); });
    // The write methods answer with a JSON null result once the write is stored.
    dispatcher->registerMethod(QStringLiteral("writeElementConfig"), [this](const json &params) {
        writeElementConfig(params);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("getElementGlobal"),
                               [this](const json &params) { return elementGlobal(params); });
    dispatcher->registerMethod(QStringLiteral("writeElementGlobal"), [this](const json &params) {
        writeElementGlobal(params);
        return json();
    });
}

// Discards every write and global, then keeps for each monitor only the presets whose value in the
// scenario is an array.
void ElementSettingsService::reload()
{
    // m_monitors and m_globals are reset first, so a scenario without dashboard monitors leaves
    // both empty.
    m_monitors = json::object();
    m_globals = json::object();
    // Missing keys along "dashboard.monitors" give empty objects, so the loop below simply runs
    // zero times.
    const QJsonObject monitors = m_boat->scenario()
                                     .value(QLatin1String("dashboard"))
                                     .toObject()
                                     .value(QLatin1String("monitors"))
                                     .toObject();
    // Each monitor key from the scenario, such as "1", becomes a key of m_monitors unchanged.
    for (auto monitor = monitors.begin(); monitor != monitors.end(); ++monitor) {
        // A monitor without a "presets" object gives an empty object here.
        const QJsonObject presets = monitor.value().toObject().value(QLatin1String("presets")).toObject();
        // Converts the Qt JSON into nlohmann JSON through compact text; with exceptions off, a
        // parse failure gives a discarded value instead of throwing.
        const json parsed = json::parse(QJsonDocument(presets).toJson(QJsonDocument::Compact).toStdString(),
                                        nullptr, false);
        // Every monitor gets an entry, even one whose presets are unusable.
        json &stored = m_monitors[monitor.key().toStdString()];
        stored = json::object();
        // A value that is not an object, including a failed parse, leaves the monitor with no
        // presets.
        if (!parsed.is_object())
            continue;
        // Presets that are not arrays are skipped, so storedElement can index every stored preset
        // as a list.
        for (auto preset = parsed.begin(); preset != parsed.end(); ++preset) {
            // Copies the preset list as it is; its entries need not be objects, and merged treats
            // a non-object entry as empty.
            if (preset->is_array())
                stored[preset.key()] = *preset;
        }
    }
}

// Looks up one element by 1-based number and returns a null JSON value when the monitor, the
// preset or the element does not exist.
json ElementSettingsService::storedElement(int monitorNr, int presetNr, int elementNr) const
{
    // Numbers become the string keys used in reload and by writes.
    const auto monitor = m_monitors.find(key(monitorNr));
    if (monitor == m_monitors.end())
        return json();
    // For a preset of 3 entries, elementNr 1 to 3 map to indices 0 to 2; 0 and 4 give null.
    const auto preset = monitor->find(key(presetNr));
    // The bounds check comes before at(), so at() never throws here.
    if (preset == monitor->end() || elementNr < 1 || elementNr > int(preset->size()))
        return json();
    // Returned by value, so callers cannot change the stored element through it.
    return preset->at(elementNr - 1);
}

// Builds the served map in three layers, where each later layer overwrites keys of the earlier
// one: the stored keys, the globals of its type, and the value configuration.
json ElementSettingsService::merged(const json &stored) const
{
    // A stored entry that is not an object, such as a number in the scenario list, starts the
    // merge from {}.
    json result = stored.is_object() ? stored : json::object();
    const auto type = result.find("Element");
    // Only a string "Element" selects globals; a missing or non-string one skips this layer.
    if (type != result.end() && type->is_string()) {
        // For example, stored {"Element":"Gauge","Title":"A"} with the Gauge globals {"Title":"B"}
        // is served with "Title":"B".
        const auto globals = m_globals.find(type->get<std::string>());
        if (globals != m_globals.end())
            result.update(*globals);
    }
    // The value layer needs a positive integer ValueID; 0, negative and floating-point ids skip
    // it.
    const auto id = result.find("ValueID");
    // A ValueID of 0 is treated as "no value", so no configuration is fetched for it.
    if (id != result.end() && id->is_number_integer() && id->get<long long>() > 0) {
        // The value's configuration with the user's changes ("writeValueConfig").
        const json config = m_values->valueConfig(json {{"valueID", id->get<int>()}});
        if (config.is_object())
            result.update(config);
    }
    return result;
}

// Answers getElementConfig; all three addresses are validated before the lookup.
json ElementSettingsService::elementConfig(const json &params) const
{
    requireObject(params);
    const int monitorNr = addressParam(params, "monitorNr");
    const int presetNr = addressParam(params, "presetNr");
    const int elementNr = addressParam(params, "elementNr");
    const json stored = storedElement(monitorNr, presetNr, elementNr);
    // An address past the end answers {} rather than an error.
    return stored.is_null() ? json::object() : merged(stored);
}

// Answers getView with the merged elements 1 to count of one preset, in order.
json ElementSettingsService::view(const json &params) const
{
    requireObject(params);
    const int monitorNr = addressParam(params, "monitorNr");
    const int presetNr = addressParam(params, "presetNr");
    // The count is optional: a missing or non-integer count gives 0, and so an empty array.
    const auto countIt = params.find("count");
    // A negative count also leaves the loop unrun and answers [].
    const int count = countIt != params.end() && countIt->is_number_integer() ? countIt->get<int>() : 0;
    json elements = json::array();
    // Element numbers are 1-based, as in storedElement.
    for (int n = 1; n <= count; ++n) {
        const json stored = storedElement(monitorNr, presetNr, n);
        // The list stops at the first missing element, so count 10 on a preset of 4 answers 4
        // elements.
        if (stored.is_null())
            break;
        elements.push_back(merged(stored));
    }
    return elements;
}

// Stores one key of one element and creates the monitor, the preset and the missing elements on
// the way.
void ElementSettingsService::writeElementConfig(const json &params)
{
    requireObject(params);
    const int monitorNr = addressParam(params, "monitorNr");
    const int presetNr = addressParam(params, "presetNr");
    const int elementNr = addressParam(params, "elementNr");
    // Element numbers are capped at 64 here, below the general limit of addressParam.
    if (elementNr > 64)
        invalidParams("elementNr out of range");
    const std::string name = textParam(params, "name");
    const json &value = valueParam(params);
    // All the checks run before the first change, so a refused write changes nothing.
    checkSetting(name, value);

    // operator[] creates the monitor and preset keys when they are absent.
    json &preset = m_monitors[key(monitorNr)][key(presetNr)];
    if (!preset.is_array())
        preset = json::array();
    // Writing element 3 into an empty preset pads it to [{}, {}, {}] before the write.
    while (int(preset.size()) < elementNr)
        preset.push_back(json::object());
    // An existing non-object entry, for example from the scenario list, is replaced by {} and
    // loses its old value.
    json &element = preset[elementNr - 1];
    if (!element.is_object())
        element = json::object();
    // Only this key changes; the element's other keys stay as they were.
    element[name] = value;
}

// Answers the globals of one type, or {} when none were written since the last reload.
json ElementSettingsService::elementGlobal(const json &params) const
{
    requireObject(params);
    const std::string type = typeParam(params);
    const auto globals = m_globals.find(type);
    // Returns a copy, so callers cannot change the stored globals.
    return globals == m_globals.end() ? json::object() : *globals;
}

// Sets one shared setting of a type; merged applies it to every element whose "Element" names that
// type.
void ElementSettingsService::writeElementGlobal(const json &params)
{
    requireObject(params);
    const std::string type = typeParam(params);
    const std::string name = textParam(params, "name");
    const json &value = valueParam(params);
    checkSetting(name, value);
    // Creates the type's object on its first write; it lasts until the next reload.
    m_globals[type][name] = value;
}

