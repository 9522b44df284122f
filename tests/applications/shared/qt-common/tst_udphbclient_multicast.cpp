#include "discoveryservice.h"
#include "testnetns.h"
#include "udphbclient.h"
#include "udphbtestsettings.h"

#include <QSignalSpy>
#include <QTest>

// The multicast path of discovery, with the network's group and ports. Runs
// inside a network namespace of its own (tests/common/run-in-netns): the
// device at 10.77.0.1 on the veth interface vt0, the client listening on every
// address. Nothing leaves the namespace.
class tst_UdpHBClientMulticast : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void discoveredByMulticastRequest();
    void periodicRequests_data();
    void periodicRequests();
    void silentDeviceIsPolledAndAskedFor();

private:
    int multicastRequests() const;

    DiscoveryService m_device;
    const QHostAddress m_deviceAddress {QStringLiteral("10.77.0.1")};
};

int tst_UdpHBClientMulticast::multicastRequests() const
{
    int count = 0;
    for (const DiscoveryService::Request &request : m_device.requests())
        count += request.multicast ? 1 : 0;
    return count;
}

void tst_UdpHBClientMulticast::initTestCase()
{
    // Only inside the namespace: nowhere else may the group be joined or sent to.
    if (!inTestNetworkNamespace())
        QSKIP("not in the test's network namespace: run through tests/common/run-in-netns");

    m_device.setHeartbeatTargets({}); // multicast only
    QVERIFY(m_device.start(m_deviceAddress));
    QVERIFY2(m_device.describe().contains(QLatin1String("multicast 239.255.83.77 on vt0")),
             qPrintable(m_device.describe()));
}

void tst_UdpHBClientMulticast::init()
{
    m_device.setScenario(DiscoveryService::Scenario::ServerDisplay);
    m_device.setInterval(60000);
    m_device.clearRequests();
}

void tst_UdpHBClientMulticast::cleanup()
{
    m_device.setInterval(60000);
}

void tst_UdpHBClientMulticast::discoveredByMulticastRequest()
{
    udpHBClient client(udpHBClient::RequestWhileNoServer, fastUdpHbSettings());
    QSignalSpy changed(&client, &udpHBClient::serverChanged);
    QSignalSpy updated(&client, &udpHBClient::screenUpdated);
    QVERIFY(changed.wait());
    QCOMPARE(changed.at(0).at(0).value<QHostAddress>(), m_deviceAddress);

    // One copy from each socket, the listening one from the heartbeat port;
    // each got its answer.
    QTRY_COMPARE(m_device.requests().size(), 2);
    QVERIFY(m_device.requests().at(0).multicast);
    QVERIFY(m_device.requests().at(1).multicast);
    QVERIFY(m_device.requests().at(0).senderPort != HeartbeatProtocol::HeartbeatPort);
    QCOMPARE(m_device.requests().at(1).senderPort, HeartbeatProtocol::HeartbeatPort);
    QCOMPARE(m_device.requests().at(0).sender, m_deviceAddress);
    QTRY_COMPARE(updated.count(), 2);
}

void tst_UdpHBClientMulticast::periodicRequests_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("repeats");
    QTest::newRow("mode 0 asks on") << int(udpHBClient::RequestPeriodically) << true;
    QTest::newRow("mode 1 stops with a server") << int(udpHBClient::RequestWhileNoServer) << false;
    QTest::newRow("mode 2 only listens") << int(udpHBClient::ListenOnly) << false;
}

void tst_UdpHBClientMulticast::periodicRequests()
{
    QFETCH(int, mode);
    QFETCH(bool, repeats);

    // The device sends its heartbeats to the group often enough to stay.
    m_device.setInterval(200);
    const udpHBClient::Settings fast = fastUdpHbSettings();
    udpHBClient client(static_cast<udpHBClient::Mode>(mode), fast);
    QSignalSpy changed(&client, &udpHBClient::serverChanged);
    QVERIFY(changed.wait());
    const int initial = mode == udpHBClient::ListenOnly ? 0 : 2;
    QTRY_COMPARE(multicastRequests(), initial);

    QSignalSpy ticks(&client, &udpHBClient::heartbeatTick);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3 * fast.requestIntervalMs / fast.tickMs, 5000);
    if (repeats)
        QVERIFY2(multicastRequests() >= initial + 4, qPrintable(QString::number(multicastRequests())));
    else
        QCOMPARE(multicastRequests(), initial);
    // Nobody was silent: no unicast request.
    QCOMPARE(m_device.requests().size(), multicastRequests());
    QCOMPARE(client.serverAddress(), m_deviceAddress);
}

void tst_UdpHBClientMulticast::silentDeviceIsPolledAndAskedFor()
{
    udpHBClient client(udpHBClient::RequestWhileNoServer, fastUdpHbSettings());
    QSignalSpy changed(&client, &udpHBClient::serverChanged);
    QVERIFY(changed.wait());
    QTRY_COMPARE(m_device.requests().size(), 2);

    // Silent, but still answering: its record ages until the poll, which
    // goes out together with a multicast request.
    QSignalSpy requests(&m_device, &DiscoveryService::requestReceived);
    QVERIFY(requests.wait(3000));
    QTRY_COMPARE(requests.count(), 3);
    QVERIFY(!requests.at(0).at(2).toBool());
    QCOMPARE(requests.at(0).at(0).value<QHostAddress>(), m_deviceAddress);
    QVERIFY(requests.at(1).at(2).toBool());
    QVERIFY(requests.at(2).at(2).toBool());
    QCOMPARE(client.screenList().size(), 1);
}

QTEST_GUILESS_MAIN(tst_UdpHBClientMulticast)
#include "tst_udphbclient_multicast.moc"
