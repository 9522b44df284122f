/*
 * Runs NanoWriter against a simulator in a SimThread. The simulator's bus records each message it
 * receives, and each case compares that record with what the writer was asked to send. BusMarkers
 * brackets the cases. waitUntilLive sends markers until one shows up and then clears the record;
 * receivedUpToMarker sends one more marker and keeps what came before it. Both first point
 * m_writer at the writer under test, because the marker lambdas send through it. Other cases cover
 * closed and failed writers, the URL built from a host, and a bound writer read by a BusReceiver.
 */
#include "busservice.h"
#include "logcapture.h"
#include "busmarkers.h"
#include "busreceiver.h"
#include "nanosocket.h"
#include "nanowriter.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QDate>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

// The writer against the simulator's subscriber on its test address. Every case
// ends with a numbered marker message; since one connection delivers in
// order, what the simulator recorded before the marker is all the case sent.
class tst_NanoWriter : public QObject
{
    Q_OBJECT
private slots:
    // One simulator serves all cases, and starting it must succeed before any case runs.
    void initTestCase();
    // Clears the captured log lines, so each case counts only its own log lines.
    void init();

    void simData_data();
    void simData();
    void digitalInput_data();
    void digitalInput();
    void closedWriterSendsNothing();
    void failedConnectStaysClosed();
    void busUrl_data();
    void busUrl();
    void boundWriterReachesSubscriber();

private:
    bool waitUntilLive(NanoWriter &writer);
    QVector<QByteArray> receivedUpToMarker(NanoWriter &writer);
    // Returns a copy of the simulator's received list, fetched through m_sim.get.
    QVector<QByteArray> simReceived();

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::NanoWriter)};
    std::unique_ptr<LogCapture> m_log;
    // Must be set before any marker is sent or searched for. It stays null until the first
    // waitUntilLive or receivedUpToMarker.
    NanoWriter *m_writer = nullptr; // the one the markers go through
    // The first lambda sends marker N as a digital input named marker-N with event 1. The second
    // looks for that exact DIG line in the record and returns its index, or -1.
    BusMarkers m_markers {
        [this](int marker) { m_writer->sendDigitalInput(QStringLiteral("marker-%1").arg(marker), 1); },
        [this](int marker) {
            return simReceived().indexOf("DIG|{\"event\":1,\"input\":\"marker-" + QByteArray::number(marker)
                                         + "\"}");
        }};
};

void tst_NanoWriter::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
}

void tst_NanoWriter::init()
{
    m_log->clear();
}

QVector<QByteArray> tst_NanoWriter::simReceived()
{
    return m_sim.get<QVector<QByteArray>>([](ServerBoxSim &sim) { return sim.bus()->received(); });
}

bool tst_NanoWriter::waitUntilLive(NanoWriter &writer)
{
    m_writer = &writer;
    if (!m_markers.waitUntilLive())
        return false;
    // Clearing after the marker arrives keeps the wait's own markers out of the case's results.
    m_sim.run([](ServerBoxSim &sim) { sim.bus()->clearReceived(); });
    m_log->clear();
    return true;
}

QVector<QByteArray> tst_NanoWriter::receivedUpToMarker(NanoWriter &writer)
{
    m_writer = &writer;
    const int at = m_markers.sync();
    // at is -1 when the marker never arrived. qMax turns that into an empty result, where mid(0,
    // -1) would return the whole list.
    const QVector<QByteArray> before = simReceived().mid(0, qMax(at, 0));
    // Clearing also drops the marker itself, so the next call starts from an empty record.
    m_sim.run([](ServerBoxSim &sim) { sim.bus()->clearReceived(); });
    return before;
}

