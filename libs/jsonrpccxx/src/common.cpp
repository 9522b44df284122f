/*
 * Builds JSON-RPC errors as exceptions. toCompactText renders any JSON value on one line. The
 * constructor keeps the code, message and data and prepares the text "code: message", with the
 * data appended when there is any. fromJson turns the error object of a response into such an
 * exception; it falls back to internal_error when the object lacks an integer code that fits an
 * int or a string message.
 */
#include "jsonrpccxx/common.h"

#include <limits>

namespace jsonrpccxx {

std::string toCompactText(const json &value)
{
    // An indent of -1 gives one line with no breaks, and non-ASCII characters are kept as they
    // are. Invalid UTF-8 is replaced instead of making dump throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

JsonRpcException::JsonRpcException(int code, const std::string &message, const json &data)
    : m_code(code)
    , m_message(message)
    , m_data(data)
    , m_text(std::to_string(code) + ": " + message)
{
    // A null data adds nothing. For example, JsonRpcException(-32601, "Method not found", json())
    // gives the text "-32601: Method not found".
    if (!m_data.is_null())
        m_text += ", data: " + toCompactText(m_data);
}

JsonRpcException JsonRpcException::fromJson(const json &error)
{
    if (error.is_object()) {
        const auto code = error.find("code");
        const auto message = error.find("message");
        if (code != error.end() && code->is_number_integer() && message != error.end()
            && message->is_string()) {
            // An unsigned code is above every int; a signed one may be out of range too.
            const bool fits = code->is_number_unsigned()
                ? code->get<json::number_unsigned_t>()
                    <= json::number_unsigned_t(std::numeric_limits<int>::max())
                : code->get<json::number_integer_t>() >= std::numeric_limits<int>::min()
                    && code->get<json::number_integer_t>() <= std::numeric_limits<int>::max();
            // A code of 5000000000 fails this check, so get<int> is never asked to narrow it, and
            // the object falls through to internal_error.
            if (fits) {
                const auto data = error.find("data");
                return JsonRpcException(code->get<int>(), message->get<std::string>(),
                                        data != error.end() ? *data : json());
            }
        }
    }
    return JsonRpcException(
        internal_error,
        R"(invalid error response: "code" (negative number) and "message" (string) are required)");
}

} // namespace jsonrpccxx
