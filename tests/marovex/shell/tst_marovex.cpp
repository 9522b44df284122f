/*
 * Drives the Marovex main window in Qt Test cases against two simulated server boxes, each running
 * on its own SimThread at a loopback test address: the live box and a silent demo box.
 * initTestCase starts both simulators once. Before each case, init resets the global singletons,
 * the settings and the live simulator's heartbeats, JSON-RPC config, device list and link records;
 * cleanup then clears any link fault and drops the link clients, so every case starts from the
 * same state. A case builds a window with shortened timings from options() or offerOptions(),
 * evaluates an Ethernet network to start the search, acts on the simulator through m_sim.run, and
 * checks the window's state, page index, log lines and signals. Cases that answer dialogs
 * themselves with a ModalScript first reset the ModalCloser that init creates.
 */
#include "childwidget.h"
#include "configlinkservice.h"
#include "configmanager.h"
#include "dataid.h"
#include "devicelistservice.h"
#include "discoveryservice.h"
#include "globalstate.h"
#include "jsonrpcservice.h"
#include "locateserver.h"
#include "logcapture.h"
#include "marovex.h"
#include "modalscript.h"
#include "marovexoptions.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "modalcloser.h"
#include "networkinfo.h"
#include "pindialog.h"
#include "quickitems.h"
#include "serverinterface.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "statusscreen.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "updatechecker.h"
#include "updatenotifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The status text while searching, compared exactly, trailing newline included.
const QString connectingText = QStringLiteral("Connecting...\n");
// The rich-text status once the network check runs out without a server. It is compared exactly,
// so any change to the status screen's wording or markup must be copied here.
const QString timeoutText = QStringLiteral("Connecting...<br /><br /><span style=\"color:#f66\">No Veltora "
                                           "server found.</span><br />Check the network you are in.");

// Keys that QTest cannot type.
void pressKey(QWidget *widget, int key)
{
    // Sends a single KeyPress synchronously through QApplication::sendEvent with no matching
    // release, so only press handlers see it.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A single Ethernet configuration named eth0. Passing it to NetworkInfo::evaluate reports a local
// network, and passing an empty list reports none, as startupConnectingThenTimeout shows.
NetworkInfo::Configuration ethernet()
{
    NetworkInfo::Configuration configuration;
    configuration.bearer = NetworkInfo::Configuration::Bearer::Ethernet;
    configuration.name = QStringLiteral("eth0");
    return configuration;
}

} // namespace

// The main window against the simulated server box: discovery, link set-up,
// warnings, demo, reloads, keys and geometry.
class tst_Marovex : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void updateArgument_data();
    void updateArgument();
    void startupConnectingThenTimeout();
    void discoveryAndSetup();
    void linkLostDuringSetup();
    void warnings_data();
    void warnings();
    void lostLinkConnectingThenTimeout();
    void lostLinkDuringUpdateKeepsPage();
    void deviceOfferAfterSetUp_data();
    void deviceOfferAfterSetUp();
    void deviceOfferWaitsForSetUp();
    void deviceOfferYesAcrossLinkBlip_data();
    void deviceOfferYesAcrossLinkBlip();
    void demoServer();
    void demoNotOfferedWithoutAddress();
    void sameAndNewServer();
    void lockAtReconnect();
    void reloadsCoalesce();
    void reloadsDroppedWhileDown();
    void keys();
    void geometry();
    void locateServer();
    void qrCodeImage();
    void deviceUpdatePage();
    void shellResources();

private:
    Marovex::Options options() const;
    // A window found the box and brought the link up.
    std::unique_ptr<Marovex> connectedWindow();
    // Builds the window, evaluates Ethernet and waits up to 10 s for the application page; returns
    // null on timeout, so every caller QVERIFYs the result.
    std::unique_ptr<Marovex> connectedWindow(const Marovex::Options &windowOptions);
    // Writes value under "services" in the simulator's JSON-RPC config. init reloads the default
    // config, so the change lasts one case only.
    void setService(const char *name, const nlohmann::json &value);
    // The box's Q9 at the current version, in its heartbeats and in its
    // device list, with the displays given listed beside it; the options of
    // a window whose link comes back within the case and whose device offer
    // settles quickly.
    Marovex::Options offerOptions(const nlohmann::json &displays);

    // The live box, at m_box; the window should find it through heartbeats.
    SimThread m_sim;
    // The demo box, with silent discovery, so the window can reach it only through the demo host
    // name that init stores in the settings.
    SimThread m_demo;
    const QHostAddress m_box = TestAddress::host(TestAddress::MarovexBox);
    const QHostAddress m_client = TestAddress::host(TestAddress::MarovexClient);
    const QHostAddress m_demoBox = TestAddress::host(TestAddress::MarovexDemoBox);
    const QHostAddress m_other = TestAddress::host(TestAddress::MarovexOtherBox);
    // Created in init and destroyed in cleanup, or earlier by cases whose ModalScript answers the
    // dialogs.
    std::unique_ptr<ModalCloser> m_closer;
};

void tst_Marovex::initTestCase()
{
    // Puts QStandardPaths in test mode for the whole run.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_marovex"));
    // This version shows in the window title that startupConnectingThenTimeout checks.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
    QVERIFY(m_sim.start(m_box, TestServerBox::options()));
    QVERIFY(m_demo.start(m_demoBox, TestServerBox::options()));
    // Set once here; init and cleanup touch only m_sim, so the demo box stays silent in every
    // case.
    m_demo.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
}

void tst_Marovex::init()
{
    // Resets the singletons so a PIN, demo mode, update mode or registered page from the previous
    // case cannot leak into this one.
    GlobalState::instance()->reset();
    MenuManager::instance()->reset();
    QSettings settings;
    // Clears what the previous case stored, saved window geometry included, before the demo host,
    // port and tile settings are written again.
    settings.clear();
    // Nothing leaves loopback: the demo server is the second simulator.
    settings.setValue(NetworkInfo::demoHostNameKey(), m_demoBox.toString());
    settings.setValue(ServerPorts::httpPortKey(), TestServerBox::HttpPort);
    // Keeps the map from fetching tiles during the tests.
    settings.setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
    settings.sync();
    // Copied into a local so the lambda, which runs on the simulator thread, captures the address
    // by value and not through this.
    const QHostAddress client = m_client;
    m_sim.run([client](ServerBoxSim &sim) {
        sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
        // Sends heartbeats straight to the client address, with no multicast group, every 100 ms.
        sim.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort}});
        sim.discovery()->setMulticastGroup(QHostAddress());
        sim.discovery()->setInterval(100);
        sim.discovery()->applyScenario(QStringLiteral("q9:3"));
        sim.deviceList()->setDevices(DeviceListService::defaultDevices());
        // Clears the recorded link traffic, so frames() in discoveryAndSetup holds only this
        // case's frames.
        sim.configLink()->clearRecords();
    });
    m_closer = std::make_unique<ModalCloser>();
}

