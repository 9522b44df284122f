/*
 * Serves alarm runtime data and button configurations over the JSON-RPC dispatcher, using state
 * loaded from the boat scenario. reload reads the scenario's "alarms" section again each time the
 * boat loads a scenario, and a section of the wrong shape becomes empty defaults. Tests then
 * override that state with setActiveAlarms, scriptAlarmStates or setButtonConfig. Each
 * "AlarmState" read takes the front of m_states, and only the last entry stays to answer later
 * reads.
 */
#include "alarmservice.h"

#include "boatstate.h"
#include "rpcdispatcher.h"

#include <QJsonDocument>

namespace {

using nlohmann::json;

[[noreturn]] void invalidParams(const std::string &why)
{
    // Thrown out of the handler to the dispatcher; -32602 is the JSON-RPC code for invalid params.
    throw RpcDispatcher::Error {-32602, "Invalid params", why};
}

// A name or id parameter, as text or as a whole number.
std::string textParam(const json &params, const char *key)
{
    if (!params.is_object())
        invalidParams("parameters must be an object");
    const auto it = params.find(key);
    if (it == params.end())
        invalidParams(std::string("\"") + key + "\" is missing");
    if (it->is_string())
        return it->get<std::string>();
    // An integer id is returned as its JSON text, so 2 and "2" find the same button.
    if (it->is_number_integer())
        return it->dump();
    invalidParams(std::string("\"") + key + "\" must be a string");
}

} // namespace

AlarmService::AlarmService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_states {json::array()}
    , m_buttons(json::object())
{
    reload();
    connect(m_boat, &BoatState::scenarioLoaded, this, &AlarmService::reload);
}

void AlarmService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getRuntimeData"),
                               [this](const json &params) { return runtimeData(params); });
    dispatcher->registerMethod(QStringLiteral("getButtonConfig"),
                               [this](const json &params) { return buttonConfig(params); });
}

void AlarmService::reload()
{
    const QJsonObject alarms = m_boat->scenario().value(QLatin1String("alarms")).toObject();
    json section
        = json::parse(QJsonDocument(alarms).toJson(QJsonDocument::Compact).toStdString(), nullptr, false);
    if (!section.is_object())
        section = json::object();
    setActiveAlarms(section.value("active", json::array()));
    m_buttons = section.value("buttons", json::object());
    if (!m_buttons.is_object())
        m_buttons = json::object();
}

void AlarmService::setActiveAlarms(const json &ids)
{
    scriptAlarmStates({ids});
}

void AlarmService::scriptAlarmStates(const std::deque<json> &states)
{
    // An empty script becomes one empty list, which keeps m_states non-empty so that front()
    // always has an entry.
    m_states = states.empty() ? std::deque<json> {json::array()} : states;
}

void AlarmService::setButtonConfig(const std::string &buttonId, const json &config)
{
    m_buttons[buttonId] = config;
}

json AlarmService::runtimeData(const json &params)
{
    const std::string name = textParam(params, "name");
    if (name != "AlarmState")
        throw RpcDispatcher::Error {-32602, "Invalid params", "no runtime data \"" + name + "\""};
    json state = m_states.front();
    // With states [A, B], reads return A, then B, then B again.
    if (m_states.size() > 1)
        m_states.pop_front();
    return state;
}

json AlarmService::buttonConfig(const json &params) const
{
    const auto it = m_buttons.find(textParam(params, "buttonID"));
    return it == m_buttons.end() ? json::object() : *it;
}
