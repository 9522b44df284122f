#include "simthread.h"

#include <QSemaphore>

namespace {

// The longest a call may take on the simulator's thread: its FTP service may
// take 30 s to come up on a loaded machine, and a sanitizer build on one may
// spend more than 40 s answering a peer's burst of large requests before it
// takes the call. A call that takes longer is blocked for good: the test
// program ends with a message instead of hanging until the test runner's limit.
constexpr int RunLimitMs = 120000;

} // namespace

SimThread::SimThread()
    : m_context(new QObject)
    , m_sim(new ServerBoxSim)
{
    m_thread.setObjectName(QStringLiteral("serverbox-sim"));
    m_context->moveToThread(&m_thread);
    m_sim->moveToThread(&m_thread);
    m_thread.start();
}

SimThread::~SimThread()
{
    run([](ServerBoxSim &sim) { delete &sim; });
    m_sim = nullptr;
    m_thread.quit();
    if (!m_thread.wait(RunLimitMs))
        qFatal("SimThread: the simulator's thread did not end within %d ms", RunLimitMs);
    delete m_context; // its thread has finished: safe from here
    m_context = nullptr;
}

bool SimThread::start(const QHostAddress &address, const Options &options)
{
    return get<bool>([&](ServerBoxSim &sim) { return sim.start(address, options); });
}

void SimThread::run(const std::function<void(ServerBoxSim &)> &work)
{
    ServerBoxSim *sim = m_sim;
    QSemaphore done;
    QMetaObject::invokeMethod(
        m_context,
        [sim, &work, &done] {
            work(*sim);
            done.release();
        },
        Qt::QueuedConnection);
    if (!done.tryAcquire(1, RunLimitMs))
        qFatal("SimThread: a call on the simulator's thread did not return within %d ms", RunLimitMs);
}
