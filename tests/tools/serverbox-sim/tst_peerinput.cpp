/*
 * Drives a simulator running on a SimThread with broken, oversized, deeply nested, half-closed and
 * never-reading peers, and with a bus writer whose server talks back, over the raw SP bus port,
 * the configuration link and HTTP. Each peer must get its error or be dropped. The helpers at the
 * top build wire bytes: SP headers and length-prefixed frames, JSON-RPC requests, link frames and
 * incompressible noise. Plain POSIX sockets are used where a sending side must be half-closed.
 * overLink and overHttp open a fresh connection per request, and most tests end by sending a good
 * request that must get a result. initTestCase must run first, since it starts the simulator and
 * caches the HTTP port that the HTTP helpers use.
 */
#include "backlightservice.h"
#include "boundedrecord.h"
#include "busmarkers.h"
#include "busreceiver.h"
#include "busservice.h"
#include "configlinkprotocol.h"
#include "httpservice.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "mediaservice.h"
#include "nanowriter.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

using namespace ConfigLinkProtocol;

namespace {

// The SP protocol's connection header: "\0SP\0", the sender's protocol id
// (big-endian) and two reserved bytes. 0x20 publishes, 0x21 subscribes.
QByteArray spHeader(quint16 protocol)
{
    // Eight bytes: the four-byte signature, then bytes 4 and 5 overwritten with the protocol id,
    // and bytes 6 and 7 left zero. The explicit length 8 keeps the embedded NULs, where
    // constructing from a C string would stop at the first one.
    QByteArray header("\0SP\0\0\0\0\0", 8);
    qToBigEndian(protocol, header.data() + 4);
    return header;
}

// One SP message on TCP: its length as 64-bit big-endian, then the bytes.
QByteArray spFrame(const QByteArray &message)
{
    // An 8-byte zeroed prefix is filled with the size. For example, the six-byte "RAW|{}" becomes
    // 00 00 00 00 00 00 00 06 followed by its six bytes, 14 in all. An empty message is a bare
    // 8-byte prefix of zeros.
    QByteArray frame(8, '\0');
    qToBigEndian(quint64(message.size()), frame.data());
    return frame + message;
}

// Builds a getService request whose params are depth empty arrays nested inside each other; depth
// 2 gives "params":[[]]. The data rows expect -32600, the JSON-RPC invalid-request code, for
// depths of 600 and more.
QByteArray nested(int depth)
{
    return R"({"jsonrpc":"2.0","id":1,"method":"getService","params":)" + QByteArray(depth, '[')
        + QByteArray(depth, ']') + "}";
}

// Builds a request with the fixed id 7. params is raw JSON text spliced in verbatim, so odd or
// out-of-range numbers reach the server exactly as written.
QByteArray call(const QByteArray &method, const QByteArray &params)
{
    return R"({"jsonrpc":"2.0","id":7,"method":")" + method + R"(","params":)" + params + "}";
}

// A JSON-RPC request frame of the configuration link.
QByteArray linkFrame(const QByteArray &request)
{
    // QDataStream writes the request as a 32-bit big-endian length followed by its bytes, and
    // encodeFrame then wraps that payload with the request marker and the JsonRpc type.
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << request;
    return encodeFrame(RequestMarker, JsonRpc, payload);
}

// A plain socket (QTcpSocket cannot half-close) that sends the bytes and
// shuts its sending side down at once; -1 when it cannot connect.
int sendAndHalfClose(quint16 port, const QByteArray &bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, TestAddress::PeerInputBox, &address.sin_addr);
    // Both a failed socket call and a failed connect end in -1, so callers only need to check fd
    // >= 0.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // write may send fewer bytes than asked, so the loop continues from the offset already sent.
    // An error or a zero return stops it, and the half-close below still happens.
    for (qint64 sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    // The caller owns the descriptor; readToEnd closes it.
    return fd;
}

// What the socket receives until the server closes (or 10 s pass quietly).
QByteArray readToEnd(int fd)
{
    // SO_RCVTIMEO makes a read that waits 10 s without data fail with an error, which ends the
    // loop below instead of blocking for ever.
    timeval timeout {10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    QByteArray received;
    // Reads in 64 KiB pieces. The buffer is left uninitialized because only the first n bytes of
    // each read are copied out.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // The loop stops on 0, when the server has closed, or on -1, when the read timed out or
    // failed. The descriptor is closed here in both cases.
    for (ssize_t n; (n = ::read(fd, buffer.data(), size_t(buffer.size()))) > 0;)
        received.append(buffer.constData(), int(n));
    ::close(fd);
    return received;
}

// Bytes that do not compress, the same in every run.
QByteArray noise(int size)
{
    // A fixed-seed shift-and-xor sequence whose state's low byte fills each position. The bytes
    // carry no pattern that compression could shrink, so an answer built from them stays as large
    // on the wire as its size.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (char &byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state);
    }
    return bytes;
}

} // namespace

