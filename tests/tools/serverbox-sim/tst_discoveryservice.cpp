/*
 * Tests the simulated discovery responder in several ways. It checks the byte layout of the
 * datagrams the responder encodes. It checks the answers to a single zero byte sent to UDP port
 * 4019, the periodic heartbeats, the silent scenario, how scenario names are parsed, and the
 * responder's start as part of a whole ServerBoxSim. One DiscoveryService and one peer socket last
 * for the whole run: initTestCase binds both once. Before each test, init resets the scenario, the
 * heartbeat targets, the interval and the request log, and drains stale datagrams, so every test
 * starts from the same state.
 */
#include "discoveryservice.h"
#include "serverboxsim.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtEndian>
#include <QTest>

using Device = DiscoveryService::Device;

// The simulated devices' side of discovery, checked byte by byte and over
// loopback: the service and a second device address of it, and a plain
// socket in the client's place, each on a test address of its own.
class tst_DiscoveryService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void encodeLayout();
    void encodeQ9Overlay();
    void answersTheRequest();
    void answersFromEachAddress();
    void periodicHeartbeats();
    void silence();
    void scenarioNames_data();
    void scenarioNames();
    void partOfTheBox();

private:
    QByteArray receive();

    // Started once in initTestCase and shared by every test; init puts its settings back between
    // tests.
    DiscoveryService m_service;
    // Bound to port 0 so the system picks a free port; tests read its localAddress and localPort
    // to aim heartbeats at it or to check recorded senders.
    QUdpSocket m_peer;
    const QHostAddress m_box {TestAddress::host(TestAddress::DiscoveryBox)};
    const QHostAddress m_second {TestAddress::host(TestAddress::DiscoverySecondDevice)};
};

void tst_DiscoveryService::initTestCase()
{
    QVERIFY(m_peer.bind(TestAddress::host(TestAddress::DiscoveryPeer), 0));
    // No heartbeat targets and a long interval keep unsolicited datagrams off the peer socket, so
    // only answers to requests arrive.
    m_service.setHeartbeatTargets({});
    m_service.setInterval(60000);
    QVERIFY(m_service.start(m_box));
}

void tst_DiscoveryService::init()
{
    m_service.setHeartbeatTargets({});
    m_service.setInterval(60000);
    m_service.setScenario(DiscoveryService::Scenario::ServerDisplay);
    // Without this, requests from an earlier test would add to the count checked in
    // answersTheRequest.
    m_service.clearRequests();
    // Drops datagrams left over from an earlier test, such as late heartbeats, so receive()
    // returns only what this test caused.
    while (m_peer.hasPendingDatagrams())
        m_peer.receiveDatagram();
}

QByteArray tst_DiscoveryService::receive()
{
    // The service runs on this thread: wait in the event loop.
    QSignalSpy ready(&m_peer, &QUdpSocket::readyRead);
    // A datagram already queued is taken at once; otherwise it waits up to 3 s for readyRead and
    // returns an empty array on timeout, which then fails the caller's comparison.
    if (!m_peer.hasPendingDatagrams() && !ready.wait(3000))
        return QByteArray();
    return m_peer.receiveDatagram().data();
}

