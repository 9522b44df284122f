/*
 * Drives the simulator's configuration-link service over a real TCP socket: each test writes raw
 * frames and compares the bytes or decoded payloads that come back. initTestCase starts the
 * simulator once. init then resets the service's fault, RPC handler and frame records through the
 * SimThread, and waits until the service counts this socket as its one client. cleanup aborts the
 * socket and waits for that count to drop to 0, so no test sees the previous test's connection.
 * Replies are read with readFrame, which takes the header first and then as many bytes as the
 * header's length field announces.
 */
#include "configlinkprotocol.h"
#include "configlinkservice.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

using namespace ConfigLinkProtocol;

namespace {

// Wraps a JSON-RPC request the way the JsonRpc command carries it: the bytes are serialized with
// QDataStream, so a length prefix precedes them and the reader must unpack them with the same
// stream format.
QByteArray rpcPayload(const QByteArray &request)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << request;
    return payload;
}

} // namespace

// The simulator's side of the configuration link, seen by a plain socket.
class tst_ConfigLinkService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answersVersionCheck();
    void recordsRegistrationWithoutAnswer();
    void answersJsonRpc_data();
    void answersJsonRpc();
    void tooLargeReplyBecomesError();
    void pushesNotifications();
    void dropsClientWithBadMarker();

private:
    // Reads exactly count bytes, or what came within the time-out.
    QByteArray readExactly(qint64 count);
    // Reads one whole frame.
    QByteArray readFrame();

    // Started once and shared by every test; the service's per-test state is reset in init instead
    // of by restarting the simulator.
    SimThread m_sim;
    QTcpSocket m_socket;
    const QHostAddress m_address {TestAddress::host(TestAddress::ConfigLinkService)};
};

void tst_ConfigLinkService::initTestCase()
{
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
}

void tst_ConfigLinkService::init()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.configLink()->setFault({});
        sim.configLink()->setRpcHandler({});
        sim.configLink()->clearRecords();
    });
    m_socket.connectToHost(m_address, Port);
    QVERIFY(m_socket.waitForConnected(5000));
    // QTRY_COMPARE polls until the service has accepted the connection; waitForConnected alone
    // only shows that the client side is done.
    QTRY_COMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.configLink()->clientCount(); }), 1);
}

void tst_ConfigLinkService::cleanup()
{
    m_socket.abort();
    QTRY_COMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.configLink()->clientCount(); }), 0);
}

QByteArray tst_ConfigLinkService::readExactly(qint64 count)
{
    // Waits in steps of up to 5 s while fewer than count bytes are buffered. A time-out or error
    // ends the loop, and read then returns whatever is there, possibly fewer than count bytes.
    while (m_socket.bytesAvailable() < count && m_socket.waitForReadyRead(5000)) { }
    return m_socket.read(count);
}

QByteArray tst_ConfigLinkService::readFrame()
{
    const QByteArray header = readExactly(HeaderSize);
    // A short header is returned as it is, so the caller's comparison fails on it instead of
    // parseHeader reading a truncated header.
    if (header.size() < HeaderSize)
        return header;
    return header + readExactly(parseHeader(header).length);
}

void tst_ConfigLinkService::answersVersionCheck()
{
    m_socket.write(QByteArray::fromHex("a50000a6"));
    QCOMPARE(readFrame(), QByteArray::fromHex("a50004a604d20006"));
}

void tst_ConfigLinkService::recordsRegistrationWithoutAnswer()
{
    // Both frames go out before anything is read; because the service answers in order, getting
    // the version answer first shows that the registration produced no reply.
    m_socket.write(encodeFrame(RequestMarker, Register, QByteArray::fromHex("000000060056004500")));
    m_socket.write(QByteArray::fromHex("a50000a6"));
    // The first bytes back answer the version check: nothing answered the registration.
    QCOMPARE(readFrame(), QByteArray::fromHex("a50004a604d20006"));
    // The service records every incoming frame in order of arrival, answered or not: the
    // registration first, then the version check.
    const auto frames = m_sim.get<QVector<ConfigLinkService::Frame>>(
        [](ServerBoxSim &sim) { return sim.configLink()->frames(); });
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).command, Register);
    QCOMPARE(frames.at(0).payload, QByteArray::fromHex("000000060056004500"));
    QCOMPARE(frames.at(1).command, CheckVersion);
}

