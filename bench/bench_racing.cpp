// The racing page live: the 1024 x 768 start screen against the simulated box
// (values moving, the start timer running, both marks set) for
// VELTORA_BENCH_LIVE_SECONDS (default 30) seconds, measured on the GUI
// thread: its CPU time as a fraction of one core and its longest stall. The
// baseline is a dashboard view of the same size with sixteen value elements
// of the page's data ids at the page's places, live for the same time in the
// same run.
#include "backgroundmode.h"
#include "boatstate.h"
#include "configmanager.h"
#include "elementfactory.h"
#include "jsonrpcservice.h"
#include "maininstrumentresources.h"
#include "maininstrumentview.h"
#include "racingservice.h"
#include "serverinterface.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "startinstrument.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "common/eventloopprobe.h"
#include "common/livebox.h"
#include "common/offscreen.h"
#include "common/ratioreporter.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The simulated box listens here; main points both ServerInterface and smallDataClient at it.
const QHostAddress simAddress = TestAddress::host(TestAddress::BenchRacing);
const QString layoutType = QStringLiteral("KR508L");
// The baseline monitor is stored as number 9, and its preset 1 uses layout 9 of KR508L.
// BM_SixteenValuesViewLive fetches it back by the same type and number.
constexpr int monitorNr = 9;
constexpr int layoutNr = 9;

// The start screen's cells and countdown at 1024 x 768, as the page places them.
struct Place
{
    // id is the data id shown; x, y, w and h are the rectangle in pixels at 1024 x 768.
    int id, x, y, w, h;
};
// Sixteen places, the count the baseline view must show. The top three cells start at x 1, 341 and
// 681, each 340 wide; 176 is the 512 x 351 centre area.
const Place places[] = {
    {168, 1, 1, 340, 137},     {169, 341, 1, 340, 137},   {183, 681, 1, 340, 137},
    {184, 1, 314, 255, 117},   {185, 1, 431, 255, 117},   {186, 1, 548, 255, 117},
    {187, 768, 314, 255, 117}, {188, 768, 431, 255, 117}, {189, 768, 548, 255, 117},
    {122, 1, 665, 170, 103},   {191, 171, 665, 171, 103}, {192, 342, 665, 170, 103},
    {115, 512, 665, 171, 103}, {112, 683, 665, 170, 103}, {103, 853, 665, 171, 103},
    {176, 256, 314, 512, 351},
};

// The default boat with a monitor of sixteen value elements at the page's places.
QByteArray baselineScenario()
{
    // Starts from the default scenario, so only the dashboard differs from what the box would load
    // anyway.
    QJsonObject scenario = QJsonDocument::fromJson(BoatState::defaultScenario()).object();
    // QJsonObject values are copies, so each edited level is inserted back into its parent further
    // down; without that the edit is lost.
    QJsonObject dashboard = scenario.value(QLatin1String("dashboard")).toObject();
    QJsonObject layouts = dashboard.value(QLatin1String("layouts")).toObject();
    QJsonObject type = layouts.value(layoutType).toObject();
    QJsonObject layout;
    QJsonArray elements;
    int position = 1;
    for (const Place &place : places) {
        // Positions are the string keys "1" to "16" in the order of places, and the elements array
        // keeps the same order, so element k lands at position k.
        layout.insert(QString::number(position++), QJsonArray {place.x, place.y, place.w, place.h});
        elements.append(QJsonObject {{QStringLiteral("Element"), QStringLiteral("Value")},
                                     {QStringLiteral("ValueID"), place.id}});
    }
    // Replaces any layout 9 the default scenario has for this type.
    type.insert(QString::number(layoutNr), layout);
    layouts.insert(layoutType, type);
    dashboard.insert(QLatin1String("layouts"), layouts);
    QJsonObject monitors = dashboard.value(QLatin1String("monitors")).toObject();
    // Preset 1 selects layout 9, and presets "1" holds the sixteen value elements.
    monitors.insert(QString::number(monitorNr),
                    QJsonObject {{QStringLiteral("name"), QStringLiteral("Racing baseline")},
                                 {QStringLiteral("config"),
                                  QJsonObject {{QStringLiteral("DayBackground"), QString()},
                                               {QStringLiteral("Frame"), true},
                                               {QStringLiteral("TextSizeFactor"), 1.0},
                                               {QStringLiteral("Preset"), 1},
                                               {QStringLiteral("Preset1"),
                                                QJsonObject {{QStringLiteral("Layout"), layoutNr}}}}},
                                 {QStringLiteral("presets"), QJsonObject {{QStringLiteral("1"), elements}}}});
    dashboard.insert(QLatin1String("monitors"), monitors);
    scenario.insert(QLatin1String("dashboard"), dashboard);
    return QJsonDocument(scenario).toJson(QJsonDocument::Compact);
}

