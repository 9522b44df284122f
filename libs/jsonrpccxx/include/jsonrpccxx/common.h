#pragma once

#include <nlohmann/json.hpp>

#include <exception>
#include <string>

namespace jsonrpccxx {

using json = nlohmann::json;

// The error codes of JSON-RPC 2.0; server_error is also used for transport
// failures of the connectors.
enum error_type {
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    internal_error = -32603,
    server_error = -32000,
    invalid = 0,
};

enum class version { v2 };

// Every failure of a call. what() is the code in decimal, ": " and the
// message, followed by ", data: " and the data as JSON text when there is data.
class JsonRpcException : public std::exception
{
public:
    JsonRpcException(int code, const std::string &message, const json &data = nullptr);

    int Code() const { return m_code; }
    const std::string &Message() const { return m_message; }
    const json &Data() const { return m_data; }
    const char *what() const noexcept override { return m_text.c_str(); }

    // The exception an "error" member of a reply stands for. An error that is
    // not an object with an integer code and a text message gives an
    // internal_error saying so.
    static JsonRpcException fromJson(const json &error);

private:
    int m_code;
    std::string m_message;
    json m_data;
    std::string m_text;
};

// Compact JSON text that never throws: invalid UTF-8 is replaced.
std::string toCompactText(const json &value);

} // namespace jsonrpccxx
