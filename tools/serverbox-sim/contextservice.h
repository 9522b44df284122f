#pragma once

#include <nlohmann/json.hpp>

class JsonRpcService;
class RpcDispatcher;

// The server box's context switching on the JSON-RPC dispatcher: the member
// "contexts" of the server configuration maps each context name to its
// settings ("Preset", "Enabled", "Limit" ...). "getContextConfig" answers the
// whole map; "writeContextConfig" {"context", "name", "value"} sets one
// setting of a known context. Faults are scripted on the dispatcher.
namespace ContextService {

void registerMethods(JsonRpcService *rpc, RpcDispatcher *dispatcher);

nlohmann::json contextConfig(const nlohmann::json &config);
// Throws RpcDispatcher::Error for bad parameters or an unknown context.
void writeContextConfig(nlohmann::json &config, const nlohmann::json &params);

} // namespace ContextService
