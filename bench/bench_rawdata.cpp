// Raw values over the message bus: one publisher sends 1,000 "RAW" messages
// per second for 10 s (VELTORA_BENCH_SECONDS to change) to two subscribers in
// the same run: the program's road (NanoReader thread, rawDataClient,
// rawDataReader on the event loop) and a bare nanomsg subscriber thread.
// The publisher sends with no-delay. Reports for each the messages lost (must
// be 0) and latency percentiles from the publisher's send to the reader's
// value, and the reader's median and 99th percentile as ratios to the bare
// subscriber's.
#include "common/rawbusmessage.h"
#include "rawdataclient.h"
#include "rawdataid.h"
#include "rawdatareader.h"
#include "serverinterface.h"
#include "testaddresses.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <nng/compat/nanomsg/nn.h>
#include <nng/compat/nanomsg/pubsub.h>
#include <nng/compat/nanomsg/tcp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char *const host = TestAddress::BenchRawData;
const int sensorId = 3;
const int rawId = 60;

void report(benchmark::State &state, const char *name, const BusSummary &s)
{
    const std::string n(name);
    state.counters[n + "_lost"] = s.lost;
    state.counters[n + "_p50_us"] = s.p50;
    state.counters[n + "_p99_us"] = s.p99;
    state.counters[n + "_max_us"] = s.max;
    std::printf("%-14s lost %5d   latency us: p50 %8.1f  p90 %8.1f  p99 %8.1f  p99.9 %8.1f  max %8.1f\n",
                name, s.lost, s.p50, s.p90, s.p99, s.p999, s.max);
}

void BM_RawBus1kHz(benchmark::State &state)
{
    const int seconds
        = std::max(1, std::atoi(qEnvironmentVariable("VELTORA_BENCH_SECONDS", "10").toLatin1()));
    const int count = 1000 * seconds;
    const std::string address = std::string("tcp://") + host + ":" + std::to_string(rawDataClient::Port);

    RawDataID::loadDefinitions(R"([{"id":60,"name":"Load Cell 1 Raw","type":3}])");
    ServerInterface::setServerAddress(QHostAddress(QString::fromLatin1(host)));

    for (auto _ : state) {
        const size_t n = size_t(count);
        std::vector<Clock::time_point> sent(n), viaReader(n), viaBare(n);
        std::atomic<bool> readerLive {false}, bareLive {false}, stopBare {false}, published {false};
        std::atomic<int> bareReceived {0};
        int readerReceived = 0;

        const int pub = nn_socket(AF_SP, NN_PUB);
        // Each message leaves at once, not held back for the next one: the
        // latency measured is the readers' own.
        const int noDelay = 1;
        if (pub < 0 || nn_setsockopt(pub, NN_TCP, NN_TCP_NODELAY, &noDelay, sizeof noDelay) < 0
            || nn_bind(pub, address.c_str()) < 0) {
            state.SkipWithError("cannot bind the publisher");
            return;
        }

        // The program's road.
        rawDataClient client;
        rawDataReader reader(&client);
        reader.setSource(sensorId, rawId);
        QObject::connect(&reader, qOverload<double>(&rawDataReader::newValue), &reader, [&](double value) {
            const auto now = Clock::now();
            if (value < 0)
                readerLive = true;
            else if (value < count && viaReader[size_t(value)] == Clock::time_point()) {
                viaReader[size_t(value)] = now;
                ++readerReceived;
            }
        });

        // The bare subscriber.
        std::thread bare([&] {
            const int sub = nn_socket(AF_SP, NN_SUB);
            const int timeout = 100;
            nn_setsockopt(sub, NN_SOL_SOCKET, NN_RCVTIMEO, &timeout, sizeof(timeout));
            nn_setsockopt(sub, NN_SUB, NN_SUB_SUBSCRIBE, "RAW", 3);
            nn_connect(sub, address.c_str());
            while (!stopBare) {
                char *buffer = nullptr;
                const int size = nn_recv(sub, &buffer, NN_MSG, 0);
                if (size < 0)
                    continue;
                const auto now = Clock::now();
                const long long sequence = rawBusSequence(buffer, size);
                nn_freemsg(buffer);
                if (sequence < 0)
                    bareLive = true;
                else if (sequence < count && viaBare[size_t(sequence)] == Clock::time_point()) {
                    viaBare[size_t(sequence)] = now;
                    ++bareReceived;
                }
            }
            nn_close(sub);
        });

        std::thread publisher([&] {
            // Until both subscriptions are live: warm-up messages of value -1.
            const std::string warmUp = rawBusMessage(sensorId, rawId, -1);
            while (!(readerLive && bareLive)) {
                nn_send(pub, warmUp.data(), warmUp.size(), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const auto start = Clock::now() + std::chrono::milliseconds(10);
            for (int i = 0; i < count; ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
                const std::string message = rawBusMessage(sensorId, rawId, i);
                sent[size_t(i)] = Clock::now();
                nn_send(pub, message.data(), message.size(), 0);
            }
            published = true;
        });

        // The event loop delivers to the reader until everything arrived or
        // two seconds after the last message.
        QEventLoop loop;
        QTimer check;
        Clock::time_point deadline = Clock::time_point::max();
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (published && deadline == Clock::time_point::max())
                deadline = Clock::now() + std::chrono::seconds(2);
            if ((readerReceived == count && bareReceived == count) || Clock::now() > deadline)
                loop.quit();
        });
        check.start(10);
        loop.exec();
        publisher.join();
        stopBare = true;
        bare.join();
        nn_close(pub);

        std::printf("\n%d messages at 1000 per second\n", count);
        const BusSummary project = summariseBus(sent, viaReader);
        const BusSummary baseline = summariseBus(sent, viaBare);
        report(state, "rawDataReader", project);
        report(state, "bare nanomsg", baseline);
        const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : -1.0; };
        const double median = ratio(project.p50, baseline.p50);
        std::printf("%-40s = %.3f (target < 1.5) %s\n", "reader / bare subscriber, median", median,
                    median >= 0.0 && median < 1.5 ? "ok" : "MISSED");
        std::printf("%-40s = %.3f\n", "reader / bare subscriber, 99th pct", ratio(project.p99, baseline.p99));
        std::printf("%-40s = %d (target 0) %s\n", "messages lost by the reader", project.lost,
                    project.lost == 0 ? "ok" : "MISSED");
    }
}
BENCHMARK(BM_RawBus1kHz)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
