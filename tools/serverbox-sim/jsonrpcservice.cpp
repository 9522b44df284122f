/*
 * Serves the simulated server box's JSON-RPC methods. The constructor loads the bundled default
 * configuration into m_config and registers every method on an RpcDispatcher. serveHttp passes an
 * HTTP body to that dispatcher and turns its reply into an HttpResponse. Read methods answer from
 * m_config or from the BoatState's simulated values. Write methods check their parameters with the
 * RpcParams helpers and then edit m_config in place. A missing or wrongly typed section reads as
 * empty through constSection; section creates it as an object when a write needs it.
 */
#include "jsonrpcservice.h"

#include "boatstate.h"
#include "jsonnumbers.h"
#include "rpcdispatcher.h"
#include "rpcparams.h"
#include "simresource.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace {

using nlohmann::json;

using RpcParams::intParam;
using RpcParams::invalidParams;
using RpcParams::member;
using RpcParams::stringParam;

// A config member that is an object (created empty when missing).
json &section(json &config, const char *key)
{
    // A member that is not an object, such as an array, is replaced and its content is lost.
    json &value = config[key];
    if (!value.is_object())
        value = json::object();
    return value;
}

const json &constSection(const json &config, const char *key)
{
    // A missing or scalar member reads as this one shared empty object. Arrays pass through, so
    // "sensors" can be walked as a list; find on an array matches nothing.
    static const json empty = json::object();
    const auto it = config.find(key);
    return it != config.end() && (it->is_object() || it->is_array()) ? *it : empty;
}

// A member as the configuration holds it (not converted), or the fallback.
json field(const json &object, const char *key, const json &fallback)
{
    // A non-object, such as a bare number in a list, gives the fallback, so malformed entries are
    // read instead of refused.
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    return it != object.end() ? *it : fallback;
}

// Member names are the ids as the configuration writes them.
std::string idKey(const json &object, const char *key)
{
    // A text id is used as it stands and any other id is dumped as JSON text: 12 gives "12" and a
    // missing id gives "0". Entries that share a key overwrite each other in the answer, and the
    // later one is kept.
    const json id = field(object, key, 0);
    return id.is_string() ? id.get<std::string>() : id.dump();
}

// A sensor without an id is served without one, as a faulty box would.
json sensorRecord(const json &sensor)
{
    // Missing members fall back to "", "" and false; sensorId is copied only when present.
    json record = {{"name", field(sensor, "name", "")},
                   {"snr", field(sensor, "snr", "")},
                   {"active", field(sensor, "active", false)}};
    if (sensor.is_object() && sensor.contains("sensorId"))
        record["sensorId"] = sensor["sensorId"];
    return record;
}

json simValueToJson(const SimValue &value)
{
    switch (value.format) {
    case SimValue::Text:
        return value.value.toString().toStdString();
    case SimValue::Integer:
        return value.value.toLongLong();
    case SimValue::Double:
        break;
    }
    // Double, and any format the switch does not list, is answered as a double.
    return value.value.toDouble();
}

// A box lists its raw quantities at the index of their id: the ids between
// the defined ones are listed as reserved.
json byIndex(const json &rawDefinitions)
{
    // Only entries whose id is a non-negative integer are placed; nlohmann stores such numbers as
    // unsigned. If an id appears twice, emplace keeps the first entry.
    std::map<int, json> byId;
    for (const json &entry : rawDefinitions) {
        if (entry.is_object() && entry.value("id", json()).is_number_unsigned())
            byId.emplace(entry["id"].get<int>(), entry);
    }
    json list = json::array();
    // The list runs up to the highest id. For example, ids 0 and 3 give four entries, with 1 and 2
    // listed as Reserved; no usable entry gives an empty array.
    const int count = byId.empty() ? 0 : byId.rbegin()->first + 1;
    for (int id = 0; id < count; ++id) {
        const auto it = byId.find(id);
        list.push_back(it != byId.end() ? it->second : json {{"id", id}, {"name", "Reserved"}, {"type", 0}});
    }
    return list;
}

} // namespace

JsonRpcService::JsonRpcService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_dispatcher(new RpcDispatcher(this))
{
    loadConfig(defaultConfig());
    registerMethods();
}