void tst_Marovex::cleanup()
{
    // Dropped first, so no closer outlives the case's window.
    m_closer.reset();
    m_sim.run([](ServerBoxSim &sim) {
        sim.discovery()->setSilent(false);
        // Clears the fault that linkLostDuringSetup or deviceOfferWaitsForSetUp may leave behind.
        sim.configLink()->setFault({});
        // Disconnects any window still linked, so the next case's window makes a fresh connection.
        sim.configLink()->closeClients();
    });
}

void tst_Marovex::cleanupTestCase()
{
    GlobalState::instance()->reset();
    MenuManager::instance()->reset();
}

Marovex::Options tst_Marovex::options() const
{
    // Shortens the discovery removal, network check, demo offer and notifier timings so the waits
    // in the cases (mostly 5 s to 10 s) are enough.
    Marovex::Options options = marovexTestOptions(m_client);
    options.discovery.removeAfterMs = 600;
    options.networkCheckMs = 700;
    options.demoOfferMs = 300;
    options.notifier.timeoutMs = 500;
    return options;
}

void tst_Marovex::setService(const char *name, const nlohmann::json &value)
{
    // Copies the name into a std::string captured by value, so the lambda run on the simulator
    // thread holds no pointer from the caller.
    const std::string key = name;
    m_sim.run([key, value](ServerBoxSim &sim) { sim.rpc()->config()["services"][key] = value; });
}

Marovex::Options tst_Marovex::offerOptions(const nlohmann::json &displays)
{
    m_sim.run([displays](ServerBoxSim &sim) {
        // The heartbeats report a Q9 at 3.6.1. The device list gives the same Q9 with serial
        // Q9-2231, and adds a PANOLA entry only when displays is non-empty, so an empty array
        // leaves nothing to update.
        DiscoveryService::Device device = DiscoveryService::q9(3);
        device.applicationVersion = "3.6.1";
        sim.discovery()->setDevices({device});
        nlohmann::json listed = {{"Q9", {{"Serial", "Q9-2231"}, {"ApplicationVer", "3.6.1"}}}};
        if (!displays.empty())
            listed["PANOLA"] = displays;
        sim.deviceList()->setDevices(listed);
    });
    Marovex::Options quickLink = options();
    // A 300 ms retry brings a dropped link back within the case, and a 300 ms settle lets the
    // device offer come soon after.
    quickLink.link.retryIntervalMs = 300;
    quickLink.notifier.settleMs = 300;
    return quickLink;
}

std::unique_ptr<Marovex> tst_Marovex::connectedWindow()
{
    return connectedWindow(options());
}

std::unique_ptr<Marovex> tst_Marovex::connectedWindow(const Marovex::Options &windowOptions)
{
    auto window = std::make_unique<Marovex>(windowOptions);
    // Reporting a network starts discovery; the heartbeats from m_sim then lead to the link and
    // the set-up.
    window->networkInfo()->evaluate({ethernet()});
    if (!QTest::qWaitFor([&] { return window->currentIndex() == Marovex::ApplicationIndex; }, 10000))
        return nullptr;
    return window;
}

void tst_Marovex::updateArgument_data()
{
    // The rows show that the argument matches in any letter case and at any position, but only as
    // the whole word "--update": a longer word, a single dash or an attached value does not count.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("update");
    QTest::newRow("plain") << QStringList {"marovex", "--update"} << true;
    QTest::newRow("capitals") << QStringList {"marovex", "--UPDATE"} << true;
    QTest::newRow("mixed, among others") << QStringList {"marovex", "-x", "--Update", "y"} << true;
    QTest::newRow("none") << QStringList {"marovex"} << false;
    QTest::newRow("longer word") << QStringList {"marovex", "--updater"} << false;
    QTest::newRow("one dash") << QStringList {"marovex", "-update"} << false;
    QTest::newRow("with value") << QStringList {"marovex", "--update=1"} << false;
}

void tst_Marovex::updateArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, update);
    QCOMPARE(Marovex::hasUpdateArgument(arguments), update);
}

void tst_Marovex::startupConnectingThenTimeout()
{
    // With the heartbeats silenced, nothing is ever found, so the window stays in Searching and in
    // the end shows the timeout text.
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    Marovex window(options());
    window.networkInfo()->evaluate({ethernet()});
    // These checks run straight after evaluate with no wait, so the state, page and status text
    // are already set synchronously.
    QCOMPARE(window.state(), Marovex::Searching);
    QCOMPARE(window.currentIndex(), int(Marovex::StatusIndex));
    QCOMPARE(window.statusScreen()->statusText(), connectingText);
    QCOMPARE(window.windowTitle(), QStringLiteral("tst_marovex - v3.6.0"));
    QCOMPARE(window.topBar()->maximumHeight(), 40);
    QCOMPARE(window.topBar()->source(), QUrl(QStringLiteral("qrc:/TopElement.qml")));
    QCOMPARE(window.dashboard()->source(), QUrl(QStringLiteral("qrc:/DashBoard.qml")));
    // The dashboard is the bottom page of the MenuManager's page stack.
    QCOMPARE(MenuManager::instance()->pageStack()->widget(0), window.dashboard());
    // The text changes within 5 s, once the 700 ms network check from options() has run out, while
    // the state stays Searching.
    QTRY_COMPARE_WITH_TIMEOUT(window.statusScreen()->statusText(), timeoutText, 5000);
    QCOMPARE(window.state(), Marovex::Searching);

    // Without a local network: the local network warning.
    window.networkInfo()->evaluate({});
    QVERIFY(window.statusScreen()->statusText().contains(QLatin1String("No local network available.")));
}

