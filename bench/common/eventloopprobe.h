#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <ctime>
#include <vector>

// Probes of the GUI thread for the live benchmarks: its CPU time, and the
// times it could not serve its event loop.

inline double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Stalls
{
    double longestMs = 0;
    double p99Ms = 0; // 99 % of the gaps were shorter
};

// Runs the GUI thread's event loop for the given time with a 5 ms probe
// timer: the gaps between its ticks beyond 5 ms are the times the thread
// could not serve its event loop.
inline Stalls runEventLoopMeasuringStalls(int milliseconds)
{
    constexpr int probeMs = 5;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceTick;
    std::vector<qint64> gapsUs;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        gapsUs.push_back(std::max<qint64>(0, sinceTick.nsecsElapsed() / 1000 - probeMs * 1000));
        sinceTick.restart();
    });
    sinceTick.start();
    probe.start(probeMs);
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();

    Stalls stalls;
    if (!gapsUs.empty()) {
        std::sort(gapsUs.begin(), gapsUs.end());
        stalls.longestMs = gapsUs.back() / 1000.0;
        stalls.p99Ms = gapsUs[gapsUs.size() * 99 / 100] / 1000.0;
    }
    return stalls;
}

// Runs the event loop, deferred deletions included, until the condition holds
// (false after 10 s).
template<typename Condition>
bool waitFor(Condition condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// How long the live benchmarks run: VELTORA_BENCH_LIVE_SECONDS, 30 s unless set.
inline int liveBenchSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("VELTORA_BENCH_LIVE_SECONDS");
    return seconds > 0 ? seconds : 30;
}

// The GUI thread's load while its event loop runs for the given time: its CPU
// time as a fraction of one core, and its stalls.
struct LiveLoad
{
    double cpuFraction = 0;
    Stalls stalls;
};

inline LiveLoad measureLiveLoad(int milliseconds)
{
    const double cpuStart = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    LiveLoad load;
    load.stalls = runEventLoopMeasuringStalls(milliseconds);
    load.cpuFraction = (threadCpuSeconds() - cpuStart) / (wall.nsecsElapsed() / 1e9);
    return load;
}