void tst_NanoWriter::simData_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("expected"); // empty: nothing is sent
    QTest::addColumn<bool>("logged");

    // The keys come out as id, source, value, while sendSimData takes source before id.
    const QByteArray head = R"(SIM|{"id":12,"source":3,"value":)";
    QTest::newRow("double") << QVariant(4.5) << head + "4.5}" << false;
    // An integral double keeps its .0, which tells it apart from the int row below.
    QTest::newRow("integral double") << QVariant(3.0) << head + "3.0}" << false;
    QTest::newRow("int") << QVariant(7) << head + "7}" << false;
    QTest::newRow("negative int") << QVariant(-7) << head + "-7}" << false;
    QTest::newRow("int64 in range") << QVariant(qint64(std::numeric_limits<int>::max()))
                                    << head + "2147483647}" << false;
    // Values within int are sent. One past int max, or one below int min, sends nothing and logs
    // instead.
    QTest::newRow("int64 above int") << QVariant(qint64(std::numeric_limits<int>::max()) + 1) << QByteArray()
                                     << true;
    QTest::newRow("int64 below int") << QVariant(qint64(std::numeric_limits<int>::min()) - 1) << QByteArray()
                                     << true;
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << head + "\"abc\"}" << false;
    // Quote and backslash each gain a backslash, and U+00E4 goes out as its UTF-8 bytes C3 A4.
    QTest::newRow("text to escape") << QVariant(QStringLiteral("a\"b\\c\xe4"))
                                    << head + "\"a\\\"b\\\\c\xc3\xa4\"}" << false;
    // These types, and NaN, send nothing and log once. An invalid value sends nothing and logs
    // nothing.
    QTest::newRow("boolean") << QVariant(true) << QByteArray() << true;
    QTest::newRow("unsigned") << QVariant(7u) << QByteArray() << true;
    QTest::newRow("date") << QVariant(QDate(2024, 1, 1)) << QByteArray() << true;
    QTest::newRow("NaN") << QVariant(std::nan("")) << QByteArray() << true;
    QTest::newRow("invalid") << QVariant() << QByteArray() << false;
}

void tst_NanoWriter::simData()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, expected);
    QFETCH(bool, logged);

    NanoWriter writer;
    writer.connectToHost(m_address.toString(), 6154);
    QVERIFY(writer.isOpen());
    QVERIFY(waitUntilLive(writer));

    writer.sendSimData(3, 12, value);
    const QVector<QByteArray> received = receivedUpToMarker(writer);
    QCOMPARE(received, expected.isEmpty() ? QVector<QByteArray>() : QVector<QByteArray> {expected});
    // The log line is counted both ways: exactly one when logged, none otherwise.
    QCOMPARE(m_log->startingWith(QStringLiteral("Invalid data value in log file:")).size(), logged ? 1 : 0);
}

void tst_NanoWriter::digitalInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("event");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("button") << QStringLiteral("B1") << 2 << QByteArray(R"(DIG|{"event":2,"input":"B1"})");
    QTest::newRow("negative event") << QStringLiteral("B2") << -1
                                    << QByteArray(R"(DIG|{"event":-1,"input":"B2"})");
    // Event 0 or an empty input name sends nothing.
    QTest::newRow("event 0") << QStringLiteral("B1") << 0 << QByteArray();
    QTest::newRow("empty input") << QString() << 2 << QByteArray();
}

void tst_NanoWriter::digitalInput()
{
    QFETCH(QString, input);
    QFETCH(int, event);
    QFETCH(QByteArray, expected);

    NanoWriter writer;
    writer.connectToHost(m_address.toString(), 6154);
    QVERIFY(waitUntilLive(writer));
    writer.sendDigitalInput(input, event);
    QCOMPARE(receivedUpToMarker(writer),
             expected.isEmpty() ? QVector<QByteArray>() : QVector<QByteArray> {expected});
}