void tst_Marovex::discoveryAndSetup()
{
    // DevelopmentMode and PIN become services on the box; the set-up reads them into GlobalState.
    setService("DevelopmentMode", true);
    setService("PIN", "4711");
    // Demo mode is set before the window exists, so the later check that it is off shows the
    // set-up with a real server cleared it.
    GlobalState::instance()->setDemoMode(true);
    LogCapture log;
    std::unique_ptr<Marovex> window = connectedWindow();
    QVERIFY(window);
    QCOMPARE(window->state(), Marovex::ServerFound);
    QCOMPARE(ConfigManager::serverAddress(), m_box);
    QCOMPARE(ServerInterface::serverAddress(), m_box);
    QCOMPARE(smallDataClient::serverAddress(), m_box);
    QCOMPARE(window->statusScreen()->statusText(), connectingText);
    QVERIFY(!window->isDemoOfferPending()); // a found server ends the demo offer

    const GlobalState *state = GlobalState::instance();
    QVERIFY(state->devMode());
    QVERIFY(!state->demoMode());
    QCOMPARE(state->pin(), QStringLiteral("4711"));
    QCOMPARE(state->modelCode(), 3);
    QVERIFY(state->supportsFeature(QStringLiteral("Racing")));
    QVERIFY(state->features().contains(QStringLiteral("PinLock")));
    // Exactly one feature line is logged, and the PIN value appears in no log line.
    const QStringList featureLines = log.startingWith(QStringLiteral("Supported Q9 features:"));
    QCOMPARE(featureLines.size(), 1);
    QVERIFY(featureLines.first().contains(QLatin1String("Racing")));
    QVERIFY(!log.lines().join('\n').contains(QLatin1String("4711")));

    // The link registered for the events.
    const QVector<ConfigLinkService::Frame> frames = m_sim.get<QVector<ConfigLinkService::Frame>>(
        [](ServerBoxSim &sim) { return sim.configLink()->frames(); });
    // The text goes as a QDataStream string: length, then UTF-16.
    const QByteArray topics = QByteArray::fromHex("00000012004500560045004e0054002c00560045004b");
    // Any frame in the recorded link traffic whose command and payload both match counts as the
    // registration.
    const bool registered
        = std::any_of(frames.cbegin(), frames.cend(), [&topics](const ConfigLinkService::Frame &f) {
              return f.command == 0xA7 && f.payload == topics;
          });
    QVERIFY(registered);

    // Definitions follow 100 ms later, the dashboard reloads once.
    QTRY_VERIFY(DataID::isValidId(103));
    // Exactly one dashboard reload is logged for the whole set-up.
    QTRY_COMPARE(log.lines().count(QStringLiteral("Reloading Marovex dashboard")), 1);

    // The server's devices reached the update checker.
    const QList<UpdateInfo> devices = window->updateChecker()->updateInfo();
    QVERIFY(std::any_of(devices.cbegin(), devices.cend(),
                        [](const UpdateInfo &info) { return info.serial == QLatin1String("Q9-2231"); }));
}

// The first set-up call is never answered: the link goes with it, the status
// screen stays up, and the next connection runs the whole set-up again, which
// locks the program.
void tst_Marovex::linkLostDuringSetup()
{
    setService("PIN", "4711");
    // The fault leaves one frame of that command unanswered and then expires, so only the first
    // set-up attempt is stalled.
    ConfigLinkService::Fault silence;
    silence.kind = ConfigLinkService::Fault::Silence;
    silence.command = 0x5C; // JSON-RPC: "getService" of "DevelopmentMode"
    silence.remaining = 1;
    m_sim.run([silence](ServerBoxSim &sim) { sim.configLink()->setFault(silence); });

    // A 500 ms response gap makes the stalled call give up quickly, and a 300 ms retry brings the
    // next connection soon after.
    Marovex::Options quickLink = options();
    quickLink.link.responseGapMs = 500;
    quickLink.link.retryIntervalMs = 300;
    Marovex window(quickLink);
    auto *layout = window.findChild<QStackedLayout *>();
    QVERIFY(layout);
    // The application page shows only over a link that is up.
    int shownWithoutLink = 0;
    // Counts every switch to the application page made while ConfigManager reports no connection;
    // the case ends by requiring zero.
    connect(layout, &QStackedLayout::currentChanged, &window, [&shownWithoutLink](int index) {
        if (index == Marovex::ApplicationIndex && !ConfigManager::isConnected())
            ++shownWithoutLink;
    });
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    QSignalSpy up(ConfigManager::instance(), &ConfigManager::connectionToServer);
    LogCapture log;
    window.networkInfo()->evaluate({ethernet()});

    // Within 10 s the link comes up once (up.count() is 1) and is then lost, because the
    // unanswered set-up call takes it down.
    QVERIFY(lost.wait(10000));
    QCOMPARE(up.count(), 1);
    QCOMPARE(window.currentIndex(), int(Marovex::StatusIndex));
    QVERIFY(GlobalState::instance()->pin().isEmpty()); // not decided yet
    QCOMPARE(log.lines().count(
                 QStringLiteral("Marovex: the link went during set-up; set-up runs again on the next connection")),
             1);

    // The second connection is answered, so its set-up finishes: the PIN is read and the
    // application page shows.
    QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
    QCOMPARE(up.count(), 2);
    QCOMPARE(GlobalState::instance()->pin(), QStringLiteral("4711"));
    QCOMPARE(shownWithoutLink, 0);
}

void tst_Marovex::warnings_data()
{
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("page");
    QTest::newRow("multiple servers") << 0 << int(StatusScreen::MultipleServersPage);
    QTest::newRow("incompatible device") << 1 << int(StatusScreen::IncompatibleDevicePage);
    QTest::newRow("protocol mismatch") << 2 << int(StatusScreen::ProtocolWarningPage);
}