QByteArray JsonRpcService::defaultConfig()
{
    const QByteArray text
        = readSimResource(QStringLiteral(":/serverbox-sim/default-config.json"), QByteArrayLiteral("{}"));
    // The parse does not throw; bad text yields a discarded value, which is not an object. The
    // text is then returned as read and loadConfig decides on it.
    json document = json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (!document.is_object() || !document.contains("rawDefinitions"))
        return text;
    document["rawDefinitions"] = byIndex(document["rawDefinitions"]);
    return QByteArray::fromStdString(document.dump());
}


bool JsonRpcService::loadConfig(const QByteArray &text, QString *error)
{
    // On failure m_config keeps its previous content and *error is set only when a pointer was
    // given.
    json document = json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (!document.is_object()) {
        if (error)
            *error = QStringLiteral("the server configuration must be a JSON object");
        return false;
    }
    m_config = std::move(document);
    return true;
}

void JsonRpcService::registerMethods()
{
    // Every lambda captures this and reads m_config when it is called, so a later loadConfig
    // changes the answers.
    RpcDispatcher *d = m_dispatcher;
    d->registerMethod(QStringLiteral("getValueDefinition"),
                      [this](const json &) { return valueDefinitions(); });
    d->registerMethod(QStringLiteral("getInputDataDefinition"),
                      [this](const json &) { return m_config.value("rawDefinitions", json::array()); });
    d->registerMethod(QStringLiteral("getHistoryData"), [this](const json &p) { return historyData(p); });
    d->registerMethod(QStringLiteral("getService"), [this](const json &p) { return service(p); });
    d->registerMethod(QStringLiteral("getSensorList"), [this](const json &p) { return sensorList(p); });
    d->registerMethod(QStringLiteral("getSensorValues"), [this](const json &p) { return sensorValues(p); });
    d->registerMethod(QStringLiteral("getSensorChoices"), [this](const json &p) { return sensorChoices(p); });
    d->registerMethod(QStringLiteral("getSensorCorrection"),
                      [this](const json &p) { return sensorCorrection(p); });
    d->registerMethod(QStringLiteral("writeSensorCorrection"),
                      [this](const json &p) { return writeSensorCorrection(p); });
    d->registerMethod(QStringLiteral("getSensorMapping"), [this](const json &p) { return sensorMapping(p); });
    d->registerMethod(QStringLiteral("writeSensorMapping"),
                      [this](const json &p) { return writeSensorMapping(p); });
    d->registerMethod(QStringLiteral("getConfigSetting"), [this](const json &p) { return configSetting(p); });
    d->registerMethod(QStringLiteral("writeConfigSetting"),
                      [this](const json &p) { return writeConfigSetting(p); });
    d->registerMethod(QStringLiteral("getLiveData"), [this](const json &) { return liveData(); });
    d->registerMethod(QStringLiteral("getCorrectionPoints"),
                      [this](const json &p) { return correctionPoints(p); });
    d->registerMethod(QStringLiteral("writeCorrectionPoint"),
                      [this](const json &p) { return writeCorrectionPoint(p); });
}

json JsonRpcService::valueDefinitions() const
{
    json document = json::object();
    // Definitions are keyed by the id as decimal text; a later add for the same id replaces the
    // earlier one.
    const auto add = [&document](int id, const std::string &name, int type, int configGroup) {
        json definition = {{"Type", type}, {"Name", name}};
        if (configGroup != 0)
            definition["ConfigGroup"] = configGroup;
        document[std::to_string(id)] = std::move(definition);
    };
    for (const json &entry : constSection(m_config, "definitions")) {
        // Here any integer id counts, signed or unsigned; other entries are skipped.
        if (entry.is_object() && entry.value("id", json()).is_number_integer())
            add(entry["id"].get<int>(), entry.value("name", ""), entry.value("type", 0),
                entry.value("configGroup", 0));
    }
    // The boat's own values come last and so win over a definition-only entry.
    for (const int id : m_boat->ids()) {
        const SimValue value = m_boat->value(id);
        add(id, value.name.toStdString(), value.type, value.configGroup);
    }
    return document;
}

