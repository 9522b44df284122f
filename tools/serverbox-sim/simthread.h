#pragma once

#include "serverboxsim.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QThread>

#include <functional>

// Runs a ServerBoxSim on a thread of its own, so that a client blocking the
// test's thread (the configuration link waits for its replies) still gets
// answers. Everything on the simulator is done through run(), which executes
// on the simulator's thread and waits for it (a call that has not returned
// after 120 s ends the program with a message: the thread is blocked).
class SimThread
{
public:
    SimThread();
    ~SimThread();

    SimThread(const SimThread &) = delete;
    SimThread &operator=(const SimThread &) = delete;

    using Options = ServerBoxSim::Options;

    bool start(const QHostAddress &address, const Options &options = {});
    void run(const std::function<void(ServerBoxSim &)> &work);
    template<typename T>
    T get(const std::function<T(ServerBoxSim &)> &work)
    {
        T result{};
        run([&](ServerBoxSim &sim) { result = work(sim); });
        return result;
    }

    // For connecting to the simulator's signals (queued into the caller's thread).
    ServerBoxSim *sim() const { return m_sim; }

private:
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread; runs the work
    ServerBoxSim *m_sim = nullptr;
};
