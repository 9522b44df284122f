// Curvista's window: updatePlot after one edit of the table (the point
// reload, the fit, the 3-D surface and the insert form) for sets of 500 and
// 5,000 points beside the bare fit of the same points, the two timed in
// turns; the whole edit (the model's store of it too) is printed beside the
// fit as well. The 3-D replot's 80 x 80 evaluations of its TargetFunction,
// on the grid the replot sets, beside as many bare getValue calls at the
// same points; the whole replot (with the plot library's drawing data, and
// with its drawing) is printed beside the same baseline too. The 3-D view
// draws with OpenGL: run it on a display (xvfb-run -a
// ./build/bench/bench_curvista). The polar files lie in /dev/shm when there
// is one.
#include "common/offscreen.h"
#include "common/ratioreporter.h"
#include "curvista.h"
#include "polar3dview.h"
#include "polarfile.h"
#include "polarinterpolator.h"
#include "polartablemodel.h"
#include "targetfunction.h"
#include "testaddresses.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// updatePlot after one edit, beside the bare fit of the same points, in
// turns, so that both meet the same load of the machine. Each turn:
// - the edit is written with the model's signals held back (not timed),
//   then updatePlot is timed: it reads the edited point from the file;
// - the bare fit is timed;
// - the edit is taken back as a user's edit is made and timed whole: the
//   model writes it and reads the row back, then updatePlot and the
//   window's other followers run (printed beside the fit without a target).
// The benchmark's time is updatePlot's; the counters are the three mean
// times and the ratios to the fit.
void editBesideFit(benchmark::State &state, bool surfaceShown)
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
    const int row = count / 2;
    const QModelIndex speed = model->index(row, model->fieldIndex(QStringLiteral("boatspeed")));
    const double value = speed.data().toDouble();
    const auto editQuietly = [&](double newValue) {
        const QSignalBlocker blocker(model);
        return model->setData(speed, newValue);
    };
    // updatePlot finds the edit in the file.
    const double tws = model->index(row, model->fieldIndex(QStringLiteral("tws"))).data().toDouble();
    const double twa = model->index(row, model->fieldIndex(QStringLiteral("twa"))).data().toDouble();
    const bool edited = editQuietly(value + 0.01);
    window->updatePlot();
    const bool seen = window->polarInterpolator()->points().value(tws, twa) == value + 0.01;
    if (!edited || !seen || !model->setData(speed, value)) {
        state.SkipWithError("updatePlot does not see the edit");
        return;
    }
    const PointMap points = polarPoints(count);
    PolarInterpolator bare;

    using Clock = std::chrono::steady_clock;
    Clock::duration updateTime {};
    Clock::duration fitTime {};
    Clock::duration editTime {};
    int turns = 0;
    bool written = true;
    for (auto _ : state) {
        written = editQuietly(value + 0.01) && written;
        const Clock::time_point start = Clock::now();
        window->updatePlot();
        const Clock::time_point updated = Clock::now();
        bare.setPoints(points);
        bare.interpolate();
        const Clock::time_point fitted = Clock::now();
        written = model->setData(speed, value) && written;
        const Clock::time_point reverted = Clock::now();
        updateTime += updated - start;
        fitTime += fitted - updated;
        editTime += reverted - fitted;
        ++turns;
        state.SetIterationTime(std::chrono::duration<double>(updated - start).count());
    }
    plotAction->setChecked(false);
    // The same work on both sides: the window's fit has the bare fit's table.
    if (!written || bare.status() != 0 || window->polarInterpolator()->status() != 0
        || window->polarInterpolator()->points().size() != bare.points().size()) {
        state.SkipWithError("an edit failed or the fits differ");
        return;
    }
    const auto meanMs = [turns](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / turns;
    };
    state.counters["updatePlot_ms"] = meanMs(updateTime);
    state.counters["fit_ms"] = meanMs(fitTime);
    state.counters["edit_ms"] = meanMs(editTime);
    state.counters["ratio"] = meanMs(updateTime) / meanMs(fitTime);
    state.counters["edit_ratio"] = meanMs(editTime) / meanMs(fitTime);
}

// With the views hidden, as at the first start.
void BM_UpdatePlotAfterEdit(benchmark::State &state)
{
    editBesideFit(state, false);
}
BENCHMARK(BM_UpdatePlotAfterEdit)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

// With the 3-D surface shown: its grid and drawing data come along (its
// drawing would follow in the event loop, which does not run here).
void BM_UpdatePlotAfterEditShown(benchmark::State &state)
{
    editBesideFit(state, true);
}
BENCHMARK(BM_UpdatePlotAfterEditShown)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

PolarInterpolator *fitted500()
{
    if (!fitted) {
        fitted = std::make_unique<PolarInterpolator>();
        fitted->setPoints(polarPoints(500));
        fitted->interpolate();
    }
    return fitted.get();
}

