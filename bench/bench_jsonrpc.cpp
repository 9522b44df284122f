// JSON-RPC round trips on loopback: a small call and a 2,000-id
// "getValueDefinition" over the configuration link and over HTTP, each beside
// a bare TCP exchange of the same bytes measured in the same run. Prints the
// ratios at the end.
#include "configmanager.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "common/ratioreporter.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QEventLoop>
#include <QTimer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

namespace {

using nlohmann::json;

const QHostAddress simAddress(TestAddress::host(TestAddress::BenchJsonRpc));
const quint16 echoPort = 6170;

const QByteArray smallParams = R"({"rawID":10,"sensorID":2})";

// The simulator with a catalogue of 2,000 value definitions, and the client.
SimThread &sim()
{
    static SimThread instance;
    static const bool started = [] {
        TestServerBox::useTestPorts();
        if (!instance.start(simAddress, TestServerBox::options()))
            return false;
        instance.run([](ServerBoxSim &s) {
            json definitions = json::array();
            for (int id = 2000; id < 4000; ++id)
                definitions.push_back({{"id", id},
                                       {"name", "Value " + std::to_string(id)},
                                       {"type", id % 20},
                                       {"configGroup", id % 3}});
            s.rpc()->config()["definitions"] = definitions;
        });
        ServerInterface::setServerAddress(simAddress);
        return true;
    }();
    Q_UNUSED(started);
    return instance;
}

// The configuration link, up.
bool linkUp()
{
    static ConfigManager manager;
    if (!ConfigManager::isConnected()) {
        QEventLoop loop;
        QObject::connect(&manager, &ConfigManager::connectionToServer, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        ConfigManager::setServerAddress(simAddress);
        loop.exec();
    }
    return ConfigManager::isConnected();
}

// The request text of the call and the simulator's reply to it.
QPair<QByteArray, QByteArray> rpcTexts(const char *method, const QByteArray &params)
{
    const QByteArray body = "{\"id\":8373,\"jsonrpc\":\"2.0\",\"method\":\"" + QByteArray(method) + "\""
        + (params.isEmpty() ? QByteArray() : ",\"params\":" + params) + "}";
    const QByteArray reply
        = sim().get<QByteArray>([&](ServerBoxSim &s) { return s.rpc()->dispatcher()->handle(body); });
    return {body, reply};
}

// The request and reply frames a link exchange of the call puts on the wire.
QPair<QByteArray, QByteArray> linkBytes(const char *method, const QByteArray &params)
{
    const auto texts = rpcTexts(method, params);
    const auto frame = [](const QByteArray &block) {
        QByteArray payload;
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << block;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint8(0xA5) << quint16(payload.size()) << quint8(0x5C);
        return bytes + payload;
    };
    return {frame(texts.first), frame(qCompress(texts.second))};
}

// The request and reply bytes an HTTP exchange of the call puts on the wire.
QPair<QByteArray, QByteArray> httpBytes(const char *method, const QByteArray &params)
{
    const auto texts = rpcTexts(method, params);
    const QByteArray &body = texts.first;
    const QByteArray &reply = texts.second;
    const QByteArray request
        = "POST /api/ HTTP/1.1\r\nHost: " + QByteArray(TestAddress::BenchJsonRpc) + ":"
        + QByteArray::number(TestServerBox::HttpPort)
        + "\r\nContent-Type: application/json\r\n"
          "Content-Length: "
        + QByteArray::number(body.size())
        + "\r\nConnection: Keep-Alive\r\nAccept-Encoding: gzip, deflate\r\n"
          "Accept-Language: en,*\r\nUser-Agent: Mozilla/5.0\r\n\r\n"
        + body;
    const QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(reply.size()) + "\r\nConnection: keep-alive\r\n\r\n" + reply;
    return {request, response};
}

void call(benchmark::State &state, int useConfigLink, const char *method, const QByteArray &params)
{
    sim();
    if (useConfigLink && !linkUp()) {
        state.SkipWithError("the configuration link is down");
        return;
    }
    ServerInterface serverInterface(useConfigLink);
    for (auto _ : state) {
        const QByteArray result = ServerInterface::callServerJson(method, params);
        if (result.isEmpty()) {
            state.SkipWithError("the call failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    const auto bytes = useConfigLink ? linkBytes(method, params) : httpBytes(method, params);
    state.SetLabel(std::to_string(bytes.second.size()) + " reply bytes");
}

// A TCP server on its own thread that answers every `request.size()` bytes
// with `response`, and a Qt client that sends and waits like the connector.
void bareExchange(benchmark::State &state, const QByteArray &request, const QByteArray &response)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(echoPort);
    addr.sin_addr.s_addr = htonl(simAddress.toIPv4Address());
    if (::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(listener, 1) != 0) {
        ::close(listener);
        state.SkipWithError("cannot bind the echo socket");
        return;
    }
    std::thread server([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        ::setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &on, sizeof on);
        std::vector<char> buffer(size_t(request.size()));
        for (;;) {
            size_t got = 0;
            while (got < buffer.size()) {
                const ssize_t n = ::recv(fd, buffer.data() + got, buffer.size() - got, 0);
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                got += size_t(n);
            }
            ::send(fd, response.constData(), size_t(response.size()), MSG_NOSIGNAL);
        }
    });

    QTcpSocket client;
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    client.connectToHost(simAddress, echoPort);
    client.waitForConnected(2000);
    QEventLoop loop;
    qint64 received = 0;
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] {
        received += client.readAll().size();
        if (received >= response.size())
            loop.quit();
    });
    for (auto _ : state) {
        received = 0;
        client.write(request);
        loop.exec();
    }
    client.disconnectFromHost();
    client.close();
    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
}

void BM_LinkSmallCall(benchmark::State &state)
{
    call(state, 1, "getSensorCorrection", smallParams);
}
BENCHMARK(BM_LinkSmallCall)->UseRealTime();

void BM_BareLinkSmallCall(benchmark::State &state)
{
    const auto bytes = linkBytes("getSensorCorrection", smallParams);
    bareExchange(state, bytes.first, bytes.second);
}
BENCHMARK(BM_BareLinkSmallCall)->UseRealTime();

void BM_LinkDefinitions2000(benchmark::State &state)
{
    call(state, 1, "getValueDefinition", QByteArray());
}
BENCHMARK(BM_LinkDefinitions2000)->UseRealTime();

void BM_BareLinkDefinitions2000(benchmark::State &state)
{
    const auto bytes = linkBytes("getValueDefinition", QByteArray());
    bareExchange(state, bytes.first, bytes.second);
}
BENCHMARK(BM_BareLinkDefinitions2000)->UseRealTime();

void BM_HttpSmallCall(benchmark::State &state)
{
    call(state, 0, "getSensorCorrection", smallParams);
}
BENCHMARK(BM_HttpSmallCall)->UseRealTime();

void BM_BareHttpSmallCall(benchmark::State &state)
{
    const auto bytes = httpBytes("getSensorCorrection", smallParams);
    bareExchange(state, bytes.first, bytes.second);
}
BENCHMARK(BM_BareHttpSmallCall)->UseRealTime();

void BM_HttpDefinitions2000(benchmark::State &state)
{
    call(state, 0, "getValueDefinition", QByteArray());
}
BENCHMARK(BM_HttpDefinitions2000)->UseRealTime();

void BM_BareHttpDefinitions2000(benchmark::State &state)
{
    const auto bytes = httpBytes("getValueDefinition", QByteArray());
    bareExchange(state, bytes.first, bytes.second);
}
BENCHMARK(BM_BareHttpDefinitions2000)->UseRealTime();

// The simulator's own share: building and writing the document.
void BM_SimDefinitions2000(benchmark::State &state)
{
    const QByteArray request = R"({"id":8373,"jsonrpc":"2.0","method":"getValueDefinition"})";
    sim().run([&](ServerBoxSim &s) {
        for (auto _ : state)
            benchmark::DoNotOptimize(s.rpc()->dispatcher()->handle(request));
    });
}
BENCHMARK(BM_SimDefinitions2000);



} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("link small call / bare exchange", "BM_LinkSmallCall/real_time", "BM_BareLinkSmallCall/real_time");
    reporter.printRatio("link 2,000 definitions / bare exchange", "BM_LinkDefinitions2000/real_time",
                        "BM_BareLinkDefinitions2000/real_time");
    reporter.printRatio("http small call / bare exchange", "BM_HttpSmallCall/real_time", "BM_BareHttpSmallCall/real_time");
    reporter.printRatio("http 2,000 definitions / bare exchange", "BM_HttpDefinitions2000/real_time",
                        "BM_BareHttpDefinitions2000/real_time");
    benchmark::Shutdown();
    return 0;
}
