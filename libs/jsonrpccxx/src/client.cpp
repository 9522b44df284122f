#include "jsonrpccxx/client.h"

#include <limits>
#include <utility>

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

// Builds the reply document in one linear pass and refuses a reply nested
// deeper than maxReplyDepth at the point where the limit is crossed: before
// opening a container inside more than maxReplyDepth open ones, and before a
// member name or a value there. Converting and writing JSON recurse once per
// level, so such a reply could otherwise exhaust the stack.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<json>
{
    using Base = nlohmann::detail::json_sax_dom_parser<json>;

public:
    explicit DepthLimitedBuilder(json &result)
        : Base(result)
    {
    }

    bool null() { return check() && Base::null(); }
    bool boolean(bool value) { return check() && Base::boolean(value); }
    bool number_integer(json::number_integer_t value) { return check() && Base::number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return check() && Base::number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t &text)
    {
        return check() && Base::number_float(value, text);
    }
    bool string(json::string_t &value) { return check() && Base::string(value); }
    bool binary(json::binary_t &value) { return check() && Base::binary(value); }
    bool key(json::string_t &value) { return check() && Base::key(value); }
    bool start_object(std::size_t elements)
    {
        check();
        ++m_depth;
        return Base::start_object(elements);
    }
    bool start_array(std::size_t elements)
    {
        check();
        ++m_depth;
        return Base::start_array(elements);
    }
    bool end_object()
    {
        --m_depth;
        return Base::end_object();
    }
    bool end_array()
    {
        --m_depth;
        return Base::end_array();
    }

private:
    bool check() const
    {
        if (m_depth > maxReplyDepth)
            throw JsonRpcException(jsonrpccxx::parse_error,
                                   "invalid JSON response from server: nested deeper than "
                                       + std::to_string(maxReplyDepth) + " levels");
        return true;
    }

    int m_depth = 0;
};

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
        DepthLimitedBuilder builder(reply);
        json::sax_parse(replyText, &builder);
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
            return {replyId->get<int>(), std::move(*result)};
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
