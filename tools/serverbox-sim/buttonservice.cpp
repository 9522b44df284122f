/*
 * Keeps the button configurations as one nlohmann JSON object, rebuilt from the scenario's
 * "buttons" section at construction and on each scenarioLoaded, and serves them through the
 * dispatcher's "getButtonConfig". setButtonConfig changes an entry until the next reload.
 */
#include "buttonservice.h"

#include "boatstate.h"
#include "rpcdispatcher.h"

#include <QJsonDocument>

using nlohmann::json;

ButtonService::ButtonService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_buttons(json::object())
{
    reload();
    connect(m_boat, &BoatState::scenarioLoaded, this, &ButtonService::reload);
}

void ButtonService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getButtonConfig"),
                               [this](const json &params) { return buttonConfig(params); });
}

void ButtonService::reload()
{
    const QJsonObject buttons = m_boat->scenario().value(QLatin1String("buttons")).toObject();
    // Converted through compact JSON text with exceptions off, so a failed parse yields a
    // discarded value that the check below turns into an empty object.
    m_buttons
        = json::parse(QJsonDocument(buttons).toJson(QJsonDocument::Compact).toStdString(), nullptr, false);
    if (!m_buttons.is_object())
        m_buttons = json::object();
}

void ButtonService::setButtonConfig(const std::string &buttonId, const json &config)
{
    m_buttons[buttonId] = config;
}

json ButtonService::buttonConfig(const json &params) const
{
    // A null parameter or an empty object answers every button.
    if (params.is_null() || (params.is_object() && params.empty()))
        return m_buttons;
    const auto id = params.is_object() ? params.find("buttonID") : params.end();
    std::string key;
    if (params.is_object() && id != params.end() && id->is_string())
        key = id->get<std::string>();
    else if (params.is_object() && id != params.end() && id->is_number_integer())
        key = id->dump();
    else
        throw RpcDispatcher::Error {-32602, "Invalid params", "\"buttonID\" must be a string"};
    const auto it = m_buttons.find(key);
    // An unknown id answers an empty object, not an error.
    return it == m_buttons.end() ? json::object() : *it;
}
