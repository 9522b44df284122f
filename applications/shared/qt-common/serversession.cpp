/*
 * Tracks whether main-thread code still acts for the current server and page. Each Run links
 * itself in as innermost and unlinks when destroyed, so runs must end in reverse order of
 * creation. Call counts the requests in flight on the innermost run. mayCall refuses requests from
 * a stale run, one whose generation moved on, whose page the closed test reports closed, or whose
 * link dropped during a call, and reports refused writes through callRefused. Other threads skip
 * all of this.
 */
#include "serversession.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QVariant>

namespace {

// Raised by otherServer; each Run compares the value it captured against it.
int currentGeneration = 0;
quint64 lastRunId = 0;
// setLinkUp updates this flag. Call::failed cuts a run only while it is false.
bool linkUp = true;
std::optional<ServerSession::Cause> (*closedTest)() = nullptr;
ServerSession::Run *innermost = nullptr; // main thread only

const char noticeProperty[] = "serverSessionNotice";

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

ServerSession::Run::Run()
    : Run(currentGeneration)
{
}

ServerSession::Run::Run(int generation)
    : m_generation(generation)
{
    enter();
}

ServerSession::Run::Run(ClosingWrites closing)
    : m_generation(closing.generation)
    , m_closing(true)
{
    enter();
}

void ServerSession::Run::enter()
{
    // Every run gets a fresh id on any thread, but only main-thread runs join the list.
    m_id = ++lastRunId;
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
    return forGone() || m_cut;
}

bool ServerSession::Run::forGone() const
{
    // A closing-writes run still goes stale once the generation moves on; only the closed test is
    // skipped for it.
    if (m_generation != currentGeneration)
        return true;
    // The closed test asks about the innermost run's code.
    return !m_closing && this == innermost && closedTest && closedTest().has_value();
}

ServerSession::Cause ServerSession::Run::cause() const
{
    if (m_cut)
        return Cause::LinkLost;
    if (m_generation != closedOwner && m_generation != currentGeneration)
        return Cause::OtherServer;
    if (this == innermost && closedTest) {
        if (const std::optional<Cause> closed = closedTest())
            return *closed;
    }
    // PageClosed is the answer when no other cause applies.
    return Cause::PageClosed;
}

ServerSession::Call::Call()
    : m_run(onMainThread() ? innermost : nullptr)
{
    if (m_run)
        ++m_run->m_callsInFlight;
}

ServerSession::Call::~Call()
{
    if (m_run)
        --m_run->m_callsInFlight;
}

void ServerSession::Call::failed()
{
    // While the link is up, a failure is a server error and leaves the run usable.
    if (m_run && !linkUp)
        m_run->m_cut = true;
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

void ServerSession::otherServer(const QString &reason)
{
    ++currentGeneration;
    qDebug().noquote() << "ServerSession:" << reason << "- what began before acts for the server no more";
    emit instance()->advanced(currentGeneration);
}

void ServerSession::setLinkUp(bool up)
{
    linkUp = up;
    // Going up, or a call off the main thread, only records the flag. Going down cuts every listed
    // run that has a call in flight, and logs each one once.
    if (up || !onMainThread())
        return;
    for (Run *run = innermost; run; run = run->m_outer) {
        if (run->m_callsInFlight > 0 && !run->m_cut) {
            run->m_cut = true;
            qDebug() << "ServerSession: the link to the server was lost during a call; what began it sends nothing"
                        " more";
        }
    }
}

void ServerSession::setClosedTest(std::optional<Cause> (*actsForClosed)())
{
    closedTest = actsForClosed;
}

const ServerSession::Run *ServerSession::currentRun()
{
    return onMainThread() ? innermost : nullptr;
}

bool ServerSession::onlyReads(const QString &method)
{
    // A case-sensitive prefix test: "getSensorList" reads, while "writeConfigSetting" counts as a
    // write.
    return method.startsWith(QLatin1String("get")) || method.startsWith(QLatin1String("find"))
        || method.startsWith(QLatin1String("list"));
}

bool ServerSession::mayCall(const char *method, const char *client)
{
    // Off the main thread or outside any run, every request is allowed and nothing is counted.
    if (!onMainThread() || !innermost)
        return true;
    const QString name = QString::fromUtf8(method ? method : "(no method)");
    if (!innermost->stale()) {
        // The count feeds callRefused's flag telling whether this run already sent writes.
        if (!onlyReads(name))
            ++innermost->m_writes;
        return true;
    }
    qDebug().noquote() << QString::fromUtf8(client ? client : "ServerInterface") + QLatin1Char(':') << name
                       << "not sent: the page or server it was meant for has gone";
    // A read that was not sent stored nothing: what the code does without it
    // is its own to tell.
    if (!onlyReads(name))
        dropped(name);
    return false;
}

void ServerSession::dropped(const QString &method)
{
    if (!onMainThread() || !innermost)
        return;
    emit instance()->callRefused(method, innermost->m_writes > 0, innermost->m_userAction, innermost->cause());
}

void ServerSession::userStepDropped(const QString &step, Cause cause)
{
    qDebug().noquote() << "ServerSession:" << step << "not carried out: the page it was asked on has closed";
    emit instance()->callRefused(step, false, true, cause);
}

void ServerSession::notStored(const QString &what, NotStored why, int httpStatus)
{
    // Only a run started by a user action gets the signal; otherwise the failure is only logged.
    const bool told = onMainThread() && innermost && innermost->m_userAction;
    QString line = QStringLiteral("ServerSession: %1 not stored: %2").arg(what, QVariant::fromValue(why).toString());
    if (why == NotStored::HttpError)
        line += QStringLiteral(" (%1)").arg(httpStatus);
    if (told)
        line += QStringLiteral(" - the user is told");
    qDebug().noquote() << line;
    if (told)
        emit instance()->writeNotStored(what, why, httpStatus);
}

void ServerSession::markNotice(QObject *box)
{
    // The mark is a dynamic property. isNotice reads it back and answers false for null or
    // unmarked objects.
    if (box)
        box->setProperty(noticeProperty, true);
}

bool ServerSession::isNotice(const QObject *box)
{
    return box && box->property(noticeProperty).toBool();
}