void measureLive(benchmark::State &state)
{
    for (auto _ : state) {
        // With the default 30 s this is 30,000 ms. With Iterations(1) the counters are set once.
        const LiveLoad load = measureLiveLoad(liveBenchSeconds() * 1000);
        state.counters["cpu_fraction"] = load.cpuFraction;
        state.counters["longest_stall_ms"] = load.stalls.longestMs;
        state.counters["p99_stall_ms"] = load.stalls.p99Ms;
    }
}

void BM_RacingPageLive(benchmark::State &state)
{
    // A plain 1024 x 768 parent; the page belongs to it and is deleted with it.
    QWidget stack;
    stack.resize(1024, 768);
    auto *page = new StartInstrument(&stack);
    stack.show();
    int replies = 0;
    // Counts every data message from here on, including the time before measurement starts.
    QObject::connect(page->client(), &smallDataClient::dataReceived, [&replies] { ++replies; });
    measureLive(state);
    state.counters["replies"] = replies;
}
// One iteration, in seconds; the name gets the "/iterations:1" suffix that main uses.
BENCHMARK(BM_RacingPageLive)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SixteenValuesViewLive(benchmark::State &state)
{
    MainInstrumentView view(false, true, false);
    view.resize(1024, 768);
    view.show();
    view.setFontFamily(QStringLiteral("DejaVu Sans"));
    // Asks the box over RPC for monitor 9, which comes from the baseline scenario main loaded.
    const QVariantMap config = ServerInterface::callServer(
                                   "getMonitorConfig", {{"layoutType", layoutType}, {"monitorNr", monitorNr}})
                                   .toMap();
    view.buildMonitor(layoutType, monitorNr, config, 1024, 768);
    view.setBackground(Night);
    // Without exactly sixteen placed elements the comparison would not match the page, so the run
    // is skipped.
    if (view.placedElements().size() != 16) {
        state.SkipWithError("the baseline monitor does not hold sixteen elements");
        return;
    }
    int replies = 0;
    QObject::connect(view.valueClient(), &smallDataClient::dataReceived, [&replies] { ++replies; });
    measureLive(state);
    state.counters["replies"] = replies;
}
BENCHMARK(BM_SixteenValuesViewLive)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Both run before the QApplication is constructed.
    useOffscreenQuick();
    qputenv("QT_LOGGING_RULES", "*.debug=false;qml.debug=false");
    QApplication app(argc, argv);
    useBenchSettings("bench_racing");
    initMainInstrumentResources();
    registerElementTypes();

    SimThread sim;
    ConfigManager link;
    // On failure the program ends with 1 before any benchmark runs.
    if (!startLiveBox(sim, link, simAddress, "bench_racing"))
        return 1;
    const QByteArray scenario = baselineScenario();
    // A running start timer and a start line of two marks.
    sim.run([&scenario](ServerBoxSim &box) {
        box.boat()->loadScenario(scenario);
        // A 600 s countdown, so the start timer keeps running through a 30 s measurement.
        box.racing()->triggerStartTimer({{"seconds", 600}});
        box.rpc()->config()["settings"]["8"] = {{"PortMark_lat", 54.3180},
                                                {"PortMark_lon", 10.1380},
                                                {"StarboardMark_lat", 54.3195},
                                                {"StarboardMark_lon", 10.1440},
                                                {"DistanceBowGps", 8.0}};
    });
    // Both clients are pointed at the box before the definitions load; without them main ends with
    // 1.
    ServerInterface rpc(1);
    ServerInterface::setServerAddress(simAddress);
    smallDataClient::setServerAddress(simAddress);
    if (!rpc.loadDataDefinition()) {
        std::fprintf(stderr, "bench_racing: no value definitions\n");
        return 1;
    }

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    std::printf("%d s live each\n", liveBenchSeconds());
    // Compares the cpu_fraction counters of the two single-iteration runs by their full names.
    reporter.printCounterRatio("GUI thread CPU, racing page / 16 values", "BM_RacingPageLive/iterations:1",
                               "BM_SixteenValuesViewLive/iterations:1", "cpu_fraction", 1.5);
    reporter.printCounterRatio("longest stall, racing page / 16 values", "BM_RacingPageLive/iterations:1",
                               "BM_SixteenValuesViewLive/iterations:1", "longest_stall_ms", 2.0);
    benchmark::Shutdown();
    return 0;
}
