// JSON-RPC calls on loopback, the project's client alone: a bare server on
// its own thread answers every request with fixed bytes made before the
// timing, over the configuration link and over HTTP. Beside each call, a bare
// client does the same exchange on a plain socket and one plain JSON parse of
// the same reply (after the inflate the link's format asks for). Prints the
// ratios at the end.
#include "configlinkprotocol.h"
#include "configmanager.h"
#include "qthttpclient.h"
#include "testaddresses.h"
#include "veltoraclient.h"
#include "common/ratioreporter.h"

#include <jsonrpccxx/client.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QEventLoop>
#include <QTimer>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using jsonrpccxx::json;

const QHostAddress benchAddress = TestAddress::host(TestAddress::BenchHttpBare);

const std::string smallParams = R"({"rawID":10,"sensorID":2})";

// Builds the request text byte for byte, with id 8373 as in projectCall and the keys in
// alphabetical order. The servers look replies up by this exact text, so any other spacing or key
// order gets the 404 or the empty acknowledgement. Empty params leave the "params" member out:
// requestText("getValueDefinition", "") gives
// {"id":8373,"jsonrpc":"2.0","method":"getValueDefinition"}.
std::string requestText(const std::string &method, const std::string &params)
{
    return R"({"id":8373,"jsonrpc":"2.0","method":")" + method + '"'
        + (params.empty() ? std::string() : ",\"params\":" + params) + "}";
}

// The replies: a small correction table and 2,000 value definitions.
std::string smallReply()
{
    // Carries id 8373, the id every request uses, so the project's client can pair it with its
    // call.
    return R"({"id":8373,"jsonrpc":"2.0","result":{"points":[[0,0],[5,5.2],[10,10.1]],"sensorID":2}})";
}

std::string definitionsReply()
{
    // Keys are the ids 2000 to 3999 as strings. Type cycles through 0 to 19 and ConfigGroup
    // through 0 to 2: id 2021 gives Type 1, Name "Value 2021", ConfigGroup 2.
    json definitions = json::object();
    for (int id = 2000; id < 4000; ++id)
        definitions[std::to_string(id)]
            = {{"Type", id % 20}, {"Name", "Value " + std::to_string(id)}, {"ConfigGroup", id % 3}};
    // The compact dump is the exact text both the link server and the HTTP server send, and it is
    // what the bare clients size their reads by.
    return json {{"id", 8373}, {"jsonrpc", "2.0"}, {"result", definitions}}.dump();
}

// Where one request ends in the buffer: 0 while it is incomplete.
using Framer = std::function<std::size_t(const std::string &buffer)>;
// The fixed answer to one whole request.
using Answer = std::function<std::string(const std::string &request)>;

// A frame is the headers up to the blank line plus Content-Length bytes of body. A header that is
// missing, or that only appears after the blank line, counts as 0. For example, "\r\n\r\n" at
// index 100 and "Content-Length: 42" give 146, but only once 146 bytes have arrived.
std::size_t httpFrame(const std::string &buffer)
{
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos)
        return 0;
    std::size_t length = 0;
    const std::size_t at = buffer.find("Content-Length: ");
    if (at != std::string::npos && at < end)
        length = std::stoul(buffer.substr(at + 16));
    return buffer.size() >= end + 4 + length ? end + 4 + length : 0;
}

std::size_t linkFrame(const std::string &buffer)
{
    if (buffer.size() < 4)
        return 0;
    // Bytes 1 and 2 hold the payload length, high byte first, and the 4 header bytes are added to
    // it. Bytes 0x01 0x2C give 300 + 4 = 304.
    const std::size_t length = 4 + (std::size_t(uchar(buffer[1])) << 8 | uchar(buffer[2]));
    return buffer.size() >= length ? length : 0;
}

