/*
 * Tests the heartbeat discovery client against a simulated device box over loopback, with the
 * box's discovery service sending unicast heartbeats to the client's test address. Most tests set
 * the simulated devices with a long interval and trigger heartbeats with sendNow, then wait on the
 * client's signals to see the records, server choice, removals and socket renewals that follow;
 * some feed datagrams straight into processHeartbeat. Timings come from fastUdpHbSettings, and the
 * log capture, cleared before every test, lets tests check what was dropped or filtered and how
 * often. A Tilo heartbeat or a second round often serves as a marker that the datagram under test
 * has been handled.
 */
#include "discoveryservice.h"
#include "logcapture.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "udphbclient.h"
#include "udphbtestsettings.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using Device = DiscoveryService::Device;
using Malformation = DiscoveryService::Malformation;

namespace {

// The network's times, five times faster.
udpHBClient::Settings fastSettings(const QHostAddress &bindAddress)
{
    // Every test binds to the client's own test address and disables the multicast group, since
    // the box sends heartbeats only to that address.
    udpHBClient::Settings settings = fastUdpHbSettings();
    settings.bindAddress = bindAddress;
    settings.multicastGroup = QHostAddress(); // unicast only on loopback
    return settings;
}

} // namespace

// The discovery client against the simulated devices over loopback: the
// devices send their heartbeats unicast to the client's own address and
// answer its unicast requests. The box, a second device address and the
// client each have a test address of their own.
class tst_UdpHBClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void records_data();
    void records();
    void plainIpv4Addresses();
    void silence_data();
    void silence();
    void shortDatagramsAreNoTraffic();
    void twoServersHandOver();
    void displayAndQ9AreTwoServers();
    void q9Record();
    void q9SecondAddress();
    void q9LinkLocalIsReplaced();
    void dropped_data();
    void dropped();
    void receiversMayCallBack();

private:
    // The interval default of 200 ms makes the box send on its own; tests that want full control
    // pass 60000 and send with sendNow instead.
    void setDevices(const QVector<Device> &devices, int intervalMs = 200);
    void sendNow();
    // Counts captured log lines containing the text; init clears the capture, so counts are per
    // test.
    int logCount(const QString &text) const { return m_log->lines().filter(text).size(); }

    std::unique_ptr<LogCapture> m_log; // made once the test logger is in place

    SimThread m_sim;
    const QHostAddress m_box {TestAddress::host(TestAddress::UdpHbBox)};
    const QHostAddress m_clientAddress {TestAddress::host(TestAddress::UdpHbClient)};
    const QHostAddress m_second {TestAddress::host(TestAddress::UdpHbSecondDevice)};
};

void tst_UdpHBClient::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    QVERIFY(m_sim.start(m_box, TestServerBox::options()));
    const QHostAddress client = m_clientAddress;
    m_sim.run([client](ServerBoxSim &sim) {
        sim.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort}});
    });
}

void tst_UdpHBClient::init()
{
    // With no devices and a 60 second interval, a test starts with a quiet box until it sets its
    // own devices.
    setDevices({}, 60000);
    m_sim.run([](ServerBoxSim &sim) {
        sim.discovery()->setSilent(false);
        sim.discovery()->clearRequests();
    });
    m_log->clear();
}

void tst_UdpHBClient::setDevices(const QVector<Device> &devices, int intervalMs)
{
    QVERIFY(m_sim.get<bool>([&](ServerBoxSim &sim) {
        sim.discovery()->setInterval(intervalMs);
        return sim.discovery()->setDevices(devices);
    }));
}

void tst_UdpHBClient::sendNow()
{
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->sendHeartbeats(); });
}

void tst_UdpHBClient::records_data()
{
    QTest::addColumn<Device>("device");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<double>("light");
    QTest::addColumn<double>("voltage"); // NaN: none
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("landscape");

    // Expected record fields per device: a display of kind 0x00 reads as "PANOLA" with its light
    // below zero shown as 0.0 and 0.125 shown as 0.13; the e-paper display reports no firmware, no
    // voltage (NaN) and is never a server even though its device sets the flag.
    QTest::newRow("server display") << DiscoveryService::serverDisplay() << "PANOLA2"
                                    << "2.14a" << 123.46 << 12.35 << true << true;
    Device first = DiscoveryService::serverDisplay();
    first.kind = 0x00;
    first.ambientLight = -4.0;
    first.supplyVoltage = 0.125f;
    first.landscape = false;
    first.server = false;
    QTest::newRow("first generation") << first << "PANOLA"
                                      << "2.14a" << 0.0 << 0.13 << false << false;
    Device muro = DiscoveryService::ePaper();
    muro.server = true; // not read from e-paper displays
    QTest::newRow("e-paper") << muro << "MURO" << QString() << 8.0 << qQNaN() << false << false;
}

