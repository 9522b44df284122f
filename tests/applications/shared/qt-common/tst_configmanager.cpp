/*
 * Tests the configuration link of the ConfigManager singleton against two server simulators, each
 * running in its own SimThread on a separate loopback address. Each test builds a manager with its
 * SignalLog, often through connectLink. It then shapes the simulator's next replies with a Fault
 * and drives the static calls setServerAddress, rpcCall and checkVersion. Finally it compares the
 * signal names the log recorded with the frames and command bytes the simulator recorded. init
 * resets the fault, the RPC handler and the records on both simulators, so each test sees only its
 * own traffic.
 */
#include "configlinkprotocol.h"
#include "configlinkservice.h"
#include "configmanager.h"
#include "signallog.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>

#include <memory>

using namespace ConfigLinkProtocol;
using Fault = ConfigLinkService::Fault;

namespace {

// The names a SignalLog holds after exactly one successful connection; also used for its first
// element as the signal name alone.
const QStringList connected {QStringLiteral("connectionToServer")};
// With no RPC handler set, the simulator answers this request with echo, as rpcRoundTrip checks;
// most call tests compare against that pair.
const QByteArray request = R"({"id":8373,"jsonrpc":"2.0","method":"getService","params":{"key":"a"}})";
const QByteArray echo = R"({"id":8373,"jsonrpc":"2.0","result":{"key":"a"}})";

// Only the two timings are set; every other option keeps its default. Tests that expect reconnects
// pass a 200 ms retry, so several attempts fit inside QTRY's default 5 s timeout.
ConfigManager::Options options(int retryIntervalMs, int responseGapMs)
{
    ConfigManager::Options options;
    options.retryIntervalMs = retryIntervalMs;
    options.responseGapMs = responseGapMs;
    return options;
}

// Only kind, command and data are set; callers fill first, second, splitAt, intervalMs, chunk and
// remaining afterwards where a row needs them.
Fault fault(Fault::Kind kind, quint8 command, const QByteArray &data = QByteArray())
{
    Fault fault;
    fault.kind = kind;
    fault.command = command;
    fault.data = data;
    return fault;
}

// QDataStream writes a QByteArray as a 32-bit big-endian length followed by the bytes. The result
// is therefore the payload a JsonRpc frame is expected to carry for the given bytes.
QByteArray block(const QByteArray &bytes)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << bytes;
    return payload;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A manager with its signal log, for the tests that start with the link up.
struct Link
{
    // manager is declared before log, so log is built around a live manager and destroyed before
    // it.
    explicit Link(const ConfigManager::Options &options)
        : manager(options)
        , log(&manager)
    {
    }
    ConfigManager manager;
    SignalLog log;
};

} // namespace

// Lets Fault be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ConfigLinkService::Fault)

// The configuration link against the simulated server box over loopback.
class tst_ConfigManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void connectsAndChecksVersion();
    void versionReplies_data();
    void versionReplies();
    void registrationPayloads_data();
    void registrationPayloads();
    void notifications_data();
    void notifications();
    void splitNotification_data();
    void splitNotification();
    void notificationDuringCall_data();
    void notificationDuringCall();
    void rpcRoundTrip();
    void largeCompressedReply();
    void trickledReply();
    void badReplies_data();
    void badReplies();
    void oversizeRequest_data();
    void oversizeRequest();
    void addressChanges();
    void busyGuard();
    void withoutLink();
    void singleInstance();

private:
    // The process's manager, connected to the main simulator; its log starts
    // empty. Null when the link did not come up.
    std::unique_ptr<Link> connectLink(int retryIntervalMs, int responseGapMs);
    void setFault(const Fault &fault);
    QVector<quint8> commands(SimThread &sim);

    // Two simulators on distinct addresses let addressChanges move the link from one to the other
    // and count connections on each.
    SimThread m_sim;
    SimThread m_otherSim;
    const QHostAddress m_address {TestAddress::host(TestAddress::ConfigManager)};
    const QHostAddress m_otherAddress {TestAddress::host(TestAddress::ConfigManagerOther)};
};

// Both simulators are started once and shared by every test; a failure here aborts the whole run.
void tst_ConfigManager::initTestCase()
{
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    QVERIFY(m_otherSim.start(m_otherAddress, TestServerBox::options()));
}

