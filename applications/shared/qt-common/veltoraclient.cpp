/*
 * Passes each JSON-RPC request through ConfigManager::rpcCall and returns the reply bytes as text;
 * no call is made while ConfigManager reports no connection.
 */
#include "veltoraclient.h"

#include "configmanager.h"

#include <jsonrpccxx/common.h>

#include <QByteArray>

std::string VeltoraClient::Send(const std::string &request)
{
    if (!ConfigManager::isConnected())
        throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error, "no connection to ConfigServer");
    QByteArray reply;
    ConfigManager::rpcCall(QByteArray::fromStdString(request), reply);
    return reply.toStdString();
}
