// The QML value store's update of 50 bound value elements from a 300-value
// live-data reply, as a ratio to a bare JSON.parse of the same reply done the
// same way (from C++ into the same engine).

#include "common/offscreen.h"
#include "common/ratioreporter.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace {

// Fifty elements bound to value ids 1000, 1006, … 1294 (index 49 gives 1000 + 294), all inside the
// ids 1000..1299 that configure(300) describes. feed is the measured path, parse plus refreshData.
// parseOnly does the same JSON.parse alone, as the baseline.
const QByteArray elementsQml = R"(
import QtQuick 2.15
import "qrc:/"
import "qrc:/utils"
Item {
    width: 1000
    height: 1000
    Repeater {
        model: 50
        ValueElement {
            width: 100
            height: 50
            y: index * 20
            valueId: 1000 + index * 6
        }
    }
    function configure(count) {
        var configs = {}
        for (var i = 0; i < count; ++i)
            configs[String(1000 + i)] = { "Name": "Value " + i, "Type": 1, "Unit": 12, "TrailingDigits": 2,
                                          "Color": "#00FF00" }
        DataManager.__valueConfig = configs
    }
    function feed(text) { DataManager.refreshData(JSON.parse(text)) }
    function parseOnly(text) { return JSON.parse(text) !== null }
}
)";

struct Fixture
{
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QVariant reply;

    // Resources and QML types are registered before the component is built, or its imports fail; a
    // failed build stops the program with the component's errors.
    Fixture()
    {
        initMarovexShellResources();
        registerMarovexQmlTypes();
        QQmlComponent component(&engine);
        component.setData(elementsQml, QUrl(QStringLiteral("file:///bench.qml")));
        root.reset(component.create());
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        QMetaObject::invokeMethod(root.get(), "configure", Q_ARG(QVariant, 300));
        // The reply holds two time fields and then 300 values keyed by the configured ids, each i
        // * 0.37 with three decimals, e.g. "1001":0.370.
        QByteArray text = "{\"db_time\":1,\"timestamp\":2";
        for (int i = 0; i < 300; ++i)
            text += ",\"" + QByteArray::number(1000 + i) + "\":" + QByteArray::number(i * 0.37, 'f', 3);
        text += '}';
        reply = QString::fromLatin1(text);
    }
};

// Built once, on first use inside a benchmark, so that both benchmarks share one engine and one
// scene; main has made the application object by then.
Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_RefreshData300(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        QMetaObject::invokeMethod(f.root.get(), "feed", Q_ARG(QVariant, f.reply));
}
BENCHMARK(BM_RefreshData300)->UseRealTime();

void BM_BareParse300(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QVariant ok;
        // The result is read back and kept by DoNotOptimize, so the call is not dropped as unused.
        QMetaObject::invokeMethod(f.root.get(), "parseOnly", Q_RETURN_ARG(QVariant, ok), Q_ARG(QVariant, f.reply));
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_BareParse300)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which reads the platform when it starts.
    useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    // A ratio of real times, printed as n/a when the command line filtered out either benchmark.
    reporter.printRatio("refreshData, 50 elements / bare JSON.parse", "BM_RefreshData300/real_time",
                        "BM_BareParse300/real_time");
    return 0;
}