void tst_ConfigManager::init()
{
    // Each test starts with this flag cleared; notificationDuringCall sets it only around its
    // call.
    SignalLog::inCall = false;
    // Resetting both simulators matters because addressChanges also connects to the second one.
    for (SimThread *sim : {&m_sim, &m_otherSim}) {
        sim->run([](ServerBoxSim &sim) {
            sim.configLink()->setFault({});
            sim.configLink()->setRpcHandler({});
            sim.configLink()->clearRecords();
        });
    }
}

// Returns null if connectionToServer does not arrive within 5 s, so each caller's QVERIFY(link)
// fails instead of running on a dead link.
std::unique_ptr<Link> tst_ConfigManager::connectLink(int retryIntervalMs, int responseGapMs)
{
    auto link = std::make_unique<Link>(options(retryIntervalMs, responseGapMs));
    // The spy exists before setServerAddress, so a signal emitted from within that call is still
    // counted.
    QSignalSpy up(&link->manager, &ConfigManager::connectionToServer);
    ConfigManager::setServerAddress(m_address);
    if (!up.wait(5000))
        return nullptr;
    // Dropping the connection name lets callers compare the log against only what their own steps
    // cause.
    link->log.names.clear();
    return link;
}

void tst_ConfigManager::setFault(const Fault &fault)
{
    // Only the main simulator gets the fault; the second one keeps whatever init left.
    m_sim.run([&](ServerBoxSim &sim) { sim.configLink()->setFault(fault); });
}

QVector<quint8> tst_ConfigManager::commands(SimThread &sim)
{
    // The command bytes of every frame the simulator received since its records were last cleared,
    // in arrival order.
    return sim.get<QVector<quint8>>([](ServerBoxSim &sim) { return sim.configLink()->commands(); });
}

// A fresh manager becomes instance() at construction. After connecting, the only command it has
// sent is the single CheckVersion of the handshake.
void tst_ConfigManager::connectsAndChecksVersion()
{
    ConfigManager manager(options(5000, 1000));
    SignalLog log(&manager);
    QCOMPARE(ConfigManager::instance(), &manager);
    QCOMPARE(ConfigManager::protocolVersion(), 6);
    QVERIFY(!ConfigManager::isConnected());

    ConfigManager::setServerAddress(m_address);
    QCOMPARE(ConfigManager::serverAddress(), m_address);
    QTRY_COMPARE(log.names, connected);
    QVERIFY(ConfigManager::isConnected());
    QCOMPARE(commands(m_sim), QVector<quint8> {CheckVersion});
}

// A version reply passes only with first field 1234 and second field 6. A different second field
// reports a mismatch and then a loss. A different first field reports only a loss. The raw rows
// send their bytes as the whole CheckVersion reply, each malformed as its row name says.
void tst_ConfigManager::versionReplies_data()
{
    QTest::addColumn<Fault>("reply");
    QTest::addColumn<QStringList>("expected"); // per connection attempt

    const QStringList mismatch {"serverProtocolMismatch", "connectionToServerLost"};
    const QStringList lost {"connectionToServerLost"};
    auto version = [](qint16 first, qint16 second) {
        Fault f = fault(Fault::VersionReply, CheckVersion);
        f.first = first;
        f.second = second;
        return f;
    };
    auto raw = [](const char *bytes) { return fault(Fault::RawReply, CheckVersion, hex(bytes)); };

    QTest::newRow("1234 and 6") << version(1234, 6) << connected;
    QTest::newRow("1234 and 5") << version(1234, 5) << mismatch;
    QTest::newRow("1234 and 7") << version(1234, 7) << mismatch;
    QTest::newRow("4321 and 6") << version(4321, 6) << lost;
    QTest::newRow("1234 only") << raw("a50002a604d2") << lost;
    QTest::newRow("empty reply") << raw("a50000a6") << lost;
    QTest::newRow("1234 and a lone byte") << raw("a50003a604d200") << lost;
    QTest::newRow("older than protocol 5") << raw("000004a604d20004") << mismatch;
    QTest::newRow("garbage marker") << raw("5a0004a604d20006") << lost;
}

