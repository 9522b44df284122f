/*
 * Keeps the values page's edits on top of the catalogue: m_changes maps a value id as text to the
 * members the user set that differ from the definition, m_filters maps it to a smoothing factor,
 * and m_dataTypes holds the unit table of each data type. definition reads the catalogue's
 * configuration for one id and restores its factory name; the get and write methods for one value
 * call it before reading or storing, so an unknown id is rejected with -32602 first. valueConfig
 * lays m_changes over the catalogue's answer, and writeValueConfig records or drops a change and,
 * for "Name", writes the new name back into the catalogue as its "userName". clearChanges returns
 * all three to their starting state.
 */
#include "valueeditservice.h"

#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "rpcparams.h"
#include "valuecatalogueservice.h"

#include <algorithm>
#include <string>

namespace {

using nlohmann::json;

[[noreturn]] void invalidParams(const std::string &why)
{
    throw RpcDispatcher::Error {-32602, "Invalid params", why};
}

int valueIdParam(const json &params)
{
    const auto it = params.is_object() ? params.find("valueID") : params.end();
    // Only a JSON integer passes; 3.0 or "3" is rejected.
    if (!params.is_object() || it == params.end() || !it->is_number_integer())
        invalidParams("\"valueID\" must be an integer");
    return it->get<int>();
}

// The kind each member the page writes must have.
bool rightKind(const std::string &member, const json &value)
{
    if (member == "Name" || member == "Color" || member == "Description")
        return value.is_string();
    if (member == "LeadingZero")
        return value.is_boolean();
    if (member == "Unit" || member == "LeadingDigits" || member == "TrailingDigits" || member == "Type")
        return value.is_number_integer();
    // Members not listed here pass with any kind.
    return true;
}

bool writable(const std::string &member)
{
    // "Description" and "Type" are not writable, so writeValueConfig rejects them before their
    // kind is checked.
    return member == "Name" || member == "Color" || member == "LeadingZero" || member == "Unit"
        || member == "LeadingDigits" || member == "TrailingDigits";
}

} // namespace

ValueEditService::ValueEditService(JsonRpcService *rpc, ValueCatalogueService *catalogue, QObject *parent)
    : QObject(parent)
    , m_rpc(rpc)
    , m_catalogue(catalogue)
    , m_dataTypes(defaultDataTypes())
{
}

json ValueEditService::defaultDataTypes()
{
    // Keyed by type id as text, as JSON object keys are strings; "Unit" is the unit in force and
    // one of "units". Type "0" offers no unit, so writeDataType never succeeds for it, and ids not
    // listed, such as 7, are unknown.
    return {
        {"0", {{"type", "None"}, {"Unit", 0}, {"units", json::array()}, {"Filtered", false}}},
        {"1", {{"type", "Speed"}, {"Unit", 12}, {"units", {12, 17, 45}}, {"Filtered", true}}},
        {"2", {{"type", "Distance"}, {"Unit", 22}, {"units", {22, 44, 1}}, {"Filtered", false}}},
        {"3", {{"type", "Direction"}, {"Unit", 3}, {"units", {3}}, {"Filtered", true}}},
        {"4", {{"type", "Angle"}, {"Unit", 3}, {"units", {3}}, {"Filtered", true}}},
        {"5", {{"type", "Depth"}, {"Unit", 1}, {"units", {1, 6}}, {"Filtered", true}}},
        {"6", {{"type", "Temperature"}, {"Unit", 4}, {"units", {4, 5}}, {"Filtered", true}}},
        {"8", {{"type", "Pressure"}, {"Unit", 18}, {"units", {18, 2, 20, 27}}, {"Filtered", false}}},
        {"13", {{"type", "Force"}, {"Unit", 11}, {"units", {11, 42, 23}}, {"Filtered", true}}},
        {"26", {{"type", "Relative Speed"}, {"Unit", 12}, {"units", {12, 17, 45}}, {"Filtered", true}}},
        {"27", {{"type", "Volume"}, {"Unit", 48}, {"units", {48, 49}}, {"Filtered", false}}},
    };
}

std::string ValueEditService::typeKey(const json &params) const
{
    // The id is looked up as decimal text: typeID 8 finds "8".
    const std::string id = std::to_string(RpcParams::intParam(params, "typeID"));
    if (!m_dataTypes.contains(id))
        invalidParams("unknown data type " + id);
    return id;
}

json ValueEditService::dataType(const json &params) const
{
    // Null or {} answers the whole table; any other params must name a known typeID, so at() below
    // finds its key.
    if (params.is_null() || (params.is_object() && params.empty()))
        return m_dataTypes;
    return m_dataTypes.at(typeKey(params));
}

void ValueEditService::writeDataType(const json &params)
{
    const std::string id = typeKey(params);
    // A missing or non-string "name" compares unequal to "Unit" and is rejected.
    if (params.value("name", json()) != "Unit")
        invalidParams("only \"Unit\" can be written");
    const json value = params.value("value", json());
    json &type = m_dataTypes[id];
    const json &offered = type["units"];
    // Units are compared as JSON values: for type "1" with units [12, 17, 45], 17 is accepted and
    // 22 is not.
    if (!value.is_number_integer() || std::find(offered.begin(), offered.end(), value) == offered.end())
        invalidParams("not a unit of data type " + id + ": " + value.dump());
    // Only the unit in force changes; the list of units offered stays as it is.
    type["Unit"] = value;
}

