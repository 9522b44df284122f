/*
 * Drives the main window against a simulated server box whose discovery service is handed lists of
 * devices, whose heartbeats the window's client then hears. Each case gets a fresh window from
 * window(), which shows it and passes ownership to the case. init() first empties the device list
 * so that heartbeats from the last case's devices stop. The checks then wait with QTRY macros on
 * the tab enabling, the connection state's text and icon, and the logo button, because every
 * change arrives asynchronously with heartbeats over the test addresses.
 */
#include "mainwindow.h"

#include "connectionstate.h"
#include "monitorupdate.h"
#include "q9widget.h"
#include "servarofixture.h"
#include "serverwidget.h"
#include "wordmark.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace ServaroFixture;

namespace {

// Returns a copy of the device moved to another test host, so that two devices in one list send
// from different hosts; the argument is taken by value, so the caller's device is left unchanged.
DiscoveryService::Device at(DiscoveryService::Device device, const char *address)
{
    device.address = TestAddress::host(address);
    return device;
}

// A server display whose server flag is set as asked; status rows use it both with and without the
// flag.
DiscoveryService::Device display(bool server)
{
    DiscoveryService::Device device = DiscoveryService::serverDisplay();
    device.server = server;
    return device;
}

} // namespace

// Servaro's window on the heartbeats of the simulated box's discovery
// surface: the tabs, the Q9 tabs enabled by the first Q9 heartbeat, the
// status line in each of its states and after its first 6000 ms, the freeze
// on a first-generation display, and the logo strip.
class tst_ServaroWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void layout();
    void q9TabsOnFirstHeartbeat();
    void status_data();
    void status();
    void firstCheckAfter6000ms();
    void firstGenerationFreezes();
    void logoStrip();

private:
    std::unique_ptr<Mainwindow> window();
    void setDevices(const QVector<DiscoveryService::Device> &devices);

    SimThread m_sim;
};

// layout() expects the title built from the name and version set here, "Servaro - v3.6". The box
// is started once for all cases, and a failing QVERIFY here stops every case from running.
void tst_ServaroWindow::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("tst_servarowindow"));
    QCoreApplication::setApplicationName(QStringLiteral("Servaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6"));
    TestServerBox::useTestPorts();
    QVERIFY(startBox(m_sim, TestAddress::ServaroWindowBox, TestAddress::ServaroWindowClient));
}

// Every case starts with no devices heard, so status() and firstCheckAfter6000ms() do not see
// stray devices from earlier cases.
void tst_ServaroWindow::init()
{
    setDevices({});
}

// The QVERIFY sits inside the lambda, so a failure is recorded but returns only from the lambda
// and not from the calling case.
void tst_ServaroWindow::setDevices(const QVector<DiscoveryService::Device> &devices)
{
    m_sim.run([&](ServerBoxSim &box) { QVERIFY(box.discovery()->setDevices(devices)); });
}

// The client is bound to the window's own test address, apart from the box's. The window is shown
// at once so that its size and child widgets can be checked.
std::unique_ptr<Mainwindow> tst_ServaroWindow::window()
{
    auto result = std::make_unique<Mainwindow>(discovery(TestAddress::ServaroWindowClient));
    result->show();
    return result;
}