void tst_ConfigManager::versionReplies()
{
    QFETCH(Fault, reply);
    QFETCH(QStringList, expected);

    // A 200 ms retry makes each failing row repeat quickly.
    ConfigManager manager(options(200, 1000));
    SignalLog log(&manager);
    setFault(reply);
    ConfigManager::setServerAddress(m_address);

    if (expected == connected) {
        QTRY_COMPARE(log.names, connected);
    } else {
        // Reported again at every retry.
        QTRY_VERIFY(log.names.size() >= 2 * expected.size());
        // For a mismatch row the first four names must be mismatch, lost, mismatch, lost, showing
        // that each attempt reports again.
        QCOMPARE(log.names.mid(0, 2 * expected.size()), expected + expected);
        setFault({});
        // With the fault cleared, a later retry passes the check, so the newest name is
        // connectionToServer.
        QTRY_COMPARE(log.names.last(), connected.first());
    }

    // The mismatch is forgotten once a connection passes the check.
    log.names.clear();
    // Dropping the clients after a passing check must yield a loss first, with no stale
    // serverProtocolMismatch ahead of it.
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->closeClients(); });
    QTRY_VERIFY(!log.names.isEmpty());
    QCOMPARE(log.names.first(), QStringLiteral("connectionToServerLost"));
}

void tst_ConfigManager::registrationPayloads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("payload");

    // The payloads follow QDataStream's QString serialization; the null row calls the
    // argument-less overload instead.
    QTest::newRow("topic list") << QStringLiteral("EVENT,VEK")
                                << hex("00000012004500560045004e0054002c00560045004b");
    QTest::newRow("serial prefix") << QStringLiteral("VEK") << hex("0000000600560045004b");
    QTest::newRow("null text") << QString() << hex("ffffffff");
    QTest::newRow("empty text") << QStringLiteral("") << hex("00000000");
    QTest::newRow("beyond ASCII") << QStringLiteral("\u00c4\u20ac") << hex("0000000400c420ac");
}

void tst_ConfigManager::registrationPayloads()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, payload);

    const auto link = connectLink(5000, 1000);
    QVERIFY(link);
    SignalLog &log = link->log;
    // Clears the handshake's CheckVersion so exactly the two frames below are recorded.
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->clearRecords(); });

    // registerForUpdates returns without waiting for any reply.
    if (text.isNull())
        link->manager.registerForUpdates();
    else
        link->manager.registerForUpdates(text);
    // Nothing answers the registration, so the next exchange reads its own response.
    QVERIFY(ConfigManager::checkVersion());

    const auto frames = m_sim.get<QVector<ConfigLinkService::Frame>>(
        [](ServerBoxSim &sim) { return sim.configLink()->frames(); });
    // Register then CheckVersion, and nothing else: the registration sent one frame with the
    // expected payload.
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).command, Register);
    QCOMPARE(frames.at(0).payload, payload);
    QCOMPARE(frames.at(1).command, CheckVersion);
    QVERIFY(log.names.isEmpty());
}

void tst_ConfigManager::notifications_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message"); // an info line the client must log

    // Each row is written by the server unprompted. expected lists the signals the client must
    // emit in order, and message, when set, a line it must log. Several frames in one write each
    // yield a signal. A payload after a known or unknown command is skipped so the next frame
    // still parses. An unsolicited response is dropped. A bad marker makes the client drop the
    // link and reconnect.
    QTest::newRow("configuration") << hex("a4000080") << QStringList {"configurationReload"} << QString();
    QTest::newRow("backlight") << hex("a4000081") << QStringList {"backlightReload"} << QString();
    QTest::newRow("screen mode") << hex("a4000082") << QStringList {"screenModeReload"} << QString();
    QTest::newRow("events") << hex("a4000083") << QStringList {"eventReload"} << QString();
    QTest::newRow("several in one write")
        << hex("a4000083a4000080a4000083")
        << QStringList {"eventReload", "configurationReload", "eventReload"} << QString();
    QTest::newRow("known command with a payload")
        << hex("a4000283beefa4000080") << QStringList {"eventReload", "configurationReload"} << QString();
    QTest::newRow("unknown command with a payload")
        << hex("a40005900102030405a4000081") << QStringList {"backlightReload"}
        << QStringLiteral("ConfigManager received unknown command: 144");
    QTest::newRow("response nobody asked for")
        << hex("a50004a704d20006a4000082") << QStringList {"screenModeReload"} << QString();
    QTest::newRow("garbage marker") << hex("5a000080a4000080")
                                    << QStringList {"connectionToServerLost", "connectionToServer"}
                                    << QStringLiteral(
                                           "ConfigManager async tcp framing error, received byte: 90");
}