void tst_Marovex::warnings()
{
    QFETCH(int, warning);
    QFETCH(int, page);
    std::unique_ptr<Marovex> window = connectedWindow();
    QVERIFY(window);
    // Emits the warning signals directly instead of making the simulator produce those conditions.
    switch (warning) {
    case 0:
        emit window->discovery()->multipleServers();
        break;
    case 1:
        emit window->discovery()->incompatibleDevice();
        break;
    default:
        emit ConfigManager::instance()->serverProtocolMismatch();
        break;
    }
    QCOMPARE(window->state(), Marovex::WarningShown);
    QCOMPARE(window->currentIndex(), int(Marovex::StatusIndex));
    QCOMPARE(window->statusScreen()->currentPage(), page);

    // A lost link leaves the warning alone, also after the network check.
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    // Silencing the heartbeats and closing the link together makes the window lose both the
    // discovered server and the link.
    m_sim.run([](ServerBoxSim &sim) {
        sim.discovery()->setSilent(true);
        sim.configLink()->closeClients();
    });
    QVERIFY(lost.wait(5000));
    QCOMPARE(window->state(), Marovex::WarningShown);
    QCOMPARE(window->statusScreen()->currentPage(), page);
    // Discovery forgets the silent server after removeAfterMs (600 ms); the warning page must
    // survive that too.
    QTRY_VERIFY(window->discovery()->serverAddress().isNull());
    window->networkInfo()->evaluate({}); // even a lost network does not replace it
    QCOMPARE(window->statusScreen()->currentPage(), page);
    QCOMPARE(window->state(), Marovex::WarningShown);
}

void tst_Marovex::lostLinkConnectingThenTimeout()
{
    std::unique_ptr<Marovex> window = connectedWindow();
    QVERIFY(window);
    // Discovery loses the server first, then the link goes.
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    QTRY_VERIFY(window->discovery()->serverAddress().isNull());
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->closeClients(); });
    QVERIFY(lost.wait(5000));
    // With discovery already empty, the lost link sends the window back to Searching on the status
    // page.
    QCOMPARE(window->state(), Marovex::Searching);
    QCOMPARE(window->currentIndex(), int(Marovex::StatusIndex));
    // "Connecting..." while the network check runs, then the warning.
    QCOMPARE(window->statusScreen()->statusText(), connectingText);
    QTRY_COMPARE_WITH_TIMEOUT(window->statusScreen()->statusText(), timeoutText, 5000);
}

// The devices restart during their update and the link goes with them; it
// comes back before the update ends. The update page stays, and the set-up
// leaves UpdateMode to the update that holds it.
void tst_Marovex::lostLinkDuringUpdateKeepsPage()
{
    Marovex::Options quickLink = options();
    quickLink.link.retryIntervalMs = 300; // the link comes back within the case
    std::unique_ptr<Marovex> window = connectedWindow(quickLink);
    QVERIFY(window);
    // Update mode is switched on before the link goes down; the set-up after the reconnect must
    // leave it on.
    GlobalState::instance()->setUpdateMode(true);
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    QSignalSpy up(ConfigManager::instance(), &ConfigManager::connectionToServer);
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->closeClients(); });
    QVERIFY(lost.wait(5000));
    // Right after the loss, the page and state are as before, with no switch to the status screen.
    QCOMPARE(window->currentIndex(), int(Marovex::ApplicationIndex));
    QCOMPARE(window->state(), Marovex::ServerFound);
    // Created only after the loss, so it captures only the reconnect's set-up.
    LogCapture log;
    QVERIFY(up.wait(10000));
    QTRY_COMPARE(log.startingWith(QStringLiteral("Supported Q9 features:")).size(), 1); // the set-up ran
    QVERIFY(GlobalState::instance()->updateMode());
    QCOMPARE(window->currentIndex(), int(Marovex::ApplicationIndex));
}

void tst_Marovex::deviceOfferAfterSetUp_data()
{
    QTest::addColumn<bool>("loseLink");
    QTest::newRow("answered No") << false;
    QTest::newRow("link lost while the offer is open, then No") << true;
}

// The link comes back with a device that needs an update: the set-up shows
// the application page without waiting for the user, and the offer comes
// after it. A link lost while the offer is open leaves the status screen up
// whatever the answer.
void tst_Marovex::deviceOfferAfterSetUp()
{
    QFETCH(bool, loseLink);
    m_closer.reset(); // the script answers
    // Nothing to offer at first.
    const Marovex::Options quickLink = offerOptions(nlohmann::json::array());
    const QHostAddress box = m_box;
    // Restarts the link when the case ends, because the loseLink row stops it and cleanup only
    // closes clients.
    const auto restoreLink
        = qScopeGuard([this, box] { m_sim.run([box](ServerBoxSim &sim) { sim.configLink()->start(box); }); });
    std::unique_ptr<Marovex> window = connectedWindow(quickLink);
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->updateChecker()->state(), UpdateChecker::SystemUpToDate, 10000);

    int indexAtOffer = -1;
    ModalScript script;
    // Handles the first dialog: records the page index when the offer opened, optionally stops the
    // link and waits for the status screen, then answers No.
    script.then([&](QWidget *dialog) {
        indexAtOffer = window->currentIndex();
        if (loseLink) {
            m_sim.run([](ServerBoxSim &sim) { sim.configLink()->stop(); });
            if (!QTest::qWaitFor([&] { return window->currentIndex() == Marovex::StatusIndex; }, 5000))
                qWarning("the status screen did not come with the lost link");
        }
        ModalScript::button(QMessageBox::No)(dialog);
    });

    // While the link is down the box comes to list a display that needs an
    // update.
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    const nlohmann::json q9 = {{"Serial", "Q9-2231"}, {"ApplicationVer", "3.6.1"}};
    // The device list changes while the link is down, so the set-up after the reconnect is what
    // finds the outdated display.
    m_sim.run([q9](ServerBoxSim &sim) {
        const nlohmann::json display
            = {{"Type", "MURO"}, {"Serial", "MU-004711"}, {"ApplicationVer", "3.5.0"}};
        sim.deviceList()->setDevices({{"Q9", q9}, {"PANOLA", nlohmann::json::array({display})}});
        sim.configLink()->closeClients();
    });
    QVERIFY(lost.wait(5000));
    // Up to 15 s covers the loss, the 300 ms retry, the new set-up and the 300 ms settle before
    // the offer.
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 1, 15000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(script.boxes.constFirst().title, QStringLiteral("Veltora device updates"));
    QVERIFY(script.unexpected.isEmpty());
    // With loseLink the window stays on the status screen and unconnected after the No; without
    // it, the application page stays and the link stays up.
    QCOMPARE(window->currentIndex(), int(loseLink ? Marovex::StatusIndex : Marovex::ApplicationIndex));
    QCOMPARE(indexAtOffer, int(Marovex::ApplicationIndex));
    QCOMPARE(ConfigManager::isConnected(), !loseLink);
}

