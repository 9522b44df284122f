#include "busservice.h"
#include "configmanager.h"
#include "dataid.h"
#include "discoveryservice.h"
#include "rawdataclient.h"
#include "rawdataid.h"
#include "rawdatareader.h"
#include "serverinterface.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "udphbclient.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The server link end to end, as the main window chains it: discovery finds
// the simulated server box on its test address (heartbeats to the client's
// own one), the configuration link comes up, the value and raw value
// definitions load over it, and live values and raw values arrive.
class tst_ServerLinkSmoke : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void discoveryToValues();

private:
    SimThread m_sim;
    const QHostAddress m_box {TestAddress::host(TestAddress::ServerLinkSmokeBox)};
    const QHostAddress m_client {TestAddress::host(TestAddress::ServerLinkSmokeClient)};
};

void tst_ServerLinkSmoke::initTestCase()
{
    QVERIFY(m_sim.start(m_box, TestServerBox::options()));
    const QHostAddress client = m_client;
    m_sim.run([client](ServerBoxSim &sim) {
        sim.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort}});
        sim.discovery()->setMulticastGroup(QHostAddress());
        sim.discovery()->setScenario(DiscoveryService::Scenario::ServerDisplay);
        sim.discovery()->setInterval(200);
        sim.bus()->setPublishInterval(50);
    });
}

void tst_ServerLinkSmoke::discoveryToValues()
{
    // Discovery.
    udpHBClient::Settings settings;
    settings.bindAddress = m_client;
    settings.multicastGroup = QHostAddress(); // unicast on loopback
    settings.tickMs = 200;
    udpHBClient discovery(udpHBClient::RequestPeriodically, settings);
    ConfigManager link;
    std::unique_ptr<ServerInterface> server;

    QSignalSpy found(&discovery, &udpHBClient::serverChanged);
    QSignalSpy up(&link, &ConfigManager::connectionToServer);
    connect(&discovery, &udpHBClient::serverChanged, this, [](const QHostAddress &address) {
        ServerInterface::setServerAddress(address);
        ConfigManager::setServerAddress(address);
        smallDataClient::setServerAddress(address);
    });
    QVERIFY(found.wait(10000));
    QCOMPARE(found.first().first().value<QHostAddress>(), m_box);

    // The configuration link and the definitions over it.
    QVERIFY(up.count() > 0 || up.wait(10000));
    QVERIFY(ConfigManager::isConnected());
    server = std::make_unique<ServerInterface>(1);
    QVERIFY(server->loadDataDefinition());
    QVERIFY(server->loadRawDataDefinition());
    QVERIFY(DataID::isValidId(103));
    QVERIFY(RawDataID::isValidId(60));

    // Live values.
    smallDataClient live;
    QVERIFY(live.addValueRequest({103, 12}));
    QSignalSpy replies(&live, &smallDataClient::dataReceived);
    live.getServerData();
    QTRY_VERIFY(replies.count() > 0);
    const ResponseValues values = replies.first().first().value<ResponseValues>();
    QCOMPARE(values.size(), 1);
    QVERIFY(values.first().status != Response::NoData);

    // Raw values.
    rawDataClient raw;
    rawDataReader loadCell(&raw);
    loadCell.setSource(3, 60);
    rawDataReader position(&raw);
    position.setSource(4, 40);
    QTRY_COMPARE_WITH_TIMEOUT(loadCell.value(), QVariant(12.31), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(position.value(), QVariant(QStringLiteral("54 19.120N 010 08.450E")), 10000);
}

QTEST_GUILESS_MAIN(tst_ServerLinkSmoke)
#include "tst_serverlinksmoke.moc"