void tst_ConfigManager::notifications()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    // The 200 ms retry lets the reconnect in the garbage-marker row land within QTRY's timeout.
    const auto link = connectLink(200, 1000);
    QVERIFY(link);
    SignalLog &log = link->log;

    // ignoreMessage both hides the line and fails the test if the line is never logged.
    if (!message.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, message.toUtf8().constData());
    m_sim.run([&](ServerBoxSim &sim) { sim.configLink()->sendRaw(bytes); });
    QTRY_COMPARE(log.names, expected);
    // The stream is still in step.
    QVERIFY(ConfigManager::checkVersion());
}

void tst_ConfigManager::splitNotification_data()
{
    QTest::addColumn<int>("splitAt");
    QTest::newRow("inside the header") << 2;
    QTest::newRow("after the header") << 4;
    QTest::newRow("inside the payload") << 6;
    QTest::newRow("before the second frame") << 7;
}

void tst_ConfigManager::splitNotification()
{
    QFETCH(int, splitAt);
    // Eleven bytes: a notification with a three-byte payload ending at byte 7, then a bare
    // notification.
    const QByteArray bytes = hex("a4000383010203a4000080");

    const auto link = connectLink(5000, 1000);
    QVERIFY(link);
    SignalLog &log = link->log;
    // The first QTcpSocket child of the manager is taken as its link socket.
    auto *socket = link->manager.findChild<QTcpSocket *>();
    QVERIFY(socket);

    m_sim.run([&](ServerBoxSim &sim) { sim.configLink()->sendRaw(bytes.left(splitAt)); });
    if (splitAt < 7) {
        // The partial frame stays in the socket until the rest arrives.
        QTRY_COMPARE(socket->bytesAvailable(), qint64(splitAt));
        QVERIFY(log.names.isEmpty());
    } else {
        // At 7 the first frame is complete, so its signal comes before the second write.
        QTRY_COMPARE(log.names, QStringList {"eventReload"});
    }
    m_sim.run([&](ServerBoxSim &sim) { sim.configLink()->sendRaw(bytes.mid(splitAt)); });
    QTRY_COMPARE(log.names, (QStringList {"eventReload", "configurationReload"}));
    // Both frames consumed, nothing left unread.
    QCOMPARE(socket->bytesAvailable(), qint64(0));
}

void tst_ConfigManager::notificationDuringCall_data()
{
    QTest::addColumn<Fault>("reply");
    QTest::addColumn<QStringList>("expected");

    // The notification bytes go out before the JsonRpc reply, optionally split at splitAt, with a
    // 200 ms interval. An unknown command ahead yields no signal, and a notification written
    // behind the reply in the same write is handled as well.
    auto ahead = [](const char *bytes, int splitAt = 0) {
        Fault f = fault(Fault::NotificationAhead, JsonRpc, hex(bytes));
        f.splitAt = splitAt;
        f.intervalMs = 200;
        return f;
    };
    QTest::newRow("ahead") << ahead("a4000080") << QStringList {"configurationReload"};
    QTest::newRow("two ahead") << ahead("a4000081a4000082")
                               << QStringList {"backlightReload", "screenModeReload"};
    QTest::newRow("ahead with a payload") << ahead("a4000383010203") << QStringList {"eventReload"};
    QTest::newRow("unknown ahead") << ahead("a40002900102") << QStringList();
    QTest::newRow("ahead, split in the header") << ahead("a4000383010203", 2) << QStringList {"eventReload"};
    QTest::newRow("ahead, split in the payload") << ahead("a4000383010203", 5) << QStringList {"eventReload"};
    QTest::newRow("behind in the same write")
        << fault(Fault::NotificationBehind, JsonRpc, hex("a4000080")) << QStringList {"configurationReload"};
}

