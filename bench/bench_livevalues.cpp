// Live-value channel: parsing one 128-value reply and the loopback round trip
// getServerData -> dataReceived, each beside a bare UDP baseline measured in
// the same run. Prints the ratios at the end.
#include "boatstate.h"
#include "livevalueprotocol.h"
#include "livevalueservice.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "common/ratioreporter.h"
#include "testaddresses.h"
#include "testserverbox.h"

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
#include <map>
#include <thread>

namespace {

const QHostAddress simAddress(TestAddress::host(TestAddress::BenchLiveValues));
const quint16 echoPort = 6160;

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

void BM_RoundTrip128(benchmark::State &state)
{
    static SimThread sim;
    static const bool started = sim.start(simAddress, TestServerBox::options());
    if (!started) {
        state.SkipWithError("cannot start the simulator");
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

// Baseline for the round trip: a bare echo of a datagram of the reply's size.
void BM_BareEcho128(benchmark::State &state)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(echoPort);
    addr.sin_addr.s_addr = htonl(simAddress.toIPv4Address());
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        state.SkipWithError("cannot bind the echo socket");
        return;
    }
    const QByteArray reply = reply128(7);
    std::atomic<bool> running{true};
    std::thread echo([&] {
        char buffer[2048];
        while (running) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0)
                continue;
            ::sendto(fd, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    });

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
        client.writeDatagram(request, simAddress, echoPort);
        loop.exec();
    }
    running = false;
    ::shutdown(fd, SHUT_RDWR);
    client.writeDatagram(QByteArray(1, 0), simAddress, echoPort);
    echo.join();
    ::close(fd);
}
BENCHMARK(BM_BareEcho128)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("parse / bare receive", "BM_ParseReply128", "BM_BareReceive128", 0.5);
    reporter.printRatio("round trip / bare echo", "BM_RoundTrip128/real_time", "BM_BareEcho128/real_time", 2.0);
    benchmark::Shutdown();
    return 0;
}
