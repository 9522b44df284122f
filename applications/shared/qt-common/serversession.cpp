#include "serversession.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace {

int currentGeneration = 0;
ServerSession::Run *innermost = nullptr; // main thread only

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

ServerSession::Run::Run()
    : Run(ServerSession::generation())
{
}

ServerSession::Run::Run(int generation)
    : m_generation(generation)
    , m_counted(onMainThread())
{
    if (!m_counted)
        return;
    m_outer = innermost;
    innermost = this;
}

ServerSession::Run::~Run()
{
    if (m_counted)
        innermost = m_outer;
}

bool ServerSession::Run::stale() const
{
    return m_generation != currentGeneration;
}

ServerSession *ServerSession::instance()
{
    static ServerSession session;
    return &session;
}

int ServerSession::generation()
{
    return currentGeneration;
}

void ServerSession::advance(const QString &reason)
{
    ++currentGeneration;
    if (onMainThread() && innermost && innermost->m_generation != closedOwner)
        innermost->m_generation = currentGeneration;
    qDebug().noquote() << "ServerSession:" << reason << "- what began before acts for the server no more";
    emit instance()->advanced(currentGeneration);
}

const ServerSession::Run *ServerSession::currentRun()
{
    return onMainThread() ? innermost : nullptr;
}

bool ServerSession::currentRunStale()
{
    const Run *run = currentRun();
    return run && run->stale();
}

bool ServerSession::mayCall(const char *method)
{
    if (!onMainThread() || !innermost)
        return true;
    if (!innermost->stale()) {
        ++innermost->m_calls;
        return true;
    }
    innermost->m_refused = true;
    const QString name = QString::fromUtf8(method ? method : "(no method)");
    qDebug().noquote() << "ServerInterface:" << name
                       << "not sent: the page or server it was meant for has gone";
    emit instance()->callRefused(name, innermost->m_calls > 0, innermost->m_userAction);
    return false;
}
