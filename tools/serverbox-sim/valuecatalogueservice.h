#pragma once

#include <nlohmann/json.hpp>

#include <QObject>

class BoatState;
class DashboardService;
class RpcDispatcher;

// The server box's value catalogue on the JSON-RPC dispatcher, as the value
// picker browses it:
//   "getValueGroups"                   the group names in the box's order
//   "getGroupValues" {group, factory}  the names of a group's values, in order
//                                      ("factory" left out: false)
//   "findValueByName" {name, factory}  the id of the value of that name, 0 when unknown
//   "getValueConfig"                   the dashboard's value configurations, each
//                                      with "Group" (its groups joined by ",")
// Every value has a factory name and may have a user name; "factory" true asks
// for the factory names, false for the names the user sees (the user name when
// set). A parameter of the wrong type or a missing one is answered with -32602;
// like every method, each can be given a scripted fault on the dispatcher.
//
// The catalogue comes from the scenario's "valueCatalogue" section, or from the
// built-in one when the scenario has none:
//   {"groups": ["Navigation", ...],
//    "values": [{"id": 123, "name": "factory name", "userName": "optional",
//                "groups": ["Electrics", "Engine"]}, ...]}
// A value may name groups that "getValueGroups" does not list.
class ValueCatalogueService : public QObject
{
    Q_OBJECT
public:
    ValueCatalogueService(BoatState *boat, DashboardService *dashboard, QObject *parent = nullptr);

    // Registers the three catalogue methods and "getValueConfig" (in place of
    // the dashboard's, whose entries it extends).
    void registerMethods(RpcDispatcher *dispatcher);

    static QByteArray defaultCatalogue();
    // Replaces the catalogue; an invalid document leaves an empty one.
    void setCatalogue(const nlohmann::json &catalogue);
    const nlohmann::json &catalogue() const { return m_catalogue; }
    // The scenario's catalogue again (the built-in one when it has none),
    // without the names the user gave.
    void reload();

    nlohmann::json valueGroups() const;
    nlohmann::json groupValues(const nlohmann::json &params) const;
    nlohmann::json findValueByName(const nlohmann::json &params) const;
    nlohmann::json valueConfig(const nlohmann::json &params) const;

private:
    const nlohmann::json &values() const;

    BoatState *m_boat;
    DashboardService *m_dashboard;
    nlohmann::json m_catalogue;
};