void tst_UdpHBClient::records()
{
    QFETCH(Device, device);
    QFETCH(QString, type);
    QFETCH(QString, firmware);
    QFETCH(double, light);
    QFETCH(double, voltage);
    QFETCH(bool, server);
    QFETCH(bool, landscape);

    udpHBClient client(udpHBClient::RequestWhileNoServer, fastSettings(m_clientAddress));
    QStringList order;
    connect(&client, &udpHBClient::listUpdated, this, [&] { order << "listUpdated"; });
    connect(&client, &udpHBClient::screenUpdated, this, [&] { order << "screenUpdated"; });
    connect(&client, &udpHBClient::serverChanged, this, [&] { order << "serverChanged"; });
    QSignalSpy updated(&client, &udpHBClient::screenUpdated);
    QSignalSpy changed(&client, &udpHBClient::serverChanged);

    setDevices({device});
    sendNow();
    QVERIFY(updated.wait());

    // The record's texts must match the device's bytes, serial as UTF-8 and both versions as
    // Latin-1.
    const ScreenDevice record = updated.at(0).at(0).value<ScreenDevice>();
    QCOMPARE(record.address.toString(), m_box.toString());
    QCOMPARE(record.serial, QString::fromUtf8(device.serial));
    QCOMPARE(record.type, type);
    QCOMPARE(record.firmwareVersion, firmware);
    QCOMPARE(record.systemVersion, QString::fromLatin1(device.systemVersion));
    QCOMPARE(record.applicationVersion, QString::fromLatin1(device.applicationVersion));
    QCOMPARE(record.ambientLight, light);
    if (std::isnan(voltage))
        QVERIFY(std::isnan(record.supplyVoltage));
    else
        QCOMPARE(record.supplyVoltage, voltage);
    QCOMPARE(record.server, server);
    QCOMPARE(record.landscape, landscape);
    QVERIFY(record.lastSeen.isValid());

    QCOMPARE(client.screenList().size(), 1);
    QCOMPARE(client.screenList().at(0).serial, record.serial);
    if (server) {
        // For a server the list is updated first, then the screen, then serverChanged, and the
        // list once more after the server was set.
        QCOMPARE(order, (QStringList {"listUpdated", "screenUpdated", "serverChanged", "listUpdated"}));
        QCOMPARE(changed.at(0).at(0).value<QHostAddress>().toString(), m_box.toString());
        QCOMPARE(client.serverAddress(), m_box);
        QVERIFY(client.serverScreen().has_value());
        QCOMPARE(client.serverScreen()->serial, record.serial);
    } else {
        QCOMPARE(order, (QStringList {"listUpdated", "screenUpdated"}));
        QVERIFY(client.serverAddress().isNull());
        QVERIFY(!client.serverScreen());
    }

    // A second heartbeat refreshes the record in place.
    order.clear();
    sendNow();
    QVERIFY(updated.wait());
    // A repeat heartbeat from a known device only updates the screen: no list change and no second
    // entry.
    QCOMPARE(order, QStringList {"screenUpdated"});
    QCOMPARE(client.screenList().size(), 1);
}

void tst_UdpHBClient::plainIpv4Addresses()
{
    udpHBClient client(udpHBClient::ListenOnly, fastSettings(m_clientAddress));
    QSignalSpy changed(&client, &udpHBClient::serverChanged);
    // Heartbeats from IPv4-mapped IPv6 senders are stored and reported with plain IPv4 addresses,
    // for the server and the Q9 record alike; no socket is involved, processHeartbeat is fed
    // directly.
    client.processHeartbeat(DiscoveryService::encode(DiscoveryService::serverDisplay()),
                            QHostAddress(QStringLiteral("::ffff:") + QLatin1String(TestAddress::UdpHbBox)));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QHostAddress>().toString(),
             QString::fromLatin1(TestAddress::UdpHbBox));
    QCOMPARE(client.serverAddress().toString(), QString::fromLatin1(TestAddress::UdpHbBox));
    QCOMPARE(client.screenList().at(0).address.toString(), QString::fromLatin1(TestAddress::UdpHbBox));

    client.processHeartbeat(
        DiscoveryService::encode(DiscoveryService::q9()),
        QHostAddress(QStringLiteral("::ffff:") + QLatin1String(TestAddress::UdpHbSecondDevice)));
    QCOMPARE(client.q9Device().address.toString(), QString::fromLatin1(TestAddress::UdpHbSecondDevice));
}