// What a broken or hostile peer sends to the simulator and to the bus writer:
// each gets its error or is dropped, and the peer's good clients are still
// served after it.
class tst_PeerInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void rawPortPeerThatSendsIsDropped();
    void writerGoesOnWhenServerSendsBack();

    void hostileRequests_data();
    void hostileRequests();
    void unknownRuntimeNamesAreNotKept();
    void recordedRequestsAreCut();
    void halfClosedClientGetsEveryAnswer_data();
    void halfClosedClientGetsEveryAnswer();
    void peerThatNeverReadsIsDropped();

private:
    // Sends one request over the configuration link on a fresh connection and returns the
    // uncompressed JSON text of the reply. It returns empty when it cannot connect.
    QByteArray overLink(const QByteArray &request);
    // Status line and body of one POST "/api/" (or of raw bytes when given).
    QPair<int, QByteArray> overHttp(const QByteArray &body, const QByteArray &raw = QByteArray());
    // Returns error.code from a JSON-RPC reply; a reply with a result, or text that is not JSON,
    // gives 0.
    int errorCode(const QByteArray &reply);

    // All access to the simulator goes through run, which executes a lambda on the ServerBoxSim,
    // and get, which returns the lambda's value.
    SimThread m_sim;
    // Read once in initTestCase; it stays 0 until then.
    quint16 m_httpPort = 0;
};

void tst_PeerInput::initTestCase()
{
    // Starts the simulator on the peer-input test address with the shared test options; every slot
    // after this depends on it.
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::PeerInputBox), TestServerBox::options()));
    m_httpPort = m_sim.get<quint16>([](ServerBoxSim &sim) { return sim.http()->port(); });
}

void tst_PeerInput::rawPortPeerThatSendsIsDropped()
{
    // A well-behaved subscriber that collects whatever the simulator publishes.
    BusReceiver receiver;
    receiver.start(QString::fromLatin1(TestAddress::PeerInputBox));
    // The first lambda publishes marker n through the simulator's raw bus. The second returns the
    // receiver's index of marker n, or -1 when it has not arrived. waitUntilLive and sync use
    // these two to show that the bus delivers.
    BusMarkers markers(
        [this](int n) {
            m_sim.run([n](ServerBoxSim &sim) { sim.bus()->publishRaw(QJsonObject {{"marker", n}}); });
        },
        [&receiver](int n) {
            for (int i = 0; i < receiver.received.size(); ++i) {
                if (receiver.received[i].value(QLatin1String("marker")).toInt() == n)
                    return i;
            }
            return -1;
        });
    QVERIFY(markers.waitUntilLive());

    // A peer that subscribes and then sends a message of its own, once empty
    // and once with content.
    for (const QByteArray &message : {QByteArray(), QByteArrayLiteral("RAW|{}")}) {
        QTcpSocket peer;
        peer.connectToHost(TestAddress::host(TestAddress::PeerInputBox), 6152);
        QVERIFY(peer.waitForConnected(5000));
        // Header 0x21 declares a subscriber, which is then followed by a frame of its own. On the
        // loop's first pass that frame is 8 zero bytes; on the second it is the 14-byte frame of
        // "RAW|{}".
        peer.write(spHeader(0x21) + spFrame(message));
        // The simulator drops the peer ...
        QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
        // ... and goes on publishing to its good subscriber.
        QVERIFY(markers.sync() >= 0);
    }
}

