#pragma once

#include <nlohmann/json.hpp>

#include <QObject>
#include <QString>

#include <functional>

class BoatState;
class RpcDispatcher;

// The server box's dashboard settings as the instrument views read them over
// JSON-RPC: monitor configurations, layouts, the element settings of each
// preset and the value configurations. They come from the scenario's
// "dashboard" section:
//   "valueConfig": {"<data id>": {value configuration}, ...}
//   "layouts":     {"<layoutType>": {"<layoutNr>": {"<position>": [x, y, w, h]}}}
//   "monitors":    {"<monitorNr>": {"config": {...}, "presets": {"<presetNr>": [element settings]}}}
//   "instruments": {"<serial>": {"Position", "Location", "Layout", "Orientation", "Type"}}
// The display configuration window changes a monitor's configuration with
// "writeMonitorConfig" and "writeMonitorLayout"; the display list registers,
// numbers, names and deletes displays with "registerInstrument",
// "writeInstrumentData" and "deleteInstrument". A new scenario restores both.
class DashboardService : public QObject
{
    Q_OBJECT
public:
    DashboardService(BoatState *boat, QObject *parent = nullptr);

    // Registers "getMonitorConfig", "getLayout", "getView", "getValueConfig",
    // "getInstrumentData", "writeMonitorConfig", "writeMonitorLayout",
    // "registerInstrument", "deleteInstrument" and "writeInstrumentData".
    void registerMethods(RpcDispatcher *dispatcher);
    // The boat's preset table ("getPresetConfig"), which "writeMonitorConfig"
    // checks a "Preset" against; without it every preset is refused.
    void setPresetTable(std::function<nlohmann::json()> presets) { m_presets = std::move(presets); }
    // One line for the simulator's list of surfaces.
    QString describe() const;

    // "monitorNr" (and "layoutType", which changes nothing): the monitor's
    // configuration; {} for an unknown monitor.
    nlohmann::json monitorConfig(const nlohmann::json &params) const;
    // "layoutType", "layoutNr": position -> [x, y, width, height], the
    // positions ordered as text ("10" before "2"); {} for an unknown layout.
    // "layoutType" alone: every layout of the type, keyed "Layout<n>" in text
    // order ("Layout10" before "Layout2").
    nlohmann::json layout(const nlohmann::json &params) const;
    // Without "serial": every registered display's record by serial; with
    // "serial": that record, {} when unknown.
    nlohmann::json instrumentData(const nlohmann::json &params) const;
    // {"monitorNr", "name", "value"}: "Preset" (a preset of the boat's table),
    // "ContextSwitch" and "Frame" (bool), "DayBackground" (text),
    // "TextSizeFactor" (number, 0.3 to 3.0). Anything else is refused with
    // -32602 and changes nothing.
    void writeMonitorConfig(const nlohmann::json &params);
    // {"monitorNr", "presetNr", "layoutNr"}: "Preset<n>" becomes {"Layout":
    // layoutNr}; the layout must be one of the layout type of the display
    // registered at that position.
    void writeMonitorLayout(const nlohmann::json &params);
    // {"serial", "layoutType", "orientation"}: a new display at position 0
    // without a location; "layoutType" is a display model ("KR508" or "ZA36")
    // and "orientation" "L" or "P". A serial already registered is refused.
    void registerInstrument(const nlohmann::json &params);
    // {"serial"}: forgets a registered display.
    void deleteInstrument(const nlohmann::json &params);
    // {"serial", "name", "value"}: "Position" (an integer from 0 to 32) or
    // "Location" (a text) of a registered display.
    void writeInstrumentData(const nlohmann::json &params);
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
    std::function<nlohmann::json()> m_presets;
};
