// Surface fit and polar interpolation: fit time over N uniform nodes,
// evaluation rate at small and large N, and a realistic polar (interpolate,
// getValue, optimalVmg). Prints the growth ratios at the end.
#include "polarinterpolator.h"
#include "shepardfit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Nodes
{
    explicit Nodes(int n)
        : x(1, n)
        , y(1, n)
        , f(1, n)
    {
        std::mt19937 random {unsigned(n)};
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 1; k <= n; ++k) {
            x(k) = unit(random);
            y(k) = unit(random);
            f(k) = std::sin(6.0 * x(k)) * std::cos(4.0 * y(k));
        }
    }
    Vector x;
    Vector y;
    Vector f;
};

std::vector<std::pair<double, double>> samplePoints(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::pair<double, double>> points(count);
    for (auto &p : points)
        p = {unit(random), unit(random)};
    return points;
}

void BM_FitBuild(benchmark::State &state)
{
    const Nodes nodes(int(state.range(0)));
    for (auto _ : state) {
        ShepardFit fit;
        const int status = fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0);
        if (status != 0)
            state.SkipWithError("build failed");
        benchmark::DoNotOptimize(fit);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FitBuild)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FitValue(benchmark::State &state)
{
    const Nodes nodes(int(state.range(0)));
    ShepardFit fit;
    if (fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0) != 0) {
        state.SkipWithError("build failed");
        return;
    }
    const auto points = samplePoints(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        double q = 0.0;
        const auto &p = points[i++ & 4095];
        benchmark::DoNotOptimize(fit.value(p.first, p.second, q));
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FitValue)->Arg(200)->Arg(100000);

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

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void printRatios() const
    {
        auto ratio = [this](const char *a, const char *b) {
            const auto ia = m_times.find(a), ib = m_times.find(b);
            return ia == m_times.end() || ib == m_times.end() || ib->second == 0.0 ? -1.0
                                                                                   : ia->second / ib->second;
        };
        const double fit = ratio("BM_FitBuild/100000", "BM_FitBuild/10000");
        const double value = ratio("BM_FitValue/100000", "BM_FitValue/200");
        std::printf("\nfit 100,000 / fit 10,000       = %.2f (linear: 10; target <= 12) %s\n", fit,
                    fit > 0 && fit <= 12.0 ? "ok" : "MISSED");
        // The nodes examined per evaluation stay about the same at any N; what
        // grows is memory traffic once the nodes no longer fit the caches.
        std::printf("value at 100,000 / value at 200 = %.2f (flat: 1; linear would be 500)\n", value);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