void tst_NanoWriter::closedWriterSendsNothing()
{
    NanoWriter writer;
    QVERIFY(!writer.isOpen());
    // Both sends happen before any connect and must have no effect.
    writer.sendSimData(3, 12, 1.0);
    writer.sendDigitalInput(QStringLiteral("B1"), 2);

    writer.connectToHost(m_address.toString(), 6154);
    QVERIFY(waitUntilLive(writer));
    // The writer is closed while live, and the sends after it are not expected in the record.
    writer.closeEndpoint();
    QVERIFY(!writer.isOpen());
    writer.sendSimData(3, 12, 2.0);
    writer.sendDigitalInput(QStringLiteral("B1"), 2);
    writer.closeEndpoint(); // a second close does nothing

    // Open again: only what is sent from now on arrives.
    writer.connectToHost(m_address.toString(), 6154);
    // waitUntilLive clears the record again, so only the 3.0 sent afterwards, and its marker, are
    // counted.
    QVERIFY(waitUntilLive(writer));
    writer.sendSimData(3, 12, 3.0);
    QCOMPARE(receivedUpToMarker(writer), QVector<QByteArray> {R"(SIM|{"id":12,"source":3,"value":3.0})"});
    // The sends made while closed must not show up as send errors in the log.
    QVERIFY(m_log->startingWith(QStringLiteral("NanoWriter - Send error:")).isEmpty());
}

void tst_NanoWriter::failedConnectStaysClosed()
{
    NanoWriter writer;
    writer.connectToHost(QStringLiteral("not a host"), 6154);
    QVERIFY(!writer.isOpen());
    QCOMPARE(m_log->startingWith(QStringLiteral("NanoWriter - Connect error:")).size(), 1);
    // Sends on a writer whose connect failed; the case only needs the call to return.
    writer.sendSimData(3, 12, 1.0);
}

void tst_NanoWriter::busUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::newRow("IPv4") << "127.0.1.160"
                          << "tcp://127.0.1.160:6152";
    QTest::newRow("IPv6") << "fd00::1"
                          << "tcp://[fd00::1]:6152";
    // A mapped IPv4 address is still IPv6 text, so it gets brackets.
    QTest::newRow("IPv6 mapped IPv4") << "::ffff:127.0.1.160"
                                      << "tcp://[::ffff:127.0.1.160]:6152";
    // Brackets already present are kept, not doubled.
    QTest::newRow("IPv6, brackets given") << "[fd00::1]"
                                          << "tcp://[fd00::1]:6152";
    QTest::newRow("name") << "box.local"
                          << "tcp://box.local:6152";
}

// The reader and the writer reach the server at this address.
void tst_NanoWriter::busUrl()
{
    QFETCH(QString, host);
    QFETCH(QString, url);
    // ::busUrl names the free function, not the test slot of the same name.
    QCOMPARE(::busUrl(host, 6152), url);
}

void tst_NanoWriter::boundWriterReachesSubscriber()
{
    // The writer binds every address: the port is taken by this test alone
    // (a resource lock in the test registration).
    const quint16 port = 16154;
    NanoWriter writer;
    writer.bindPort(port);
    QVERIFY(writer.isOpen());
    NanoWriter second;
    // A second bind of the same port fails, leaves that writer closed and logs one bind error.
    second.bindPort(port);
    QVERIFY(!second.isOpen());
    QCOMPARE(m_log->startingWith(QStringLiteral("NanoWriter - Bind error:")).size(), 1);

    BusReceiver bus("SIM");
    bus.start(m_address.toString(), port);
    QVector<QJsonObject> &received = bus.received;
    // The subscriber needs time to connect and subscribe, and a publisher drops messages no one
    // subscribes to yet. So the send repeats every 50 ms until one arrives, within qWaitFor's
    // default timeout.
    QVERIFY(QTest::qWaitFor([&] {
        writer.sendSimData(5, 6, QStringLiteral("x"));
        return QTest::qWaitFor([&] { return !received.isEmpty(); }, 50);
    }));
    // sendSimData(5, 6, ...) puts 5 in source and 6 in id.
    QCOMPARE(received.first(),
             (QJsonObject {{QStringLiteral("id"), 6},
                           {QStringLiteral("source"), 5},
                           {QStringLiteral("value"), QStringLiteral("x")}}));
    writer.closeEndpoint();
    QVERIFY(!writer.isOpen());
}

// Provides a QCoreApplication without a GUI, through which the qWaitFor calls process events.
QTEST_GUILESS_MAIN(tst_NanoWriter)
#include "tst_nanowriter.moc"
