// Surface fit and polar interpolation: build and evaluation over 1,000 to
// 100,000 nodes, uniform and polar-shaped, and a realistic polar
// (interpolate, getValue, optimalVmg). Prints the growth ratios at the end.
#include "polarinterpolator.h"
#include "shepardfit.h"
#include "common/ratioreporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Node sets of two shapes: uniform over the unit square, and a polar's shape
// (wind speed 2-30, angle 25-180, with the polar interpolator's boundary
// nodes), whose empty band of angles below 25 leaves the boundary nodes
// beside it with wide radii.
enum Shape { Uniform, PolarShaped };

struct Nodes
{
    Nodes(int n, Shape shape)
        : x(1, n)
        , y(1, n)
        , f(1, n)
    {
        std::mt19937 random {unsigned(n)};
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The polar interpolator's boundary: wind speed 0 at every 5 degrees
        // and angle 0 at every knot, its speed axis scaled by 4.5.
        int k = 1;
        if (shape == PolarShaped) {
            for (int angle = 0; angle <= 180; angle += 5, ++k)
                set(k, 0.0, angle, 0.0);
            for (int speed = 1; speed <= 30; ++speed, ++k)
                set(k, 4.5 * speed, 0.0, 0.0);
        }
        for (; k <= n; ++k) {
            if (shape == Uniform) {
                set(k, unit(random), unit(random), 0.0);
                f(k) = std::sin(6.0 * x(k)) * std::cos(4.0 * y(k));
            } else {
                const double speed = 2.0 + 28.0 * unit(random);
                const double angle = 25.0 + 155.0 * unit(random);
                set(k, 4.5 * speed, angle,
                    8.0 * (1.0 - std::exp(-speed / 7.0)) * std::sin(angle * 3.141592653589793 / 180.0));
            }
        }
    }
    void set(int k, double xk, double yk, double fk)
    {
        x(k) = xk;
        y(k) = yk;
        f(k) = fk;
    }
    Vector x;
    Vector y;
    Vector f;
};

// Evaluation points over the whole extent of the shape, the band included.
std::vector<std::pair<double, double>> samplePoints(Shape shape, int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::pair<double, double>> points(count);
    for (auto &p : points) {
        p = {unit(random), unit(random)};
        if (shape == PolarShaped)
            p = {4.5 * 30.0 * p.first, 180.0 * p.second};
    }
    return points;
}

void BM_FitBuild(benchmark::State &state, Shape shape)
{
    const Nodes nodes(int(state.range(0)), shape);
    for (auto _ : state) {
        ShepardFit fit;
        const int status = fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0);
        if (status != 0)
            state.SkipWithError(("build failed with status " + std::to_string(status)).c_str());
        benchmark::DoNotOptimize(fit);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_FitBuild, uniform, Uniform)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FitBuild, polar, PolarShaped)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The neighbour search of a build alone: for every node, the nodes a local
