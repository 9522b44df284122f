#pragma once

#include <jsonrpccxx/iclientconnector.h>

// Carries each JSON-RPC request as one frame over the configuration link.
class VeltoraClient : public jsonrpccxx::IClientConnector
{
public:
    // Throws jsonrpccxx::JsonRpcException (-32000, "no connection to
    // ConfigServer") while the link is down. The reply is empty when the
    // exchange failed.
    std::string Send(const std::string &request) override;
};
