#include "locateserver.h"

#include "configmanager.h"
#include "marovexapplication.h"
#include "serverports.h"
#include "serversession.h"

#include <QDebug>

#include <utility>

LocateServer::LocateServer(QObject *parent)
    : QObject(parent)
    , m_httpPort(ServerPorts::httpPort())
{
    if (ConfigManager *link = ConfigManager::instance()) {
        connect(link, &ConfigManager::connectionToServer, this, &LocateServer::foundLocateServer);
        connect(link, &ConfigManager::connectionToServerLost, this, &LocateServer::foundLocateServer);
    }
    connect(ServerSession::instance(), &ServerSession::advanced, this, &LocateServer::generationChanged);
    connect(ServerSession::instance(), &ServerSession::advanced, this, &LocateServer::resumeWaiting);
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
    if (ConfigManager::isConnected())
        resumeWaiting();
}

QVariant LocateServer::acting() const
{
    return QVariant::fromValue(MarovexApplication::acting());
}

bool LocateServer::maySend(const QString &method) const
{
    return ServerSession::mayCall(method.toUtf8().constData(), "WebAPI");
}

void LocateServer::resume(const QVariant &acting, QJSValue function)
{
    if (!function.isCallable()) {
        qWarning() << "LocateServer: resume() without a function";
        return;
    }
    if (!ConfigManager::isConnected()) {
        m_waiting.append({acting, function});
        return;
    }
    call(acting, function);
}

void LocateServer::resumeWaiting()
{
    // Once: what the functions do may bring more.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &[acting, function] : waiting)
        call(acting, function);
}

void LocateServer::call(const QVariant &acting, QJSValue function) const
{
    QJSValue result;
    if (acting.canConvert<MarovexApplication::Acting>()) {
        const MarovexApplication::ActingFor resumed(acting.value<MarovexApplication::Acting>());
        result = function.call();
    } else {
        // No record of the code that asked: it runs as the code of now.
        qWarning() << "LocateServer: resume() without what the code acted for; it runs as the code of now";
        result = function.call();
    }
    // The engine would have reported an exception thrown in a handler.
    if (result.isError()) {
        qWarning().noquote() << result.property(QStringLiteral("fileName")).toString() + QLatin1Char(':')
                + result.property(QStringLiteral("lineNumber")).toString() + QStringLiteral(": ")
                + result.toString();
    }
}

bool LocateServer::ownerDeleted(const QVariant &acting) const
{
    if (!acting.canConvert<MarovexApplication::Acting>())
        return false;
    const MarovexApplication::Acting asked = acting.value<MarovexApplication::Acting>();
    return asked.hadOwner && !asked.owner;
}

void LocateServer::dropped(const QString &method) const
{
    ServerSession::dropped(method);
}