void tst_UdpHBClient::silence_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 1") << int(udpHBClient::RequestWhileNoServer);
    QTest::newRow("mode 2, listening only") << int(udpHBClient::ListenOnly);
}

void tst_UdpHBClient::silence()
{
    QFETCH(int, mode);
    const udpHBClient::Settings settings = fastSettings(m_clientAddress);
    udpHBClient client(static_cast<udpHBClient::Mode>(mode), settings);

    QElapsedTimer sinceLastHeartbeat;
    // Restarted on every screenUpdated, so the times below are measured from the last heartbeat
    // heard.
    connect(&client, &udpHBClient::screenUpdated, this, [&] { sinceLastHeartbeat.start(); });
    qint64 polledAt = -1;
    QVector<DiscoveryService::Request> polls;
    // Ending the connection with the test stops the lambda, which holds references to locals, from
    // running in later tests.
    QObject context; // the connection to the simulator ends with this test
    connect(m_sim.sim()->discovery(), &DiscoveryService::requestReceived, &context,
            [&](const QHostAddress &sender, quint16 port, bool multicast) {
                if (polledAt < 0)
                    polledAt = sinceLastHeartbeat.elapsed();
                polls.append({sender, port, multicast});
            });
    qint64 removedAt = -1;
    connect(&client, &udpHBClient::screenRemoved, this, [&] { removedAt = sinceLastHeartbeat.elapsed(); });
    qint64 serverRemovedAt = -1;
    connect(&client, &udpHBClient::serverRemoved, this,
            [&] { serverRemovedAt = sinceLastHeartbeat.elapsed(); });
    QSignalSpy removed(&client, &udpHBClient::screenRemoved);
    QSignalSpy changed(&client, &udpHBClient::serverChanged);
    QSignalSpy listUpdated(&client, &udpHBClient::listUpdated);

    setDevices({DiscoveryService::serverDisplay()}, 200);
    QVERIFY(changed.wait());
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    const int renewalsBefore = logCount(QStringLiteral("renewing the sockets"));
    listUpdated.clear();

    // The record goes no sooner than removeAfterMs after the last heartbeat and within one second
    // after that, and the server goes with it.
    QVERIFY(removed.wait(settings.removeAfterMs + 2000));
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("PN2-000117"));
    QVERIFY2(removedAt >= settings.removeAfterMs, qPrintable(QString::number(removedAt)));
    QVERIFY2(removedAt < settings.removeAfterMs + 1000, qPrintable(QString::number(removedAt)));
    QVERIFY(serverRemovedAt >= removedAt);
    QVERIFY(client.screenList().isEmpty());
    QVERIFY(client.serverAddress().isNull());
    // Server removed, then the list change of the removal.
    QCOMPARE(listUpdated.count(), 2);

    if (mode == udpHBClient::ListenOnly) {
        // Only modes that request while no server is known poll; the poll must come after
        // pollAfterMs of silence, before removal, unicast from the client's address.
        QCOMPARE(polledAt, qint64(-1));
    } else {
        // Polled when silent for pollAfterMs, before it was removed.
        QVERIFY2(polledAt >= settings.pollAfterMs, qPrintable(QString::number(polledAt)));
        QVERIFY2(polledAt < removedAt, qPrintable(QString::number(polledAt)));
        QCOMPARE(polls.first().sender, m_clientAddress);
        QVERIFY(!polls.first().multicast);
    }

    // Nothing at all heard: new sockets.
    QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("renewing the sockets")) > renewalsBefore, 3000);
    QVERIFY(sinceLastHeartbeat.elapsed() >= settings.renewAfterMs);

    // The new sockets hear the device again.
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(false); });
    QVERIFY(changed.wait());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(client.serverAddress(), m_box);
}

