#pragma once

#include "jsonnumbers.h"
#include "rpcdispatcher.h"

#include <nlohmann/json.hpp>

#include <string>

// Reading a JSON-RPC request's named parameters; a missing member or one of
// the wrong kind is answered with the error -32602 "Invalid params".
namespace RpcParams {

[[noreturn]] inline void invalidParams(const std::string &why)
{
    throw RpcDispatcher::Error {-32602, "Invalid params", why};
}

inline const nlohmann::json &member(const nlohmann::json &params, const char *key)
{
    if (!params.is_object())
        invalidParams("parameters must be an object");
    const auto it = params.find(key);
    if (it == params.end())
        invalidParams(std::string("\"") + key + "\" is missing");
    return *it;
}

inline int intParam(const nlohmann::json &params, const char *key)
{
    const nlohmann::json &value = member(params, key);
    if (!value.is_number_integer() || !fitsInt(value))
        invalidParams(std::string("\"") + key + "\" must be an integer");
    return value.get<int>();
}

inline std::string stringParam(const nlohmann::json &params, const char *key)
{
    const nlohmann::json &value = member(params, key);
    if (!value.is_string())
        invalidParams(std::string("\"") + key + "\" must be a string");
    return value.get<std::string>();
}

} // namespace RpcParams