// The Q9's heartbeats find the device that needs an update while the link is
// still down, so the offer's settle time runs when the set-up begins. The box
// withholds the set-up's first answer: the settle time ends within that wait
// and comes due when the wait, past its gap, lets the events run. The offer
// comes once a set-up has ended.
void tst_Marovex::deviceOfferWaitsForSetUp()
{
    m_closer.reset(); // the script answers
    // The Q9 is one version behind, so the heartbeats alone make the update checker require an
    // update.
    const nlohmann::json q9 = {{"Serial", "Q9-2231"}, {"ApplicationVer", "3.6.0"}}; // 3.6.1 is current
    m_sim.run([q9](ServerBoxSim &sim) {
        DiscoveryService::Device device = DiscoveryService::q9(3);
        device.applicationVersion = "3.6.0";
        sim.discovery()->setDevices({device});
        sim.deviceList()->setDevices({{"Q9", q9}});
        // The link is stopped before the window exists, so the heartbeats arrive with no link at
        // all.
        sim.configLink()->stop();
    });
    const QHostAddress box = m_box;
    const auto restoreLink
        = qScopeGuard([this, box] { m_sim.run([box](ServerBoxSim &sim) { sim.configLink()->start(box); }); });
    // The 1500 ms settle is shorter than the 2500 ms response gap, so the settle time runs out
    // while the set-up is still waiting on its held first answer.
    Marovex::Options slowSetUp = options();
    slowSetUp.link.retryIntervalMs = 300;
    slowSetUp.link.responseGapMs = 2500;
    slowSetUp.notifier.settleMs = 1500;

    LogCapture log;
    Marovex window(slowSetUp);
    int indexAtOffer = -1;
    bool setUpDoneAtOffer = false;
    ModalScript script;
    script.then([&](QWidget *dialog) {
        indexAtOffer = window.currentIndex();
        setUpDoneAtOffer = !log.startingWith(QStringLiteral("Supported Q9 features:")).isEmpty();
        ModalScript::button(QMessageBox::No)(dialog);
    });
    window.networkInfo()->evaluate({ethernet()});
    // The update becomes required from the heartbeats alone, and the offer must not open while the
    // link is down.
    QTRY_COMPARE_WITH_TIMEOUT(window.updateChecker()->state(), UpdateChecker::UpdatesRequired, 10000);
    QVERIFY(script.boxes.isEmpty());
    // Hold delays the matching frame's answer for the first such frame, unlike Silence, which
    // never answers.
    ConfigLinkService::Fault hold;
    hold.kind = ConfigLinkService::Fault::Hold;
    hold.command = 0x5C; // JSON-RPC: "getService" of "DevelopmentMode"
    hold.remaining = 1;
    // Setting the fault and starting the link in one simulator call makes the first set-up after
    // the start meet the fault.
    m_sim.run([hold, box](ServerBoxSim &sim) {
        sim.configLink()->setFault(hold);
        sim.configLink()->start(box);
    });
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 1, 20000);
    QCOMPARE(script.boxes.constFirst().title, QStringLiteral("Veltora device updates"));
    QVERIFY(script.unexpected.isEmpty());
    // Recorded by the script: when the dialog opened, the set-up had already logged its feature
    // line.
    QVERIFY(setUpDoneAtOffer);
    QCOMPARE(indexAtOffer, int(Marovex::ApplicationIndex));
    // The settle time did end within the set-up.
    QCOMPARE(log.startingWith(QStringLiteral("UpdateNotifier: the device update offer waits: LinkSetUp")).size(), 1);
}

void tst_Marovex::deviceOfferYesAcrossLinkBlip_data()
{
    QTest::addColumn<bool>("backBeforeYes");
    QTest::newRow("link back and set up before the Yes: the update goes on") << true;
    QTest::newRow("Yes while the link is down: told, offered again once it is back") << false;
}

