/*
 * Runs a caller's check function on a QThread of its own and reports its result through finished
 * on this object's thread. The Run block is shared by the worker lambda and the finished handler,
 * so the cancel flag, result and reason outlive whichever of the two ends first.
 */
#include "backgroundcheck.h"

#include <QThread>

BackgroundCheck::BackgroundCheck(QObject *parent)
    : QObject(parent)
{
}

BackgroundCheck::~BackgroundCheck()
{
    if (!m_thread)
        return;
    m_run->cancel = true;
    // Disconnected before the wait, so the finished handler never runs for an object that is being
    // destroyed.
    m_thread->disconnect(this);
    m_thread->wait();
    delete m_thread;
}

bool BackgroundCheck::start(Check check)
{
    if (m_thread)
        return false;
    auto run = std::make_shared<Run>();
    m_run = run;
    m_thread = QThread::create([run, check = std::move(check)] {
        QString reason;
        run->good = check(&reason, run->cancel);
        run->reason = reason;
    });
    // m_thread is cleared before finished is emitted, so a handler of that signal may start the
    // next check.
    connect(m_thread, &QThread::finished, this, [this, run] {
        m_thread->deleteLater();
        m_thread = nullptr;
        const bool canceled = run->cancel;
        emit finished(run->good && !canceled, run->reason, canceled);
    });
    m_thread->start();
    return true;
}

void BackgroundCheck::cancel()
{
    if (m_thread)
        m_run->cancel = true;
}