void ValueEditService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getValueDefinition"), [this](const json &params) {
        // Only null params answer the whole document; {} goes on to valueIdParam and is rejected.
        if (params.is_null())
            return m_rpc->valueDefinitions();
        return definition(valueIdParam(params));
    });
    dispatcher->registerMethod(QStringLiteral("getValueUserChanges"), [this](const json &params) {
        const std::string id = std::to_string(valueIdParam(params));
        // The definition is asked for only to reject an unknown id; its result is discarded.
        definition(std::stoi(id));
        const auto it = m_changes.find(id);
        // No entry and an emptied entry both answer null.
        return it == m_changes.end() || it->empty() ? json() : *it;
    });
    dispatcher->registerMethod(QStringLiteral("getValueFilter"), [this](const json &params) {
        const int id = valueIdParam(params);
        definition(id);
        // A value without a written filter answers 0.0.
        return m_filters.value(std::to_string(id), json(0.0));
    });
    dispatcher->registerMethod(QStringLiteral("writeValueFilter"), [this](const json &params) {
        const int id = valueIdParam(params);
        definition(id);
        const json filter = params.value("filter", json());
        // Any number of at least 0 is accepted, integers too; there is no upper bound.
        if (!filter.is_number() || filter.get<double>() < 0)
            invalidParams("\"filter\" must be a number of at least 0");
        m_filters[std::to_string(id)] = filter;
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("writeValueConfig"), [this](const json &params) {
        writeValueConfig(params);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("getDataType"),
                               [this](const json &params) { return dataType(params); });
    dispatcher->registerMethod(QStringLiteral("writeDataType"), [this](const json &params) {
        writeDataType(params);
        // writeDataType answers true, where writeValueConfig and writeValueFilter answer null.
        return json(true);
    });
    // Same name as the catalogue's method; this valueConfig calls the catalogue's itself, which is
    // why these methods are registered after the catalogue's.
    dispatcher->registerMethod(QStringLiteral("getValueConfig"),
                               [this](const json &params) { return valueConfig(params); });
}

json ValueEditService::definition(int id) const
{
    // The catalogue's answer carries the user's name when one is set, so the loop below puts the
    // factory name back.
    json config = m_catalogue->valueConfig(json {{"valueID", id}});
    if (!config.is_object() || config.empty())
        invalidParams("unknown value " + std::to_string(id));
    // The factory name, not the one the user gave it.
    for (const json &value : m_catalogue->catalogue()["values"]) {
        // When several entries share the id, the last one's name stays.
        if (value.is_object() && value.value("id", json()) == id && value.value("name", json()).is_string())
            config["Name"] = value["name"];
    }
    // A definition always has "Description", "" when the catalogue and dashboard give none.
    if (!config.contains("Description"))
        config["Description"] = "";
    return config;
}

json ValueEditService::valueConfig(const json &params) const
{
    json result = m_catalogue->valueConfig(params);
    const auto overlay = [](json &config, const json &changes) {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            config[it.key()] = it.value();
    };
    if (params.is_object() && params.contains("valueID")) {
        const json &asked = params["valueID"];
        // Same id-to-text rule as the catalogue: 12 and "12" both give "12".
        const std::string id = asked.is_string() ? asked.get<std::string>() : asked.dump();
        // Changes are laid only over an existing configuration, so an id the catalogue does not
        // know stays unanswered.
        if (m_changes.contains(id) && result.is_object() && !result.empty())
            overlay(result, m_changes[id]);
        return result;
    }
    for (auto it = m_changes.begin(); it != m_changes.end(); ++it) {
        // Changes for ids missing from the catalogue's answer are left out instead of creating
        // entries.
        if (result.contains(it.key()))
            overlay(result[it.key()], it.value());
    }
    return result;
}

void ValueEditService::clearChanges()
{
    m_changes = json::object();
    m_filters = json::object();
    m_dataTypes = defaultDataTypes();
}

void ValueEditService::writeValueConfig(const json &params)
{
    const int id = valueIdParam(params);
    // The factory configuration both rejects an unknown id and gives the values a change is
    // compared against.
    const json factory = definition(id);
    const json name = params.value("name", json());
    if (!name.is_string() || !writable(name.get<std::string>()))
        invalidParams("\"name\" must name a member of the value's configuration");
    const std::string member = name.get<std::string>();
    if (!params.contains("value"))
        invalidParams("\"value\" is missing");
    const json &value = params["value"];
    // Null passes for any member; it means restoring the definition's value.
    if (!value.is_null() && !rightKind(member, value))
        invalidParams("\"value\" has the wrong kind for \"" + member + "\"");

    const std::string key = std::to_string(id);
    json &changes = m_changes[key];
    if (!changes.is_object())
        changes = json::object();
    // Writing the definition's own value drops the change, so only real differences are kept: with
    // factory Unit 12, writing 17 stores {"Unit": 17}, and writing 12 or null erases it.
    if (value.is_null() || (factory.contains(member) && factory[member] == value))
        changes.erase(member);
    else
        changes[member] = value;
    // An emptied entry is removed, so getValueUserChanges answers null and m_changes holds only
    // ids with changes.
    if (changes.empty())
        m_changes.erase(key);

    // A new name is the name the catalogue lists the value under.
    if (member == "Name") {
        // catalogue() is read-only, so a copy is edited and then handed to setCatalogue to replace
        // the whole catalogue.
        json catalogue = m_catalogue->catalogue();
        for (json &entry : catalogue["values"]) {
            if (!entry.is_object() || entry.value("id", json()) != id)
                continue;
            // Null or the factory name drops the user name, so the value is listed under its
            // factory name again; any other name is used by getGroupValues and findValueByName
            // without "factory".
            if (value.is_null() || value == entry.value("name", json()))
                entry.erase("userName");
            else
                entry["userName"] = value;
        }
        m_catalogue->setCatalogue(catalogue);
    }
}
