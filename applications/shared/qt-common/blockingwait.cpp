/*
 * Counts the blocking waits running on the main thread and signals once through a single notifier
 * object when the count drops back to zero. Waits on other threads are never counted.
 */
#include "blockingwait.h"

#include <QCoreApplication>
#include <QThread>

namespace {

int waits = 0; // main thread only

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

BlockingWait::Scope::Scope()
    : m_counted(onMainThread())
{
    if (m_counted)
        ++waits;
}

BlockingWait::Scope::~Scope()
{
    // Only a Scope that counted itself decrements, so waits from other threads cannot lower the
    // count.
    if (m_counted && --waits == 0)
        emit BlockingWait::notifier()->lastEnded();
}

bool BlockingWait::running()
{
    return onMainThread() && waits > 0;
}

int BlockingWait::count()
{
    return waits;
}

BlockingWait *BlockingWait::notifier()
{
    static BlockingWait instance;
    return &instance;
}