void tst_ConfigManager::notificationDuringCall()
{
    QFETCH(Fault, reply);
    QFETCH(QStringList, expected);

    const auto link = connectLink(5000, 1000);
    QVERIFY(link);
    SignalLog &log = link->log;

    // remaining = 1 limits the fault to this call, so the final rpcCall gets a plain reply.
    reply.remaining = 1;
    setFault(reply);
    QByteArray answer;
    SignalLog::inCall = true;
    const bool ok = ConfigManager::rpcCall(request, answer);
    SignalLog::inCall = false;
    QVERIFY(ok);
    QCOMPARE(answer, echo);
    // Signals come from the event loop, after the call has returned.
    QVERIFY(log.names.isEmpty());
    // The queued signals then arrive in the order sent. The unchanged log after the second call
    // shows none was held back or emitted twice.
    QTRY_COMPARE(log.names, expected);
    QVERIFY(ConfigManager::rpcCall(request, answer));
    QCOMPARE(log.names, expected);
}

void tst_ConfigManager::rpcRoundTrip()
{
    const auto link = connectLink(5000, 1000);
    QVERIFY(link);
    SignalLog &log = link->log;
    // Clears the handshake so the only recorded frame is the call's own.
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->clearRecords(); });

    QByteArray reply;
    QVERIFY(ConfigManager::rpcCall(request, reply));
    QCOMPARE(reply, echo);

    const auto frames = m_sim.get<QVector<ConfigLinkService::Frame>>(
        [](ServerBoxSim &sim) { return sim.configLink()->frames(); });
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.at(0).command, JsonRpc);
    // The request goes out as one JsonRpc frame whose payload is the length-prefixed request.
    QCOMPARE(frames.at(0).payload, block(request));
    QVERIFY(log.names.isEmpty());
}

void tst_ConfigManager::largeCompressedReply()
{
    // Each entry is about 31 bytes with its comma, so 40000 of them give roughly 1.24 MB, over the
    // 1000000 the check below needs.
    QByteArray large = R"({"id":8373,"jsonrpc":"2.0","result":[)";
    for (int i = 0; i < 40000; ++i)
        large
            += QByteArray(i ? "," : "") + R"({"Name":"Boat speed","Type":)" + QByteArray::number(i % 7) + "}";
    large += "]}";
    QVERIFY(large.size() > 1000000);

    const auto link = connectLink(5000, 1000);
    QVERIFY(link);
    SignalLog &log = link->log;
    m_sim.run([&](ServerBoxSim &sim) {
        // The handler ignores the request and returns the large body for every call.
        sim.configLink()->setRpcHandler([large](const QByteArray &) { return large; });
    });

    QByteArray reply;
    QVERIFY(ConfigManager::rpcCall(request, reply));
    // Comparing sizes first makes a truncated reply fail with readable numbers before the full
    // byte comparison.
    QCOMPARE(reply.size(), large.size());
    QVERIFY(reply == large);
    QVERIFY(log.names.isEmpty());
}

void tst_ConfigManager::trickledReply()
{
    const int gapMs = 1000;
    const auto link = connectLink(5000, gapMs);
    QVERIFY(link);
    SignalLog &log = link->log;

    // About twenty pieces 100 ms apart: the whole reply takes longer than the
    // gap, but no gap between two pieces comes near it.
    Fault trickle = fault(Fault::Trickle, JsonRpc);
    trickle.chunk = 3;
    trickle.intervalMs = 100;
    trickle.remaining = 1;
    setFault(trickle);

    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    QVERIFY(ConfigManager::rpcCall(request, reply));
    // The exchange outlasted the 1000 ms gap yet succeeded without dropping the link, so the gap
    // limits the silence between pieces, not the whole reply.
    QVERIFY(timer.elapsed() > gapMs);
    QCOMPARE(reply, echo);
    QVERIFY(ConfigManager::isConnected());
    QVERIFY(log.names.isEmpty());
}