void tst_PeerInput::writerGoesOnWhenServerSendsBack()
{
    // A server on 6154 that answers the writer's connection header and sends
    // a message back on the first connection.
    QTcpServer server;
    QVERIFY(server.listen(TestAddress::host(TestAddress::PeerInputWriterServer), 6154));
    QVector<QByteArray> received;
    int connections = 0;
    // Every new connection is counted. Only the first also gets a DIG frame pushed back at the
    // writer; later connections get just the header.
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        ++connections;
        socket->write(spHeader(0x21) + (connections == 1 ? spFrame("DIG|{\"event\":1}") : QByteArray()));
        // One buffer per connection is shared into the readyRead lambda, so partial reads
        // accumulate across calls.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, &received] {
            buffer->append(socket->readAll());
            // When the buffer starts with the writer's 8-byte connection header, that header is
            // stripped, so only length-prefixed frames remain.
            if (buffer->size() >= 8 && buffer->startsWith(QByteArray("\0SP\0", 4)))
                buffer->remove(0, 8);
            // Complete frames are moved into received, and a partial one waits for more bytes. For
            // example, a prefix announcing 36 bytes with only 20 after it breaks out of the loop
            // and waits.
            while (buffer->size() >= 8) {
                const quint64 size = qFromBigEndian<quint64>(buffer->constData());
                if (quint64(buffer->size()) < 8 + size)
                    break;
                received.append(buffer->mid(8, int(size)));
                buffer->remove(0, 8 + int(size));
            }
        });
    });

    // Collects log lines from this point on, so the writer's drop message can be checked at the
    // end.
    LogCapture log;
    NanoWriter writer;
    writer.connectToHost(QString::fromLatin1(TestAddress::PeerInputWriterServer), 6154);
    QVERIFY(writer.isOpen());
    // The writer goes on: it keeps its endpoint, reconnects after the bus
    // library dropped the talking server, and what it publishes reaches it.
    QTRY_VERIFY(connections >= 2);
    QVERIFY(writer.isOpen());
    // sendSimData is repeated on every poll until one message reaches the server. Publishing
    // before the new connection is up therefore does not fail the test, and the expected text pins
    // the SIM| format with its field order.
    QVERIFY(QTest::qWaitFor([&] {
        writer.sendSimData(3, 12, 4.5);
        return received.contains(R"(SIM|{"id":12,"source":3,"value":4.5})");
    }));
    QVERIFY(!log.startingWith(QStringLiteral("NanoWriter - connection dropped")).isEmpty());
}

void tst_PeerInput::hostileRequests_data()
{
    QTest::addColumn<bool>("http");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("expected"); // a JSON-RPC error code, or an HTTP status above 0

    // Every row runs once over the link and once over HTTP; the two rows after the loop are HTTP
    // only.
    for (const bool http : {false, true}) {
        const char *via = http ? "http" : "link";
        QTest::addRow("%s: nesting 600", via) << http << nested(600) << -32600;
        QTest::addRow("%s: nesting 10,000", via) << http << nested(10000) << -32600;
        // Numbers far outside any integer range must be refused with -32602, the invalid-params
        // code, instead of being converted.
        QTest::addRow("%s: layoutNr 1e308", via)
            << http << call("getLayout", R"({"layoutType":"KR508L","layoutNr":1e308})") << -32602;
        QTest::addRow("%s: layoutNr -1e308", via)
            << http << call("getLayout", R"({"layoutType":"KR508L","layoutNr":-1e308})") << -32602;
        QTest::addRow("%s: dataID 1e308", via)
            << http << call("getHistoryData", R"({"dataID":1e308,"range":1,"interval":1})") << -32602;
    }
    QTest::addRow("http: nesting 100,000") << true << nested(100000) << -32600;
    // Only the header: the answer comes at once, not after the body.
    QTest::addRow("http: 2 MiB body")
        << true << QByteArray("POST /api/ HTTP/1.1\r\nHost: box\r\nContent-Length: 2097152\r\n\r\n") << 413;
}

