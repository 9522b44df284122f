// Marovex's home screen live: the main dashboard against the simulated box
// (values moving, map tiles off) for VELTORA_BENCH_LIVE_SECONDS (default 30)
// seconds, measured on the GUI thread: its CPU time as a fraction of one core
// and its longest stall. The baseline is an empty Qt Quick view on the same
// engine for the same time, in the same run.

#include "configmanager.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "common/eventloopprobe.h"
#include "common/offscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSettings>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QHostAddress simAddress = TestAddress::host(TestAddress::BenchMainDashboard);
SimThread *sim = nullptr;
QQmlEngine *engine = nullptr;
double cpuFraction[2] = {0.0, 0.0};
double longestStallMs[2] = {0.0, 0.0};

int liveSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("VELTORA_BENCH_LIVE_SECONDS");
    return seconds > 0 ? seconds : 30;
}

// Shows the document in a window-sized view and runs the event loop.
void runLive(benchmark::State &state, const QUrl &document, int slot)
{
    QQuickWidget view(engine, nullptr);
    view.setResizeMode(QQuickWidget::SizeRootObjectToView);
    view.resize(1400, 900);
    if (!document.isEmpty()) {
        view.setSource(document);
        if (view.status() != QQuickWidget::Ready) {
            state.SkipWithError("the document did not load");
            return;
        }
        QMetaObject::invokeMethod(view.rootObject(), "reloadConfig");
    }
    view.show();
    for (auto _ : state) {
        const double cpuStart = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        const Stalls stalls = runEventLoopMeasuringStalls(liveSeconds() * 1000);
        const double cpu = (threadCpuSeconds() - cpuStart) / (wall.nsecsElapsed() / 1e9);
        state.counters["cpu_fraction"] = cpu;
        state.counters["longest_stall_ms"] = stalls.longestMs;
        state.counters["p99_stall_ms"] = stalls.p99Ms;
        cpuFraction[slot] = cpu;
        longestStallMs[slot] = stalls.longestMs;
    }
}

void BM_MainDashboardLive(benchmark::State &state)
{
    runLive(state, QUrl(QStringLiteral("qrc:/DashBoard.qml")), 0);
}
BENCHMARK(BM_MainDashboardLive)->Iterations(1)->Unit(benchmark::kSecond);

void BM_EmptyViewLive(benchmark::State &state)
{
    runLive(state, QUrl(), 1);
}
BENCHMARK(BM_EmptyViewLive)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    useOffscreenQuick();
    qputenv("QT_LOGGING_RULES", "*.debug=false;qml.debug=false");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_maindashboard"));
    TestServerBox::useTestPorts(); // test-mode settings: map tiles off, the box's test ports
    initMarovexShellResources();
    registerMarovexQmlTypes();

    SimThread simThread;
    if (!simThread.start(simAddress, TestServerBox::options())) {
        std::fprintf(stderr, "bench_maindashboard: cannot start the simulator on %s\n",
                     qPrintable(simAddress.toString()));
        return 1;
    }
    sim = &simThread;
    sim->run([](ServerBoxSim &s) { s.setLive(true, 100); });
    ConfigManager link;
    QSignalSpy up(&link, &ConfigManager::connectionToServer);
    ConfigManager::setServerAddress(simAddress);
    if (!up.wait(10000)) {
        std::fprintf(stderr, "bench_maindashboard: no link to the simulator\n");
        return 1;
    }
    QQmlEngine qmlEngine;
    engine = &qmlEngine;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nmain dashboard, %d s live: GUI thread CPU %.1f %% of one core (empty view %.1f %%), "
                "longest stall %.1f ms (empty view %.1f ms)\n",
                liveSeconds(), 100.0 * cpuFraction[0], 100.0 * cpuFraction[1], longestStallMs[0],
                longestStallMs[1]);
    if (cpuFraction[1] > 0.0)
        std::printf("CPU time dashboard / empty view = %.1f\n", cpuFraction[0] / cpuFraction[1]);
    if (longestStallMs[1] > 0.0)
        std::printf("longest stall dashboard / empty view = %.1f\n", longestStallMs[0] / longestStallMs[1]);
    benchmark::Shutdown();
    return 0;
}
