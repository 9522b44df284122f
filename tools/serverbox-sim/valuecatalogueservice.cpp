/*
 * Serves the value catalogue held in m_catalogue as JSON-RPC results. reload turns the scenario's
 * "valueCatalogue" section, or the built-in resource, into text, parses it and hands it to
 * setCatalogue, which makes sure "groups" and "values" are arrays so that no reader has to check
 * for them. The readers walk "values" in order and skip entries that are not objects or have no
 * integer "id". valueConfig starts from the dashboard's answer and lays the catalogue's names and
 * groups over it. reload runs at construction and again on each scenarioLoaded signal, so user
 * names written into the catalogue last only until the next scenario.
 */
#include "valuecatalogueservice.h"

#include "boatstate.h"
#include "dashboardservice.h"
#include "rpcdispatcher.h"
#include "simresource.h"

#include <QJsonDocument>

#include <string>

namespace {

using nlohmann::json;

[[noreturn]] void invalidParams(const std::string &why)
{
    // -32602 is the JSON-RPC invalid-params code; the third member carries the reason.
    throw RpcDispatcher::Error {-32602, "Invalid params", why};
}

std::string stringParam(const json &params, const char *key)
{
    // find is called only on an object; for any other params the end iterator stands in, so the
    // check below rejects it.
    const auto it = params.is_object() ? params.find(key) : params.end();
    if (!params.is_object() || it == params.end() || !it->is_string())
        invalidParams(std::string("\"") + key + "\" must be a string");
    return it->get<std::string>();
}

// Absent means false (the QML values page leaves "factory" out).
bool boolParam(const json &params, const char *key)
{
    const auto it = params.is_object() ? params.find(key) : params.end();
    // A missing key means false only when params is an object; null or array params are rejected.
    if (params.is_object() && it == params.end())
        return false;
    if (!params.is_object() || !it->is_boolean())
        invalidParams(std::string("\"") + key + "\" must be a boolean");
    return it->get<bool>();
}

std::string text(const json &object, const char *key)
{
    // A missing or non-string member reads as an empty string, so a "userName" of "" counts as no
    // user name.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The name a value goes by: its factory name, or for the user its own name
// when it has one.
std::string nameOf(const json &value, bool factory)
{
    const std::string user = text(value, "userName");
    // For {"name": "Depth", "userName": "Keel depth"}, factory true gives "Depth" and false gives
    // "Keel depth"; without a userName both give "Depth".
    return factory || user.empty() ? text(value, "name") : user;
}

bool inGroup(const json &value, const std::string &group)
{
    const auto groups = value.find("groups");
    // A value without a "groups" array belongs to no group.
    if (groups == value.end() || !groups->is_array())
        return false;
    for (const json &name : *groups) {
        if (name.is_string() && name.get<std::string>() == group)
            return true;
    }
    return false;
}

std::string joinedGroups(const json &value)
{
    std::string joined;
    const auto groups = value.find("groups");
    if (groups == value.end() || !groups->is_array())
        return joined;
    for (const json &name : *groups) {
        // Non-string entries are skipped without leaving an empty slot: ["Engine", 3, "Electrics"]
        // gives "Engine,Electrics".
        if (!name.is_string())
            continue;
        if (!joined.empty())
            joined += ',';
        joined += name.get<std::string>();
    }
    return joined;
}

} // namespace

ValueCatalogueService::ValueCatalogueService(BoatState *boat, DashboardService *dashboard, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_dashboard(dashboard)
{
    // The catalogue is filled before the connection, so it is usable right after construction.
    reload();
    connect(m_boat, &BoatState::scenarioLoaded, this, &ValueCatalogueService::reload);
}

void ValueCatalogueService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getValueGroups"),
                               [this](const json &) { return valueGroups(); });
    dispatcher->registerMethod(QStringLiteral("getGroupValues"),
                               [this](const json &params) { return groupValues(params); });
    dispatcher->registerMethod(QStringLiteral("findValueByName"),
                               [this](const json &params) { return findValueByName(params); });
    dispatcher->registerMethod(QStringLiteral("getValueConfig"),
                               [this](const json &params) { return valueConfig(params); });
}

QByteArray ValueCatalogueService::defaultCatalogue()
{
    return readSimResource(QStringLiteral(":/serverbox-sim/value-catalogue.json"), QByteArrayLiteral("{}"));
}

