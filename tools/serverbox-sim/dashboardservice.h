#pragma once

#include <nlohmann/json.hpp>

#include <QObject>
#include <QString>

class BoatState;
class RpcDispatcher;

// The server box's dashboard settings as the instrument views read them over
// JSON-RPC: monitor configurations, layouts, the element settings of each
// preset and the value configurations. They come from the scenario's
// "dashboard" section:
//   "valueConfig": {"<data id>": {value configuration}, ...}
//   "layouts":     {"<layoutType>": {"<layoutNr>": {"<position>": [x, y, w, h]}}}
//   "monitors":    {"<monitorNr>": {"config": {...}, "presets": {"<presetNr>": [element settings]}}}
class DashboardService : public QObject
{
    Q_OBJECT
public:
    DashboardService(BoatState *boat, QObject *parent = nullptr);

    // Registers "getMonitorConfig", "getLayout", "getView" and "getValueConfig".
    void registerMethods(RpcDispatcher *dispatcher);
    // One line for the simulator's list of surfaces.
    QString describe() const;

    // "monitorNr": the monitor's configuration; {} for an unknown monitor.
    nlohmann::json monitorConfig(const nlohmann::json &params) const;
    // "layoutType", "layoutNr": position -> [x, y, width, height], the
    // positions ordered as text ("10" before "2"); {} for an unknown layout.
    nlohmann::json layout(const nlohmann::json &params) const;
    // "monitorNr", "presetNr", "count": the element settings of the preset's
    // first `count` positions (fewer when the preset holds fewer).
    nlohmann::json view(const nlohmann::json &params) const;
    // Without "valueID": every value's configuration by data id in decimal.
    // With "valueID" (decimal text or number): that value's; {} when unknown.
    nlohmann::json valueConfig(const nlohmann::json &params) const;

private:
    void reload();
    nlohmann::json valueConfigOf(int id) const;

    BoatState *m_boat;
    nlohmann::json m_dashboard;
};
