#include "connectionstate.h"
#include "mainwindow.h"
#include "monitorupdatewidget.h"
#include "servarofixture.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace ServaroFixture;

// Servaro on the boat the simulator serves by default, a boat with one box:
// the box is its Q9 device and three displays stand beside it. The window
// finds one server, enables its Q9 tabs, lists each display in its tab and
// says "Connection ok" with no warning, for good.
class tst_ServaroBoat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneServerNoWarning();

private:
    SimThread m_sim;
    const QHostAddress m_box = TestAddress::host(TestAddress::ServaroBoat);
};

void tst_ServaroBoat::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("tst_servaroboat"));
    QCoreApplication::setApplicationName(QStringLiteral("Servaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6"));
    TestServerBox::useTestPorts();
    SimThread::Options options = TestServerBox::options();
    options.q9 = true;
    QVERIFY(m_sim.start(m_box, options));
    const QHostAddress client = TestAddress::host(TestAddress::ServaroBoatClient);
    const QString errors = m_sim.get<QString>([client](ServerBoxSim &box) {
        box.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort}});
        box.discovery()->setMulticastGroup(QHostAddress());
        box.discovery()->setInterval(100);
        const QVector<QHostAddress> addresses {TestAddress::host(TestAddress::ServaroBoatPanola),
                                               TestAddress::host(TestAddress::ServaroBoatPanola2),
                                               TestAddress::host(TestAddress::ServaroBoatMuro)};
        for (DevicePeerSettings display : ServerBoxSim::boatDisplays(addresses, TestServerBox::FtpPort)) {
            display.ftp = false;
            if (!box.addDevicePeer(display))
                return box.errors().join(QLatin1String(", "));
        }
        return QString();
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

void tst_ServaroBoat::oneServerNoWarning()
{
    Mainwindow main(discovery(TestAddress::ServaroBoatClient));
    main.show();
    udpHBClient *client = main.client();
    QSignalSpy multiple(client, &udpHBClient::multipleServers);
    QSignalSpy ticks(client, &udpHBClient::heartbeatTick);
    auto *tabs = main.findChild<QTabWidget *>(QStringLiteral("tabs"));
    auto *state = main.findChild<connectionState *>();

    QTRY_VERIFY_WITH_TIMEOUT(tabs->isTabEnabled(3) && tabs->isTabEnabled(4), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(client->screenList().size(), 3, 5000);
    QTRY_COMPARE(state->text(), QStringLiteral("Connection ok"));
    QCOMPARE(state->iconName(), QStringLiteral(":/icons/ok"));
    QCOMPARE(client->serverAddress(), m_box);
    QCOMPARE(client->q9Device().address, m_box);
    QVERIFY(!client->serverScreen());

    // Each display in the tab of its type.
    const char *displays[]
        = {TestAddress::ServaroBoatPanola, TestAddress::ServaroBoatPanola2, TestAddress::ServaroBoatMuro};
    for (int tab = 0; tab < 3; ++tab) {
        const QList<MonitorUpdateWidget *> rows = tabs->widget(tab)->findChildren<MonitorUpdateWidget *>();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->objectName(), QStringLiteral("monitorRow_") + QLatin1String(displays[tab]));
    }

    // Long past the time in which several servers would be taken as such.
    const int window = 3 * client->settings().multipleServersMs / client->settings().tickMs;
    ticks.clear();
    QTRY_VERIFY(ticks.size() > window);
    QCOMPARE(multiple.size(), 0);
    QVERIFY(!client->hasMultipleServers());
    QCOMPARE(state->text(), QStringLiteral("Connection ok"));
    QCOMPARE(client->serverAddress(), m_box);
}

QTEST_MAIN(tst_ServaroBoat)
#include "tst_servaroboat.moc"