json JsonRpcService::historyData(const json &params) const
{
    const int dataId = intParam(params, "dataID");
    const int range = intParam(params, "range");
    // The main dashboard asks without "interval": one sample a second.
    const int interval = params.is_object() && !params.contains("interval") ? 1000 : intParam(params, "interval");
    if (range < 0 || range > 100000)
        invalidParams("\"range\" must be 0 to 100000");
    if (interval <= 0)
        invalidParams("\"interval\" must be positive");

    const std::string key = std::to_string(dataId);
    json result = json::object();
    const json &stored = constSection(m_config, "history");
    // Stored history is an object keyed by the dataID as text, and a stored array answers before
    // any simulation.
    const auto it = stored.is_object() ? stored.find(key) : stored.end();
    if (it != stored.end() && it->is_array()) {
        // The latest `range` values, oldest first.
        const std::size_t skip = it->size() > std::size_t(range) ? it->size() - std::size_t(range) : 0;
        result[key] = json(it->begin() + std::ptrdiff_t(skip), it->end());
        return result;
    }
    const SimValue *value = m_boat->find(dataId);
    // An unknown id or a text value answers {} without the key.
    if (!value || value->format == SimValue::Text)
        return result;
    // The value's motion sampled backwards from now, oldest first, in base
    // units and wrapped like the live value (angles stay in [0, 360)).
    json values = json::array();
    for (int i = 0; i < range; ++i) {
        double x = value->value.toDouble();
        if (value->amplitude != 0.0 && value->period > 0.0)
            x = value->positionAt(-double(range - 1 - i) * interval / 1000.0);
        values.push_back(x);
    }
    result[key] = std::move(values);
    return result;
}

json JsonRpcService::service(const json &params) const
{
    const std::string name = stringParam(params, "name");
    const json &services = constSection(m_config, "services");
    // A missing "services" section, or one held as an array, finds nothing and answers the error.
    // A found entry is answered as stored.
    const auto it = services.find(name);
    if (it == services.end())
        invalidParams("unknown service \"" + name + "\"");
    return *it;
}

json JsonRpcService::sensorList(const json &params) const
{
    // Only a JSON true selects active sensors; "active": 1 does not, since nlohmann compares a
    // number and a boolean as unequal.
    const bool activeOnly = params.is_object() && params.value("active", false) == true;
    json result = json::object();
    for (const json &sensor : constSection(m_config, "sensors")) {
        if (!activeOnly || field(sensor, "active", false) == true)
            result[idKey(sensor, "sensorId")] = sensorRecord(sensor);
    }
    return result;
}

json JsonRpcService::sensorValues(const json &params) const
{
    const int sensorId = intParam(params, "sensorID");
    json result = json::object();
    for (const json &sensor : constSection(m_config, "sensors")) {
        // A sensor without an id matches sensorID 0, and one whose id is a text never matches.
        // Values of every matching sensor are merged, keyed by their rawId.
        if (field(sensor, "sensorId", 0) != sensorId)
            continue;
        for (const json &value : field(sensor, "values", json::array()))
            result[idKey(value, "rawId")] = value;
    }
    return result;
}

json JsonRpcService::sensorChoices(const json &params) const
{
    const int configId = intParam(params, "configID");
    json result = json::object();
    for (const json &sensor : constSection(m_config, "sensors")) {
        const json configIds = field(sensor, "configIDs", json::array());
        // configIDs are compared with the asked id as numbers, so an entry of 5 or 5.0 matches 5.
        if (configIds.is_array()
            && std::find(configIds.begin(), configIds.end(), json(configId)) != configIds.end())
            result[idKey(sensor, "sensorId")] = sensorRecord(sensor);
    }
    return result;
}

json JsonRpcService::sensorCorrection(const json &params) const
{
    // Corrections are keyed "sensorID:rawID", for example "3:7"; writeSensorCorrection and the
    // mapping methods build keys the same way.
    const std::string key
        = std::to_string(intParam(params, "sensorID")) + ':' + std::to_string(intParam(params, "rawID"));
    const json &corrections = constSection(m_config, "corrections");
    const auto it = corrections.find(key);
    if (it != corrections.end())
        return *it;
    // Some boxes answer null for a sensor that holds no correction yet.
    if (m_boat->scenario().value(QLatin1String("noCorrectionAnswersNull")).toBool())
        return nullptr;
    // Otherwise the identity correction is answered: k = 1, d = 0.
    return json {{"k", 1.0}, {"d", 0.0}};
}

