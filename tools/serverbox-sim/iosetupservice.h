#pragma once

#include <nlohmann/json.hpp>

class JsonRpcService;
class RpcDispatcher;

// The Q9 device's serial ports and the server box's data interfaces on the
// JSON-RPC dispatcher. The server configuration holds "q9Ports" (port number
// to mode), "inputConfig" and "outputConfig" (interface key to interface
// object: "Name", "Enabled", "Static", "Description", "Address", "Port",
// "Registers", "Mapable", "Mapping"). Reads answer from there, writes change
// it; a parameter of the wrong kind, an unknown port, mode, interface or
// setting is answered with an error. Faults are scripted on the dispatcher.
namespace IoSetupService {

void registerMethods(JsonRpcService *rpc, RpcDispatcher *dispatcher);

// Each throws RpcDispatcher::Error for bad parameters.
nlohmann::json q9PortMode(const nlohmann::json &config, const nlohmann::json &params);
void writeQ9PortMode(nlohmann::json &config, const nlohmann::json &params);
void writeInterfaceSetting(nlohmann::json &table, const nlohmann::json &params, bool input);
void writeOutputMap(nlohmann::json &table, const nlohmann::json &params);

} // namespace IoSetupService
