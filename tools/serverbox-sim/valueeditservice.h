#pragma once

#include <nlohmann/json.hpp>

#include <QObject>

class JsonRpcService;
class RpcDispatcher;
class ValueCatalogueService;

// What the values page changes on the server box, on the JSON-RPC dispatcher:
//   "getValueDefinition" {valueID}          one value's factory configuration
//                                           (without parameters the whole
//                                           definition document, as before)
//   "getValueUserChanges" {valueID}         the members the user changed, or null
//   "getValueFilter" {valueID}              the smoothing factor alpha in force
//   "writeValueFilter" {valueID, filter}
//   "writeValueConfig" {valueID, name, value}  a member of the value's
//                                           configuration; null restores the
//                                           definition's
//   "getDataType"                           the data types by type id: "type",
//                                           "Unit", "units", "Filtered"; with
//                                           {typeID} that type's entry alone
//   "writeDataType" {typeID, "name": "Unit", value}  the type's global unit,
//                                           one of its "units"
//   "getValueConfig"                        the catalogue's, with the changes
// An unknown value id or member, or a parameter of the wrong kind, is answered
// with -32602. The data types are a built-in table.
class ValueEditService : public QObject
{
    Q_OBJECT
public:
    ValueEditService(JsonRpcService *rpc, ValueCatalogueService *catalogue, QObject *parent = nullptr);

    // Registers its methods; after the catalogue, whose "getValueConfig" it extends.
    void registerMethods(RpcDispatcher *dispatcher);

    static nlohmann::json defaultDataTypes();
    // Value id (as text) -> changed members.
    const nlohmann::json &userChanges() const { return m_changes; }
    // Value id (as text) -> alpha.
    const nlohmann::json &filters() const { return m_filters; }

    nlohmann::json definition(int id) const;
    nlohmann::json &dataTypes() { return m_dataTypes; }
    nlohmann::json dataType(const nlohmann::json &params) const;
    void writeDataType(const nlohmann::json &params);
    nlohmann::json valueConfig(const nlohmann::json &params) const;
    void writeValueConfig(const nlohmann::json &params);

public slots:
    // A newly loaded boat starts without user changes and filters.
    void clearChanges();

private:
    // The table's key of the parameters' "typeID"; -32602 for a missing or unknown one.
    std::string typeKey(const nlohmann::json &params) const;

    JsonRpcService *m_rpc;
    ValueCatalogueService *m_catalogue;
    nlohmann::json m_dataTypes;
    nlohmann::json m_changes = nlohmann::json::object();
    nlohmann::json m_filters = nlohmann::json::object();
};