void tst_PeerInput::hostileRequests()
{
    QFETCH(bool, http);
    QFETCH(QByteArray, request);
    QFETCH(int, expected);

    if (http) {
        // Rows that already hold a full request line are sent as raw bytes; the others are posted
        // as the body of /api/.
        const QPair<int, QByteArray> answer
            = request.startsWith("POST ") ? overHttp(QByteArray(), request) : overHttp(request);
        // A positive expected value is an HTTP status. Otherwise the HTTP answer must be 200 and
        // carry the JSON-RPC error in its body.
        if (expected > 0) {
            QCOMPARE(answer.first, expected);
        } else {
            QCOMPARE(answer.first, 200);
            QCOMPARE(errorCode(answer.second), expected);
        }
    } else {
        QCOMPARE(errorCode(overLink(request)), expected);
    }

    // A good client is still answered.
    const QByteArray good = call("getLayout", R"({"layoutType":"KR508L","layoutNr":1})");
    const QByteArray reply = http ? overHttp(good).second : overLink(good);
    QVERIFY2(QJsonDocument::fromJson(reply).object().contains(QLatin1String("result")), reply.constData());
}

void tst_PeerInput::unknownRuntimeNamesAreNotKept()
{
    // Both records are cleared, so the counts below come only from this test's calls.
    m_sim.run([](ServerBoxSim &sim) {
        sim.backlight()->clearReads();
        sim.rpc()->dispatcher()->clearCalls();
    });
    QTcpSocket link;
    link.connectToHost(TestAddress::host(TestAddress::PeerInputBox), Port);
    QVERIFY(link.waitForConnected(5000));
    const int count = 10000;
    for (int i = 0; i < count; ++i) {
        // Each name is unique and over 200 bytes long, about 2 MB over all 10,000 requests, so
        // keeping them would be plain to see.
        const QByteArray name = "Unknown_" + QByteArray::number(i) + QByteArray(200, 'n');
        link.write(linkFrame(call("getRuntimeData", R"({"name":")" + name + "\"}")));
    }
    // All requests are written back to back and arrive as one stream, hence the 30 s allowance
    // until the dispatcher has counted every one.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_sim.get<int>([](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->callCount(); }), count, 30000);

    const auto records = m_sim.get<QPair<int, int>>([](ServerBoxSim &sim) {
        return qMakePair(sim.backlight()->reads().size(), sim.rpc()->dispatcher()->calls().size());
    });
    QCOMPARE(records.first, 0); // no unknown name is kept
    // callCount counts every call, while calls() holds at most MaxEntries of them, so here the two
    // differ.
    QCOMPARE(records.second, BoundedRecord::MaxEntries); // the latest calls only
}

void tst_PeerInput::recordedRequestsAreCut()
{
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    // A request of over 100,000 bytes, longer than one recorded entry may hold.
    const QByteArray large = call("getService", R"({"a":")" + QByteArray(100000, 'x') + "\"}");
    QCOMPARE(overHttp(large).first, 200);
    const auto calls = m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].method, QStringLiteral("getService"));
    // The recorded request keeps only its first MaxEntryBytes bytes, and no params are recorded
    // for it.
    QCOMPARE(calls[0].request, large.left(BoundedRecord::MaxEntryBytes));
    QVERIFY(calls[0].params.is_null());
}

void tst_PeerInput::halfClosedClientGetsEveryAnswer_data()
{
    QTest::addColumn<bool>("http");
    QTest::addColumn<int>("count"); // requests sent before the half-close
    QTest::addColumn<int>("size"); // of each answer's varying part

    // The large rows are beyond what the socket buffers of both sides hold.
    QTest::newRow("http: small answer") << true << 1 << 1000;
    QTest::newRow("http: 8 MiB answer") << true << 1 << (8 << 20);
    QTest::newRow("http: three pipelined 3 MiB answers") << true << 3 << (3 << 20);
    QTest::newRow("link: one reply") << false << 1 << 1000;
    QTest::newRow("link: 300 replies of 20,000 samples") << false << 300 << 20000;
}