void tst_UdpHBClient::shortDatagramsAreNoTraffic()
{
    const udpHBClient::Settings settings = fastSettings(m_clientAddress);
    udpHBClient client(udpHBClient::RequestWhileNoServer, settings);
    QSignalSpy ticks(&client, &udpHBClient::heartbeatTick);

    // 18 bytes count as traffic: no renewal for twice the silence time.
    setDevices({DiscoveryService::malformed(Malformation::HeaderOnly)}, 100);
    // Ticks stand in for time: 2 * renewAfterMs / tickMs ticks mean twice the renewal time passed
    // with only 18-byte datagrams, and still no renewal was logged.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2 * settings.renewAfterMs / settings.tickMs, 10000);
    QCOMPARE(logCount(QStringLiteral("renewing the sockets")), 0);

    // 17 bytes do not.
    setDevices({DiscoveryService::malformed(Malformation::Short)}, 100);
    // A 17-byte datagram is no traffic at all, so the sockets are renewed once, and neither size
    // yields a record.
    QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("renewing the sockets")) == 1, 5000);
    QVERIFY(client.screenList().isEmpty());
}

void tst_UdpHBClient::twoServersHandOver()
{
    const udpHBClient::Settings settings = fastSettings(m_clientAddress);
    udpHBClient client(udpHBClient::RequestWhileNoServer, settings);
    QSignalSpy changed(&client, &udpHBClient::serverChanged);
    QSignalSpy serverRemoved(&client, &udpHBClient::serverRemoved);
    QVector<qint64> multipleAt;
    QElapsedTimer clock;
    clock.start();
    qint64 secondSeenAt = -1;
    connect(&client, &udpHBClient::screenUpdated, this, [&](const ScreenDevice &screen) {
        // Marks when the second server was first heard, the start of the grace time before
        // multipleServers.
        if (screen.address == m_second && secondSeenAt < 0)
            secondSeenAt = clock.elapsed();
    });
    connect(&client, &udpHBClient::multipleServers, this, [&] {
        // While two servers are heard, the client reports no server address.
        QVERIFY(client.hasMultipleServers());
        QVERIFY(client.serverAddress().isNull());
        multipleAt.append(clock.elapsed());
    });

    m_sim.run([&](ServerBoxSim &sim) {
        sim.discovery()->setInterval(200);
        sim.discovery()->setScenario(DiscoveryService::Scenario::TwoServers, m_second);
    });
    QVERIFY(changed.wait());
    QCOMPARE(changed.at(0).at(0).value<QHostAddress>(), m_box);

    QTRY_VERIFY_WITH_TIMEOUT(multipleAt.size() >= 2, 5000);
    // The first server stays for the grace time, then the signals repeat.
    QVERIFY(secondSeenAt >= 0);
    // The first multipleServers comes at least multipleServersMs after the second server was first
    // heard, and repeats at least that far apart, each time with a serverRemoved, while
    // serverChanged stays at the first one.
    QVERIFY2(multipleAt[0] - secondSeenAt >= settings.multipleServersMs,
             qPrintable(QString::number(multipleAt[0] - secondSeenAt)));
    QVERIFY(multipleAt[1] - multipleAt[0] >= settings.multipleServersMs);
    QVERIFY(serverRemoved.count() >= 2);
    QCOMPARE(changed.count(), 1);

    // The box's display leaves: once its record times out, the other one is the server.
    Device other = DiscoveryService::serverDisplay();
    other.serial = "PN2-000118";
    other.address = m_second;
    QSignalSpy removed(&client, &udpHBClient::screenRemoved);
    setDevices({other}, 200);
    // With only the second server left, the first record times out after removeAfterMs, its
    // removal is the only one, and serverChanged then names the second address.
    QVERIFY(changed.wait(settings.removeAfterMs + 3000));
    QCOMPARE(changed.last().at(0).value<QHostAddress>(), m_second);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("PN2-000117"));
    QVERIFY(!client.hasMultipleServers());
    QCOMPARE(client.serverAddress(), m_second);
}

