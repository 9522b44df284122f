#pragma once

#include "common.h"
#include "iclientconnector.h"

#include <string>

namespace jsonrpccxx {

struct JsonResponse
{
    int id = 0;
    json result;
};

// A JSON-RPC 2.0 client over one connector. Requests are written compact with
// their members in alphabetical order; "params" is left out when the
// parameters are null or an empty object. Replies are not matched by id.
// Every failure leaves as JsonRpcException, nothing else.
class JsonRpcClient
{
public:
    JsonRpcClient(IClientConnector &connector, version v);

    JsonRpcClient(const JsonRpcClient &) = delete;
    JsonRpcClient &operator=(const JsonRpcClient &) = delete;

    // Sends a call and returns the reply's result and id.
    JsonResponse CallMethod(int id, const std::string &name, const json &params = nullptr);
    // Sends a notification; the reply text, if any, is not looked at.
    void CallNotification(const std::string &name, const json &params = nullptr);

private:
    std::string send(const std::string &request);

    IClientConnector &m_connector;
    version m_version;
};

} // namespace jsonrpccxx