void tst_ConfigLinkService::answersJsonRpc_data()
{
    QTest::addColumn<bool>("customHandler");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expectedReply");

    QTest::newRow("echo call") << false
                               << QByteArray(
                                      R"({"id":8373,"jsonrpc":"2.0","method":"getService","params":{"a":1}})")
                               << QByteArray(R"({"id":8373,"jsonrpc":"2.0","result":{"a":1}})");
    QTest::newRow("echo notification")
        << false << QByteArray(R"({"jsonrpc":"2.0","method":"writeConfigSetting"})")
        << QByteArray(R"({"id":null,"jsonrpc":"2.0","result":null})");
    QTest::newRow("echo of no JSON")
        << false << QByteArray("nonsense")
        << QByteArray(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
    // The custom handler gets the request JSON, and its return is sent back unchanged, with no
    // JSON-RPC envelope added.
    QTest::newRow("handler") << true << QByteArray(R"({"id":1,"method":"x"})")
                             << QByteArray(R"(handled {"id":1,"method":"x"})");
}

void tst_ConfigLinkService::answersJsonRpc()
{
    QFETCH(bool, customHandler);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expectedReply);

    // Without a custom handler the service's own answer applies: calls are echoed with their
    // params as result, a request without id gets id null, and text that isn't JSON gets the
    // JSON-RPC parse error.
    if (customHandler) {
        m_sim.run([](ServerBoxSim &sim) {
            sim.configLink()->setRpcHandler([](const QByteArray &json) { return "handled " + json; });
        });
    }
    // The reply comes back under the same marker and command. Its payload is a QDataStream byte
    // array holding the qCompress'd JSON text, and it must fill the frame exactly.
    m_socket.write(encodeFrame(RequestMarker, JsonRpc, rpcPayload(request)));
    const QByteArray frame = readFrame();
    const FrameHeader header = parseHeader(frame);
    QCOMPARE(header.marker, RequestMarker);
    QCOMPARE(header.command, JsonRpc);
    QCOMPARE(frame.size(), HeaderSize + header.length);

    QDataStream in(frame.mid(HeaderSize));
    QByteArray compressed;
    in >> compressed;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(qUncompress(compressed), expectedReply);
}

void tst_ConfigLinkService::tooLargeReplyBecomesError()
{
    // Random text does not compress: the reply cannot be framed.
    m_sim.run([](ServerBoxSim &sim) {
        sim.configLink()->setRpcHandler([](const QByteArray &) {
            QByteArray noise(100000, Qt::Uninitialized);
            for (char &c : noise)
                c = char(QRandomGenerator::global()->bounded(256));
            return noise;
        });
    });
    // The warning is expected: if it is not emitted the test fails, and when it is emitted it is
    // kept out of the log.
    QTest::ignoreMessage(QtWarningMsg,
                         "serverbox-sim: JSON-RPC reply of 100000 bytes too large for one frame");
    m_socket.write(encodeFrame(RequestMarker, JsonRpc, rpcPayload(R"({"id":7,"method":"big"})")));
    const QByteArray frame = readFrame();
    QDataStream in(frame.mid(HeaderSize));
    QByteArray compressed;
    in >> compressed;
    const QJsonObject reply = QJsonDocument::fromJson(qUncompress(compressed)).object();
    // The error reply still carries the request's id 7, with the JSON-RPC internal-error code.
    QCOMPARE(reply.value("id").toInt(), 7);
    QCOMPARE(reply.value("error").toObject().value("code").toInt(), -32603);
}

void tst_ConfigLinkService::pushesNotifications()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.configLink()->pushNotification(ReloadConfiguration);
        // 0x90 is passed as a raw command number with a payload. Each push becomes one frame, and
        // the frames are read back in push order.
        sim.configLink()->pushNotification(0x90, "abc");
    });
    QCOMPARE(readFrame(), QByteArray::fromHex("a4000080"));
    QCOMPARE(readFrame(), QByteArray::fromHex("a4000390616263"));
}

void tst_ConfigLinkService::dropsClientWithBadMarker()
{
    QTest::ignoreMessage(QtWarningMsg,
                         "serverbox-sim: config link framing error, byte 90 - closing the connection");
    // A frame that does not start with the expected marker makes the service log the warning above
    // and close this client.
    m_socket.write(QByteArray::fromHex("5a0000a6"));
    // waitForDisconnected returns false if the disconnect was already processed, so an unconnected
    // socket state is accepted as well.
    QVERIFY(m_socket.waitForDisconnected(5000) || m_socket.state() == QAbstractSocket::UnconnectedState);

    // The service goes on serving.
    m_socket.connectToHost(m_address, Port);
    QVERIFY(m_socket.waitForConnected(5000));
    m_socket.write(QByteArray::fromHex("a50000a6"));
    QCOMPARE(readFrame(), QByteArray::fromHex("a50004a604d20006"));
}

QTEST_GUILESS_MAIN(tst_ConfigLinkService)
#include "tst_configlinkservice.moc"