void tst_ConfigManager::badReplies_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");

    const QStringList reconnect {"connectionToServerLost", "connectionToServer"};
    // Wraps a payload in a complete JsonRpc frame with a valid header, so only the payload is
    // malformed. An empty or null block succeeds with an empty reply. A block that claims more
    // bytes than the frame holds drops the link. A bad size, data that will not decompress, or a
    // block too short fails the call but keeps the link. level holds a QtMsgType as int.
    auto reply = [](const QByteArray &payload) { return encodeFrame(RequestMarker, JsonRpc, payload); };

    QTest::newRow("no data") << reply(hex("ffffffff")) << true << QStringList() << 0 << QString();
    QTest::newRow("empty block") << reply(hex("00000000")) << true << QStringList() << 0 << QString();
    QTest::newRow("block beyond the frame")
        << reply(hex("000000646162636465")) << false << reconnect << int(QtWarningMsg)
        << QStringLiteral("ConfigManager: unreadable reply of 9 bytes - disconnecting");
    QTest::newRow("size over the cap")
        << reply(block(hex("7fffffff") + qCompress("x").mid(4))) << false << QStringList()
        << int(QtWarningMsg)
        << QStringLiteral("ConfigManager: reply declares 2147483647 bytes, more than 67108864");
    QTest::newRow("not compressed") << reply(block(hex("0000000a") + "garbage!!")) << false << QStringList()
                                    << int(QtWarningMsg)
                                    << QStringLiteral("ConfigManager: reply could not be decompressed");
    QTest::newRow("block too short") << reply(block(hex("0102"))) << false << QStringList()
                                     << int(QtWarningMsg)
                                     << QStringLiteral("ConfigManager: compressed reply too short: 2 bytes");
    QTest::newRow("garbage marker") << hex("5a00045c00000000") << false << reconnect << int(QtInfoMsg)
                                    << QStringLiteral(
                                           "ConfigManager response tcp framing error, received byte: 90");
    QTest::newRow("older than protocol 5")
        << hex("0000045c00000000") << false
        << QStringList {"serverProtocolMismatch", "connectionToServerLost", "connectionToServer"}
        << int(QtDebugMsg) << QStringLiteral("ConfigManager: detected old configserver response (before v5)");
}

void tst_ConfigManager::badReplies()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);
    QFETCH(int, level);
    QFETCH(QString, message);

    // The 200 ms retry brings the link back quickly in the rows that reconnect.
    const auto link = connectLink(200, 1000);
    QVERIFY(link);
    SignalLog &log = link->log;

    Fault raw = fault(Fault::RawReply, JsonRpc, frame);
    raw.remaining = 1;
    setFault(raw);
    if (!message.isEmpty())
        QTest::ignoreMessage(QtMsgType(level), message.toUtf8().constData());
    // Presetting the reply shows that a failed call leaves it untouched, while a successful one
    // with no data empties it.
    QByteArray reply = "unchanged";
    QCOMPARE(ConfigManager::rpcCall(request, reply), ok);
    QCOMPARE(reply, ok ? QByteArray() : QByteArray("unchanged"));

    QTRY_COMPARE(log.names, expected);
    // In step (again): the next call gets its own reply.
    QVERIFY(ConfigManager::rpcCall(request, reply));
    QCOMPARE(reply, echo);
}

void tst_ConfigManager::oversizeRequest_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sent");
    // The payload is the request with its 4-byte count.
    QTest::newRow("fills a frame") << 65531 << true;
    QTest::newRow("one byte too many") << 65532 << false;
    QTest::newRow("far too large") << 200000 << false;
}

void tst_ConfigManager::oversizeRequest()
{
    QFETCH(int, size);
    QFETCH(bool, sent);

    const QByteArray head = R"({"id":8373,"jsonrpc":"2.0","method":"writeText","params":[")";
    const QByteArray tail = R"("]})";
    // Padding with 'x' makes the request exactly size bytes, which the next line confirms.
    const QByteArray big = head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
    QCOMPARE(big.size(), size);

    const auto link = connectLink(5000, 1000);
    QVERIFY(link);
    SignalLog &log = link->log;
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->clearRecords(); });

    if (!sent) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^ConfigManager: request payload of \\d+ bytes does "
                                                "not fit in a frame - not sent$"));
    }
    QByteArray reply = "unchanged";
    QCOMPARE(ConfigManager::rpcCall(big, reply), sent);
    if (sent)
        QVERIFY(reply.startsWith("{\"id\":8373,\"jsonrpc\":\"2.0\",\"result\":[\"xxx"));
    else
        QCOMPARE(reply, QByteArray("unchanged"));

    // If the request was refused, only this CheckVersion reaches the simulator, so nothing of the
    // oversize frame went out.
    QVERIFY(ConfigManager::checkVersion());
    QCOMPARE(commands(m_sim),
             (sent ? QVector<quint8> {JsonRpc, CheckVersion} : QVector<quint8> {CheckVersion}));
    QVERIFY(log.names.isEmpty());
}