// The link to the box drops while the device question is open; the box is
// the same. A Yes given once the link is back and set up, with the devices
// offered, starts the update (no second question opened meanwhile); a Yes
// given while it is down starts nothing, says so in a notice that stays,
// and the offer comes again once the link is back.
void tst_Marovex::deviceOfferYesAcrossLinkBlip()
{
    QFETCH(bool, backBeforeYes);
    m_closer.reset(); // the script answers
    // The display is at 3.5.0, below the current version, so the first set-up raises an offer.
    const nlohmann::json display = {{"Type", "MURO"}, {"Serial", "MU-004711"}, {"ApplicationVer", "3.5.0"}};
    Marovex::Options quickLink = offerOptions(nlohmann::json::array({display})); // 3.5.5 is current
    const QHostAddress box = m_box;
    const auto restoreLink
        = qScopeGuard([this, box] { m_sim.run([box](ServerBoxSim &sim) { sim.configLink()->start(box); }); });
    QList<QStringList> started;
    // Replaces the notifier's process launch: each call records the program and its arguments and
    // reports success, so no process starts.
    quickLink.notifier.startDetached = [&started](const QString &program, const QStringList &arguments) {
        started.append(QStringList {program} + arguments);
        return true;
    };
    LogCapture log;
    std::unique_ptr<Marovex> window = connectedWindow(quickLink);
    QVERIFY(window);
    UpdateNotifier *notifier = window->updateNotifier();
    QSignalSpy closing(notifier, &UpdateNotifier::closeApplication);
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);

    ModalScript script;
    // Handles the first dialog: either drops the link and waits until it is back and set up, or
    // stops the link and waits for the status screen; then answers Yes.
    script.then([&](QWidget *dialog) {
        if (backBeforeYes) {
            m_sim.run([](ServerBoxSim &sim) { sim.configLink()->closeClients(); });
            // Lost, back, set up, and the offer came due again while the
            // question is open.
            const bool back = QTest::qWaitFor(
                [&] {
                    // Ready once there has been exactly one loss, the link is up again, the offer
                    // is not held, the application page shows, and either no offer is pending or
                    // the notifier has logged that it waits for the open question.
                    return lost.count() == 1 && ConfigManager::isConnected() && !notifier->deviceOfferHeld()
                        && window->currentIndex() == Marovex::ApplicationIndex
                        && (!notifier->deviceOfferPending()
                            || log.contains(QStringLiteral(
                                "UpdateNotifier: the device update offer waits: a question is open")));
                },
                15000);
            if (!back)
                qWarning("the link did not come back while the question was open");
        } else {
            m_sim.run([](ServerBoxSim &sim) { sim.configLink()->stop(); });
            if (!QTest::qWaitFor([&] { return window->currentIndex() == Marovex::StatusIndex; }, 5000))
                qWarning("the status screen did not come with the lost link");
        }
        ModalScript::button(QMessageBox::Yes)(dialog);
    });
    // The second dialog, if any, is answered No; only the link-down row expects one.
    script.then(ModalScript::button(QMessageBox::No)); // the offer made again

    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 1, 15000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(script.boxes.constFirst().title, QStringLiteral("Veltora device updates"));
    QCOMPARE(lost.count(), 1);
    if (backBeforeYes) {
        QCOMPARE(started.size(), 1);
        // mid(1) drops the program path, so the only argument passed is "--update".
        QCOMPARE(started.constFirst().mid(1), QStringList {QStringLiteral("--update")});
        QCOMPARE(closing.count(), 1);
        // Lets queued calls run before checking that no offer is left pending and that no second
        // question opened.
        QCoreApplication::processEvents();
        QTRY_VERIFY(!notifier->deviceOfferPending());
        QCOMPARE(script.boxes.size(), 1);
        QVERIFY(script.unexpected.isEmpty());
        return;
    }
    QVERIFY(started.isEmpty());
    QCOMPARE(closing.count(), 0);
    const auto shownNotice = [&window] {
        QCoreApplication::processEvents(); // a box that is not shown is rejected by a queued call
        // Looks the notice up by object name among the window's children and counts it only while
        // visible.
        auto *notice = window->findChild<QMessageBox *>(QStringLiteral("deviceUpdateNotStarted"));
        return notice && notice->isVisible() ? notice : nullptr;
    };
    QVERIFY(shownNotice());
    QVERIFY(shownNotice()->text().contains(QLatin1String("The device update was not started.")));

    // Once the link is back the offer comes again and is answered No. The notice is still shown
    // afterwards, and nothing has started.
    m_sim.run([box](ServerBoxSim &sim) { sim.configLink()->start(box); });
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 2, 15000);
    QCOMPARE(script.boxes.at(1).title, QStringLiteral("Veltora device updates"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(ConfigManager::isConnected());
    QVERIFY(script.unexpected.isEmpty());
    QVERIFY(started.isEmpty());
    QVERIFY(shownNotice());
}

void tst_Marovex::demoServer()
{
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    Marovex::Options slowOffer = options();
    slowOffer.demoOfferMs = 2000; // the look-up comes first
    Marovex window(slowOffer);
    window.networkInfo()->evaluate({ethernet()}); // looks the demo host up
    QTRY_VERIFY(window.networkInfo()->hasDemoServer());
    // At first only the look-up has happened; the button comes once the 2000 ms demo offer time
    // has passed.
    QVERIFY(!window.statusScreen()->isDemoButtonShown());
    QTRY_VERIFY_WITH_TIMEOUT(window.statusScreen()->isDemoButtonShown(), 5000);
    QCOMPARE(window.networkInfo()->demoServerAddress(), m_demoBox);

    // A press alone is enough to switch the state to Demo at once; the page follows when the demo
    // link is set up.
    QTest::mousePress(window.statusScreen()->demoButton(), Qt::LeftButton);
    QCOMPARE(window.state(), Marovex::Demo);
    QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
    QVERIFY(GlobalState::instance()->demoMode());
    // The link and the server interface (message bus, fonts, pictures) both
    // use the demo server; the live-value channel stays off.
    QCOMPARE(ConfigManager::serverAddress(), m_demoBox);
    QCOMPARE(ServerInterface::serverAddress(), m_demoBox);
    QVERIFY(smallDataClient::serverAddress().isNull());
    // The demo simulator sees exactly one link client, from this window.
    QCOMPARE(m_demo.get<int>([](ServerBoxSim &sim) { return sim.configLink()->clientCount(); }), 1);

    // Discovery is ignored while the demo runs.
    emit window.discovery()->serverChanged(m_box);
    QCOMPARE(window.state(), Marovex::Demo);
    QCOMPARE(ConfigManager::serverAddress(), m_demoBox);
    QCOMPARE(ServerInterface::serverAddress(), m_demoBox);
    // Drops the demo link here, since cleanup only acts on m_sim.
    m_demo.run([](ServerBoxSim &sim) { sim.configLink()->closeClients(); });
}

void tst_Marovex::demoNotOfferedWithoutAddress()
{
    // Overrides the demo host name written in init.
    QSettings().setValue(NetworkInfo::demoHostNameKey(), QString());
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    Marovex window(options());
    window.networkInfo()->evaluate({ethernet()});
    // The offer stops being pending without a demo address, and the button never shows.
    QTRY_VERIFY(!window.isDemoOfferPending());
    QVERIFY(!window.statusScreen()->isDemoButtonShown());
    emit window.statusScreen()->startDemoMode(); // pressed anyway: nothing happens
    QCOMPARE(window.state(), Marovex::Searching);
    QVERIFY(ConfigManager::serverAddress().isNull());
}

void tst_Marovex::sameAndNewServer()
{
    // Registers a plain widget as the page factory for "depth"; the empty factory set at the end
    // of the case unregisters it.
    MenuManager::instance()->registerPage(QStringLiteral("depth"),
                                          [](QWidget *stack) { return new QWidget(stack); });
    std::unique_ptr<Marovex> window = connectedWindow();
    QVERIFY(window);
    MenuManager *menus = MenuManager::instance();
    menus->pushPage(QStringLiteral("depth"));
    menus->openPopUp(QStringLiteral("NoSuchPopUp.qml"));
    QVERIFY(menus->hasPage());

    // The same address keeps the pushed page, the state and the existing link.
    emit window->discovery()->serverChanged(m_box);
    QVERIFY(menus->hasPage());
    QCOMPARE(window->state(), Marovex::ServerFound);
    QVERIFY(ConfigManager::isConnected()); // the link ignored the same address

    // A new address clears the page stack but not the open pop-up, and moves the link, the server
    // interface and the small-data client to the new box.
    emit window->discovery()->serverChanged(m_other);
    QVERIFY(!menus->hasPage());
    QVERIFY(menus->popUpWidget()); // the pop-up stays
    QCOMPARE(ConfigManager::serverAddress(), m_other);
    QCOMPARE(ServerInterface::serverAddress(), m_other);
    QCOMPARE(smallDataClient::serverAddress(), m_other);
    menus->registerPage(QStringLiteral("depth"), {});
}

// Unlocked with a calibration page open; another station sets the box's PIN
// and the link drops and comes back to the same box. The set-up locks the
// program: the page and the calibration level close, and the way back in
// asks for the PIN.
void tst_Marovex::lockAtReconnect()
{
    MenuManager *menus = MenuManager::instance();
    menus->registerPage(QStringLiteral("depth"), [](QWidget *stack) { return new QWidget(stack); });
    // Registers the "lock" page that the menu's lock entry opens; the scope guard unregisters it
    // and "depth" on every exit path.
    PINDialog::registerLockPage();
    const auto unregister = qScopeGuard([menus] {
        menus->registerPage(QStringLiteral("depth"), {});
        menus->registerPage(QStringLiteral("lock"), {});
    });
    Marovex::Options quickLink = options();
    quickLink.link.retryIntervalMs = 300; // the link comes back within the case
    std::unique_ptr<Marovex> window = connectedWindow(quickLink);
    QVERIFY(window);
    QVERIFY(GlobalState::instance()->pin().isEmpty());
    window->show(); // the menu lays its rows out when drawn
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    menus->pushMenu(QStringLiteral("MenuCalibration.qml"));
    menus->pushPage(QStringLiteral("depth"));
    QCOMPARE(menus->pageNames(), QStringList {"depth"});

    // The PIN is set on the box while this window is connected and unlocked; only the reconnect's
    // set-up reads it.
    setService("PIN", "4711");
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->closeClients(); });
    QVERIFY(lost.wait(5000));
    QCOMPARE(window->currentIndex(), int(Marovex::StatusIndex));
    QTRY_COMPARE_WITH_TIMEOUT(window->currentIndex(), int(Marovex::ApplicationIndex), 10000);
    QCOMPARE(GlobalState::instance()->pin(), QStringLiteral("4711"));
    QCOMPARE(ConfigManager::serverAddress(), m_box);

    // After the lock, the page stack is back at the dashboard and no menu level remains.
    QVERIFY(!menus->hasPage());
    QCOMPARE(menus->pageStack()->currentWidget(), window->dashboard());
    QVERIFY(menus->menuNames().isEmpty());
    menus->openMenu();
    QQuickWidget *menu = menus->menuWidget();
    QVERIFY(menu && menu->rootObject());
    QCOMPARE(menu->source(), QUrl(QStringLiteral("qrc:/menu/MenuTopLevel.qml")));
    QTRY_VERIFY(findQuickItem(menu, QStringLiteral("menuEntry_dayNight"))); // every row is there
    // The calibration entry is hidden while locked, and the lock entry's label reads "Unlock".
    QVERIFY(!findQuickItem(menu, QStringLiteral("menuEntry_calibration"))->isVisible());
    QQuickItem *lockEntry = findQuickItem(menu, QStringLiteral("menuEntry_lock"));
    QCOMPARE(findQuickItem(lockEntry, QStringLiteral("label"))->property("text").toString(),
             QStringLiteral("Unlock"));
    clickQuickItem(menu, lockEntry);
    QCOMPARE(menus->pageNames(), QStringList {"lock"});
    // The lock page is wrapped in a QScrollArea on the page stack, so the PINDialog is the area's
    // widget.
    auto *area = qobject_cast<QScrollArea *>(menus->pageStack()->currentWidget());
    auto *lockPage = area ? qobject_cast<PINDialog *>(area->widget()) : nullptr;
    QVERIFY(lockPage);
    // The page asks for the PIN; it offers no PIN management.
    QVERIFY(!child<QWidget>(lockPage, "label_locked")->isHidden());
    QVERIFY(child<QWidget>(lockPage, "saveButton")->isHidden());
    QVERIFY(child<QWidget>(lockPage, "clearButton")->isHidden());
    QVERIFY(child<QLineEdit>(lockPage, "pinEdit")->text().isEmpty());
}

