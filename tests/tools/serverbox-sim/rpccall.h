#pragma once

#include "rpcdispatcher.h"

#include <nlohmann/json.hpp>

#include <string>

// JSON-RPC calls straight through the box's dispatcher, as every transport
// hands them on.

// A request for the method, without params.
inline nlohmann::json rpcRequest(const std::string &method)
{
    return {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}};
}

// A request for the method with the params as given (a null included).
inline nlohmann::json rpcRequest(const std::string &method, const nlohmann::json &params)
{
    nlohmann::json request = rpcRequest(method);
    request["params"] = params;
    return request;
}

// The dispatcher's reply to the request, parsed; a discarded value when the
// reply is no JSON.
inline nlohmann::json dispatch(RpcDispatcher &dispatcher, const nlohmann::json &request)
{
    const QByteArray reply = dispatcher.handle(QByteArray::fromStdString(request.dump()));
    return nlohmann::json::parse(reply.cbegin(), reply.cend(), nullptr, false);
}

// The reply to a call of the method with the params as given.
inline nlohmann::json rpcCall(RpcDispatcher &dispatcher, const std::string &method, const nlohmann::json &params)
{
    return dispatch(dispatcher, rpcRequest(method, params));
}
