/*
 * Gives QML a view of the configuration link and a way to tie asynchronous answers back to the
 * code that asked. beginStep() records what the running code acts for and may open a numbered step
 * that holds the user's page. resume() queues the answer's function until the link is up and the
 * lock is judged. resumeWaiting() then runs each queued function under its recorded acting and
 * ends its step. The open step ids live in a file-level set that endStep() empties one id at a
 * time.
 */
#include "locateserver.h"

#include "configmanager.h"
#include "globalstate.h"
#include "marovexapplication.h"
#include "menumanager.h"
#include "serverports.h"
#include "serversession.h"

#include <QDebug>
#include <QMetaEnum>
#include <QSet>

#include <utility>

namespace {

// The user's steps that hold their page and have not ended; main thread
// only.
QSet<quint64> &openSteps()
{
    // Ids of user steps begun but not yet ended. Removal from this set is what makes ending happen
    // once.
    static QSet<quint64> steps;
    return steps;
}

// Incremented before use, so the first step is 1 and 0 never names an open step.
quint64 lastStep = 0;

} // namespace

LocateServer::LocateServer(QObject *parent)
    : QObject(parent)
    , m_httpPort(ServerPorts::httpPort())
{
    // Without a ConfigManager only the lock and session connections below are made.
    if (ConfigManager *link = ConfigManager::instance()) {
        connect(link, &ConfigManager::connectionToServer, this, &LocateServer::foundLocateServer);
        // Losing the link is handled like finding it: hearLink() reads the new state.
        connect(link, &ConfigManager::connectionToServerLost, this, &LocateServer::foundLocateServer);
    }
    connect(GlobalState::instance(), &GlobalState::LockJudgedChanged, this, &LocateServer::resumeIfReady);
    connect(ServerSession::instance(), &ServerSession::advanced, this, &LocateServer::generationChanged);
    // resumeWaiting() does not test linkReady(), so after an advance every waiting function runs
    // at once.
    connect(ServerSession::instance(), &ServerSession::advanced, this, &LocateServer::resumeWaiting);
    // Picks up a link that was already up before this object existed.
    foundLocateServer();
}

int LocateServer::generation() const
{
    return ServerSession::generation();
}

bool LocateServer::connected() const
{
    return m_connected;
}

void LocateServer::foundLocateServer()
{
    hearLink();
    resumeIfReady();
}

void LocateServer::resumeIfReady()
{
    if (linkReady())
        resumeWaiting();
}

void LocateServer::hearLink()
{
    const QString previous = m_serverAddress;
    const bool wasConnected = m_connected;
    m_connected = ConfigManager::isConnected();
    m_serverAddress = m_connected ? ConfigManager::serverAddress().toString() : QString();
    // The address is emitted before connectedChanged, and it is empty while disconnected.
    if (m_serverAddress != previous) {
        emit serverAddressChanged();
        qDebug().noquote() << "LocateServer: found new server at" << m_serverAddress;
    }
    if (m_connected != wasConnected)
        emit connectedChanged();
}

bool LocateServer::linkReady()
{
    // Asks the link itself rather than m_connected, so the answer holds before hearLink() has run.
    return ConfigManager::isConnected() && GlobalState::instance()->lockJudged();
}

QVariant LocateServer::beginStep() const
{
    MarovexApplication::Acting acting = MarovexApplication::acting();
    // Only a user's action with an owning page gets a step id and holds that page.
    if (acting.userAction && acting.owner) {
        acting.step = ++lastStep;
        openSteps().insert(acting.step);
        MenuManager::instance()->stepBegun(acting.owner);
    }
    return QVariant::fromValue(acting);
}

void LocateServer::endStep(const QVariant &acting) const
{
    if (!acting.canConvert<MarovexApplication::Acting>())
        return;
    // Once: a step is resumed, or ended on its failure.
    const MarovexApplication::Acting ended = acting.value<MarovexApplication::Acting>();
    // A second end for the same step, or an end after resume(), finds nothing to remove and
    // returns.
    if (ended.step == 0 || !openSteps().remove(ended.step))
        return;
    if (ended.owner)
        MenuManager::instance()->stepEnded(ended.owner);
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
    m_waiting.append({acting, function});
    resumeIfReady();
}

void LocateServer::resumeWaiting()
{
    if (m_waiting.isEmpty())
        return;
    // QML learns it is connected before any waiting function runs, so what the function chains is
    // sent.
    if (linkReady() && !m_connected)
        hearLink();
    // Once: what the functions do may bring more.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &[acting, function] : waiting) {
        call(acting, function);
        endStep(acting);
    }
}

void LocateServer::call(const QVariant &acting, QJSValue function) const
{
    QJSValue result;
    if (acting.canConvert<MarovexApplication::Acting>()) {
        // resumed lives across function.call(), so the function runs as the recorded code.
        const MarovexApplication::ActingFor resumed(acting.value<MarovexApplication::Acting>());
        result = function.call();
    } else {
        // No record of the code that asked: it runs as the code of now.
        qWarning() << "LocateServer: resume() without what the code acted for; it runs as the code of now";
        result = function.call();
    }
    // The engine would have reported an exception thrown in a handler.
    if (result.isError()) {
        // Logged as "file:line: message".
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
    // A page that was recorded and has since become null. Code recorded without a page never
    // counts as deleted.
    return asked.hadOwner && !asked.owner;
}

void LocateServer::dropped(const QString &method) const
{
    ServerSession::dropped(method);
}

void LocateServer::notStored(const QString &what, int why, int httpStatus) const
{
    // An int that names no NotStored value is refused here and not passed on.
    if (!QMetaEnum::fromType<ServerSession::NotStored>().valueToKey(why)) {
        qWarning() << "LocateServer: notStored() with an unknown reason" << why;
        return;
    }
    ServerSession::notStored(what, ServerSession::NotStored(why), httpStatus);
}

bool LocateServer::onlyReads(const QString &method) const
{
    return ServerSession::onlyReads(method);
}
