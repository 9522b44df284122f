/*
 * Tests how NetworkInfo classifies network configurations and how it looks up the demo server.
 * classify is checked as a static function over a data table of configuration lists. The other
 * cases build a NetworkInfo with (false, nullptr) and feed configurations straight to evaluate(),
 * while signal spies watch stateChanged and demoAvailable. The organization and application names
 * set in initTestCase are what the default QSettings() in demoHostNameIsASetting uses to find its
 * store. A LogCapture made there collects log lines so that failed lookups can be counted.
 */
#include "logcapture.h"
#include "networkinfo.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using Configuration = NetworkInfo::Configuration;
using Bearer = Configuration::Bearer;
using State = Configuration::State;

// Lets Configuration be held in a QVariant, which the QTest data column of QList<Configuration>
// needs.
Q_DECLARE_METATYPE(Configuration)

namespace {

// Active state and valid default to the common case, so most rows name only a bearer and a name.
Configuration configuration(Bearer bearer, const QString &name, State state = State::Active,
                            bool valid = true)
{
    Configuration result;
    result.bearer = bearer;
    result.name = name;
    result.state = state;
    result.valid = valid;
    return result;
}

} // namespace

class tst_NetworkInfo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void classify_data();
    void classify();
    void demoHostNameIsASetting();
    void noConfigurations();
    void mobileOnlyLooksUpTheDemoServer();
    void failedLookupIsRetried();

private:
    // Counts captured lines with the lookup-failure prefix; the failure arrives later, so callers
    // poll this with QTRY_COMPARE.
    int failedLookups() const
    {
        return m_log->startingWith(QStringLiteral("Demo server lookup failed:")).size();
    }

    // Never cleared between cases, so failedLookups counts every failure since initTestCase;
    // failedLookupIsRetried expects exactly one.
    std::unique_ptr<LogCapture> m_log; // made once the test logger is in place
};

void tst_NetworkInfo::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_networkinfo"));
}

// Each row gives a configuration list and the expected anyActive and anyLocal flags of
// NetworkInfo::classify.
void tst_NetworkInfo::classify_data()
{
    QTest::addColumn<QList<Configuration>>("configurations");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("local");

    QTest::newRow("none") << QList<Configuration> {} << false << false;
    QTest::newRow("ethernet") << QList<Configuration> {configuration(Bearer::Ethernet, "Wired")} << true
                              << true;
    QTest::newRow("wlan") << QList<Configuration> {configuration(Bearer::Wlan, "Boat")} << true << true;
    QTest::newRow("mobile only") << QList<Configuration> {configuration(Bearer::Other, "LTE")} << true
                                 << false;
    // Defined counts as active like Active does; a merely Discovered or Undefined state, or a
    // configuration with valid false, counts as neither active nor local.
    QTest::newRow("defined") << QList<Configuration> {configuration(Bearer::Ethernet, "eth", State::Defined)}
                             << true << true;
    QTest::newRow("only discovered") << QList<Configuration> {configuration(Bearer::Ethernet, "eth",
                                                                            State::Discovered)}
                                     << false << false;
    QTest::newRow("undefined") << QList<Configuration> {configuration(Bearer::Wlan, "w", State::Undefined)}
                               << false << false;
    QTest::newRow("invalid") << QList<Configuration> {configuration(Bearer::Ethernet, "eth", State::Active,
                                                                    false)}
                             << false << false;
    // With an Unknown bearer the name decides: these rows expect en0, Ethernet 2 and ENP3S0 (in
    // any case) to be local, wwan0 to be active only, and a name with Virtual in it to be not even
    // active.
    QTest::newRow("unknown en0") << QList<Configuration> {configuration(Bearer::Unknown, "en0")} << true
                                 << true;
    QTest::newRow("unknown Ethernet 2")
        << QList<Configuration> {configuration(Bearer::Unknown, "Ethernet 2")} << true << true;
    QTest::newRow("unknown ENP3S0") << QList<Configuration> {configuration(Bearer::Unknown, "ENP3S0")} << true
                                    << true;
    QTest::newRow("unknown other name")
        << QList<Configuration> {configuration(Bearer::Unknown, "wwan0")} << true << false;
    QTest::newRow("unknown Virtual") << QList<Configuration> {configuration(Bearer::Unknown,
                                                                            "VirtualBox net")}
                                     << false << false;
    // Only an unknown bearer is judged by its name.
    QTest::newRow("ethernet named virtual")
        << QList<Configuration> {configuration(Bearer::Ethernet, "virtual eth")} << true << true;
    QTest::newRow("mobile named en") << QList<Configuration> {configuration(Bearer::Other, "en-mobile")}
                                     << true << false;
    // Entries combine: one qualifying entry sets a flag, so LTE plus WLAN is local, while a
    // virtual entry plus a merely discovered one leaves both flags false.
    QTest::newRow("mobile and wlan") << QList<Configuration> {configuration(Bearer::Other, "LTE"),
                                                              configuration(Bearer::Wlan, "Boat")}
                                     << true << true;
    QTest::newRow("virtual and discovered")
        << QList<Configuration> {configuration(Bearer::Unknown, "virtual"),
                                 configuration(Bearer::Wlan, "Boat", State::Discovered)}
        << false << false;
}

void tst_NetworkInfo::classify()
{
    QFETCH(QList<Configuration>, configurations);
    QFETCH(bool, active);
    QFETCH(bool, local);
    // classify is static and needs no NetworkInfo instance, so these rows stay independent of the
    // machine's own interfaces.
    const NetworkInfo::Classification result = NetworkInfo::classify(configurations);
    QCOMPARE(result.anyActive, active);
    QCOMPARE(result.anyLocal, local);
}

