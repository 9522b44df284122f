#pragma once

#include <nlohmann/json.hpp>

#include <QObject>

class BacklightService;
class BoatState;
class ButtonService;
class JsonRpcService;
class RpcDispatcher;

// What the server and hardware setup pages of Marovex change on the box:
//   "writeService"          {"name", "value"}: "Simulation" (one of the
//                           "SimulationOptions" values or "off"),
//                           "RawDataLogging" (bool), "SimulationOptions" (a
//                           map of texts), "PIN" (text); other services the
//                           box has keep their kind. Unknown names are refused.
//                           Switching recording off offers its playback.
//   "getPolarTables"        {key: {"sailId", "name", "active"}}
//   "setActivePolarTable"   {"sailID"}: moves "active"; an unknown id is an error
//   "getButtonConfig"       without parameters: every button's record by id
//   "writeButtonConfig"     {"buttonID", "name", "value"}
//   "resetValueAlarm", "writeRuntimeData" {"name", "value"} for "AlarmState",
//                           "ForceStandby" and "ForceSleep" (an empty object resets)
//                           and "ScreenMode" ("active", "standby", "sleep" or
//                           "setup", which BacklightService serves)
//   "getBacklightConfig"    {}: {"frontlight"}; {"group"}: {"mode", "brightness"}
//   "writeBacklightConfig"  {"name", "value"[, "group"]}
//   "getBacklightGroups"    {"1".."6": {"minimum"}}
//   "getPresetConfig"       {"1".."n": {"Name"}}: the boat's presets
//   "getActivePreset"       the active preset's number
//   "setActivePreset"       {"preset"}: 1 to n
//   "writePresetConfig"     {"preset", "name": "Name", "value"}: a text renames,
//                           null restores the default name
//   "cancelManOverboard"    clears the man-overboard position (1360, 1361)
//   "writeService" also     "StandbyTimeout", "SleepTimeout" (whole seconds, not
//                           negative), "Cloud_Logging" (bool), "BoatName"
//                           ({"name", "ChangedBy"} texts)
//   "getRuntimeData"        {"name"}: "ScreenMode" and "Cloud" from here, the
//                           others from the backlight service
//   "writeRuntimeData"      also "ScreenMode": "active", "standby" or "sleep"
//                           (a change of "ScreenMode", written or scripted, is
//                           announced by screenModeChanged: the box pushes 0x82)
//   "writeSensorName"       {"sensorID", "name"}: renames a sensor of the
//                           configuration's "sensors"
//   "getSerialNumber"       the box's serial number (scenario "serialNumber")
// Bad parameters or values are answered with -32602. Every call is in the
// dispatcher's call log, in order.
//
// The state comes from the scenario's "polarTables" ({key: record}),
// "backlightConfig" ({"frontlight", "groups": {"1": {"mode", "brightness",
// "minimum"}, ...}}), "boatPresets" ({"1": {"Name"}, ...}, the presets' default
// names; four presets without it) and "runtime" ({"ForceStandby": {...}, "ForceSleep":
// {...}, "valueAlarm": bool, "ScreenMode", "Cloud": {"Cloud_Status",
// "Bytes_Transmitted"}}) sections; the buttons are ButtonService's and
// the services the JSON-RPC configuration's.
class SetupPagesService : public QObject
{
    Q_OBJECT
public:
    SetupPagesService(BoatState *boat, JsonRpcService *rpc, ButtonService *buttons,
                      BacklightService *backlight, QObject *parent = nullptr);

    void registerMethods(RpcDispatcher *dispatcher);

    nlohmann::json &polarTables() { return m_polarTables; }
    nlohmann::json &backlightConfig() { return m_backlight; }
    // "ForceStandby", "ForceSleep"
    nlohmann::json runtimeData(const std::string &name) const
    {
        return m_runtime.value(name, nlohmann::json());
    }
    bool valueAlarmActive() const { return m_valueAlarm; }
    // Scripts runtime data ("Cloud", "ScreenMode") as the box would change it.
    void setRuntimeData(const std::string &name, const nlohmann::json &value);
    std::string serialNumber() const { return m_serialNumber; }
    nlohmann::json writeSensorName(const nlohmann::json &params);

    nlohmann::json writeService(const nlohmann::json &params);
    nlohmann::json setActivePolarTable(const nlohmann::json &params);
    nlohmann::json writeButtonConfig(const nlohmann::json &params);
    nlohmann::json writeRuntimeData(const nlohmann::json &params);
    nlohmann::json backlightConfig(const nlohmann::json &params) const;
    nlohmann::json writeBacklightConfig(const nlohmann::json &params);
    nlohmann::json backlightGroups() const;
    nlohmann::json &presets() { return m_presets; }
    int activePreset() const { return m_activePreset; }
    nlohmann::json setActivePreset(const nlohmann::json &params);
    nlohmann::json writePresetConfig(const nlohmann::json &params);

signals:
    // "ScreenMode" took another value, by "writeRuntimeData" or setRuntimeData.
    void screenModeChanged();

private:
    void reload();
    void setScreenMode(const nlohmann::json &value);

    BoatState *m_boat;
    JsonRpcService *m_rpc;
    ButtonService *m_buttons;
    BacklightService *m_backlightLevels;
    nlohmann::json m_polarTables;
    nlohmann::json m_backlight;
    nlohmann::json m_runtime;
    nlohmann::json m_presets;
    nlohmann::json m_defaultPresets;
    int m_activePreset = 1;
    std::string m_serialNumber;
    bool m_valueAlarm = false;
};