json JsonRpcService::writeSensorCorrection(const json &params)
{
    const int sensorId = intParam(params, "sensorID");
    const int rawId = intParam(params, "rawID");
    const int type = intParam(params, "type");
    const json &correction = member(params, "correction");
    if (!correction.is_object())
        invalidParams("\"correction\" must be an object");
    if (type == 1) {
        // A linear correction needs numeric "k" and "d"; further members are checked but not
        // stored.
        if (!correction.value("k", json()).is_number() || !correction.value("d", json()).is_number())
            invalidParams("\"correction\" needs the numbers \"k\" and \"d\"");
    } else if (type == 2) {
        // A table: every member is one point, x as decimal text, y a number.
        for (auto it = correction.begin(); it != correction.end(); ++it) {
            if (!isPointKey(it.key()))
                invalidParams("point key \"" + it.key() + "\" is no decimal number");
            if (!it->is_number())
                invalidParams("point \"" + it.key() + "\" needs a number");
        }
    } else {
        invalidParams("only linear corrections (type 1) and point tables (type 2) are known");
    }

    // A missing or non-object entry starts as the identity correction before the new values are
    // applied.
    json &stored = section(m_config, "corrections")[std::to_string(sensorId) + ':' + std::to_string(rawId)];
    if (!stored.is_object())
        stored = json {{"k", 1.0}, {"d", 0.0}};
    if (type == 1) {
        // The table of points stays.
        stored["k"] = correction["k"];
        stored["d"] = correction["d"];
        return nullptr;
    }
    // A table keeps only k and d from the stored entry, and its points replace all earlier ones.
    // For example, {"k": 2, "d": 0, "1.0": 3} written with {"2.5": 4} becomes {"k": 2, "d": 0,
    // "2.5": 4}. Point keys are decimal text, so they can never overwrite k or d.
    json replaced = {{"k", stored.value("k", json(1.0))}, {"d", stored.value("d", json(0.0))}};
    for (auto it = correction.begin(); it != correction.end(); ++it)
        replaced[it.key()] = *it;
    stored = std::move(replaced);
    return nullptr;
}

bool JsonRpcService::isPointKey(const std::string &key)
{
    // Keys of up to 64 characters are accepted.
    if (key.empty() || key.size() > 64)
        return false;
    // Decimal text only ("1e3", "0x10", "inf" and blanks are no keys).
    for (const char c : key) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
            return false;
    }
    char *end = nullptr;
    // strtod must consume the whole key: "1.2.3" stops at the second dot and "-" consumes nothing,
    // so both are refused.
    const double x = std::strtod(key.c_str(), &end);
    return end == key.c_str() + key.size() && std::isfinite(x);
}

json JsonRpcService::sensorMapping(const json &params) const
{
    const std::string key
        = std::to_string(intParam(params, "sensorID")) + ':' + std::to_string(intParam(params, "rawID"));
    const json &mappings = constSection(m_config, "mappings");
    const auto it = mappings.find(key);
    // An unmapped pair, or a stored value that is not an integer, answers 0.
    return it != mappings.end() && it->is_number_integer() ? *it : json(0);
}

json JsonRpcService::writeSensorMapping(const json &params)
{
    const std::string key
        = std::to_string(intParam(params, "sensorID")) + ':' + std::to_string(intParam(params, "rawID"));
    const json &mapId = member(params, "mapID");
    // A null mapID removes the pair; erasing a key that is not there changes nothing.
    if (mapId.is_null()) {
        section(m_config, "mappings").erase(key);
        return nullptr;
    }
    const int id = intParam(params, "mapID");
    section(m_config, "mappings")[key] = id;
    return nullptr;
}

json JsonRpcService::configSetting(const json &params) const
{
    const json &settings = constSection(m_config, "settings");
    const auto it = settings.find(std::to_string(intParam(params, "configID")));
    // An unknown configID answers an empty object, not an error.
    return it != settings.end() ? *it : json::object();
}

