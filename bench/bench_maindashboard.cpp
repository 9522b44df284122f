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
#include "common/eventloopprobe.h"
#include "common/livebox.h"
#include "common/offscreen.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSettings>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QHostAddress simAddress = TestAddress::host(TestAddress::BenchMainDashboard);
SimThread *sim = nullptr;
QQmlEngine *engine = nullptr;
double cpuFraction[2] = {0.0, 0.0};
double longestStallMs[2] = {0.0, 0.0};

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
        const LiveLoad load = measureLiveLoad(liveBenchSeconds() * 1000);
        state.counters["cpu_fraction"] = load.cpuFraction;
        state.counters["longest_stall_ms"] = load.stalls.longestMs;
        state.counters["p99_stall_ms"] = load.stalls.p99Ms;
        cpuFraction[slot] = load.cpuFraction;
        longestStallMs[slot] = load.stalls.longestMs;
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
    useBenchSettings("bench_maindashboard");
    initMarovexShellResources();
    registerMarovexQmlTypes();

    SimThread simThread;
    ConfigManager link;
    if (!startLiveBox(simThread, link, simAddress, "bench_maindashboard"))
        return 1;
    sim = &simThread;
    QQmlEngine qmlEngine;
    engine = &qmlEngine;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nmain dashboard, %d s live: GUI thread CPU %.1f %% of one core (empty view %.1f %%), "
                "longest stall %.1f ms (empty view %.1f ms)\n",
                liveBenchSeconds(), 100.0 * cpuFraction[0], 100.0 * cpuFraction[1], longestStallMs[0],
                longestStallMs[1]);
    if (cpuFraction[1] > 0.0)
        std::printf("CPU time dashboard / empty view = %.1f\n", cpuFraction[0] / cpuFraction[1]);
    if (longestStallMs[1] > 0.0)
        std::printf("longest stall dashboard / empty view = %.1f\n", longestStallMs[0] / longestStallMs[1]);
    benchmark::Shutdown();
    return 0;
}