// Checks the window before any heartbeat: five tabs with only the first three enabled, periodic
// requests, and the "Not connected" error state at a height of 50.
void tst_ServaroWindow::layout()
{
    auto main = window();
    QCOMPARE(main->windowTitle(), QStringLiteral("Servaro - v3.6"));
    QCOMPARE(main->size(), QSize(900, 640));
    QCOMPARE(main->minimumSize(), QSize(770, 500));
    auto *tabs = main->findChild<QTabWidget *>(QStringLiteral("tabs"));
    const QStringList texts {"Screen Updates", "Panola2 Updates", "Muro Updates", "Q9 Setup and Update",
                             "Q9 Configuration"};
    QCOMPARE(tabs->count(), texts.size());
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->tabText(i), texts.at(i));
        QCOMPARE(tabs->isTabEnabled(i), i < 3);
    }
    QCOMPARE(qobject_cast<MonitorUpdate *>(tabs->widget(0))->kind(), QStringLiteral("PANOLA"));
    QCOMPARE(qobject_cast<MonitorUpdate *>(tabs->widget(1))->kind(), QStringLiteral("PANOLA2"));
    QCOMPARE(qobject_cast<MonitorUpdate *>(tabs->widget(2))->kind(), QStringLiteral("MURO"));
    QVERIFY(qobject_cast<Q9Widget *>(tabs->widget(3)));
    QVERIFY(qobject_cast<ServerWidget *>(tabs->widget(4)));
    QCOMPARE(main->client()->mode(), udpHBClient::RequestPeriodically);
    auto *state = main->findChild<connectionState *>();
    QCOMPARE(state->text(), QStringLiteral("Not connected"));
    QCOMPARE(state->iconName(), QStringLiteral(":/icons/error"));
    QCOMPARE(state->height(), 50);
}

void tst_ServaroWindow::q9TabsOnFirstHeartbeat()
{
    auto main = window();
    auto *tabs = main->findChild<QTabWidget *>(QStringLiteral("tabs"));
    setDevices({DiscoveryService::q9()});
    // The two Q9 tabs wait for the first Q9 heartbeat, which gets up to 5000 ms to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(tabs->isTabEnabled(3) && tabs->isTabEnabled(4), 5000);
    auto *state = main->findChild<connectionState *>();
    QCOMPARE(state->text(), QStringLiteral("Q9 connection ok, no screens connected"));
    QCOMPARE(state->iconName(), QStringLiteral(":/icons/ok"));
    // They stay enabled when the Q9 device falls silent; the pages show that.
    setDevices({});
    // Waiting until hasQ9() clears proves that the client has noticed the silence, so the check
    // below shows that the tabs outlive the Q9 device.
    QTRY_VERIFY_WITH_TIMEOUT(!main->client()->hasQ9(), 5000);
    QVERIFY(tabs->isTabEnabled(3) && tabs->isTabEnabled(4));
    QTRY_COMPARE(state->text(), QStringLiteral("Connection problem, check your network settings"));
}

// Each row gives the devices heard and the expected text and icon. A server display together with
// a Q9 counts as two servers, while a non-server display with a Q9 is fine. The second device in
// each pair is moved to another host.
void tst_ServaroWindow::status_data()
{
    QTest::addColumn<QVector<DiscoveryService::Device>>("devices");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");

    QTest::newRow("only a Q9 device") << QVector<DiscoveryService::Device> {DiscoveryService::q9()}
                                      << "Q9 connection ok, no screens connected" << ":/icons/ok";
    QTest::newRow("displays, no server")
        << QVector<DiscoveryService::Device> {display(false)} << "Connection ok, but no Q9 found" << ":/icons/warning";
    QTest::newRow("displays and their server")
        << QVector<DiscoveryService::Device> {display(true), at(DiscoveryService::ePaper(), TestAddress::ServaroWindowSecond)}
        << "Connection ok" << ":/icons/ok";
    QTest::newRow("Q9 device and displays") << QVector<DiscoveryService::Device> {
        display(false), at(DiscoveryService::q9(), TestAddress::ServaroWindowSecond)}
                                            << "Connection ok" << ":/icons/ok";
    QTest::newRow("two servers") << QVector<DiscoveryService::Device> {display(true),
                                                                       at(DiscoveryService::q9(), TestAddress::ServaroWindowSecond)}
                                 << "Connection ok, but multiple servers configured" << ":/icons/warning";
}

void tst_ServaroWindow::status()
{
    QFETCH(QVector<DiscoveryService::Device>, devices);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    // The devices are set before the window exists; the text gets up to 5000 ms to match, and the
    // icon is checked only after the text has matched.
    setDevices(devices);
    auto main = window();
    auto *state = main->findChild<connectionState *>();
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), text, 5000);
    QCOMPARE(state->iconName(), icon);
}