void tst_UdpHBClient::displayAndQ9AreTwoServers()
{
    udpHBClient client(udpHBClient::RequestWhileNoServer, fastSettings(m_clientAddress));
    QSignalSpy multiple(&client, &udpHBClient::multipleServers);
    Device q9 = DiscoveryService::q9();
    q9.address = m_second;
    // A server display and a Q9 device on another address count as two servers, so there is no
    // server address.
    setDevices({DiscoveryService::serverDisplay(), q9}, 200);
    QVERIFY(multiple.wait(5000));
    QVERIFY(client.serverAddress().isNull());
    QVERIFY(client.hasQ9());
}

void tst_UdpHBClient::q9Record()
{
    udpHBClient client(udpHBClient::RequestWhileNoServer, fastSettings(m_clientAddress));
    // Read before any Q9 was heard (connection set-up does so).
    QVERIFY(!client.hasQ9());
    // Read before any Q9 was heard, the record is all zeros with a null address.
    QCOMPARE(client.q9Device().modelCode, 0);
    QCOMPARE(client.q9Device().port1Mode, 0);
    QCOMPARE(client.q9Device().port2Mode, 0);
    QCOMPARE(client.q9Device().supplyVoltage, 0.0);
    QVERIFY(client.q9Device().address.isNull());

    QSignalSpy beacon(&client, &udpHBClient::q9BeaconReceived);
    QSignalSpy changed(&client, &udpHBClient::serverChanged);
    m_sim.run([](ServerBoxSim &sim) {
        QVERIFY(sim.discovery()->applyScenario(QStringLiteral("q9:4:1:-2")));
        sim.discovery()->sendHeartbeats();
    });
    QVERIFY(beacon.wait());
    QVERIFY(client.hasQ9());
    const Q9Device q9 = client.q9Device();
    // The Q9 heartbeat sets the server address to its sender but makes no screen record, so
    // serverScreen stays empty.
    QCOMPARE(q9.address, m_box);
    QCOMPARE(q9.serial, QStringLiteral("Q9-2231"));
    QCOMPARE(q9.firmwareVersion, QStringLiteral("Q9.3.1"));
    QCOMPARE(q9.systemVersion, QStringLiteral("q9-sys 4.0"));
    QCOMPARE(q9.applicationVersion, QStringLiteral("q9-app 2.2"));
    QCOMPARE(q9.supplyVoltage, 13.8);
    QCOMPARE(q9.modelCode, 4);
    QCOMPARE(udpHBClient::q9ModelName(q9.modelCode), QStringLiteral("Q9 Station"));
    QCOMPARE(q9.port1Mode, 1);
    QCOMPARE(q9.port2Mode, -2);
    // The Q9 device is the server box; it is not a display.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(client.serverAddress(), m_box);
    QVERIFY(!client.serverScreen());
    QVERIFY(client.screenList().isEmpty());

    // A Tilo device is a record of its own, no server.
    QSignalSpy tilo(&client, &udpHBClient::tiloBeaconReceived);
    // A Tilo heartbeat fills its own record and leaves the Q9 box as the server.
    setDevices({DiscoveryService::q9(), DiscoveryService::tilo()}, 60000);
    sendNow();
    QVERIFY(tilo.wait());
    QVERIFY(client.hasTilo());
    QCOMPARE(client.tiloDevice().serial, QStringLiteral("TL-0815"));
    QCOMPARE(client.tiloDevice().supplyVoltage, 11.9);
    QCOMPARE(client.tiloDevice().applicationVersion, QStringLiteral("tilo-app 1.2"));
    QCOMPARE(client.serverAddress(), m_box);

    // Both fall silent and time out together: present flags and the address
    // cleared, signals emitted.
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    beacon.clear();
    tilo.clear();
    QSignalSpy serverRemoved(&client, &udpHBClient::serverRemoved);
    QVERIFY(serverRemoved.wait(5000));
    QVERIFY(!client.hasQ9());
    QVERIFY(!client.hasTilo());
    QVERIFY(client.q9Device().address.isNull());
    // After the clears, exactly one beacon signal of each kind comes with the timeout.
    QCOMPARE(beacon.count(), 1);
    QCOMPARE(tilo.count(), 1);
}

