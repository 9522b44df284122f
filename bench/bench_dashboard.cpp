// Instrument dashboard: building a 12-element preset (first build, rebuild,
// preset switch) against the simulated server box, one 128-value reply fanned
// out to 12 value elements, and a live dashboard fed at 10 Hz (CPU use of the
// GUI thread as a fraction of one core, longest stall of its event loop).
// Builds and fan-out print ratios to bare baselines doing the same work in
// the same run; the live dashboard's stalls read against an idle loop's.
#include "abstractelement.h"
#include "backgroundmode.h"
#include "boatstate.h"
#include "livevalueprotocol.h"
#include "livevalueservice.h"
#include "maininstrumentresources.h"
#include "maininstrumentview.h"
#include "serverinterface.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "value.h"
#include "common/eventloopprobe.h"
#include "common/offscreen.h"
#include "common/ratioreporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QHostAddress simAddress(TestAddress::host(TestAddress::BenchDashboard));
const QString layoutType = QStringLiteral("KR508L");
constexpr int monitorNr = 1;

SimThread *sim = nullptr;

// Monitor 1 of the default boat: preset 2 holds twelve values, preset 3 five.
MonitorConfig monitorConfig(int preset)
{
    QVariantMap config = ServerInterface::callServer("getMonitorConfig",
                                                     {{"layoutType", layoutType}, {"monitorNr", monitorNr}})
                             .toMap();
    config.insert(QStringLiteral("Preset"), preset);
    return config;
}

void BM_FirstBuild12(benchmark::State &state)
{
    const MonitorConfig config = monitorConfig(2);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<MainInstrumentView>(true, true, false);
        view->show();
        state.ResumeTiming();
        view->buildMonitor(layoutType, monitorNr, config, 1024, 768);
        state.PauseTiming();
        if (view->placedElements().size() != 12)
            state.SkipWithError("the preset does not hold twelve elements");
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstBuild12)->Unit(benchmark::kMillisecond);

void BM_Rebuild12(benchmark::State &state)
{
    const MonitorConfig config = monitorConfig(2);
    MainInstrumentView view(true, true, false);
    view.show();
    view.buildMonitor(layoutType, monitorNr, config, 1024, 768);
    for (auto _ : state)
        view.buildMonitor(layoutType, monitorNr, config, 1024, 768);
}
BENCHMARK(BM_Rebuild12)->Unit(benchmark::kMillisecond);

void BM_PresetSwitch(benchmark::State &state)
{
    const MonitorConfig twelve = monitorConfig(2);
    const MonitorConfig five = monitorConfig(3);
    MainInstrumentView view(true, true, false);
    view.show();
    view.buildMonitor(layoutType, monitorNr, twelve, 1024, 768);
    bool toFive = true;
    for (auto _ : state) {
        view.buildMonitor(layoutType, monitorNr, toFive ? five : twelve, 1024, 768);
        toFive = !toFive;
    }
}
BENCHMARK(BM_PresetSwitch)->Unit(benchmark::kMillisecond);

// The two server calls every build makes ("getLayout", "getView"); whether
// both answered the twelve elements of the preset.
bool buildServerCalls()
{
    const QVariant layout = ServerInterface::callServer("getLayout", {{"layoutType", layoutType}, {"layoutNr", 5}});
    const QVariant view = ServerInterface::callServer(
        "getView", {{"layoutType", layoutType}, {"monitorNr", monitorNr}, {"presetNr", 2}, {"count", 12}});
    return layout.toMap().size() == 12 && view.toList().size() == 12;
}

