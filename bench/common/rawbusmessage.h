#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// The numbered "RAW" messages the bus benchmarks publish: the message number
// travels as the value, so a subscriber can tell which one arrived (warm-up
// messages carry -1).
inline std::string rawBusMessage(int source, int id, long long sequence)
{
    return "RAW|{\"id\":" + std::to_string(id) + ",\"source\":" + std::to_string(source)
        + ",\"tref\":0.0,\"value\":" + std::to_string(sequence) + "}";
}

// The number of a message as a bare subscriber reads it; -2 when it has none.
inline long long rawBusSequence(const char *data, int size)
{
    static const char key[] = "\"value\":";
    const std::string text(data, size_t(size));
    const size_t at = text.find(key);
    return at == std::string::npos ? -2 : std::atoll(text.c_str() + at + sizeof(key) - 1);
}

// Messages lost and latency percentiles (microseconds) from the send times to
// the receive times of numbered messages; a receive time left at its default
// is a lost message.
struct BusSummary
{
    int lost = 0;
    double p50 = 0, p90 = 0, p99 = 0, p999 = 0, max = 0;
};

inline BusSummary summariseBus(const std::vector<std::chrono::steady_clock::time_point> &sent,
                               const std::vector<std::chrono::steady_clock::time_point> &received)
{
    BusSummary s;
    std::vector<double> latencies;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (received[i] == std::chrono::steady_clock::time_point())
            ++s.lost;
        else
            latencies.push_back(std::chrono::duration<double, std::micro>(received[i] - sent[i]).count());
    }
    if (latencies.empty())
        return s;
    std::sort(latencies.begin(), latencies.end());
    auto at
        = [&](double q) { return latencies[std::min(latencies.size() - 1, size_t(q * latencies.size()))]; };
    s.p50 = at(0.50);
    s.p90 = at(0.90);
    s.p99 = at(0.99);
    s.p999 = at(0.999);
    s.max = latencies.back();
    return s;
}
