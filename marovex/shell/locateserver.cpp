#include "locateserver.h"

#include "configmanager.h"
#include "serverports.h"
#include "serversession.h"

#include <QDebug>

LocateServer::LocateServer(QObject *parent)
    : QObject(parent)
    , m_httpPort(ServerPorts::httpPort())
{
    if (ConfigManager *link = ConfigManager::instance()) {
        connect(link, &ConfigManager::connectionToServer, this, &LocateServer::foundLocateServer);
        connect(link, &ConfigManager::connectionToServerLost, this, &LocateServer::foundLocateServer);
    }
    connect(ServerSession::instance(), &ServerSession::advanced, this, &LocateServer::generationChanged);
    foundLocateServer();
}

int LocateServer::generation() const
{
    return ServerSession::generation();
}

bool LocateServer::connected() const
{
    return ConfigManager::isConnected();
}

void LocateServer::foundLocateServer()
{
    const QString previous = m_serverAddress;
    m_serverAddress = ConfigManager::isConnected() ? ConfigManager::serverAddress().toString() : QString();
    if (m_serverAddress != previous) {
        emit serverAddressChanged();
        qDebug().noquote() << "LocateServer: found new server at" << m_serverAddress;
    }
    emit connectedChanged();
}