// A plain TCP server, nothing tuned but no-delay on its replies: every
// connection gets a thread that reads whole requests and writes the answer
// in one send.
class BareServer
{
public:
    // Port 0 lets the kernel choose a free port, and getsockname reads it back. If any step fails,
    // the constructor returns with m_port still 0 and no acceptor thread.
    BareServer(Framer framer, Answer answer)
        : m_framer(std::move(framer))
        , m_answer(std::move(answer))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl(benchAddress.toIPv4Address());
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~BareServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_acceptor.joinable())
            m_acceptor.join();
        ::close(m_listener);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const int fd : m_connections)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread &thread : m_threads)
            thread.join();
    }
    quint16 port() const { return m_port; }

private:
    // Any accept error ends the loop, including the one the destructor causes on purpose.
    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // The lists are shared with the destructor, so they are only touched under the mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connections.push_back(fd);
            m_threads.emplace_back([this, fd] { serve(fd); });
        }
    }
    void serve(int fd)
    {
        // The buffer keeps bytes across reads, because a request can arrive split over several
        // recv calls.
        std::string buffer;
        std::vector<char> chunk(1 << 16);
        for (;;) {
            const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
            if (n <= 0)
                break;
            buffer.append(chunk.data(), std::size_t(n));
            // Answers every whole request already buffered, since one read can hold several. An
            // incomplete tail stays in the buffer for the next read.
            while (const std::size_t length = m_framer(buffer)) {
                // Copies the request out before the erase below removes it from the buffer.
                const std::string reply = m_answer(buffer.substr(0, length));
                buffer.erase(0, length);
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    }

    Framer m_framer;
    Answer m_answer;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    // Sockets of accepted connections, kept only so the destructor can shut them down; serve
    // closes them.
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
};

// The HTTP server's answers, by request body.
std::string httpResponse(const std::string &reply)
{
    // The length is the reply's size, so httpFrame on the client side and bareCall's fixed-size
    // read both find the reply's end.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.size())
        + "\r\nConnection: keep-alive\r\n\r\n" + reply;
}

BareServer &httpServer()
{
    // Built once, on the first call, so the 2,000-entry dump is made before any timed loop starts.
    static const std::map<std::string, std::string> answers {
        {requestText("getSensorCorrection", smallParams), httpResponse(smallReply())},
        {requestText("getValueDefinition", ""), httpResponse(definitionsReply())},
    };
    // A function-local static: it lives until program exit, when the destructor stops and joins
    // its threads.
    static BareServer server(httpFrame, [](const std::string &request) {
        // Only the body is compared, so the request line and headers, Host and path included, do
        // not affect the answer.
        const auto it = answers.find(request.substr(request.find("\r\n\r\n") + 4));
        return it == answers.end() ? std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                   : it->second;
    });
    return server;
}

// The link's frames: the version check's answer, an empty acknowledgement
// of anything else, and the compressed replies of the calls.
std::string linkFrameOf(quint8 command, const QByteArray &payload)
{
    return ConfigLinkProtocol::encodeFrame(ConfigLinkProtocol::RequestMarker, command, payload).toStdString();
}

// QDataStream writes a QByteArray as a 4-byte big-endian length followed by its bytes. The link's
// payload is therefore the text with that prefix.
QByteArray linkPayload(const std::string &text)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << QByteArray::fromStdString(text);
    return payload;
}

BareServer &linkServer()
{
    // Keys are whole request frames. Replies are passed through qCompress, which puts its own
    // 4-byte size before the zlib data.
    static const std::map<std::string, std::string> answers {
        {linkFrameOf(ConfigLinkProtocol::JsonRpc, linkPayload(requestText("getSensorCorrection", smallParams))),
         linkFrameOf(ConfigLinkProtocol::JsonRpc, linkPayload(qCompress(QByteArray::fromStdString(smallReply()))
                                                                    .toStdString()))},
        {linkFrameOf(ConfigLinkProtocol::JsonRpc, linkPayload(requestText("getValueDefinition", ""))),
         linkFrameOf(ConfigLinkProtocol::JsonRpc,
                     linkPayload(qCompress(QByteArray::fromStdString(definitionsReply())).toStdString()))},
    };
    static BareServer server(linkFrame, [](const std::string &request) {
        // Byte 3, the last of linkFrame's 4 header bytes, is the command.
        const quint8 command = quint8(request[3]);
        if (command == ConfigLinkProtocol::CheckVersion) {
            // The version answer is 4 bytes: the magic, then the protocol version, each as a
            // big-endian 16-bit value.
            QByteArray version(4, '\0');
            qToBigEndian<qint16>(ConfigLinkProtocol::VersionMagic, version.data());
            qToBigEndian<qint16>(ConfigLinkProtocol::ProtocolVersion, version.data() + 2);
            return linkFrameOf(command, version);
        }
        const auto it = answers.find(request);
        // Any unknown frame gets an empty payload under its own command.
        return it == answers.end() ? linkFrameOf(command, QByteArray()) : it->second;
    });
    return server;
}