void ValueCatalogueService::reload()
{
    const QJsonValue section = m_boat->scenario().value(QLatin1String("valueCatalogue"));
    // A section that is not an object falls back to the built-in catalogue; an object section is
    // serialised compactly so that both cases are parsed the same way.
    const QByteArray text = section.isObject()
        ? QJsonDocument(section.toObject()).toJson(QJsonDocument::Compact)
        : defaultCatalogue();
    // With exceptions off, text that is not JSON parses to a discarded value, which is not an
    // object, so setCatalogue leaves an empty catalogue.
    setCatalogue(json::parse(text.cbegin(), text.cend(), nullptr, false));
}

void ValueCatalogueService::setCatalogue(const json &catalogue)
{
    m_catalogue = catalogue.is_object() ? catalogue : json::object();
    // value() yields null for a missing key, so a missing or non-array "groups" is replaced by an
    // empty array.
    if (!m_catalogue.value("groups", json()).is_array())
        m_catalogue["groups"] = json::array();
    if (!m_catalogue.value("values", json()).is_array())
        m_catalogue["values"] = json::array();
}

const json &ValueCatalogueService::values() const
{
    // The const operator[] needs the key to exist; setCatalogue always creates both "groups" and
    // "values".
    return m_catalogue["values"];
}

json ValueCatalogueService::valueGroups() const
{
    json groups = json::array();
    // Group names that are not strings are dropped from the answer.
    for (const json &name : m_catalogue["groups"]) {
        if (name.is_string())
            groups.push_back(name);
    }
    return groups;
}

json ValueCatalogueService::groupValues(const json &params) const
{
    const std::string group = stringParam(params, "group");
    const bool factory = boolParam(params, "factory");
    json names = json::array();
    // The values keep the catalogue's order; two values of the same name both appear.
    for (const json &value : values()) {
        if (value.is_object() && inGroup(value, group))
            names.push_back(nameOf(value, factory));
    }
    return names;
}

json ValueCatalogueService::findValueByName(const json &params) const
{
    const std::string name = stringParam(params, "name");
    const bool factory = boolParam(params, "factory");
    // The first value with the name wins. With factory false, a value that has a user name is not
    // found by its factory name: "Depth" renamed "Keel depth" answers 0 for {"name": "Depth"}.
    for (const json &value : values()) {
        if (value.is_object() && value.value("id", json()).is_number_integer()
            && nameOf(value, factory) == name)
            return value["id"];
    }
    return 0;
}

json ValueCatalogueService::valueConfig(const json &params) const
{
    // The catalogue's names and groups laid over one dashboard entry.
    const auto extend = [](json &entry, const json *value) {
        if (!entry.is_object())
            entry = json::object();
        // The dashboard's Name is kept unless it has none or the user renamed the value; a user
        // name always wins.
        if (value && (!entry.contains("Name") || !text(*value, "userName").empty()))
            entry["Name"] = nameOf(*value, false);
        // Every extended entry gets "Group", "" when the catalogue does not know the value.
        entry["Group"] = value ? joinedGroups(*value) : std::string();
    };
    const auto find = [this](const std::string &id) -> const json * {
        for (const json &value : values()) {
            if (value.is_object() && value.value("id", json()).is_number_integer()
                && std::to_string(value["id"].get<int>()) == id)
                return &value;
        }
        return nullptr;
    };

    json result = m_dashboard->valueConfig(params);
    if (params.is_object() && params.contains("valueID")) {
        const json &asked = params["valueID"];
        // A string id is used as it is, any other JSON is turned into text: 123 becomes "123".
        const json *value = find(asked.is_string() ? asked.get<std::string>() : asked.dump());
        // An id that neither the dashboard nor the catalogue knows keeps the dashboard's empty
        // answer instead of becoming {"Group": ""}.
        if (value || !result.empty())
            extend(result, value);
        return result;
    }
    for (const json &value : values()) {
        if (value.is_object() && value.value("id", json()).is_number_integer())
            extend(result[std::to_string(value["id"].get<int>())], &value);
    }
    for (auto it = result.begin(); it != result.end(); ++it) {
        // Only entries the catalogue did not extend lack "Group"; they get an empty one so every
        // entry has it.
        if (!it->contains("Group"))
            extend(*it, nullptr);
    }
    return result;
}
