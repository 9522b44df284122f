#include "simthread.h"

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
    m_thread.wait();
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
    QMetaObject::invokeMethod(m_context, [sim, &work] { work(*sim); }, Qt::BlockingQueuedConnection);
}