// The test expects a NetworkInfo constructed after the key is written to pick up the stored name,
// while an earlier one shows the default.
void tst_NetworkInfo::demoHostNameIsASetting()
{
    {
        NetworkInfo info;
        QCOMPARE(info.demoHostName(), NetworkInfo::defaultDemoHostName());
    }
    QSettings().setValue(NetworkInfo::demoHostNameKey(), QStringLiteral("localhost"));
    NetworkInfo info;
    QCOMPARE(info.demoHostName(), QStringLiteral("localhost"));
    // Removing the key lets later cases and later runs start again from the default host name.
    QSettings().remove(NetworkInfo::demoHostNameKey());
}

void tst_NetworkInfo::noConfigurations()
{
    // Only the configurations fed here: the machine's own network changes
    // while other suites run (their network namespaces).
    NetworkInfo info(false, nullptr);
    // A fresh instance reports a local network before any evaluation, so the first empty evaluate
    // is a change and emits stateChanged exactly once.
    QVERIFY(info.hasLocalNetwork());
    QSignalSpy changed(&info, &NetworkInfo::stateChanged);
    // An ignoreMessage whose message never appears fails the case, so both debug lines are
    // required here.
    QTest::ignoreMessage(QtDebugMsg, "No active network interfaces found!");
    QTest::ignoreMessage(QtDebugMsg, "No local network interfaces found!");
    info.evaluate({});
    QVERIFY(!info.hasLocalNetwork());
    QVERIFY(!info.hasDemoServer());
    QCOMPARE(changed.count(), 1);

    // Nothing changed: no signal.
    info.evaluate({});
    // Feeding the same empty list again must not emit stateChanged.
    QCOMPARE(changed.count(), 1);
}

void tst_NetworkInfo::mobileOnlyLooksUpTheDemoServer()
{
    // Only the configurations fed here: the machine's own network changes
    // while other suites run (their network namespaces).
    NetworkInfo info(false, nullptr);
    // localhost resolves to a loopback address without any real network, which the isLoopback
    // check below relies on.
    info.setDemoHostName(QStringLiteral("localhost"));
    QSignalSpy changed(&info, &NetworkInfo::stateChanged);
    QSignalSpy available(&info, &NetworkInfo::demoAvailable);

    const QList<Configuration> mobile {configuration(Bearer::Other, "LTE")};
    QTest::ignoreMessage(QtDebugMsg, "No local network interfaces found!");
    // An Other bearer is active but not local, and the test expects this to start a lookup of the
    // demo host.
    info.evaluate(mobile);
    QCOMPARE(changed.count(), 1); // the local-network flag went down
    // A second evaluation while the lookup runs starts no second one.
    QTest::ignoreMessage(QtDebugMsg, "No local network interfaces found!");
    info.evaluate(mobile);
    QVERIFY(available.wait());
    QCOMPARE(available.at(0).at(0).value<QHostAddress>(), info.demoServerAddress());
    QVERIFY(info.hasDemoServer());
    QVERIFY(info.demoServerAddress().isLoopback());
    // No further demoAvailable within 300 ms shows that the second evaluate during the lookup did
    // not start another one.
    QVERIFY(!available.wait(300));
    QCOMPARE(available.count(), 1);
    QCOMPARE(changed.count(), 1); // not emitted by the lookup itself

    // Known: no new lookup, and the next evaluation sees no change.
    info.evaluate({configuration(Bearer::Ethernet, "Wired")});
    QCOMPARE(changed.count(), 2); // local network again
    // Once the address is known, the Ethernet input only raises the local flag; repeating it
    // changes nothing and starts no new lookup.
    info.evaluate({configuration(Bearer::Ethernet, "Wired")});
    QCOMPARE(changed.count(), 2);
    QVERIFY(!available.wait(300));

    // No active interface clears the address.
    QTest::ignoreMessage(QtDebugMsg, "No active network interfaces found!");
    QTest::ignoreMessage(QtDebugMsg, "No local network interfaces found!");
    // A merely discovered WLAN is neither active nor local, so the stored demo address is dropped
    // and stateChanged fires for the third time.
    info.evaluate({configuration(Bearer::Wlan, "Boat", State::Discovered)});
    QVERIFY(!info.hasDemoServer());
    QCOMPARE(changed.count(), 3);
}

// A failed lookup leaves no address and no demoAvailable, yet the next evaluation with an active
// interface tries again although its input is unchanged.
void tst_NetworkInfo::failedLookupIsRetried()
{
    // Only the configurations fed here: the machine's own network changes
    // while other suites run (their network namespaces).
    NetworkInfo info(false, nullptr);
    info.setDemoHostName(QString()); // fails at once, without a resolver
    QSignalSpy available(&info, &NetworkInfo::demoAvailable);
    info.evaluate({configuration(Bearer::Ethernet, "Wired")});
    // QTRY_COMPARE runs the event loop until the failure line is logged or the wait times out.
    QTRY_COMPARE(failedLookups(), 1);
    QVERIFY(!info.hasDemoServer());
    QCOMPARE(available.count(), 0);

    // The next evaluation with an active interface tries again.
    info.setDemoHostName(QStringLiteral("localhost"));
    info.evaluate({configuration(Bearer::Ethernet, "Wired")});
    QVERIFY(available.wait());
    QVERIFY(info.hasDemoServer());
}

// QTEST_GUILESS_MAIN provides the QCoreApplication that the settings names and the event-loop
// waits above need.
QTEST_GUILESS_MAIN(tst_NetworkInfo)
#include "tst_networkinfo.moc"