// The configuration link to the bare server, up.
bool linkUp()
{
    // Created once, with the port of the link server, which the call starts on first use.
    static ConfigManager manager([] {
        ConfigManager::Options options;
        options.port = linkServer().port();
        return options;
    }());
    if (!ConfigManager::isConnected()) {
        QEventLoop loop;
        // The signal is connected before the address is set, so a connection made during
        // setServerAddress still ends the loop. The loop gives up after 5 seconds.
        QObject::connect(&manager, &ConfigManager::connectionToServer, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        ConfigManager::setServerAddress(benchAddress);
        loop.exec();
    }
    // Reports the state after the loop, whether the signal or the timer ended it.
    return ConfigManager::isConnected();
}

void projectCall(benchmark::State &state, jsonrpccxx::IClientConnector &connector, const std::string &method,
                 const std::string &params)
{
    jsonrpccxx::JsonRpcClient client(connector, jsonrpccxx::version::v2);
    // Empty text becomes a null json, because json::parse would throw on an empty string.
    const json parameters = params.empty() ? json() : json::parse(params);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(client.CallMethod(8373, method, parameters));
        } catch (const jsonrpccxx::JsonRpcException &e) {
            state.SkipWithError(e.what());
            return;
        }
    }
}

void linkCall(benchmark::State &state, const std::string &method, const std::string &params)
{
    if (!linkUp()) {
        state.SkipWithError("the configuration link is down");
        return;
    }
    VeltoraClient connector;
    projectCall(state, connector, method, params);
}

void httpCall(benchmark::State &state, const std::string &method, const std::string &params)
{
    // The path is /api/, the same as bareHttpCall's request line, although the server ignores it.
    QtHttpClient connector("http://" + QByteArray(TestAddress::BenchHttpBare) + ':'
                           + QByteArray::number(httpServer().port()) + "/api/");
    projectCall(state, connector, method, params);
}

// The bare client: a blocking socket with no-delay, one send of the request,
// receive until the reply's known length, one parse of the JSON in it.
void bareCall(benchmark::State &state, quint16 port, const std::string &request, std::size_t replySize,
              const std::function<json(const std::string &reply)> &parse)
{
    // One connection carries every iteration, so connecting is outside the timing.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(benchAddress.toIPv4Address());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        state.SkipWithError("cannot connect to the bare server");
        return;
    }
    // Allocated once. Each iteration overwrites it, so only the send, the receive and the parse
    // are timed.
    std::string reply(replySize, '\0');
    for (auto _ : state) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::size_t got = 0;
        // recv can return part of the reply, so reading goes on until exactly replySize bytes have
        // arrived; that size must equal the server's reply.
        while (got < replySize) {
            const ssize_t n = ::recv(fd, &reply[got], replySize - got, 0);
            if (n <= 0) {
                state.SkipWithError("the bare server went away");
                ::close(fd);
                return;
            }
            got += std::size_t(n);
        }
        benchmark::DoNotOptimize(parse(reply));
    }
    ::close(fd);
}

void bareHttpCall(benchmark::State &state, const std::string &method, const std::string &params,
                  const std::string &replyText)
{
    const std::string body = requestText(method, params);
    const std::string request = "POST /api/ HTTP/1.1\r\nHost: " + std::string(TestAddress::BenchHttpBare)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
        + body;
    const std::string response = httpResponse(replyText);
    // The response is headers followed by the reply, so the body starts at the total size minus
    // the reply's size.
    const std::size_t bodyAt = response.size() - replyText.size();
    bareCall(state, httpServer().port(), request, response.size(),
             [bodyAt](const std::string &reply) { return json::parse(reply.begin() + long(bodyAt), reply.end()); });
}

