#pragma once

#include <nlohmann/json.hpp>

#include <QObject>

#include <deque>

class BoatState;
class RpcDispatcher;

// The server box's alarm surface on the JSON-RPC dispatcher:
//   "getRuntimeData" {"name": "AlarmState"}: the ids of the active alarms, a
//       list of strings ("#<data id>" for a value alarm, a button id for a
//       general alarm); other runtime data names are answered with an error;
//   "getButtonConfig" {"buttonID"}: the configuration of one button
//       ({"Description": ...}), {} for an unknown button.
// The scenario's "alarms" section gives the start:
//   {"active": ["#106", "2"], "buttons": {"2": {"Description": "..."}}}
// Tests script what "AlarmState" reports, one list per read.
class AlarmService : public QObject
{
    Q_OBJECT
public:
    explicit AlarmService(BoatState *boat, QObject *parent = nullptr);

    // Registers "getRuntimeData" and "getButtonConfig".
    void registerMethods(RpcDispatcher *dispatcher);

    // What "AlarmState" reports from now on.
    void setActiveAlarms(const nlohmann::json &ids);
    // A sequence: each read of "AlarmState" takes the next list, and the last
    // one stays.
    void scriptAlarmStates(const std::deque<nlohmann::json> &states);
    nlohmann::json activeAlarms() const { return m_states.front(); }

    void setButtonConfig(const std::string &buttonId, const nlohmann::json &config);

    nlohmann::json runtimeData(const nlohmann::json &params);
    nlohmann::json buttonConfig(const nlohmann::json &params) const;

private:
    void reload();

    BoatState *m_boat;
    std::deque<nlohmann::json> m_states; // never empty
    nlohmann::json m_buttons;
};