void tst_PeerInput::halfClosedClientGetsEveryAnswer()
{
    QFETCH(bool, http);
    QFETCH(int, count);
    QFETCH(int, size);

    if (http) {
        // The answer is incompressible, so the bytes on the wire match size exactly.
        const QByteArray file = noise(size);
        m_sim.run([file](ServerBoxSim &sim) { sim.media()->setFile(QStringLiteral("noise.bin"), file); });
        QByteArray requests;
        for (int i = 0; i < count; ++i)
            requests += "GET /media/noise.bin HTTP/1.1\r\nHost: box\r\n\r\n";
        // The request count is taken before sending, so the wait below can see this client's first
        // request being handled.
        const int answered = m_sim.get<int>([](ServerBoxSim &sim) { return sim.http()->requestCount(); });
        // All requests go out pipelined in one stream, and then the client half-closes. The server
        // sees end of stream at once but must still deliver every answer.
        const int fd = sendAndHalfClose(m_httpPort, requests);
        QVERIFY(fd >= 0);
        // The first answer is queued before the client reads.
        QTRY_VERIFY(m_sim.get<int>([](ServerBoxSim &sim) { return sim.http()->requestCount(); }) > answered);
        QByteArray answers = readToEnd(fd);
        // The file is removed before the checks, so a failing check does not leave it behind for
        // later tests.
        m_sim.run([](ServerBoxSim &sim) { sim.media()->removeFile(QStringLiteral("noise.bin")); });

        // Answers are peeled off in order. With size 1000 and the header ending at offset h, the
        // body is bytes h+4 to h+1003, and h+1004 bytes are then removed before the next answer.
        for (int i = 0; i < count; ++i) {
            const int headerEnd = answers.indexOf("\r\n\r\n");
            QVERIFY2(answers.startsWith("HTTP/1.1 200") && headerEnd > 0, answers.left(40).constData());
            QVERIFY(answers.left(headerEnd).contains("Content-Length: " + QByteArray::number(size) + "\r\n"));
            QVERIFY2(answers.mid(headerEnd + 4, size) == file,
                     qPrintable(QStringLiteral("answer %1: %2 of %3 bytes")
                                    .arg(i)
                                    .arg(answers.size() - headerEnd - 4)
                                    .arg(size)));
            answers.remove(0, headerEnd + 4 + size);
        }
        // Nothing may follow the last answer.
        QVERIFY(answers.isEmpty());
    } else {
        // A short request with a long reply: the heading's history of
        // `size` samples.
        const QByteArray request = linkFrame(call(
            "getHistoryData", R"({"dataID":101,"interval":1000,"range":)" + QByteArray::number(size) + "}"));
        // Cleared so that callCount can be compared with count.
        m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
        // The same link frame repeated count times, sent as one stream and then half-closed.
        const int fd = sendAndHalfClose(Port, request.repeated(count));
        QVERIFY(fd >= 0);
        // Every reply is queued before the client reads.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_sim.get<int>([](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->callCount(); }), count,
            30000);
        QByteArray frames = readToEnd(fd);

        for (int i = 0; i < count; ++i) {
            // The header's length field gives the payload size. The check runs before parsing, so
            // a short read fails with the reply's number instead of reading past the end.
            QVERIFY2(frames.size() >= HeaderSize && frames.size() >= HeaderSize + parseHeader(frames).length,
                     qPrintable(QStringLiteral("reply %1 of %2 missing").arg(i + 1).arg(count)));
            QDataStream in(frames.mid(HeaderSize, parseHeader(frames).length));
            QByteArray compressed;
            in >> compressed;
            // Each payload is a QDataStream byte array in qCompress format, and it decompresses to
            // the JSON reply.
            const QJsonObject reply = QJsonDocument::fromJson(qUncompress(compressed)).object();
            // result maps the data id "101" to its array of samples, which must hold exactly size
            // entries.
            QCOMPARE(
                reply.value(QLatin1String("result")).toObject().value(QLatin1String("101")).toArray().size(),
                size);
            // Drops this frame, header and payload, so the next one starts at offset 0.
            frames.remove(0, HeaderSize + parseHeader(frames).length);
        }
        QVERIFY(frames.isEmpty());
    }

    // A good client is still answered.
    const QByteArray good = call("getLayout", R"({"layoutType":"KR508L","layoutNr":1})");
    const QByteArray reply = http ? overHttp(good).second : overLink(good);
    QVERIFY2(QJsonDocument::fromJson(reply).object().contains(QLatin1String("result")), reply.constData());
}