void tst_ConfigManager::addressChanges()
{
    // Real retry interval: a new address is tried at once, not at the next tick.
    ConfigManager manager(options(5000, 1000));
    SignalLog log(&manager);
    ConfigManager::setServerAddress(m_address);
    QTRY_COMPARE(log.names, connected);
    // The main simulator's connection count before the address changes; its later values are
    // compared against it.
    const int connections
        = m_sim.get<int>([](ServerBoxSim &sim) { return sim.configLink()->connectionCount(); });

    // The same address keeps the link.
    ConfigManager::setServerAddress(m_address);
    QVERIFY(ConfigManager::isConnected());
    QCOMPARE(log.names, connected);

    // Another address drops the link and connects there at once.
    ConfigManager::setServerAddress(m_otherAddress);
    QCOMPARE(ConfigManager::serverAddress(), m_otherAddress);
    // Both names are already in the log without waiting, so the old link is reported lost within
    // setServerAddress itself.
    QCOMPARE(log.names, (QStringList {"connectionToServer", "connectionToServerLost"}));
    // The new connection must come within 2000 ms, well under the 5000 ms retry, so it was not
    // left to the timer.
    QTRY_COMPARE_WITH_TIMEOUT(log.names.size(), 3, 2000);
    QCOMPARE(log.names.last(), connected.first());
    QCOMPARE(m_otherSim.get<int>([](ServerBoxSim &sim) { return sim.configLink()->connectionCount(); }), 1);
    QCOMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.configLink()->connectionCount(); }),
             connections);

    // A null address takes the link down and nothing retries.
    log.names.clear();
    ConfigManager::setServerAddress(QHostAddress());
    QVERIFY(!ConfigManager::isConnected());
    QCOMPARE(log.names, QStringList {"connectionToServerLost"});
    // The first QTimer child of the manager is taken as its retry timer.
    auto *retryTimer = manager.findChild<QTimer *>();
    QVERIFY(retryTimer);
    QVERIFY(!retryTimer->isActive());
    QSignalSpy attempts(&manager, &ConfigManager::connectionToServer);
    // No connection within 300 ms confirms that a null address leaves nothing retrying.
    QVERIFY(!attempts.wait(300));

    // And back.
    ConfigManager::setServerAddress(m_address);
    // Exactly one new connection to the main simulator, counted both by the spy and by the
    // simulator.
    QTRY_COMPARE_WITH_TIMEOUT(attempts.count(), 1, 2000);
    QCOMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.configLink()->connectionCount(); }),
             connections + 1);
}

void tst_ConfigManager::busyGuard()
{
    // A short gap, so that the call's wait ends without data and timers run
    // inside it; a short retry interval, so that keep-alive ticks come then.
    const auto link = connectLink(100, 300);
    QVERIFY(link);
    SignalLog &log = link->log;
    auto *socket = link->manager.findChild<QTcpSocket *>();
    auto *retryTimer = link->manager.findChild<QTimer *>();
    QVERIFY(socket && retryTimer);

    Fault hold = fault(Fault::Hold, JsonRpc);
    hold.remaining = 1;
    // Hold keeps back the reply to the one JsonRpc call until releaseHeld.
    setFault(hold);
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->clearRecords(); });

    bool fired = false;
    bool nestedOk = true;
    QByteArray nestedReply = "untouched";
    // Fires inside the outer rpcCall, whose wait runs the event loop; fired proves it ran before
    // the call returned.
    QTimer::singleShot(0, this, [&] {
        fired = true;
        QTest::ignoreMessage(QtWarningMsg,
                             "ConfigManager: a request is still waiting for its response - call refused");
        // A second call while the first awaits its reply must be refused and must leave its reply
        // untouched.
        nestedOk = ConfigManager::rpcCall(R"({"id":8373,"method":"nested"})", nestedReply);
        // Keep-alive ticks while the call waits.
        QSignalSpy ticks(retryTimer, &QTimer::timeout);
        QVERIFY(ticks.wait(2000));
        // Let the held reply arrive while the call still looks for it.
        m_sim.run([](ServerBoxSim &sim) { sim.configLink()->releaseHeld(); });
        // The outer call's next wait then finds the reply header already available.
        QTRY_VERIFY(socket->bytesAvailable() >= HeaderSize);
    });

    // The outer wait ends at least once without data; the manager logs this line and keeps waiting
    // rather than failing.
    QTest::ignoreMessage(QtDebugMsg, "ConfigManager: socket timeout ignored");
    QByteArray reply;
    QVERIFY(ConfigManager::rpcCall(request, reply));
    QCOMPARE(reply, echo);
    QVERIFY(fired);
    QVERIFY(!nestedOk);
    QCOMPARE(nestedReply, QByteArray("untouched"));

    // Neither the nested call nor a keep-alive reached the socket.
    QVERIFY(ConfigManager::checkVersion());
    // Only the outer JsonRpc and this CheckVersion were sent, so neither the nested call nor a
    // keep-alive tick wrote to the socket.
    QCOMPARE(commands(m_sim), (QVector<quint8> {JsonRpc, CheckVersion}));
    QVERIFY(log.names.isEmpty());
}