// With nothing heard, the state stays "Not connected" until the first look and only then turns
// into the connection problem. The 9000 ms timeout leaves room above the look at about 6000 ms;
// 6000 ms less 5 % gives the 5700 ms floor below.
void tst_ServaroWindow::firstCheckAfter6000ms()
{
    QElapsedTimer since;
    since.start();
    auto main = window();
    auto *state = main->findChild<connectionState *>();
    // These spies reveal any news that might have moved the state before the first look, which
    // excuses an early change.
    QSignalSpy listed(main->client(), &udpHBClient::listUpdated);
    QSignalSpy beacons(main->client(), &udpHBClient::q9BeaconReceived);
    QCOMPARE(state->text(), QStringLiteral("Not connected"));
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Connection problem, check your network settings"), 9000);
    // Only news (a late heartbeat of the previous case, say) may bring the
    // state earlier than the first look.
    if (listed.isEmpty() && beacons.isEmpty())
        QVERIFY2(since.elapsed() >= 5700, // a coarse timer may fire up to 5 % early
                 qPrintable(QString::number(since.elapsed())));
    QCOMPARE(state->iconName(), QStringLiteral(":/icons/error"));
}

void tst_ServaroWindow::firstGenerationFreezes()
{
    auto main = window();
    auto *tabs = main->findChild<QTabWidget *>(QStringLiteral("tabs"));
    auto *state = main->findChild<connectionState *>();
    setDevices({DiscoveryService::oldDisplay()});
    // An old display disables the whole tab widget, not just single tabs.
    QTRY_VERIFY_WITH_TIMEOUT(!tabs->isEnabled(), 5000);
    const QString frozen = QStringLiteral("Found Gen1 devices, contact support for suitable software");
    QCOMPARE(state->text(), frozen);
    QCOMPARE(state->iconName(), QStringLiteral(":/icons/warning"));

    // A Q9 device and displays later change nothing: the tab area stays disabled.
    setDevices({display(true), at(DiscoveryService::q9(), TestAddress::ServaroWindowSecond)});
    QTRY_VERIFY_WITH_TIMEOUT(main->client()->hasQ9() && !main->client()->screenList().isEmpty(), 5000);
    // The spy starts only after the Q9 is known. Two further beacons show that heartbeats keep
    // arriving while the frozen text and disabled tabs stay unchanged.
    QSignalSpy beacons(main->client(), &udpHBClient::q9BeaconReceived);
    QTRY_VERIFY(beacons.count() >= 2);
    QCOMPARE(state->text(), frozen);
    QVERIFY(!tabs->isEnabled());
    QVERIFY(!tabs->widget(3)->isEnabled());
}

void tst_ServaroWindow::logoStrip()
{
    auto main = window();
    // At a width of 1200 the logo's icon size becomes 1200 by 70. The pixmap drawn at that size
    // must fit within it and reach one edge, as an aspect-keeping scale does.
    main->resize(1200, 700);
    auto *logo = main->findChild<QPushButton *>(QStringLiteral("logoButton"));
    QTRY_COMPARE(logo->iconSize(), QSize(1200, 70));
    QVERIFY(logo->text().isEmpty());
    QCOMPARE(logo->styleSheet(), QStringLiteral("QPushButton { border:none; outline:none; background-color:black; }"));
    const QPixmap drawn = logo->icon().pixmap(logo->iconSize());
    QVERIFY(!drawn.isNull());
    QVERIFY(drawn.width() <= 1200 && drawn.height() <= 70);
    QVERIFY(drawn.width() == 1200 || drawn.height() == 70);
    // The state icons are the program's own.
    // The word mark between the sail and the rule reads "VELTORA".
    QCOMPARE(wordMarkLetters(QImage(QStringLiteral(":/icons/logo")), QRect(88, 20, 140, 34)), 7);
    // A missing resource gives a null pixmap at 26 by 26; the failure message names the resource.
    for (const char *name : {":/icons/ok", ":/icons/warning", ":/icons/error", ":/icons/logo"})
        QVERIFY2(!QIcon(QLatin1String(name)).pixmap(26, 26).isNull(), name);
}

QTEST_MAIN(tst_ServaroWindow)
#include "tst_servarowindow.moc"