void tst_Marovex::reloadsCoalesce()
{
    LogCapture log;
    std::unique_ptr<Marovex> window = connectedWindow();
    QVERIFY(window);
    // The set-up's own reload is awaited and its log cleared, so the counts below cover only the
    // pushed notifications.
    QTRY_COMPARE(log.lines().count(QStringLiteral("Reloading Marovex dashboard")), 1);
    log.clear();

    // Three configuration reloads 50 ms apart, then an event reload well
    // after the coalesced reload.
    QElapsedTimer clock;
    clock.start();
    // The pushes are scheduled with timers on the simulator thread, at 0, 50, 100 and 700 ms after
    // this call.
    m_sim.run([](ServerBoxSim &sim) {
        ConfigLinkService *link = sim.configLink();
        link->pushNotification(0x80);
        QTimer::singleShot(50, link, [link] { link->pushNotification(0x80); });
        QTimer::singleShot(100, link, [link] { link->pushNotification(0x80); });
        QTimer::singleShot(700, link, [link] { link->pushNotification(0x83); });
    });
    // The three configuration pushes give a single dashboard reload.
    QTRY_COMPARE(log.lines().count(QStringLiteral("Reloading Marovex dashboard")), 1);
    // It comes no earlier than 290 ms after the first push, so it waited out the later pushes
    // instead of firing on the first.
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    // The event reload at 700 ms comes on its own, and the dashboard count stays at one.
    QTRY_COMPARE(log.lines().count(QStringLiteral("Reloading Marovex events")), 1);
    QCOMPARE(log.lines().count(QStringLiteral("Reloading Marovex dashboard")), 1);
    QVERIFY(log.startingWith(QStringLiteral("Marovex: the dashboard has no")).isEmpty());
}

void tst_Marovex::reloadsDroppedWhileDown()
{
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    Marovex window(options());
    // The dashboard QML is already loaded with no server found.
    QCOMPARE(window.dashboard()->status(), QQuickWidget::Ready);
    // The test reaches the coalescing timer by its object name "reloadTimer".
    auto *reloadTimer = window.findChild<QTimer *>(QStringLiteral("reloadTimer"));
    QVERIFY(reloadTimer);
    QSignalSpy reloadDue(reloadTimer, &QTimer::timeout);
    LogCapture log;
    // Both reloads are requested directly, with no link up.
    emit ConfigManager::instance()->configurationReload();
    emit ConfigManager::instance()->eventReload();
    // The timer fires within 2 s, but no reload line is logged, because nothing is connected.
    QVERIFY(reloadDue.wait(2000)); // the coalesced reload came due and was dropped
    QVERIFY(log.startingWith(QStringLiteral("Reloading Marovex")).isEmpty());
}