void tst_UdpHBClient::q9SecondAddress()
{
    udpHBClient client(udpHBClient::RequestWhileNoServer, fastSettings(m_clientAddress));
    QSignalSpy beacon(&client, &udpHBClient::q9BeaconReceived);
    QSignalSpy multiple(&client, &udpHBClient::multipleServers);
    Device again = DiscoveryService::q9();
    again.address = m_second;
    setDevices({DiscoveryService::q9(), again}, 60000);

    // The same device heard on a second address is dropped, and logged once.
    for (int round = 0; round < 3; ++round) {
        sendNow();
        QVERIFY(beacon.wait());
    }
    QCOMPARE(beacon.count(), 3);
    QCOMPARE(client.q9Device().address, m_box);
    QCOMPARE(logCount(QStringLiteral("udpHB: Filtered duplicate Q9 heartbeat from: ")
                      + QLatin1String(TestAddress::UdpHbSecondDevice)),
             1);
    QCOMPARE(logCount(QStringLiteral("udpHB: Q9 IP ") + QLatin1String(TestAddress::UdpHbBox)), 1);
    QCOMPARE(multiple.count(), 0);

    // Another Q9 device (another serial) takes the record over.
    again.serial = "Q9-9999";
    // A different serial on the second address replaces the record rather than being filtered.
    setDevices({again}, 60000);
    sendNow();
    QVERIFY(beacon.wait());
    QCOMPARE(client.q9Device().address, m_second);
    QCOMPARE(client.q9Device().serial, QStringLiteral("Q9-9999"));
}

void tst_UdpHBClient::q9LinkLocalIsReplaced()
{
    udpHBClient client(udpHBClient::ListenOnly, fastSettings(m_clientAddress));
    QSignalSpy beacon(&client, &udpHBClient::q9BeaconReceived);
    QSignalSpy changed(&client, &udpHBClient::serverChanged);
    // First heard on its self-assigned address...
    client.processHeartbeat(DiscoveryService::encode(DiscoveryService::q9()),
                            QHostAddress(QStringLiteral("169.254.7.7")));
    // The link-local address is taken while nothing better is known; the configured address then
    // replaces it, with a second serverChanged and no duplicate log.
    QCOMPARE(client.q9Device().address.toString(), QStringLiteral("169.254.7.7"));
    // ... then on its configured one: that one is kept.
    setDevices({DiscoveryService::q9()}, 60000);
    sendNow();
    QVERIFY(beacon.wait());
    QCOMPARE(client.q9Device().address, m_box);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(client.serverAddress(), m_box);
    QCOMPARE(logCount(QStringLiteral("Filtered duplicate")), 0);
}

void tst_UdpHBClient::dropped_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("incompatible");
    QTest::addColumn<int>("screens");
    QTest::addColumn<QString>("log");

    const auto raw
        = [](Malformation malformation) { return DiscoveryService::malformed(malformation).datagram; };
    Device display = DiscoveryService::serverDisplay();
    display.kind = 0x00;
    const auto withSerial = [&](const QByteArray &serial, int size) {
        Device device = display;
        device.serial = serial;
        QByteArray datagram = DiscoveryService::encode(device);
        return size > 0 ? datagram.left(size) : datagram;
    };
    const QString noDetails = QStringLiteral("without details");
    const QString pastEnd = QStringLiteral("run past the end");

    // Rows give the datagram, how many incompatibleDevice signals one heartbeat raises, how many
    // screen records result and the reason logged; an empty reason means no drop is logged at all.
    QTest::newRow("older display") << DiscoveryService::oldDisplay().datagram << 1 << 0 << QString();
    QTest::newRow("KR508 in 38 bytes") << withSerial("N-KR508-1", 38) << 1 << 0 << QString();
    QTest::newRow("ZA36, complete") << withSerial("ZA36-1", 0) << 0 << 0 << QString();
    QTest::newRow("VUNT, short") << withSerial("VUNT-1", 30) << 0 << 0 << QString();
    QTest::newRow("17 bytes") << raw(Malformation::Short) << 0 << 0 << QStringLiteral("too short");
    QTest::newRow("18 bytes") << raw(Malformation::HeaderOnly) << 0 << 0 << noDetails;
    QTest::newRow("details flag 0") << raw(Malformation::NoDetailsFlag) << 0 << 0 << noDetails;
    QTest::newRow("system text length 200") << raw(Malformation::SystemTextPastEnd) << 0 << 0 << pastEnd;
    QTest::newRow("second length missing") << raw(Malformation::SecondLengthMissing) << 0 << 0 << pastEnd;
    QTest::newRow("application text short") << raw(Malformation::ApplicationTextPastEnd) << 0 << 0 << pastEnd;
    QTest::newRow("e-paper without details")
        << DiscoveryService::encode(DiscoveryService::ePaper()).left(39) << 0 << 0 << noDetails;
    Device q9 = DiscoveryService::q9();
    q9.details = false;
    QTest::newRow("Q9 without details") << DiscoveryService::encode(q9) << 0 << 0 << noDetails;
    Device other = display;
    other.kind = 0x33;
    QTest::newRow("other kind") << DiscoveryService::encode(other) << 0 << 0 << QString();
    Device bare = display;
    bare.systemVersion.clear();
    bare.applicationVersion.clear();
    // Empty version texts still give a 40-byte heartbeat that is accepted, as one record with
    // empty texts.
    QTest::newRow("40 bytes, no texts") << DiscoveryService::encode(bare) << 0 << 1 << QString();
}