// Baseline of a first build: the same two server calls, then twelve faces of
// the value element made straight from their QML file (in one engine, as the
// views share theirs), placed and given a text, without the view and the
// element classes.
void BM_BareBuild12(benchmark::State &state)
{
    QQuickView host;
    host.setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
    host.resize(1024, 768);
    host.show();
    QQmlContext *context = host.engine()->contextForObject(host.rootObject());
    for (auto _ : state) {
        if (!buildServerCalls()) {
            state.SkipWithError("unexpected layout or view");
            return;
        }
        QQmlComponent component(host.engine(), QUrl(QStringLiteral("qrc:/QML/Value/value.qml")));
        std::vector<std::unique_ptr<QQuickItem>> items;
        for (int i = 0; i < 12; ++i) {
            // In the root's context, as the elements' faces are made.
            items.emplace_back(qobject_cast<QQuickItem *>(component.create(context)));
            if (!items.back()) {
                state.SkipWithError("cannot create the value face");
                return;
            }
            items.back()->setParentItem(host.rootObject());
            items.back()->setPosition(QPointF((i % 4) * 256, (i / 4) * 256));
            items.back()->setSize(QSizeF(256, 256));
            items.back()->setProperty("valueStr", QStringLiteral("12.34"));
        }
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareBuild12)->Unit(benchmark::kMillisecond);

// The part of a rebuild that is the server's.
void BM_BuildServerCalls(benchmark::State &state)
{
    for (auto _ : state) {
        if (!buildServerCalls())
            state.SkipWithError("unexpected layout or view");
    }
}
BENCHMARK(BM_BuildServerCalls)->Unit(benchmark::kMillisecond);

// Two replies to the request with different values, so that every round
// changes the faces.
std::array<QByteArray, 2> twoReplies(quint32 requestId, const QVector<ValueRequest> &requests)
{
    BoatState boat;
    LiveValueService service(&boat);
    const QByteArray request = LiveValueProtocol::encodeRequest(requestId, requests);
    std::array<QByteArray, 2> replies;
    for (int r = 0; r < 2; ++r) {
        for (int id : boat.ids())
            boat.setValue(id, 1.0 + r + id / 100.0);
        replies[std::size_t(r)] = service.replyFor(request);
    }
    return replies;
}

// Twelve value elements on one channel that holds 128 requests; each round
// decodes one reply and hands its values to the elements, as the channel does.
void BM_FanOut128To12(benchmark::State &state)
{
    QQuickView host;
    host.setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
    smallDataClient client;
    std::vector<std::unique_ptr<Value>> elements;
    for (int i = 0; i < 12; ++i) {
        auto element = std::make_unique<Value>(&client);
        element->createItem(host.engine(), host.rootObject());
        element->item()->setParentItem(host.rootObject());
        element->setGeometry((i % 4) * 256, (i / 4) * 256, 256, 256);
        element->configure({{QStringLiteral("ValueID"), 101 + i * 10},
                            {QStringLiteral("Unit"), 12},
                            {QStringLiteral("TrailingDigits"), 2}},
                           1.0);
        element->setBackground(Night);
        elements.push_back(std::move(element));
    }
    for (int i = 0; client.valueRequests().size() < 128; ++i)
        client.addValueRequest(ValueRequest(1000 + i, 12));

    const std::array<QByteArray, 2> replies = twoReplies(client.requestId(), client.valueRequests());

    int round = 0;
    for (auto _ : state) {
        const auto reply = LiveValueProtocol::decodeReply(replies[std::size_t(round++ % 2)], client.requestId(),
                                                          client.valueRequests());
        for (const Response &response : reply.values)
            emit client.ServerValue(response);
        emit client.dataReceived(reply.values);
    }
    state.counters["values"] = benchmark::Counter(128, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FanOut128To12)->Unit(benchmark::kMicrosecond);

// Baseline of the fan-out: the same reply decoded, and the twelve values
// written as text straight into twelve bare faces.
void BM_BareFanOut128To12(benchmark::State &state)
{
    QQuickView host;
    host.setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
    QQmlComponent component(host.engine(), QUrl(QStringLiteral("qrc:/QML/Value/value.qml")));
    std::vector<std::unique_ptr<QQuickItem>> items;
    QVector<ValueRequest> requests;
    for (int i = 0; i < 12; ++i) {
        items.emplace_back(
            qobject_cast<QQuickItem *>(component.create(host.engine()->contextForObject(host.rootObject()))));
        items.back()->setParentItem(host.rootObject());
        items.back()->setPosition(QPointF((i % 4) * 256, (i / 4) * 256));
        items.back()->setSize(QSizeF(256, 256));
        requests.append(ValueRequest(101 + i * 10, 12));
    }
    for (int i = 0; requests.size() < 128; ++i)
        requests.append(ValueRequest(1000 + i, 12));

    const std::array<QByteArray, 2> replies = twoReplies(1, requests);

    int round = 0;
    for (auto _ : state) {
        const auto reply = LiveValueProtocol::decodeReply(replies[std::size_t(round++ % 2)], 1, requests);
        for (int i = 0; i < 12 && i < reply.values.size(); ++i)
            items[std::size_t(i)]->setProperty("valueStr", QString::number(reply.values.at(i).value.toDouble(), 'f', 2));
    }
    state.counters["values"] = benchmark::Counter(128, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BareFanOut128To12)->Unit(benchmark::kMicrosecond);

// A shown dashboard of twelve values, refreshed from the simulator (whose
// values move) at the view's own 10 Hz for VELTORA_BENCH_LIVE_SECONDS
// (default 30) seconds.
void BM_LiveDashboard(benchmark::State &state)
{
    const int seconds = qEnvironmentVariableIntValue("VELTORA_BENCH_LIVE_SECONDS") > 0
        ? qEnvironmentVariableIntValue("VELTORA_BENCH_LIVE_SECONDS")
        : 30;
    sim->run([](ServerBoxSim &s) { s.setLive(true, 100); });
    MainInstrumentView view(false, true, false);
    view.show();
    view.setFontFamily(QStringLiteral("DejaVu Sans"));
    view.buildMonitor(layoutType, monitorNr, monitorConfig(2), 1024, 768);
    view.setBackground(Night);

    int replies = 0;
    QObject::connect(view.valueClient(), &smallDataClient::dataReceived, [&replies] { ++replies; });

    // Rendering runs on the GUI thread: the longest frame.
    QElapsedTimer frameTimer;
    qint64 longestFrameUs = 0;
    QObject::connect(view.quickWindow(), &QQuickWindow::beforeRendering, [&] { frameTimer.start(); });
    QObject::connect(view.quickWindow(), &QQuickWindow::afterRendering,
                     [&] { longestFrameUs = std::max(longestFrameUs, frameTimer.nsecsElapsed() / 1000); });

    for (auto _ : state) {
        const double cpuStart = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        const Stalls stalls = runEventLoopMeasuringStalls(seconds * 1000);
        const double wallSeconds = wall.nsecsElapsed() / 1e9;
        const double cpu = threadCpuSeconds() - cpuStart;
        state.counters["cpu_fraction"] = cpu / wallSeconds;
        state.counters["longest_stall_ms"] = stalls.longestMs;
        state.counters["p99_stall_ms"] = stalls.p99Ms;
        state.counters["replies_per_s"] = replies / wallSeconds;
        state.counters["longest_frame_ms"] = longestFrameUs / 1000.0;
        std::printf("live dashboard: %d s, GUI thread CPU %.1f %% of one core, longest stall %.1f ms "
                    "(99 %% under %.1f ms; longest frame %.1f ms), %.1f replies/s\n",
                    seconds, 100.0 * cpu / wallSeconds, stalls.longestMs, stalls.p99Ms,
                    longestFrameUs / 1000.0, replies / wallSeconds);
    }
    sim->run([](ServerBoxSim &s) { s.setLive(false); });
}
BENCHMARK(BM_LiveDashboard)->Iterations(1)->Unit(benchmark::kSecond);

// The same probe on an idle event loop for 5 s: the stalls the machine itself
// causes (scheduling), to read the dashboard's figure against.
void BM_IdleLoopStall(benchmark::State &state)
{
    for (auto _ : state) {
        const Stalls stalls = runEventLoopMeasuringStalls(5000);
        state.counters["longest_stall_ms"] = stalls.longestMs;
        state.counters["p99_stall_ms"] = stalls.p99Ms;
        std::printf("idle event loop: 5 s, longest stall %.1f ms (99 %% under %.1f ms)\n", stalls.longestMs,
                    stalls.p99Ms);
    }
}
BENCHMARK(BM_IdleLoopStall)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    useOffscreenQuick();
    qputenv("QT_LOGGING_RULES", "*.debug=false;qml.debug=false");
    QApplication app(argc, argv);
    initMainInstrumentResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));

    SimThread simThread;
    TestServerBox::useTestPorts();
    if (!simThread.start(simAddress, TestServerBox::options())) {
        std::fprintf(stderr, "bench_dashboard: cannot start the simulator on %s\n",
                     qPrintable(simAddress.toString()));
        return 1;
    }
    sim = &simThread;
    ServerInterface server(0);
    ServerInterface::setServerAddress(simAddress);
    smallDataClient::setServerAddress(simAddress);

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printRatio("first build / bare build", "BM_FirstBuild12", "BM_BareBuild12");
    reporter.printRatio("rebuild / bare build", "BM_Rebuild12", "BM_BareBuild12");
    reporter.printRatio("fan-out / bare fan-out", "BM_FanOut128To12", "BM_BareFanOut128To12");
    benchmark::Shutdown();
    sim = nullptr;
    return 0;
}