void tst_PeerInput::peerThatNeverReadsIsDropped()
{
    m_sim.run([](ServerBoxSim &sim) {
        // A 300 ms send timeout makes the drop happen quickly. The 16 MiB file (16 << 20) gives an
        // answer far larger than what the peer will ever take.
        sim.http()->setSendTimeout(300);
        sim.media()->setFile(QStringLiteral("noise.bin"), noise(16 << 20));
    });
    LogCapture log;
    // Asks for more than the socket buffers hold, and never reads.
    const int fd = sendAndHalfClose(m_httpPort, "GET /media/noise.bin HTTP/1.1\r\nHost: box\r\n\r\n");
    QVERIFY(fd >= 0);
    const QString dropped
        = QStringLiteral("dropped: the peer neither took its answer nor ended its stream in time");
    // Matches connection log lines by their fixed start and by an ending of the drop reason.
    const auto wasDropped = [&log, &dropped] {
        const QStringList lines = log.startingWith(QStringLiteral("HttpService: connection from"));
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&dropped](const QString &line) { return line.endsWith(dropped); });
    };
    QTRY_VERIFY(wasDropped());
    ::close(fd);
    // Restores the default timeout and removes the file, so later tests see the normal service.
    m_sim.run([](ServerBoxSim &sim) {
        sim.http()->setSendTimeout(HttpService::defaultSendTimeoutMs);
        sim.media()->removeFile(QStringLiteral("noise.bin"));
    });

    const QByteArray good = call("getLayout", R"({"layoutType":"KR508L","layoutNr":1})");
    QVERIFY(QJsonDocument::fromJson(overHttp(good).second).object().contains(QLatin1String("result")));
}

QByteArray tst_PeerInput::overLink(const QByteArray &request)
{
    QTcpSocket link;
    link.connectToHost(TestAddress::host(TestAddress::PeerInputBox), Port);
    if (!link.waitForConnected(5000))
        return {};
    link.write(linkFrame(request));
    QByteArray frame;
    // Reads until the buffer holds the header and the whole payload the header announces, or until
    // 10 s pass without data.
    while (link.waitForReadyRead(10000)) {
        frame += link.readAll();
        if (frame.size() >= HeaderSize && frame.size() >= HeaderSize + parseHeader(frame).length)
            break;
    }
    // Skips the frame header; the payload starts with a QDataStream byte array of compressed JSON.
    QDataStream in(frame.mid(HeaderSize));
    QByteArray compressed;
    in >> compressed;
    return qUncompress(compressed);
}

QPair<int, QByteArray> tst_PeerInput::overHttp(const QByteArray &body, const QByteArray &raw)
{
    QTcpSocket socket;
    socket.connectToHost(TestAddress::host(TestAddress::PeerInputBox), m_httpPort);
    if (!socket.waitForConnected(5000))
        return {};
    // Without raw, a complete POST with Connection: close is sent, so the server closes after
    // answering and the read loop ends. Raw bytes are sent exactly as given.
    socket.write(raw.isEmpty() ? "POST /api/ HTTP/1.1\r\nHost: box\r\nContent-Type: application/json\r\n"
                                 "Connection: close\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\n\r\n" + body
                               : raw);
    QByteArray answer;
    // Reads until the server closes or 10 s pass without data. The readAll after the loop takes
    // bytes that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    const int headerEnd = answer.indexOf("\r\n\r\n");
    // The status is the three digits at offset 9, after "HTTP/1.1 "; for example, "HTTP/1.1 413
    // ..." gives 413. No answer at all gives status 0 and an empty body.
    return {answer.mid(9, 3).toInt(), headerEnd < 0 ? QByteArray() : answer.mid(headerEnd + 4)};
}

int tst_PeerInput::errorCode(const QByteArray &reply)
{
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    // toInt gives 0 when error or code is missing, so a successful reply reads as 0.
    return object.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt();
}

QTEST_GUILESS_MAIN(tst_PeerInput)
#include "tst_peerinput.moc"