json JsonRpcService::writeConfigSetting(const json &params)
{
    const int configId = intParam(params, "configID");
    const std::string name = stringParam(params, "name");
    const json &value = member(params, "value");
    // Settings are grouped under the configID as text; a non-object group is replaced by an empty
    // one first.
    json &settings = section(m_config, "settings")[std::to_string(configId)];
    if (!settings.is_object())
        settings = json::object();
    // null removes the setting: an absent key is how pages read "off".
    if (value.is_null())
        settings.erase(name);
    else
        settings[name] = value;
    return nullptr;
}

json JsonRpcService::liveData() const
{
    json result = json::object();
    // db_time is the wall clock in milliseconds since the epoch at the time of the call.
    result["db_time"] = QDateTime::currentMSecsSinceEpoch();
    for (const int id : m_boat->ids()) {
        const SimValue *value = m_boat->find(id);
        // Values with status 0 are left out, and every other value keeps its own format.
        if (value && value->status != 0)
            result[std::to_string(id)] = simValueToJson(*value);
    }
    return result;
}

json JsonRpcService::correctionPoints(const json &params) const
{
    const std::string type = stringParam(params, "type");
    const json &tables = constSection(m_config, "correctionPoints");
    // Reads look up any stored table name; writes accept only TWA, TWS and BS.
    const auto it = tables.find(type);
    if (it == tables.end())
        invalidParams("unknown correction table \"" + type + "\"");
    return *it;
}

json JsonRpcService::writeCorrectionPoint(const json &params)
{
    const std::string type = stringParam(params, "type");
    if (type != "TWA" && type != "TWS" && type != "BS")
        invalidParams("unknown correction table \"" + type + "\"");
    const json &x = member(params, "x");
    const json &y = member(params, "y");
    // z and note are optional, and field makes an absent one null; a null z deletes the point.
    const json z = field(params, "z", nullptr);
    if (!x.is_number() || !y.is_number() || !(z.is_null() || z.is_number()))
        invalidParams("\"x\", \"y\" and \"z\" must be numbers (\"z\" may be null)");
    const json note = field(params, "note", nullptr);
    if (!note.is_null() && !note.is_string())
        invalidParams("\"note\" must be null or text");
    json &table = m_config["correctionPoints"][type];
    if (!table.is_array())
        table = json::array();
    // One point per (x, y): a number replaces or adds it, null deletes it.
    const auto same = [&](const json &point) {
        // Coordinates are compared as doubles, so x = 1 and x = 1.0 name the same point.
        return point.is_object() && point.value("x", json()).is_number() && point.value("y", json()).is_number()
            && point["x"].get<double>() == x.get<double>() && point["y"].get<double>() == y.get<double>();
    };
    const auto it = std::find_if(table.begin(), table.end(), same);
    if (z.is_null()) {
        if (it != table.end())
            table.erase(it);
        return nullptr;
    }
    // m_clock, when set, supplies the timestamp in seconds instead of the wall clock.
    const qint64 now = m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
    json point = {{"x", x}, {"y", y}, {"z", z}, {"changed", now}};
    if (note.is_string())
        point["note"] = note;
    // A replaced point keeps its place in the table; a new point goes to the end.
    if (it != table.end())
        *it = std::move(point);
    else
        table.push_back(std::move(point));
    return nullptr;
}

HttpResponse JsonRpcService::serveHttp(const HttpRequest &request)
{
    const RpcDispatcher::Reply reply = m_dispatcher->process(request.body);
    HttpResponse response;
    response.status = reply.httpStatus;
    response.body = reply.body;
    response.delayMs = reply.delayMs;
    // With m_holdHttp set, every answer waits until HttpService::releaseHeld is called.
    response.held = m_holdHttp;
    // Any status other than 200 goes out as plain text, whatever the body holds.
    if (reply.httpStatus != 200)
        response.contentType = QByteArrayLiteral("text/plain");
    if (!reply.location.isEmpty())
        response.headers.append({QByteArrayLiteral("Location"), reply.location});
    if (response.status == 200 && response.body.isEmpty())
        response.status = 204; // a notification
    return response;
}
