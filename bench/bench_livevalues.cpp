// Live-value channel: parsing one 128-value reply, and the loopback round trip
// getServerData -> dataReceived against a bare server that answers fixed
// bytes, each beside a bare baseline measured in the same run (receiving the
// datagram; a bare client's exchange with the same server). Prints the
// ratios at the end.
#include "boatstate.h"
#include "livevalueprotocol.h"
#include "livevalueservice.h"
#include "smalldataclient.h"
#include "common/ratioreporter.h"
#include "testaddresses.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

namespace {

const QHostAddress simAddress(TestAddress::host(TestAddress::BenchLiveValues));

QVector<ValueRequest> requests128()
{
    QVector<ValueRequest> requests;
    for (int i = 0; i < 128; ++i)
        requests.append({101 + i, 12});
    return requests;
}

QByteArray reply128(quint32 id)
{
    BoatState boat;
    LiveValueService service(&boat);
    return service.replyFor(LiveValueProtocol::encodeRequest(id, requests128()));
}

void BM_ParseReply128(benchmark::State &state)
{
    const QVector<ValueRequest> requests = requests128();
    const QByteArray reply = reply128(7);
    for (auto _ : state) {
        auto decoded = LiveValueProtocol::decodeReply(reply, 7, requests);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_ParseReply128);

// Baseline for parsing: receiving the same datagram from a loopback socket.
void BM_BareReceive128(benchmark::State &state)
{
    QUdpSocket receiver;
    receiver.bind(simAddress, 0);
    QUdpSocket sender;
    const QByteArray reply = reply128(7);
    for (auto _ : state) {
        state.PauseTiming();
        sender.writeDatagram(reply, simAddress, receiver.localPort());
        while (!receiver.hasPendingDatagrams())
            receiver.waitForReadyRead(100);
        state.ResumeTiming();
        QNetworkDatagram datagram = receiver.receiveDatagram();
        benchmark::DoNotOptimize(datagram);
    }
}
BENCHMARK(BM_BareReceive128);

// A bare live-value server: answers every request with the same 128-value
// reply under the request's id, on the channel's port, from its own thread.
// The project's client and the bare client below both talk to it.
class BareServer
{
public:
    BareServer()
        : m_reply(reply128(0))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(LiveValueProtocol::Port);
        addr.sin_addr.s_addr = htonl(simAddress.toIPv4Address());
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return;
        m_bound = true;
        m_thread = std::thread([this] { serve(); });
    }
    ~BareServer()
    {
        m_running = false;
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable()) {
            // A datagram to itself ends a receive that shutdown did not.
            sockaddr_in addr {};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(LiveValueProtocol::Port);
            addr.sin_addr.s_addr = htonl(simAddress.toIPv4Address());
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            ::sendto(fd, "", 1, 0, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
            ::close(fd);
            m_thread.join();
        }
        ::close(m_fd);
    }
    bool isBound() const { return m_bound; }

private:
    void serve()
    {
        char buffer[2048];
        QByteArray reply = m_reply;
        while (m_running) {
            sockaddr_in from {};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
            if (n < 4)
                continue;
            std::memcpy(reply.data(), buffer, 4); // the request's id
            ::sendto(m_fd, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr *>(&from), length);
        }
    }

    QByteArray m_reply;
    int m_fd = -1;
    bool m_bound = false;
    std::atomic<bool> m_running {true};
    std::thread m_thread;
};

BareServer &bareServer()
{
    static BareServer server;
    return server;
}

void BM_RoundTrip128(benchmark::State &state)
{
    if (!bareServer().isBound()) {
        state.SkipWithError("cannot bind the bare server");
        return;
    }
    smallDataClient::setServerAddress(simAddress);
    smallDataClient client;
    for (const ValueRequest &r : requests128())
        client.addValueRequest(r);
    QEventLoop loop;
    bool received = false;
    QObject::connect(&client, &smallDataClient::dataReceived, &loop, [&] {
        received = true;
        loop.quit();
    });
    for (auto _ : state) {
        received = false;
        client.getServerData(); // a fast reply can be handled inside this call
        if (!received)
            loop.exec();
    }
}
BENCHMARK(BM_RoundTrip128)->UseRealTime();

// Baseline for the round trip: a bare Qt client sends the same request to the
// same server and waits for the reply in an event loop.
void BM_BareRoundTrip128(benchmark::State &state)
{
    if (!bareServer().isBound()) {
        state.SkipWithError("cannot bind the bare server");
        return;
    }
    const QByteArray request = LiveValueProtocol::encodeRequest(7, requests128());
    QUdpSocket client;
    client.bind(QHostAddress::AnyIPv4, 0);
    QEventLoop loop;
    QObject::connect(&client, &QUdpSocket::readyRead, &loop, [&] {
        while (client.hasPendingDatagrams())
            client.receiveDatagram();
        loop.quit();
    });
    for (auto _ : state) {
        client.writeDatagram(request, simAddress, LiveValueProtocol::Port);
        loop.exec();
    }
}
BENCHMARK(BM_BareRoundTrip128)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printRatio("parse / bare receive", "BM_ParseReply128", "BM_BareReceive128", 0.5);
    reporter.printRatio("round trip / bare client", "BM_RoundTrip128/real_time", "BM_BareRoundTrip128/real_time",
                        1.3);
    benchmark::Shutdown();
    return 0;
}