// fit takes (max(nq, nw) + 4 of them, itself included), in one search each.
// The nodes are numbered in cell order first, so that the cell lists read
// memory in sequence as the build's own cell-ordered copy does.
void BM_NeighbourSearch(benchmark::State &state, Shape shape)
{
    const int n = int(state.range(0));
    const Nodes unordered(n, shape);
    const int nr = std::max(1, int(std::sqrt(n / 3.0)));
    const double xmin = *std::min_element(unordered.x.data(), unordered.x.data() + n);
    const double xmax = *std::max_element(unordered.x.data(), unordered.x.data() + n);
    const double ymin = *std::min_element(unordered.y.data(), unordered.y.data() + n);
    const double ymax = *std::max_element(unordered.y.data(), unordered.y.data() + n);
    std::vector<std::pair<int, int>> byCell; // (cell, node)
    for (int k = 1; k <= n; ++k) {
        const int i = std::min(nr - 1, int((unordered.x(k) - xmin) / ((xmax - xmin) / nr)));
        const int j = std::min(nr - 1, int((unordered.y(k) - ymin) / ((ymax - ymin) / nr)));
        byCell.emplace_back(j * nr + i, k);
    }
    std::sort(byCell.begin(), byCell.end());
    Nodes nodes(n, shape);
    for (int k = 1; k <= n; ++k)
        nodes.set(k, unordered.x(byCell[std::size_t(k - 1)].second), unordered.y(byCell[std::size_t(k - 1)].second),
                  unordered.f(byCell[std::size_t(k - 1)].second));

    IntMatrix cells(1, nr, 1, nr);
    IntVector next(1, n);
    Vector rsq(1, n);
    Matrix a(1, 5, 1, n);
    double gridXmin = 0, gridYmin = 0, dx = 0, dy = 0, rmax = 0;
    if (ShepardFit::fitQuadraticShepard(nodes.x, nodes.y, nodes.f, 13, 19, cells, next, gridXmin, gridYmin, dx, dy,
                                        rmax, rsq, a)
        != 0) {
        state.SkipWithError("build failed");
        return;
    }
    for (auto _ : state) {
        for (int k = 1; k <= n; ++k)
            benchmark::DoNotOptimize(
                ShepardFit::findNearestNodes(nodes.x(k), nodes.y(k), nodes.x, nodes.y, cells, next, gridXmin,
                                             gridYmin, dx, dy, 19 + 4 + 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(BM_NeighbourSearch, uniform, Uniform)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NeighbourSearch, polar, PolarShaped)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FitValue(benchmark::State &state, Shape shape)
{
    const Nodes nodes(int(state.range(0)), shape);
    ShepardFit fit;
    if (fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0) != 0) {
        state.SkipWithError("build failed");
        return;
    }
    const auto points = samplePoints(shape, 4096);
    std::size_t i = 0;
    for (auto _ : state) {
        double q = 0.0;
        const auto &p = points[i++ & 4095];
        benchmark::DoNotOptimize(fit.value(p.first, p.second, q));
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FitValue, uniform, Uniform)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(BM_FitValue, polar, PolarShaped)->Arg(1000)->Arg(100000);

// About 8 wind speeds by 13 angles, as a boat's polar comes.
PointMap realisticPolar()
{
    const double speeds[] = {6, 8, 10, 12, 14, 16, 20, 25};
    const double angles[] = {32, 36, 40, 45, 52, 60, 75, 90, 110, 120, 135, 150, 165};
    PointMap points;
    for (double tws : speeds) {
        for (double twa : angles) {
            const double hull = 1.25 * std::sqrt(32.0);
            const double drive = std::sin(twa * 3.141592653589793 / 180.0) * (0.6 + 0.4 * twa / 180.0);
            points.insert(tws, twa, hull * (1.0 - std::exp(-tws / 7.0)) * drive);
        }
    }
    return points;
}

void BM_PolarInterpolate(benchmark::State &state)
{
    const PointMap table = realisticPolar();
    for (auto _ : state) {
        PolarInterpolator polar;
        polar.setPoints(table);
        polar.interpolate();
        if (polar.status() != 0)
            state.SkipWithError("polar did not fit");
        benchmark::DoNotOptimize(polar);
    }
}
BENCHMARK(BM_PolarInterpolate)->Unit(benchmark::kMicrosecond);

void BM_PolarGetValue(benchmark::State &state)
{
    PolarInterpolator polar;
    polar.setPoints(realisticPolar());
    polar.interpolate();
    std::size_t i = 0;
    for (auto _ : state) {
        const double tws = 4.0 + (i % 23);
        const double twa = double((i * 7) % 181);
        ++i;
        benchmark::DoNotOptimize(polar.getValue(tws, twa));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PolarGetValue);

void BM_OptimalVmg(benchmark::State &state)
{
    PolarInterpolator polar;
    polar.setPoints(realisticPolar());
    polar.interpolate();
    bool upwind = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(polar.optimalVmg(upwind, 12.0));
        upwind = !upwind;
    }
}
BENCHMARK(BM_OptimalVmg)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    runBenchmarks(argc, argv, reporter);
    // Build time per node: the time ratio over the node ratio of 100.
    for (const char *shape : {"uniform", "polar"}) {
        const std::string build = std::string("BM_FitBuild/") + shape + "/";
        const double r = reporter.ratio(build + "100000", build + "1000") / 100.0;
        std::printf("%-40s = %.3f (target < 1.5) %s\n",
                    (std::string("build per node 100,000 / 1,000, ") + shape).c_str(), r,
                    r > 0.0 && r < 1.5 ? "ok" : "MISSED");
    }
    reporter.printRatio("neighbour search / build, uniform 100,000", "BM_NeighbourSearch/uniform/100000",
                        "BM_FitBuild/uniform/100000", 0.5);
    reporter.printRatio("neighbour search / build, polar 100,000", "BM_NeighbourSearch/polar/100000",
                        "BM_FitBuild/polar/100000", 0.5);
    reporter.printRatio("value 100,000 / 1,000, uniform", "BM_FitValue/uniform/100000", "BM_FitValue/uniform/1000",
                        3.0);
    reporter.printRatio("value 100,000 / 1,000, polar", "BM_FitValue/polar/100000", "BM_FitValue/polar/1000", 3.0);
    benchmark::Shutdown();
    return 0;
}
