#include "serversession.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QVariant>

namespace {

int currentGeneration = 0;
int currentBox = 0;
ServerSession::Run *innermost = nullptr; // main thread only

const char noticeProperty[] = "serverSessionNotice";

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

ServerSession::Run::Run()
    : Run(currentGeneration, currentBox)
{
}

ServerSession::Run::Run(int generation, int box)
    : m_generation(generation)
    , m_box(box)
{
    enter();
}

ServerSession::Run::Run(ClosingWrites closing)
    : m_generation(closedOwner)
    , m_box(closing.box)
    , m_closing(true)
{
    enter();
}

void ServerSession::Run::enter()
{
    m_counted = onMainThread();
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
    if (m_closing)
        return m_box != currentBox;
    return m_generation != currentGeneration;
}

bool ServerSession::Run::forAnotherBox() const
{
    return (m_generation == closedOwner && !m_closing) || m_box != currentBox;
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

int ServerSession::boxGeneration()
{
    return currentBox;
}

void ServerSession::advance(Change change, const QString &reason, Run *goesOn)
{
    ++currentGeneration;
    if (change == Change::OtherServer)
        ++currentBox;
    if (goesOn && goesOn->m_generation != closedOwner) {
        goesOn->m_generation = currentGeneration;
        goesOn->m_box = currentBox;
    }
    qDebug().noquote() << "ServerSession:" << reason << "- what began before acts for the server no more";
    emit instance()->advanced(currentGeneration);
}

const ServerSession::Run *ServerSession::currentRun()
{
    return onMainThread() ? innermost : nullptr;
}

bool ServerSession::onlyReads(const QString &method)
{
    return method.startsWith(QLatin1String("get")) || method.startsWith(QLatin1String("find"))
        || method.startsWith(QLatin1String("list"));
}

bool ServerSession::mayCall(const char *method, const char *client)
{
    if (!onMainThread() || !innermost)
        return true;
    const QString name = QString::fromUtf8(method ? method : "(no method)");
    if (!innermost->stale()) {
        if (!onlyReads(name))
            ++innermost->m_writes;
        return true;
    }
    qDebug().noquote() << QString::fromUtf8(client ? client : "ServerInterface") + QLatin1Char(':') << name
                       << "not sent: the page or server it was meant for has gone";
    dropped(name);
    return false;
}

void ServerSession::dropped(const QString &method)
{
    if (!onMainThread() || !innermost)
        return;
    emit instance()->callRefused(method, innermost->m_writes > 0, innermost->m_userAction);
}

void ServerSession::markNotice(QObject *box)
{
    if (box)
        box->setProperty(noticeProperty, true);
}

bool ServerSession::isNotice(const QObject *box)
{
    return box && box->property(noticeProperty).toBool();
}
