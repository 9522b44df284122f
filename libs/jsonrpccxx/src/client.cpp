#include "jsonrpccxx/client.h"

#include <limits>

namespace jsonrpccxx {

namespace {

std::string buildRequest(const int *id, const std::string &name, const json &params)
{
    // json objects keep their members sorted, so the text comes out in
    // alphabetical member order.
    json request = json::object();
    if (id)
        request["id"] = *id;
    request["jsonrpc"] = "2.0";
    request["method"] = name;
    if (!params.is_null() && !(params.is_object() && params.empty()))
        request["params"] = params;
    return toCompactText(request);
}

constexpr int maxReplyDepth = 512;

bool isInt(const json &value)
{
    if (value.is_number_unsigned())
        return value.get<json::number_unsigned_t>()
            <= json::number_unsigned_t(std::numeric_limits<int>::max());
    if (value.is_number_integer())
        return value.get<json::number_integer_t>() >= std::numeric_limits<int>::min()
            && value.get<json::number_integer_t>() <= std::numeric_limits<int>::max();
    return false;
}

} // namespace

JsonRpcClient::JsonRpcClient(IClientConnector &connector, version v)
    : m_connector(connector)
    , m_version(v)
{
}

std::string JsonRpcClient::send(const std::string &request)
{
    try {
        return m_connector.Send(request);
    } catch (const JsonRpcException &) {
        throw;
    } catch (const std::exception &e) {
        throw JsonRpcException(server_error, e.what());
    }
}

JsonResponse JsonRpcClient::CallMethod(int id, const std::string &name, const json &params)
{
    const std::string replyText = send(buildRequest(&id, name, params));

    json reply;
    try {
        // Converting and writing JSON recurse once per level: a reply nested
        // deeper than any real one is refused before it can exhaust the stack.
        reply = json::parse(replyText, [](int depth, json::parse_event_t, json &) {
            if (depth > maxReplyDepth)
                throw JsonRpcException(parse_error,
                                       "invalid JSON response from server: nested deeper than "
                                           + std::to_string(maxReplyDepth) + " levels");
            return true;
        });
    } catch (const json::exception &e) {
        throw JsonRpcException(parse_error, std::string("invalid JSON response from server: ") + e.what());
    }

    if (reply.is_object()) {
        // A null "error" beside a result is how some servers say "no error".
        const auto error = reply.find("error");
        if (error != reply.end() && !error->is_null()) {
            if (error->is_string())
                throw JsonRpcException(internal_error, error->get<std::string>());
            throw JsonRpcException::fromJson(*error);
        }
        const auto result = reply.find("result");
        const auto replyId = reply.find("id");
        if (result != reply.end() && replyId != reply.end()) {
            if (!isInt(*replyId))
                throw JsonRpcException(internal_error, R"(invalid server response: "id" is not an integer)");
            return {replyId->get<int>(), *result};
        }
    }
    throw JsonRpcException(internal_error,
                           R"(invalid server response: neither "result" nor "error" fields found)");
}

void JsonRpcClient::CallNotification(const std::string &name, const json &params)
{
    send(buildRequest(nullptr, name, params));
}

} // namespace jsonrpccxx
