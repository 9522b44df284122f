/*
 * Exposes the "contexts" member of the shared server configuration through two dispatcher methods:
 * one returns the whole map, the other checks its parameters and overwrites one setting of a
 * context that already exists. Both work on the JSON held by the JsonRpcService, so a write is
 * seen by later reads. Bad input throws RpcDispatcher::Error with -32602.
 */
#include "contextservice.h"

#include "jsonrpcservice.h"
#include "rpcdispatcher.h"

namespace {

using nlohmann::json;

[[noreturn]] void invalidParams(const std::string &why)
{
    throw RpcDispatcher::Error {-32602, "Invalid params", why};
}

std::string textParam(const json &params, const char *key)
{
    const auto it = params.find(key);
    if (it == params.end() || !it->is_string() || it->get<std::string>().empty())
        invalidParams(std::string("\"") + key + "\" must be a non-empty string");
    return it->get<std::string>();
}

} // namespace

namespace ContextService {

json contextConfig(const json &config)
{
    const auto it = config.find("contexts");
    // A missing or non-object "contexts" reads as an empty object, not as an error.
    return it != config.end() && it->is_object() ? *it : json::object();
}

void writeContextConfig(json &config, const json &params)
{
    if (!params.is_object())
        invalidParams("parameters must be an object");
    const std::string context = textParam(params, "context");
    const std::string name = textParam(params, "name");
    const auto value = params.find("value");
    if (value == params.end())
        invalidParams("\"value\" is missing");
    // operator[] inserts a null "contexts" when absent; that fails the object check below, so the
    // request is refused as an unknown context.
    json &contexts = config["contexts"];
    if (!contexts.is_object() || !contexts.contains(context))
        invalidParams("unknown context \"" + context + "\"");
    json &settings = contexts[context];
    // A known context whose settings are not an object has them replaced by an empty object before
    // the setting is added.
    if (!settings.is_object())
        settings = json::object();
    settings[name] = *value;
}

void registerMethods(JsonRpcService *rpc, RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getContextConfig"),
                               [rpc](const json &) { return contextConfig(rpc->config()); });
    dispatcher->registerMethod(QStringLiteral("writeContextConfig"), [rpc](const json &params) {
        writeContextConfig(rpc->config(), params);
        return json();
    });
}

} // namespace ContextService