void tst_DiscoveryService::encodeLayout()
{
    Device device = DiscoveryService::serverDisplay();
    // Twenty characters; the encoder keeps only the first 16, as the check on bytes 1 to 16 shows.
    device.serial = "SERIAL-0123456789XYZ"; // cut to 16 bytes
    device.landscape = false;
    const QByteArray datagram = DiscoveryService::encode(device);
    const uchar *bytes = reinterpret_cast<const uchar *>(datagram.constData());
    // 38 fixed bytes, then two strings each led by a one-byte length: 38 + 1 + 9 + 1 + 9 = 58.
    QCOMPARE(datagram.size(), 40 + 9 + 9);
    QCOMPARE(bytes[0], uchar(0x20));
    QCOMPARE(datagram.mid(1, 16), QByteArray("SERIAL-012345678"));
    QCOMPARE(bytes[17], uchar(1));
    // The version field is a fixed 6 bytes: the five characters of "2.14a" followed by one zero
    // byte of padding.
    QCOMPARE(datagram.mid(18, 6), QByteArray("2.14a\0", 6));
    // Numbers are little-endian: a double at bytes 24 to 31 and a float at 32 to 35, which compare
    // exactly because the same values go in.
    QCOMPARE(qFromLittleEndian<double>(bytes + 24), 123.456);
    QCOMPARE(qFromLittleEndian<float>(bytes + 32), 12.345f);
    // Byte 36 is 0 with landscape set to false above.
    QCOMPARE(bytes[36], uchar(0));
    QCOMPARE(bytes[37], uchar(1));
    QCOMPARE(int(bytes[38]), 9);
    QCOMPARE(datagram.mid(39, 9), QByteArray("sys 5.2.1"));
    QCOMPARE(int(bytes[48]), 9);
    QCOMPARE(datagram.mid(49), QByteArray("app 3.6.0"));
}

void tst_DiscoveryService::encodeQ9Overlay()
{
    // The three arguments land as signed bytes at offsets 29 to 31, so -1 is written as 0xFF and
    // reads back as -1 through qint8.
    const QByteArray datagram = DiscoveryService::encode(DiscoveryService::q9(5, -1, 3));
    QCOMPARE(uchar(datagram[0]), uchar(0xE4));
    QCOMPARE(qint8(datagram[29]), qint8(5));
    QCOMPARE(qint8(datagram[30]), qint8(-1));
    QCOMPARE(qint8(datagram[31]), qint8(3));
    // The old display's datagram is 30 bytes, shorter than the 58 bytes of the layout checked
    // above.
    QCOMPARE(DiscoveryService::oldDisplay().datagram.size(), 30);
}

void tst_DiscoveryService::answersTheRequest()
{
    QSignalSpy requests(&m_service, &DiscoveryService::requestReceived);
    // Anything but the one zero byte is no request.
    m_peer.writeDatagram(QByteArray("\0\0", 2), m_box, 4019);
    m_peer.writeDatagram(QByteArray(1, '\0'), m_box, 4019);
    QCOMPARE(receive(), DiscoveryService::encode(DiscoveryService::serverDisplay()));
    QCOMPARE(requests.count(), 1);
    QCOMPARE(m_service.requests().size(), 1);
    // The recorded sender is the peer's bound address and port, and multicast is false because the
    // request went straight to the box's address.
    QCOMPARE(m_service.requests().at(0).sender, m_peer.localAddress());
    QCOMPARE(m_service.requests().at(0).senderPort, m_peer.localPort());
    QVERIFY(!m_service.requests().at(0).multicast);
}

void tst_DiscoveryService::answersFromEachAddress()
{
    // The second device gets its own address, so a request sent there is answered from that
    // address.
    m_service.setScenario(DiscoveryService::Scenario::TwoServers, m_second);
    QSignalSpy ready(&m_peer, &QUdpSocket::readyRead);
    m_peer.writeDatagram(QByteArray(1, '\0'), m_second, 4019);
    QVERIFY(ready.wait(3000));
    const QNetworkDatagram answer = m_peer.receiveDatagram();
    QCOMPARE(answer.senderAddress(), m_second);
    QCOMPARE(answer.data().mid(1, 10), QByteArray("PN2-000118"));
    // Waits 200 ms more for any other datagram: only the device on the address that was asked
    // answers.
    QVERIFY(!ready.wait(200)); // the box's display was not asked
    QVERIFY(!m_peer.hasPendingDatagrams());
}

void tst_DiscoveryService::periodicHeartbeats()
{
    m_service.setScenario(DiscoveryService::Scenario::Tilo);
    // Heartbeats now go to the peer; at an interval of 50 several fall well inside receive's 3 s
    // wait.
    m_service.setHeartbeatTargets({{m_peer.localAddress(), m_peer.localPort()}});
    m_service.setInterval(50);
    // The tilo scenario holds two devices whose datagrams alternate, 0x20 then 0x72; the third
    // datagram shows the cycle starting again.
    QCOMPARE(uchar(receive().at(0)), uchar(0x20));
    QCOMPARE(uchar(receive().at(0)), uchar(0x72));
    QCOMPARE(uchar(receive().at(0)), uchar(0x20)); // and again
}