void tst_UdpHBClient::dropped()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, incompatible);
    QFETCH(int, screens);
    QFETCH(QString, log);

    udpHBClient client(udpHBClient::RequestWhileNoServer, fastSettings(m_clientAddress));
    QSignalSpy incompatibleSpy(&client, &udpHBClient::incompatibleDevice);
    QSignalSpy tilo(&client, &udpHBClient::tiloBeaconReceived);
    QSignalSpy changed(&client, &udpHBClient::serverChanged);

    Device device;
    device.datagram = datagram;
    // A Tilo heartbeat from the same socket follows: when it has arrived, the
    // one under test has been handled.
    setDevices({device, DiscoveryService::tilo()}, 60000);
    sendNow();
    QVERIFY(tilo.wait());
    // Sending twice shows incompatibleDevice is raised for every heartbeat while the drop is
    // logged once per sender.
    sendNow();
    QVERIFY(tilo.wait());

    QCOMPARE(incompatibleSpy.count(), 2 * incompatible);
    QCOMPARE(client.screenList().size(), screens);
    if (screens)
        QVERIFY(client.screenList().at(0).systemVersion.isEmpty());
    else
        QCOMPARE(changed.count(), 0);
    if (!log.isEmpty()) {
        // Logged once for the sender, with the reason.
        QCOMPARE(
            logCount(QStringLiteral("udpHB: dropped heartbeat from ") + QLatin1String(TestAddress::UdpHbBox)),
            1);
        QCOMPARE(logCount(log), 1);
    } else {
        QCOMPARE(logCount(QStringLiteral("udpHB: dropped heartbeat")), 0);
    }
}

void tst_UdpHBClient::receiversMayCallBack()
{
    const udpHBClient::Settings settings = fastSettings(m_clientAddress);
    QPointer<udpHBClient> client = new udpHBClient(udpHBClient::RequestWhileNoServer, settings);

    // Renewing the sockets from inside their own readyRead.
    int renewed = 0;
    // Only the first screenUpdated renews the sockets, from inside their own read handling; the
    // client must still record both devices afterwards.
    auto renewing = connect(client.data(), &udpHBClient::screenUpdated, this, [&] {
        if (renewed++ == 0)
            client->createSockets();
    });
    Device a = DiscoveryService::serverDisplay();
    a.server = false;
    Device b = a;
    b.serial = "PN2-000200";
    b.address = m_second;
    setDevices({a, b}, 60000);
    sendNow();
    QTRY_COMPARE(client->screenList().size(), 1);
    sendNow();
    QTRY_COMPARE(client->screenList().size(), 2);
    disconnect(renewing);

    // Both fall silent and time out in one tick: the first receiver sees a
    // consistent list and deletes the client.
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    QStringList seen;
    // Both records time out in one tick: the first removal's receiver already sees an empty list,
    // and after it sends a request and deletes the client no second removal arrives, so seen holds
    // only the first serial.
    connect(client.data(), &udpHBClient::screenRemoved, this, [&](const QString &serial) {
        for (const ScreenDevice &screen : client->screenList())
            seen << screen.serial;
        seen << serial;
        client->sendRequestTo(m_box);
        delete client.data();
    });
    QTRY_VERIFY_WITH_TIMEOUT(client.isNull(), settings.removeAfterMs + 3000);
    QCOMPARE(seen, QStringList {"PN2-000117"});
}

QTEST_GUILESS_MAIN(tst_UdpHBClient)
#include "tst_udphbclient.moc"