void tst_Marovex::keys()
{
    MenuManager::instance()->registerPage(QStringLiteral("depth"),
                                          [](QWidget *stack) { return new QWidget(stack); });
    Marovex window(options());
    MenuManager *menus = MenuManager::instance();
    LogCapture log;

    // Both menu keys are logged and leave a menu open.
    pressKey(&window, Qt::Key_TopMenu);
    QVERIFY(log.contains(QStringLiteral("[[Top menu button]]")));
    QVERIFY(menus->hasMenu());
    pressKey(&window, Qt::Key_Menu);
    QVERIFY(log.contains(QStringLiteral("[[Menu button]]")));
    QVERIFY(menus->hasMenu());

    menus->pushPage(QStringLiteral("depth"));
    menus->openMenu();
    // Each Back closes one level, menu first and then page; a third Back with nothing open is
    // still logged, for three log lines in all.
    pressKey(&window, Qt::Key_Back); // only the menu closes
    QVERIFY(!menus->hasMenu());
    QVERIFY(menus->hasPage());
    pressKey(&window, Qt::Key_Back); // then the page
    QVERIFY(!menus->hasPage());
    pressKey(&window, Qt::Key_Back); // nothing left: nothing changes
    QCOMPARE(log.lines().count(QStringLiteral("[[Back button]]")), 3);

    // During an update the keys are left alone.
    menus->pushPage(QStringLiteral("depth"));
    // With update mode on, Back and TopMenu neither change the page or menu nor log anything.
    GlobalState::instance()->setUpdateMode(true);
    log.clear();
    pressKey(&window, Qt::Key_Back);
    pressKey(&window, Qt::Key_TopMenu);
    QVERIFY(menus->hasPage());
    QVERIFY(!menus->hasMenu());
    QVERIFY(log.startingWith(QStringLiteral("[[")).isEmpty());
    menus->registerPage(QStringLiteral("depth"), {});
}

void tst_Marovex::geometry()
{
    {
        Marovex window(options());
        // With settings cleared by init, the window opens at its default size, not maximized.
        QCOMPARE(window.size(), QSize(1120, 690));
        QCOMPARE(window.minimumSize(), QSize(960, 600));
        QVERIFY(!(window.windowState() & Qt::WindowMaximized));
        window.show();
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        // The inner scope ends with the window closed and destroyed, so its maximized state and
        // geometry are in the settings before they are read below.
        window.close();
    }
    QSettings settings;
    settings.beginGroup(Marovex::settingsGroup());
    QVERIFY(settings.value(QStringLiteral("maximized")).toBool());
    QVERIFY(!settings.value(QStringLiteral("geometry")).toByteArray().isEmpty());
    settings.endGroup();

    // A second window reads the stored state and opens maximized.
    Marovex again(options());
    QVERIFY(again.windowState() & Qt::WindowMaximized);
}

void tst_Marovex::locateServer()
{
    std::unique_ptr<Marovex> window = connectedWindow();
    QVERIFY(window);
    LogCapture log;
    // Created after the window connected, it reports the current box straight away and logs the
    // find exactly once.
    LocateServer locate;
    QVERIFY(locate.connected());
    QCOMPARE(locate.serverAddress(), m_box.toString());
    QCOMPARE(log.lines().count(QStringLiteral("LocateServer: found new server at ") + m_box.toString()), 1);

    QSignalSpy address(&locate, &LocateServer::serverAddressChanged);
    QSignalSpy connected(&locate, &LocateServer::connectedChanged);
    // Dropping the link clears the connected flag and the address, with one change signal each.
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->closeClients(); });
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(!locate.connected());
    QCOMPARE(locate.serverAddress(), QString());
    QCOMPARE(address.count(), 1);
}

void tst_Marovex::qrCodeImage()
{
    Marovex window(options());
    QQmlComponent component(window.engine());
    component.setData("import QtQuick 2.15\nImage { source: \"image://QZXing/encode/VT-Q9-001234\"; "
                      "sourceSize.width: 200; sourceSize.height: 200 }\n",
                      QUrl());
    // create() returns null on a QML error; the error string is then the failure message.
    std::unique_ptr<QObject> image(component.create());
    QVERIFY2(image, qPrintable(component.errorString()));
    QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
    // A loaded image has a non-zero implicit width.
    QVERIFY(image->property("implicitWidth").toInt() > 0);
}

void tst_Marovex::deviceUpdatePage()
{
    Marovex window(options());
    LogCapture log;
    // Starting the device update switches to the application page and logs the start.
    window.startDeviceUpdate();
    QCOMPARE(window.currentIndex(), int(Marovex::ApplicationIndex));
    QVERIFY(log.contains(QStringLiteral("Starting automatic device update!")));
    // The program fills the row "update" (main.cpp); in the shell alone the
    // name opens nothing.
    QVERIFY(log.contains(QStringLiteral("MenuManager: no page for update")));
    // Only the log line is checked for the download start.
    window.startUpdateDownload();
    QVERIFY(log.contains(QStringLiteral("Starting update download!")));
}

void tst_Marovex::shellResources()
{
    // Registers the shell's resources before any of them is read.
    initMarovexShellResources();
    // The free font that stands in for the program font.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":fonts/NimbusSans-Regular.otf"));
    // addApplicationFont returns -1 when the font cannot be loaded.
    QVERIFY(id >= 0);
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Nimbus Sans")));
    // The style sheet's arrows, under their bare names.
    for (const char *name : {":down_arrow_small", ":down_arrow_small_bl"}) {
        // The arrows load under names with no path or extension, at 16 by 10 pixels.
        const QImage arrow(QString::fromLatin1(name));
        QVERIFY2(!arrow.isNull(), name);
        QCOMPARE(arrow.size(), QSize(16, 10));
    }
    // The two QML files that the window loads for the dashboard and the top bar.
    QVERIFY(QFile::exists(QStringLiteral(":/DashBoard.qml")));
    QVERIFY(QFile::exists(QStringLiteral(":/TopElement.qml")));
}

MAROVEX_TEST_MAIN(tst_Marovex)
#include "tst_marovex.moc"
