// The raw message bus on its two libraries, in the same run: nng through its
// nanomsg API (what the programs and the simulator link) and libnanomsg 1.1.5
// (what they linked before). One publisher sends "RAW" messages at 1,000 and
// at 10,000 per second for VELTORA_BENCH_SECONDS (default 5) to one
// subscriber thread over TCP on loopback. Reports for each the messages lost
// and the median and 99th percentile latency from send to receive, then the
// ratios nng / nanomsg.
//
// Both libraries export the same nn_* names, so libnanomsg is loaded with
// dlopen(RTLD_DEEPBIND) and called through its own symbols. Each library's
// sockets are set up as the programs set them up (nng: the bus queues of
// setBusQueues; libnanomsg: its defaults).
#include "common/rawbusmessage.h"
#include "nanosocket.h"
#include "testaddresses.h"

#include <benchmark/benchmark.h>

#include <nng/compat/nanomsg/nn.h>
#include <nng/compat/nanomsg/pubsub.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The calls the benchmark makes, bound to one library.
struct BusLibrary
{
    const char *name = nullptr;
    bool (*configure)(int socket) = nullptr; // as the programs set up their sockets
    int subscribeOption = 0; // NN_SUB_SUBSCRIBE differs between the two headers
    int (*socket)(int, int) = nullptr;
    int (*bind)(int, const char *) = nullptr;
    int (*connect)(int, const char *) = nullptr;
    int (*setsockopt)(int, int, int, const void *, size_t) = nullptr;
    int (*send)(int, const void *, size_t, int) = nullptr;
    int (*recv)(int, void *, size_t, int) = nullptr;
    int (*freemsg)(void *) = nullptr;
    int (*close)(int) = nullptr;
};

BusLibrary nngLibrary()
{
    return {"nng",         setBusQueues, NN_SUB_SUBSCRIBE, nn_socket,  nn_bind, nn_connect,
            nn_setsockopt, nn_send,      nn_recv,          nn_freemsg, nn_close};
}

// libnanomsg's own functions, or a library without functions when it is not
// installed.
BusLibrary nanomsgLibrary()
{
    BusLibrary library;
    library.name = "nanomsg";
    library.subscribeOption = 1; // <nanomsg/pubsub.h>: NN_SUB_SUBSCRIBE
    void *handle = dlopen("libnanomsg.so.5", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle)
        return library;
    const auto bindTo = [handle](auto &function, const char *symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
    };
    bindTo(library.socket, "nn_socket");
    bindTo(library.bind, "nn_bind");
    bindTo(library.connect, "nn_connect");
    bindTo(library.setsockopt, "nn_setsockopt");
    bindTo(library.send, "nn_send");
    bindTo(library.recv, "nn_recv");
    bindTo(library.freemsg, "nn_freemsg");
    bindTo(library.close, "nn_close");
    return library;
}

bool complete(const BusLibrary &l)
{
    return l.socket && l.bind && l.connect && l.setsockopt && l.send && l.recv && l.freemsg && l.close;
}

struct Summary
{
    int sent = 0;
    BusSummary bus;
};

Summary runBus(const BusLibrary &bus, int rate, int seconds, const std::string &address)
{
    const int count = rate * seconds;
    const size_t n = size_t(count);
    std::vector<Clock::time_point> sent(n), received(n);
    std::atomic<bool> live {false}, stop {false};

    const int pub = bus.socket(AF_SP, NN_PUB);
    if (pub >= 0 && bus.configure)
        bus.configure(pub);
    if (pub < 0 || bus.bind(pub, address.c_str()) < 0)
        return {count, BusSummary {count}};

    std::thread subscriber([&] {
        const int sub = bus.socket(AF_SP, NN_SUB);
        if (bus.configure)
            bus.configure(sub);
        const int timeout = 100;
        bus.setsockopt(sub, NN_SOL_SOCKET, NN_RCVTIMEO, &timeout, sizeof(timeout));
        bus.setsockopt(sub, NN_SUB, bus.subscribeOption, "RAW", 3);
        bus.connect(sub, address.c_str());
        while (!stop) {
            char *buffer = nullptr;
            const int size = bus.recv(sub, &buffer, NN_MSG, 0);
            if (size < 0)
                continue;
            const auto now = Clock::now();
            const long long sequence = rawBusSequence(buffer, size);
            bus.freemsg(buffer);
            if (sequence < 0)
                live = true;
            else if (sequence < count && received[size_t(sequence)] == Clock::time_point())
                received[size_t(sequence)] = now;
        }
        bus.close(sub);
    });

    // Warm-up messages (value -1) until the subscription is live.
    const std::string warmUp = rawBusMessage(3, 60, -1);
    while (!live) {
        bus.send(pub, warmUp.data(), warmUp.size(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto period = std::chrono::nanoseconds(1000000000LL / rate);
    const auto start = Clock::now() + std::chrono::milliseconds(10);
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_until(start + i * period);
        const std::string message = rawBusMessage(3, 60, i);
        sent[size_t(i)] = Clock::now();
        bus.send(pub, message.data(), message.size(), 0);
    }
    // Late messages count as lost after one second.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    subscriber.join();
    bus.close(pub);

    return {count, summariseBus(sent, received)};
}

std::map<std::pair<std::string, int>, Summary> &results()
{
    static std::map<std::pair<std::string, int>, Summary> map;
    return map;
}

void BM_RawBus(benchmark::State &state, bool useNng, int rate)
{
    const BusLibrary bus = useNng ? nngLibrary() : nanomsgLibrary();
    if (!complete(bus)) {
        state.SkipWithError("libnanomsg.so.5 is not installed");
        return;
    }
    const char *setting = std::getenv("VELTORA_BENCH_SECONDS");
    const int seconds = std::max(1, std::atoi(setting ? setting : "5"));
    const std::string address = std::string("tcp://") + TestAddress::BusBenchmark + ":6152";
    for (auto _ : state) {
        const Summary s = runBus(bus, rate, seconds, address);
        results()[{bus.name, rate}] = s;
        state.counters["lost"] = s.bus.lost;
        state.counters["p50_us"] = s.bus.p50;
        state.counters["p99_us"] = s.bus.p99;
        std::printf("%-8s %6d msg/s: sent %7d  lost %6d (%.2f %%)  latency us: median %8.1f  p99 %8.1f\n",
                    bus.name, rate, s.sent, s.bus.lost, 100.0 * s.bus.lost / std::max(1, s.sent), s.bus.p50,
                    s.bus.p99);
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (const int rate : {1000, 10000}) {
        for (const bool useNng : {false, true}) {
            const std::string name
                = std::string("BM_RawBus/") + (useNng ? "nng/" : "nanomsg/") + std::to_string(rate);
            benchmark::RegisterBenchmark(name.c_str(), BM_RawBus, useNng, rate)
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nnng / nanomsg, same run (below 1 is faster; loss in messages)\n");
    for (const int rate : {1000, 10000}) {
        const auto a = results().find({"nng", rate});
        const auto b = results().find({"nanomsg", rate});
        if (a == results().end() || b == results().end())
            continue;
        const auto ratio = [](double x, double y) { return y > 0 ? x / y : -1.0; };
        std::printf("%6d msg/s: median latency ratio %.2f   p99 latency ratio %.2f   lost %d vs %d\n", rate,
                    ratio(a->second.bus.p50, b->second.bus.p50), ratio(a->second.bus.p99, b->second.bus.p99),
                    a->second.bus.lost, b->second.bus.lost);
    }
    return 0;
}
