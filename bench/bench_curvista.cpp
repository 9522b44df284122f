// Curvista's window: updatePlot after one edit of the table (the point
// reload, the fit, the 3-D surface and the insert form) for sets of 500 and
// 5,000 points, beside the bare fit of the same points; the 3-D replot (80 x
// 80 evaluations and the surface's drawing data) beside as many bare getValue
// calls on the same grid. The 3-D view draws with OpenGL: run it on a display
// (xvfb-run -a ./build/bench/bench_curvista). The polar files lie in /dev/shm
// when there is one.
#include "common/offscreen.h"
#include "common/ratioreporter.h"
#include "curvista.h"
#include "polar3dview.h"
#include "polarfile.h"
#include "polarinterpolator.h"
#include "polartablemodel.h"
#include "testaddresses.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

const double pi = 3.141592653589793;

std::unique_ptr<QTemporaryDir> folder;
std::unique_ptr<Curvista> window;
std::unique_ptr<PolarInterpolator> fitted;

// A set of count points: 50 angles from 25 to 180 degrees at count / 50
// wind speeds from 2 to 30 knots.
PointMap polarPoints(int count)
{
    PointMap points;
    const int speeds = count / 50;
    for (int w = 0; w < speeds; ++w) {
        const double tws = 2.0 + 28.0 * w / (speeds - 1);
        for (int a = 0; a < 50; ++a) {
            const double twa = 25.0 + 155.0 * a / 49;
            points.insert(tws, twa, 0.2 + 8.0 * (1.0 - std::exp(-tws / 7.0)) * std::sin(twa * pi / 180.0));
        }
    }
    return points;
}

QString polarFile(int count)
{
    const QString path = folder->filePath(QStringLiteral("bench-%1.pol").arg(count));
    if (!createPolarFile(path))
        return QString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, ?, ?, ?);"));
        for (const auto &point : polarPoints(count)) {
            insert.addBindValue(point.first.first);
            insert.addBindValue(point.first.second);
            insert.addBindValue(point.second);
            insert.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return path;
}

// One window at a time, on the file of count points.
Curvista *windowOn(int count)
{
    static int openCount = 0;
    if (window && openCount == count)
        return window.get();
    window.reset();
    QSettings().clear();
    QSettings().setValue(QStringLiteral("Polar/filename"), polarFile(count));
    Curvista::Options options;
    options.discovery.bindAddress = TestAddress::host(TestAddress::BenchCurvista);
    options.discovery.multicastGroup = QHostAddress();
    window = std::make_unique<Curvista>(options);
    openCount = count;
    return window.get();
}

// One edit of the table: written, announced once, and the plots follow it.
void editAndFollow(benchmark::State &state, bool surfaceShown)
{
    const int count = int(state.range(0));
    Curvista *window = windowOn(count);
    PolarTableModel *model = window->tableModel();
    if (model->rowCount() != count) {
        state.SkipWithError("the set was not opened");
        return;
    }
    auto *plotAction = window->findChild<QAction *>(QStringLiteral("action3D_Plot"));
    plotAction->setChecked(surfaceShown);
    if (surfaceShown && !QTest::qWaitForWindowExposed(window->plotView())) {
        state.SkipWithError("the 3-D view is not shown");
        return;
    }
    const QModelIndex speed = model->index(count / 2, model->fieldIndex(QStringLiteral("boatspeed")));
    const double value = speed.data().toDouble();
    int edits = 0;
    for (auto _ : state)
        model->setData(speed, value + (++edits % 2) * 0.01);
    plotAction->setChecked(false);
}

// With the views hidden, as at the first start.
void BM_UpdatePlotAfterEdit(benchmark::State &state)
{
    editAndFollow(state, false);
}
BENCHMARK(BM_UpdatePlotAfterEdit)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// With the 3-D surface shown: its grid, drawing data and drawing come along.
void BM_UpdatePlotAfterEditShown(benchmark::State &state)
{
    editAndFollow(state, true);
}
BENCHMARK(BM_UpdatePlotAfterEditShown)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_BareFit(benchmark::State &state)
{
    const PointMap points = polarPoints(int(state.range(0)));
    PolarInterpolator interpolator;
    for (auto _ : state) {
        interpolator.setPoints(points);
        interpolator.interpolate();
    }
    if (interpolator.status() != 0)
        state.SkipWithError("the fit failed");
}
BENCHMARK(BM_BareFit)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

PolarInterpolator *fitted500()
{
    if (!fitted) {
        fitted = std::make_unique<PolarInterpolator>();
        fitted->setPoints(polarPoints(500));
        fitted->interpolate();
    }
    return fitted.get();
}

// Replots of a shown view; with drawn, each replot is drawn before the
// next (Mesa's software renderer under Xvfb), else the drawing it asks for
// comes with the next turn of the event loop, outside the timing.
void replotShown(benchmark::State &state, bool drawn)
{
    Polar3DView view(fitted500());
    view.resize(500, 400);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the view is not shown");
        return;
    }
    for (auto _ : state) {
        view.replot();
        if (!drawn)
            state.PauseTiming();
        QCoreApplication::processEvents();
        if (!drawn)
            state.ResumeTiming();
    }
}

// A shown view's replot: the 6,400 evaluations and the plot's drawing data.
void BM_Replot(benchmark::State &state)
{
    replotShown(state, false);
}
BENCHMARK(BM_Replot)->Unit(benchmark::kMillisecond);

// The same with the drawing.
void BM_ReplotDrawn(benchmark::State &state)
{
    replotShown(state, true);
}
BENCHMARK(BM_ReplotDrawn)->Unit(benchmark::kMillisecond);

void BM_BareGetValue(benchmark::State &state)
{
    const PolarInterpolator *interpolator = fitted500();
    const double top = interpolator->maxX();
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < 80; ++i) {
            for (int j = 0; j < 80; ++j)
                sum += interpolator->getValue(j * top / 79, 25.0 + i * 155.0 / 79);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareGetValue)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    useQuietLogging();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_curvista"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.4"));
    QStandardPaths::setTestModeEnabled(true);
    folder = QDir(QStringLiteral("/dev/shm")).exists()
                 ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/bench_curvista-XXXXXX"))
                 : std::make_unique<QTemporaryDir>();
    // The window makes "Polars.pol" in the home folder when it finds no file.
    qputenv("HOME", QFile::encodeName(folder->path()));

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printRatio("updatePlot after an edit / fit, 500 points", "BM_UpdatePlotAfterEdit/500", "BM_BareFit/500",
                        1.3);
    reporter.printRatio("updatePlot after an edit / fit, 5,000 points", "BM_UpdatePlotAfterEdit/5000",
                        "BM_BareFit/5000", 1.3);
    reporter.printRatio("the same with the 3-D view shown, 500 points", "BM_UpdatePlotAfterEditShown/500",
                        "BM_BareFit/500");
    reporter.printRatio("the same with the 3-D view shown, 5,000", "BM_UpdatePlotAfterEditShown/5000",
                        "BM_BareFit/5000");
    reporter.printRatio("3-D replot / 6,400 bare getValue calls", "BM_Replot", "BM_BareGetValue", 2.0);
    reporter.printRatio("3-D replot and its drawing / the same", "BM_ReplotDrawn", "BM_BareGetValue");
    window.reset();
    fitted.reset();
    QSettings().clear();
    folder.reset();
    return 0;
}
