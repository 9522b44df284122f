#pragma once

#include <string>

namespace jsonrpccxx {

// Carries one JSON-RPC request text to the server and returns the reply text.
// Transport failures are reported by throwing JsonRpcException (code -32000).
class IClientConnector
{
public:
    virtual ~IClientConnector() = default;
    virtual std::string Send(const std::string &request) = 0;
};

} // namespace jsonrpccxx