void tst_DiscoveryService::silence()
{
    m_service.setScenario(DiscoveryService::Scenario::Silence);
    m_service.setHeartbeatTargets({{m_peer.localAddress(), m_peer.localPort()}});
    m_service.setInterval(50);
    QSignalSpy requests(&m_service, &DiscoveryService::requestReceived);
    QSignalSpy ready(&m_peer, &QUdpSocket::readyRead);
    m_peer.writeDatagram(QByteArray(1, '\0'), m_box, 4019);
    // The request is still signalled and recorded, so this scenario differs only in sending
    // nothing back.
    QVERIFY(requests.wait());
    // No answer and no heartbeat arrive within 300 ms, although an interval of 50 would otherwise
    // have sent several.
    QVERIFY(!ready.wait(300));
    QVERIFY(!m_peer.hasPendingDatagrams());
}

void tst_DiscoveryService::scenarioNames_data()
{
    // Each row gives whether applyScenario accepts the name, how many devices it then holds and
    // the kind byte of the first device.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("firstKind");

    QTest::newRow("server-display") << "server-display" << true << 1 << 0x20;
    QTest::newRow("e-paper") << "e-paper" << true << 2 << 0x20;
    QTest::newRow("q9") << "q9" << true << 1 << 0xE4;
    // The numbers after the colon set the model code and port modes; scenarioNames checks a model
    // code of 3 and a port2Mode of 2 for this row.
    QTest::newRow("q9 with modes") << "q9:3:1:2" << true << 1 << 0xE4;
    QTest::newRow("tilo") << "tilo" << true << 2 << 0x20;
    QTest::newRow("old-display") << "old-display" << true << 1 << 0x00;
    QTest::newRow("two-servers") << "two-servers" << true << 2 << 0x20;
    QTest::newRow("malformed") << "malformed" << true << 6 << 0x20;
    QTest::newRow("unknown") << "three-servers" << false << 0 << 0;
    QTest::newRow("q9 model out of range") << "q9:300" << false << 0 << 0;
    QTest::newRow("modes on a display") << "tilo:1" << false << 0 << 0;
}

void tst_DiscoveryService::scenarioNames()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(int, devices);
    QFETCH(int, firstKind);

    QCOMPARE(m_service.applyScenario(name), known);
    // For refused names only the false return is checked; devices() is not compared.
    if (!known)
        return;
    QCOMPARE(m_service.devices().size(), devices);
    QCOMPARE(int(m_service.devices().first().kind), firstKind);
    if (name == QLatin1String("q9:3:1:2")) {
        QCOMPARE(int(m_service.devices().first().modelCode), 3);
        QCOMPARE(int(m_service.devices().first().port2Mode), 2);
    }
}

void tst_DiscoveryService::partOfTheBox()
{
    ServerBoxSim sim;
    // The whole box runs on a test address of its own, so its discovery socket does not clash with
    // m_service's.
    QVERIFY(sim.start(TestAddress::host(TestAddress::DiscoveryWholeBox), TestServerBox::options()));
    QVERIFY(sim.discovery()->isRunning());
    QVERIFY(sim.describe().join('\n').contains(
        QStringLiteral("discovery        UDP %1:4019").arg(QLatin1String(TestAddress::DiscoveryWholeBox))));
    // A second box on the same address cannot start.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot bind live values")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot bind discovery")));
    ServerBoxSim other;
    QVERIFY(!other.start(TestAddress::host(TestAddress::DiscoveryWholeBox), TestServerBox::options()));
}

QTEST_GUILESS_MAIN(tst_DiscoveryService)
#include "tst_discoveryservice.moc"
