/*
 * Checks the configuration link's timing with the manager's default options against one server
 * simulator, so each test runs for several seconds. One test waits out an idle link until a
 * keep-alive CheckVersion is sent. The other delays a reply past the response gap and expects one
 * drop followed by one reconnect. init clears the fault and the records between tests.
 */
#include "configlinkprotocol.h"
#include "configlinkservice.h"
#include "configmanager.h"
#include "signallog.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QElapsedTimer>
#include <QTest>

using namespace ConfigLinkProtocol;
using Fault = ConfigLinkService::Fault;

namespace {

// The signal names after one successful connection.
const QStringList connected {QStringLiteral("connectionToServer")};

} // namespace

// The configuration link's timing with its real intervals (5000 ms retry and
// keep-alive, 4000 ms response gap).
class tst_ConfigManagerRealTime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void keepAliveAfterIdle();
    void silenceDropsLinkOnce();

private:
    QVector<quint8> commands();

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::ConfigManagerRealtime)};
};

void tst_ConfigManagerRealTime::initTestCase()
{
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
}

void tst_ConfigManagerRealTime::init()
{
    // No test here sets an RPC handler, so only the fault and the records are reset.
    m_sim.run([](ServerBoxSim &sim) {
        sim.configLink()->setFault({});
        sim.configLink()->clearRecords();
    });
}

QVector<quint8> tst_ConfigManagerRealTime::commands()
{
    return m_sim.get<QVector<quint8>>([](ServerBoxSim &sim) { return sim.configLink()->commands(); });
}

void tst_ConfigManagerRealTime::keepAliveAfterIdle()
{
    ConfigManager manager;
    SignalLog log(&manager);
    ConfigManager::setServerAddress(m_address);
    QTRY_COMPARE(log.names, connected);
    QElapsedTimer idle;
    idle.start();
    // Clears the handshake so the next recorded command can only be a keep-alive.
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->clearRecords(); });

    // 8000 ms leaves room past the 5000 ms interval for the tick and its reply.
    QTRY_COMPARE_WITH_TIMEOUT(commands(), QVector<quint8> {CheckVersion}, 8000);
    // Not before the link has been idle for about the interval (coarse timers
    // may fire up to 5 % early, and the idle clock started a little late).
    QVERIFY2(idle.elapsed() >= 4500, qPrintable(QString::number(idle.elapsed())));
    QCOMPARE(log.names, connected);
    QVERIFY(ConfigManager::isConnected());
}

void tst_ConfigManagerRealTime::silenceDropsLinkOnce()
{
    ConfigManager manager;
    SignalLog log(&manager);
    ConfigManager::setServerAddress(m_address);
    QTRY_COMPARE(log.names, connected);

    Fault late;
    late.kind = Fault::Delay;
    late.command = JsonRpc;
    // A 4500 ms delay exceeds the 4000 ms response gap, so the reply is still missing when the
    // call gives up.
    late.intervalMs = 4500;
    late.remaining = 1;
    m_sim.run([&](ServerBoxSim &sim) { sim.configLink()->setFault(late); });

    QTest::ignoreMessage(QtDebugMsg, "ConfigManager: timeout while waiting for response header");
    QElapsedTimer timer;
    timer.start();
    QByteArray reply = "unchanged";
    QVERIFY(!ConfigManager::rpcCall(R"({"id":8373,"jsonrpc":"2.0","method":"getService"})", reply));
    // 3800 is 95 % of the 4000 ms gap, allowing for coarse timers that fire early.
    QVERIFY2(timer.elapsed() >= 3800, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(reply, QByteArray("unchanged"));
    // The loss is already logged when rpcCall returns, so the drop happens within the call.
    QCOMPARE(log.names, (QStringList {"connectionToServer", "connectionToServerLost"}));

    // The retry timer brings the link back; the late reply went to the old connection.
    QTRY_COMPARE_WITH_TIMEOUT(log.names.size(), 3, 8000);
    QCOMPARE(log.names.last(), connected.first());
    QVERIFY(ConfigManager::rpcCall(R"({"id":8373,"jsonrpc":"2.0","method":"getService"})", reply));
    // A single loss shows the timed-out call dropped the link once and the reconnect did not
    // report another.
    QCOMPARE(log.names.count(QStringLiteral("connectionToServerLost")), 1);
}

QTEST_GUILESS_MAIN(tst_ConfigManagerRealTime)
#include "tst_configmanager_realtime.moc"
