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
//
// Data playback: "writeInputConfig" of the interface "simulation" sets its
// "mode" (a text, or null for off), "setDataTimeout" {"enabled": bool}
// switches the data time-outs (answers true), "resetDataInput" and
// "resetDataOutput" (no parameters, or an empty object) count resets. The
// state stands in the configuration under "dataPlayback": "mode", "dataTimeout",
// "inputResets" and "outputResets".
namespace IoSetupService {

void registerMethods(JsonRpcService *rpc, RpcDispatcher *dispatcher);

// Each throws RpcDispatcher::Error for bad parameters.
nlohmann::json q9PortMode(const nlohmann::json &config, const nlohmann::json &params);
void writeQ9PortMode(nlohmann::json &config, const nlohmann::json &params);
void writeInterfaceSetting(nlohmann::json &table, const nlohmann::json &params, bool input);
void writeOutputMap(nlohmann::json &table, const nlohmann::json &params);
void writeSimulationMode(nlohmann::json &config, const nlohmann::json &params);
nlohmann::json setDataTimeout(nlohmann::json &config, const nlohmann::json &params);
void resetData(nlohmann::json &config, const nlohmann::json &params, const char *counter);
// The "dataPlayback" member, with its defaults when the server has not been asked yet.
nlohmann::json playbackState(const nlohmann::json &config);

} // namespace IoSetupService
