// Glassel's window: one reload of a 12-element screen (the screen's record,
// its monitor configuration, the background and the rebuild), beside a bare
// rebuild of the same monitor by the window's own instrument view in the same
// run. The window finds the simulated server box by discovery and talks to it
// over the configuration link, as in Glassel.
#include "discoveryservice.h"
#include "elementfactory.h"
#include "maininstrumentresources.h"
#include "maininstrumentview.h"
#include "networkinfo.h"
#include "padinstrument.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "common/eventloopprobe.h"
#include "common/offscreen.h"
#include "common/ratioreporter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSettings>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QHostAddress simAddress(TestAddress::host(TestAddress::BenchGlassel));
const QHostAddress clientAddress(TestAddress::host(TestAddress::BenchGlasselClient));
// The saloon computer of the default boat: monitor 4, landscape; its preset 1
// holds twelve elements.
const QString serial = QStringLiteral("Glassel-1L");

PadInstrument *window = nullptr;

void BM_BareBuild12(benchmark::State &state)
{
    MainInstrumentView *view = window->instrumentView();
    const QVariantMap config = window->monitorConfig();
    const int width = window->width();
    const int height = window->height();
    for (auto _ : state)
        view->buildMonitor(window->layoutType(), window->position(), config, width, height);
    if (view->placedElements().size() != 12)
        state.SkipWithError("the monitor does not hold twelve elements");
}
BENCHMARK(BM_BareBuild12)->Unit(benchmark::kMillisecond);

void BM_ReloadInstrument12(benchmark::State &state)
{
    for (auto _ : state)
        QMetaObject::invokeMethod(window, "reloadInstrument", Qt::DirectConnection);
    if (!window->instrumentView() || window->instrumentView()->placedElements().size() != 12)
        state.SkipWithError("the screen does not show twelve elements");
}
BENCHMARK(BM_ReloadInstrument12)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    useOffscreenQuick();
    useQuietLogging();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_glassel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
    initMainInstrumentResources();
    registerElementTypes();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));

    TestServerBox::useTestPorts();
    {
        QSettings settings;
        settings.beginGroup(PadInstrument::settingsGroup());
        settings.setValue(QStringLiteral("serial"), serial);
        settings.setValue(QStringLiteral("muro"), false);
    }
    SimThread sim;
    if (!sim.start(simAddress, TestServerBox::options())) {
        std::fprintf(stderr, "bench_glassel: cannot start the simulator on %s\n", qPrintable(simAddress.toString()));
        return 1;
    }
    sim.run([](ServerBoxSim &box) {
        // A display whose software is current: no update offer holds the run.
        DiscoveryService::Device display = DiscoveryService::serverDisplay();
        display.applicationVersion = "3.6.0";
        box.discovery()->setDevices({display});
        box.discovery()->setHeartbeatTargets({{clientAddress, HeartbeatProtocol::HeartbeatPort}});
        box.discovery()->setMulticastGroup(QHostAddress());
        box.discovery()->setInterval(100);
    });

    PadInstrument::Options options;
    options.discovery.bindAddress = clientAddress;
    options.discovery.multicastGroup = QHostAddress();
    options.discovery.tickMs = 100;
    options.followSystemNetwork = false;
    options.notifier.startDetached = [](const QString &, const QStringList &) { return false; };
    options.notifier.timeoutMs = 500;
    PadInstrument padInstrument(false, options);
    NetworkInfo::Configuration ethernet;
    ethernet.bearer = NetworkInfo::Configuration::Bearer::Ethernet;
    padInstrument.networkInfo()->evaluate({ethernet});
    window = &padInstrument;
    if (!waitFor([&] { return padInstrument.instrumentView() && !padInstrument.monitorConfig().isEmpty(); })) {
        std::fprintf(stderr, "bench_glassel: the window shows no screen from %s\n", qPrintable(simAddress.toString()));
        return 1;
    }
    // Drawing is not measured: the rebuilds never return to the event loop
    // to draw.
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printRatio("reload / bare build", "BM_ReloadInstrument12", "BM_BareBuild12", 1.5);
    benchmark::Shutdown();
    window = nullptr;
    return 0;
}