void tst_ConfigManager::withoutLink()
{
    // A fresh manager has no address, so it never connects.
    ConfigManager manager(options(5000, 1000));
    QVERIFY(!ConfigManager::isConnected());
    QByteArray reply = "unchanged";
    QVERIFY(!ConfigManager::rpcCall(request, reply));
    QCOMPARE(reply, QByteArray("unchanged"));
    QVERIFY(!ConfigManager::checkVersion());
    // Without a link the registration sends nothing and fails silently.
    manager.registerForUpdates(QStringLiteral("VEK")); // dropped
    QVERIFY(ConfigManager::serverAddress().isNull());
}

void tst_ConfigManager::singleInstance()
{
    // Both logs are declared outside the inner scope so their names can still be read after the
    // managers are destroyed.
    SignalLog log;
    SignalLog secondLog;
    {
        ConfigManager first(options(5000, 1000));
        log.attach(&first);
        QTest::ignoreMessage(QtDebugMsg,
                             "ConfigManager: Can not be instantiated twice! Use one object per application.");
        // A second manager while one exists logs the debug line and creates no children, as the
        // check below shows.
        auto second = std::make_unique<ConfigManager>();
        secondLog.attach(second.get());
        QCOMPARE(ConfigManager::instance(), &first);
        QVERIFY(second->children().isEmpty());

        ConfigManager::setServerAddress(m_address);
        QTRY_COMPARE(log.names, connected);
        m_sim.run([](ServerBoxSim &sim) {
            sim.configLink()->clearRecords();
            sim.configLink()->pushNotification(ReloadConfiguration);
        });
        QTRY_COMPARE(log.names, (QStringList {"connectionToServer", "configurationReload"}));
        // The inert instance's registration sends nothing: the only recorded command is this
        // test's CheckVersion.
        second->registerForUpdates(QStringLiteral("VEK"));
        QVERIFY(ConfigManager::checkVersion());
        QCOMPARE(commands(m_sim), QVector<quint8> {CheckVersion});

        // Deleting the inert one leaves the link alone.
        second.reset();
        QCOMPARE(ConfigManager::instance(), &first);
        QVERIFY(ConfigManager::checkVersion());
        QVERIFY(secondLog.names.isEmpty());
    }
    // Shutting down is not a lost connection.
    QCOMPARE(log.names, (QStringList {"connectionToServer", "configurationReload"}));

    // With the instance gone, the static operations are safe and do nothing.
    QCOMPARE(ConfigManager::instance(), nullptr);
    QVERIFY(!ConfigManager::isConnected());
    QByteArray reply = "unchanged";
    QVERIFY(!ConfigManager::rpcCall(request, reply));
    QCOMPARE(reply, QByteArray("unchanged"));
    QVERIFY(!ConfigManager::checkVersion());
    // With no instance the address is dropped and serverAddress stays null.
    QTest::ignoreMessage(QtDebugMsg, "ConfigManager: no instance - server address ignored");
    ConfigManager::setServerAddress(m_address);
    QVERIFY(ConfigManager::serverAddress().isNull());

    // A later instance is the working one again.
    ConfigManager again(options(5000, 1000));
    SignalLog againLog(&again);
    QCOMPARE(ConfigManager::instance(), &again);
    ConfigManager::setServerAddress(m_address);
    QTRY_COMPARE(againLog.names, connected);
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_ConfigManager)
#include "tst_configmanager.moc"
