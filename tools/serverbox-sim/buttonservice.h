#pragma once

#include <nlohmann/json.hpp>

#include <QObject>

#include <string>

class BoatState;
class RpcDispatcher;

// The server box's button configurations on the JSON-RPC dispatcher:
// "getButtonConfig" {"buttonID"} answers the configuration of one button
// ({"Description": ...}), {} for an unknown button; without parameters it
// answers every button's record by id. A general alarm in
// "AlarmState" is named by the description of its button. They come from the
// scenario's "buttons" section: {"<button id>": {"Description": "..."}, ...}
class ButtonService : public QObject
{
    Q_OBJECT
public:
    explicit ButtonService(BoatState *boat, QObject *parent = nullptr);

    // Registers "getButtonConfig".
    void registerMethods(RpcDispatcher *dispatcher);

    void setButtonConfig(const std::string &buttonId, const nlohmann::json &config);
    // "buttonID" as text or as a whole number; none: every record by id.
    nlohmann::json buttonConfig(const nlohmann::json &params) const;
    nlohmann::json &buttons() { return m_buttons; }

private:
    void reload();

    BoatState *m_boat;
    nlohmann::json m_buttons;
};
