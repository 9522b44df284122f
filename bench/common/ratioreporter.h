#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Console reporter that also keeps each benchmark's time, so that a program
// can print its figures as ratios to a baseline measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    enum class Clock { Real, Cpu };

    explicit RatioReporter(Clock clock = Clock::Real)
        : m_clock(clock)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            m_times[run.benchmark_name()] =
                m_clock == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            for (const auto &counter : run.counters)
                m_counters[run.benchmark_name() + '#' + counter.first] = counter.second.value;
        }
    }

    // a / b by full benchmark names, or -1 when either is missing.
    double ratio(const std::string &a, const std::string &b) const
    {
        const auto ia = m_times.find(a), ib = m_times.find(b);
        return ia == m_times.end() || ib == m_times.end() || ib->second == 0.0 ? -1.0
                                                                               : ia->second / ib->second;
    }

    // The same for a counter of both benchmarks.
    double counterRatio(const std::string &a, const std::string &b, const std::string &counter) const
    {
        const auto ia = m_counters.find(a + '#' + counter), ib = m_counters.find(b + '#' + counter);
        return ia == m_counters.end() || ib == m_counters.end() || ib->second == 0.0 ? -1.0
                                                                                     : ia->second / ib->second;
    }

    // A counter of one benchmark, or -1 when it is missing: for a ratio the
    // benchmark measured itself, both sides timed in turns in one loop.
    double counter(const std::string &name, const std::string &counter) const
    {
        const auto it = m_counters.find(name + '#' + counter);
        return it == m_counters.end() ? -1.0 : it->second;
    }

    // Prints "label = ratio", with "(target < max) ok/MISSED" when max > 0.
    double printRatio(const char *label, const std::string &a, const std::string &b,
                      double max = 0.0, const char *note = nullptr) const
    {
        return print(label, ratio(a, b), max, note);
    }
    double printCounterRatio(const char *label, const std::string &a, const std::string &b,
                             const std::string &counter, double max = 0.0, const char *note = nullptr) const
    {
        return print(label, counterRatio(a, b, counter), max, note);
    }
    double printCounter(const char *label, const std::string &name, const std::string &counter,
                        double max = 0.0, const char *note = nullptr) const
    {
        return print(label, this->counter(name, counter), max, note);
    }

private:
    static double print(const char *label, double r, double max, const char *note)
    {
        if (r < 0.0)
            std::printf("%-40s = n/a\n", label);
        else if (max > 0.0)
            std::printf("%-40s = %.3f (target < %g) %s\n", label, r, max, r < max ? "ok" : "MISSED");
        else
            std::printf("%-40s = %.3f%s%s\n", label, r, note ? " " : "", note ? note : "");
        return r;
    }

    Clock m_clock;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_counters; // "benchmark#counter"
};

// Runs the benchmarks the command line selects through the reporter, then an
// empty line that sets the ratios printed next apart from the table.
inline void runBenchmarks(int &argc, char **argv, RatioReporter &reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
}