// The grid of a shown view's replot: the TWA (u) and TWS (v) extents the
// replot gave its TargetFunction, 80 points each way.
struct ReplotGrid
{
    static constexpr int mesh = 80;
    double minU = 0.0;
    double stepU = 0.0;
    double minV = 0.0;
    double stepV = 0.0;

    double u(int i) const { return minU + i * stepU; }
    double v(int j) const { return minV + j * stepV; }
};

bool replotGrid(ReplotGrid &grid)
{
    Polar3DView view(fitted500());
    view.resize(500, 400);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || view.isPending())
        return false;
    const TargetFunction *function = view.function();
    grid.minU = function->minU();
    grid.stepU = (function->maxU() - function->minU()) / (ReplotGrid::mesh - 1);
    grid.minV = function->minV();
    grid.stepV = (function->maxV() - function->minV()) / (ReplotGrid::mesh - 1);
    return grid.stepU > 0.0 && grid.stepV > 0.0;
}

// Values over the grid, TWA by TWA, as the plot library's create() asks
// for them.
template<typename Evaluation>
void evaluateGrid(const ReplotGrid &grid, std::vector<double> &values, Evaluation evaluation)
{
    values.resize(ReplotGrid::mesh * ReplotGrid::mesh);
    double *value = values.data();
    for (int i = 0; i < ReplotGrid::mesh; ++i) {
        for (int j = 0; j < ReplotGrid::mesh; ++j)
            *value++ = evaluation(grid.u(i), grid.v(j));
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
}

// getValue at a grid point: (TWS, TWA).
double bareValue(const PolarInterpolator *interpolator, double twa, double tws)
{
    return interpolator->getValue(tws, twa);
}

// The replot's evaluations: create() calls the function's virtual value
// operator at each grid point; a TargetFunction on the same interpolator
// gets the same calls here.
void BM_ReplotEvaluations(benchmark::State &state)
{
    ReplotGrid grid;
    if (!replotGrid(grid)) {
        state.SkipWithError("the view did not replot");
        return;
    }
    TargetFunction target(fitted500());
    Qwt3D::Function &function = target;
    std::vector<double> values;
    for (auto _ : state)
        evaluateGrid(grid, values, [&function](double u, double v) { return function(u, v); });
    std::vector<double> bare;
    evaluateGrid(grid, bare, [](double u, double v) { return bareValue(fitted500(), u, v); });
    if (values != bare)
        state.SkipWithError("the evaluations differ from getValue");
}
BENCHMARK(BM_ReplotEvaluations)->Unit(benchmark::kMillisecond);

// The same points as bare getValue calls on the interpolator.
void BM_BareGetValue(benchmark::State &state)
{
    ReplotGrid grid;
    if (!replotGrid(grid)) {
        state.SkipWithError("the view did not replot");
        return;
    }
    const PolarInterpolator *interpolator = fitted500();
    std::vector<double> values;
    for (auto _ : state)
        evaluateGrid(grid, values,
                     [interpolator](double u, double v) { return bareValue(interpolator, u, v); });
}
BENCHMARK(BM_BareGetValue)->Unit(benchmark::kMillisecond);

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

// A shown view's whole replot: the evaluations and the plot library's
// drawing data (its display lists).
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
    const std::string hidden = "BM_UpdatePlotAfterEdit/", shown = "BM_UpdatePlotAfterEditShown/";
    reporter.printCounter("updatePlot after an edit / fit, 500", hidden + "500/manual_time", "ratio", 1.3);
    reporter.printCounter("updatePlot after an edit / fit, 5,000", hidden + "5000/manual_time", "ratio", 1.3);
    reporter.printCounter("whole edit, its store too / fit, 500", hidden + "500/manual_time", "edit_ratio");
    reporter.printCounter("whole edit, its store too / fit, 5,000", hidden + "5000/manual_time",
                          "edit_ratio");
    reporter.printCounter("updatePlot, 3-D view shown / fit, 500", shown + "500/manual_time", "ratio");
    reporter.printCounter("updatePlot, 3-D view shown / fit, 5,000", shown + "5000/manual_time", "ratio");
    reporter.printCounter("whole edit, 3-D view shown / fit, 500", shown + "500/manual_time", "edit_ratio");
    reporter.printCounter("whole edit, 3-D view shown / fit, 5,000", shown + "5000/manual_time",
                          "edit_ratio");
    reporter.printRatio("3-D replot's 6,400 evaluations / getValue", "BM_ReplotEvaluations",
                        "BM_BareGetValue", 2.0);
    reporter.printRatio("whole 3-D replot, drawing data / the same", "BM_Replot", "BM_BareGetValue");
    reporter.printRatio("whole 3-D replot and its drawing / same", "BM_ReplotDrawn", "BM_BareGetValue");
    window.reset();
    fitted.reset();
    QSettings().clear();
    folder.reset();
    return 0;
}