void bareLinkCall(benchmark::State &state, const std::string &method, const std::string &params,
                  const std::string &replyText)
{
    const std::string request = linkFrameOf(ConfigLinkProtocol::JsonRpc, linkPayload(requestText(method, params)));
    // Built exactly as linkServer builds its answer, so response.size() is the number of bytes the
    // server sends.
    const std::string response
        = linkFrameOf(ConfigLinkProtocol::JsonRpc, linkPayload(qCompress(QByteArray::fromStdString(replyText))
                                                                   .toStdString()));
    bareCall(state, linkServer().port(), request, response.size(), [](const std::string &reply) {
        // Frame header, then the QDataStream length, then the zlib block.
        const QByteArray block = QByteArray::fromRawData(reply.data() + 8, int(reply.size()) - 8);
        const QByteArray text = qUncompress(block);
        return json::parse(text.constData(), text.constData() + text.size());
    });
}

// Each project benchmark has a bare twin with the same method, params and reply; main pairs them
// by name.
void BM_LinkSmallCall(benchmark::State &state)
{
    linkCall(state, "getSensorCorrection", smallParams);
}
// Real time is measured because the work is done on the server's threads and in waits, not as CPU
// time of this thread. It also adds the "/real_time" suffix that main's names use.
BENCHMARK(BM_LinkSmallCall)->UseRealTime();

void BM_BareLinkSmallCall(benchmark::State &state)
{
    bareLinkCall(state, "getSensorCorrection", smallParams, smallReply());
}
BENCHMARK(BM_BareLinkSmallCall)->UseRealTime();

void BM_LinkDefinitions2000(benchmark::State &state)
{
    // The definitions call sends no params, matching the request text without a "params" member.
    linkCall(state, "getValueDefinition", "");
}
BENCHMARK(BM_LinkDefinitions2000)->UseRealTime();

void BM_BareLinkDefinitions2000(benchmark::State &state)
{
    bareLinkCall(state, "getValueDefinition", "", definitionsReply());
}
BENCHMARK(BM_BareLinkDefinitions2000)->UseRealTime();

void BM_HttpSmallCall(benchmark::State &state)
{
    httpCall(state, "getSensorCorrection", smallParams);
}
BENCHMARK(BM_HttpSmallCall)->UseRealTime();

void BM_BareHttpSmallCall(benchmark::State &state)
{
    bareHttpCall(state, "getSensorCorrection", smallParams, smallReply());
}
BENCHMARK(BM_BareHttpSmallCall)->UseRealTime();

void BM_HttpDefinitions2000(benchmark::State &state)
{
    httpCall(state, "getValueDefinition", "");
}
BENCHMARK(BM_HttpDefinitions2000)->UseRealTime();

void BM_BareHttpDefinitions2000(benchmark::State &state)
{
    bareHttpCall(state, "getValueDefinition", "", definitionsReply());
}
BENCHMARK(BM_BareHttpDefinitions2000)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before linkUp runs its QEventLoop and the Qt network
    // clients are used.
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    // The names carry the "/real_time" suffix because every benchmark here is registered with
    // UseRealTime.
    reporter.printRatio("link small call / bare", "BM_LinkSmallCall/real_time", "BM_BareLinkSmallCall/real_time");
    reporter.printRatio("link 2,000 definitions / bare + parse", "BM_LinkDefinitions2000/real_time",
                        "BM_BareLinkDefinitions2000/real_time", 2.0);
    reporter.printRatio("http small call / bare", "BM_HttpSmallCall/real_time", "BM_BareHttpSmallCall/real_time",
                        2.0);
    reporter.printRatio("http 2,000 definitions / bare + parse", "BM_HttpDefinitions2000/real_time",
                        "BM_BareHttpDefinitions2000/real_time", 2.0);
    benchmark::Shutdown();
    return 0;
}
