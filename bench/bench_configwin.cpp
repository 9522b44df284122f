// Display configuration window: building the window on a 12-element preset,
// and one element change round trip (the value menu's write, the load, the
// preview's rebuild and the new element menu), each beside a bare rebuild of
// the same preset by an instrument view in the same run. The window talks to
// the simulated server box over the configuration link, as in Marovex.
#include "abstractelement.h"
#include "configcombobox2.h"
#include "configmanager.h"
#include "configwin.h"
#include "elementfactory.h"
#include "elementmenu.h"
#include "maininstrumentresources.h"
#include "maininstrumentview.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "serverinterface.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "common/eventloopprobe.h"
#include "common/offscreen.h"
#include "common/ratioreporter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QQuickItem>
#include <QQmlEngine>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The simulator is started on this address in main, and the configuration link, ServerInterface
// and smallDataClient are all pointed at it before any benchmark runs.
const QHostAddress simAddress(TestAddress::host(TestAddress::BenchConfigWindow));
// The mast display of the default boat: monitor 1, landscape; its preset 2
// holds twelve values.
const QString serial = QStringLiteral("VEK-10231");
const QString layoutType = QStringLiteral("KR508L");
constexpr int monitorNr = 1;
constexpr int twelvePreset = 2;

// Set in main to the stack that MenuManager also holds, and null again after the run; each
// ConfigWin gets it, and the round trip makes its window the stack's current page.
QStackedWidget *pageStack = nullptr;

// Asks the server for this monitor's configuration; main writes twelvePreset as the monitor's
// "Preset" before the benchmarks run, so this reply is taken to describe the twelve-element
// preset.
MonitorConfig monitorConfig()
{
    return ServerInterface::callServer("getMonitorConfig",
                                       {{"layoutType", layoutType}, {"monitorNr", monitorNr}})
        .toMap();
}

void BM_BareRebuild12(benchmark::State &state)
{
    // Fetched once, outside the timed loop, so the server call for the configuration is not part
    // of the measured rebuild.
    const MonitorConfig config = monitorConfig();
    MainInstrumentView view(true, true, false);
    view.show();
    // A first build before the loop, so every timed call rebuilds a view that is already filled;
    // it also lets the element count be checked once.
    view.buildMonitor(layoutType, monitorNr, config, 486, 364);
    if (view.placedElements().size() != 12)
        state.SkipWithError("the preset does not hold twelve elements");
    for (auto _ : state)
        view.buildMonitor(layoutType, monitorNr, config, 486, 364);
}
BENCHMARK(BM_BareRebuild12)->Unit(benchmark::kMillisecond);

void BM_WindowBuild12(benchmark::State &state)
{
    for (auto _ : state) {
        // Only the construction is timed; the check, the destruction and the flush below run with
        // the timing paused.
        auto window = std::make_unique<ConfigWin>(serial, QStringLiteral("DejaVu Sans"), pageStack);
        state.PauseTiming();
        if (window->preview()->placedElements().size() != 12)
            state.SkipWithError("the window does not show twelve elements");
        window.reset();
        // Runs the deleteLater calls that the window's teardown posted, so objects from one
        // iteration are not destroyed inside a later timed one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowBuild12)->Unit(benchmark::kMillisecond);

void BM_ElementChangeRoundTrip(benchmark::State &state)
{
    ConfigWin window(serial, QStringLiteral("DejaVu Sans"), pageStack);
    // The window becomes the shown current page, so the click below reaches a visible preview.
    pageStack->addWidget(&window);
    pageStack->setCurrentWidget(&window);
    pageStack->show();
    // A tap on element 1 selects it.
    const QQuickItem *item = window.preview()->placedElements().value(0)->item();
    // The centre of element 1 in scene coordinates, which is the point mouseClick expects in the
    // preview's window.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window.preview(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // Drawing is not measured: the bare rebuild never returns to the event
    // loop to draw either.
    pageStack->hide();
    for (auto _ : state) {
        // A QPointer becomes null once the old menu is destroyed, which is what the wait below
        // checks for.
        QPointer<ElementMenu> menu = window.elementMenu();
        auto *inverted = menu ? menu->findChild<ConfigComboBox2 *>(QStringLiteral("Inverted")) : nullptr;
        if (!inverted) {
            state.SkipWithError("no value menu for element 1");
            break;
        }
        // Toggles between index 0 and 1, so every turn writes a real change, e.g. 0 to 1, then 1
        // back to 0.
        inverted->setCurrentIndex(1 - inverted->currentIndex());
        // One turn ends only when the old menu is gone and a new element menu exists, so the
        // write, the load and the rebuild all fall inside the timed turn.
        if (!waitFor([&] { return !menu && window.elementMenu(); })) {
            state.SkipWithError("no new element menu after the change");
            break;
        }
    }
}
BENCHMARK(BM_ElementChangeRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    useOffscreenQuick();
    useQuietLogging();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_configwin"));
    initMainInstrumentResources();
    initMarovexShellResources();
    registerMarovexQmlTypes();
    registerElementTypes();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));

    TestServerBox::useTestPorts();
    SimThread sim;
    if (!sim.start(simAddress, TestServerBox::options())) {
        std::fprintf(stderr, "bench_configwin: cannot start the simulator on %s\n",
                     qPrintable(simAddress.toString()));
        return 1;
    }
    ConfigManager link;
    ConfigManager::setServerAddress(simAddress);
    // Without a connected configuration link the window cannot load, so the run stops here with
    // exit code 1.
    if (!waitFor([&] { return link.isConnected(); })) {
        std::fprintf(stderr, "bench_configwin: no configuration link to %s\n", qPrintable(simAddress.toString()));
        return 1;
    }
    ServerInterface server(1);
    ServerInterface::setServerAddress(simAddress);
    smallDataClient::setServerAddress(simAddress);
    // Selects the twelve-value preset for monitor 1 before any window or view reads the
    // configuration.
    ServerInterface::callServer("writeMonitorConfig",
                                {{"monitorNr", monitorNr}, {"name", "Preset"}, {"value", twelvePreset}});

    QQmlEngine engine;
    MenuManager::instance()->setEngine(&engine);
    QStackedWidget stack;
    stack.setFixedSize(1280, 800);
    MenuManager::instance()->setPageStack(&stack);
    pageStack = &stack;

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printRatio("window build / bare rebuild", "BM_WindowBuild12", "BM_BareRebuild12");
    reporter.printRatio("element change round trip / bare rebuild", "BM_ElementChangeRoundTrip",
                        "BM_BareRebuild12", 3.5);
    benchmark::Shutdown();
    // The stack is local to main and is destroyed on return, so the singleton's pointer to it is
    // cleared first.
    MenuManager::instance()->setPageStack(nullptr);
    pageStack = nullptr;
    return 0;
}
