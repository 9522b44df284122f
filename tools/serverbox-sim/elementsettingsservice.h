#pragma once

#include <nlohmann/json.hpp>

#include <QObject>
#include <QString>

class BoatState;
class ValueEditService;
class RpcDispatcher;

// The settings of the dashboard elements as the element menus read and write
// them. The elements of each preset start from the scenario's
// "dashboard.monitors.<n>.presets" lists and change with every write:
//   "getElementConfig" {layoutType, monitorNr, presetNr, elementNr}
//        one element (element n is the n-th entry of the preset's list); {} past the end
//   "getView" {monitorNr, presetNr, count}
//        the first `count` elements of a preset, each as "getElementConfig" serves it
//   "writeElementConfig" {monitorNr, presetNr, elementNr, name, value}
//        one key of one element; displays, presets and elements are made on first write
//   "getElementGlobal" {element} / "writeElementGlobal" {element, name, value}
//        the settings shared by every element of one type
// An element is served as one merged map: its stored keys, then the globals of
// its "Element" type, then its value's configuration ("Name", "Unit", ...) with
// the user's changes that "writeValueConfig" makes (ValueEditService).
// Bad parameters are answered with -32602 and change nothing.
class ElementSettingsService : public QObject
{
    Q_OBJECT
public:
    ElementSettingsService(BoatState *boat, ValueEditService *values, QObject *parent = nullptr);

    // Registers the methods above; "getView" in place of the dashboard's.
    void registerMethods(RpcDispatcher *dispatcher);

    nlohmann::json elementConfig(const nlohmann::json &params) const;
    nlohmann::json view(const nlohmann::json &params) const;
    void writeElementConfig(const nlohmann::json &params);
    nlohmann::json elementGlobal(const nlohmann::json &params) const;
    void writeElementGlobal(const nlohmann::json &params);

    // The stored keys alone (without the merge), null when the element does not exist.
    nlohmann::json storedElement(int monitorNr, int presetNr, int elementNr) const;
    nlohmann::json globals() const { return m_globals; }

    // The thirteen element type names.
    static bool isElementType(const std::string &name);

private:
    void reload();
    nlohmann::json merged(const nlohmann::json &stored) const;

    BoatState *m_boat;
    ValueEditService *m_values;
    nlohmann::json m_monitors; // "<monitorNr>" -> "<presetNr>" -> [element settings]
    nlohmann::json m_globals; // "<type>" -> {settings}
};
