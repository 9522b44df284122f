/*
 * Drives the PadInstrument window against a simulated server box that runs in its own thread and
 * is reached only through m_sim.run and m_sim.get lambdas. The box is started once for the whole
 * run. init resets it before each case: default boat and config, no faults, no recorded calls or
 * link records, heartbeats sent straight to the client address. cleanup restarts a stopped config
 * link. Each case stores its settings, builds a window through window() or shownScreen() with the
 * short timings of options(), and then checks pages, recorded RPC calls, config link frames, log
 * lines and stored settings. Any state a case changes in the box stays until the next init, so
 * faults set with RpcFaults or setFault last for the rest of the case.
 */
#include "applicationfonts.h"
#include "backlightclient.h"
#include "backlightservice.h"
#include "boatstate.h"
#include "configlinkservice.h"
#include "configmanager.h"
#include "dashboardservice.h"
#include "elementfactory.h"
#include "discoveryservice.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "maininstrumentresources.h"
#include "maininstrumentview.h"
#include "mediaservice.h"
#include "messageboxcatcher.h"
#include "modalcloser.h"
#include "networkinfo.h"
#include "padinstrument.h"
#include "quickitems.h"
#include "rpcdispatcher.h"
#include "rpcfaults.h"
#include "screenselection.h"
#include "serverinterface.h"
#include "setuphelpscreen.h"
#include "autosizedlabel.h"
#include "setuppagesservice.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "statusscreen.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "updatechecker.h"
#include "updatenotifier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using nlohmann::json;

namespace {

// The trailing newline belongs to the text: the cases compare the status text exactly, so the
// window's wording and this literal must change together.
const QString connectingText = QStringLiteral("Connecting...\n");
// Shown once no server has answered within networkCheckMs. It is compared character for character,
// markup included.
const QString timeoutText = QStringLiteral("Connecting...<br /><br /><span style=\"color:#f66\">No Veltora "
                                           "server found.</span><br />Check the network you are in.");

// The one network configuration the cases hand to NetworkInfo::evaluate. Only bearer and name are
// set. Passing an empty list instead brings up the "No local network available." warning, as
// startsOnStatusPage shows.
NetworkInfo::Configuration ethernet()
{
    NetworkInfo::Configuration configuration;
    configuration.bearer = NetworkInfo::Configuration::Bearer::Ethernet;
    configuration.name = QStringLiteral("eth0");
    return configuration;
}

// Keys that QTest cannot type; returns whether the window took the key.
bool pressKey(QWidget *widget, int key)
{
    // sendEvent delivers the event before it returns, so isAccepted already holds the window's
    // answer when it is read below.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// The default boat and the odd screens a server may hold: a display-unit
// prefix in lower case, no location, no model, position 0 or negative, a
// one-character model, no orientation and markup in a location.
QByteArray oddScreensScenario()
{
    // QJsonObject::value hands back copies. Every nested object is edited as a copy and must be
    // inserted back from the inside out (instruments into dashboard, dashboard into scenario), or
    // the new screens are lost.
    QJsonObject scenario = QJsonDocument::fromJson(BoatState::defaultScenario()).object();
    QJsonObject dashboard = scenario.value(QLatin1String("dashboard")).toObject();
    QJsonObject instruments = dashboard.value(QLatin1String("instruments")).toObject();
    // Each screen is keyed by its serial, so adding a serial that already exists replaces that
    // screen. Type is left empty for all of them.
    const auto add = [&instruments](const char *serial, int position, const char *location, const char *layout,
                                    const char *orientation) {
        instruments.insert(QLatin1String(serial), QJsonObject {{"Position", position},
                                                                {"Location", location},
                                                                {"Layout", layout},
                                                                {"Orientation", orientation},
                                                                {"Type", ""}});
    };
    // Position 3. backgrounds picks position 3 for any serial that starts with "vek", so this
    // screen and that rule must agree.
    add("vek-20001", 3, "Lower case", "KR508", "Landscape");
    // An empty location: selectionLists expects it to be left out of the offered list.
    add("NOLOC-1", 5, "", "KR508", "Landscape");
    // An empty layout: also left out of the offered list.
    add("NOLAYOUT-1", 5, "No layout", "", "Landscape");
    // Position 0: not offered, and rejected when stored (invalidScreens).
    add("ZERO-1", 0, "Zero", "KR508", "Landscape");
    // The window asks for monitor 1 when the position is negative, and Portrait adds a P to the
    // layout. KR508 with Portrait becomes KR508P, as negativePositionAsksMonitorOne checks.
    add("NEG-1", -3, "Negative", "KR508", "Portrait");
    // A one-character model is still offered in the selection, yet invalidScreens expects it to be
    // rejected once it is the stored screen.
    add("ONE-1", 6, "One", "K", "Landscape");
    // An empty orientation adds no letter, so the layout type stays "KR508" (emptyOrientation).
    add("NOORI-1", 7, "No orientation", "KR508", "");
    // The location holds markup. selectionLists expects it shown as plain text, not rendered.
    add("RICH-1", 8, "<b>x</b>", "KR508", "Landscape");
    dashboard.insert(QLatin1String("instruments"), instruments);
    scenario.insert(QLatin1String("dashboard"), dashboard);
    // Compact JSON, handed to loadScenario, which fails the case if the box refuses it.
    return QJsonDocument(scenario).toJson(QJsonDocument::Compact);
}

// A registration text as the link sends it (a QDataStream string).
QByteArray registration(const QString &text)
{
    // QDataStream writes a QString as a 32-bit byte count followed by UTF-16 code units. For "VEK"
    // that is the count 6 and then six bytes. registered() compares whole payloads, so "VEK"
    // matches only a registration of exactly "VEK", never of a serial that starts with it.
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << text;
    return payload;
}

// The list is read from the QML root's screenList property; each row is an object with a serial
// property. QCOMPARE on the result checks order as well as members, so the expected lists in
// selectionLists_data are written in the order the selection shows.
QStringList selectionSerials(ScreenSelection *selection)
{
    QStringList serials;
    const QVariantList list = selection->rootObject()->property("screenList").toList();
    for (const QVariant &row : list)
        serials << row.value<QObject *>()->property("serial").toString();
    return serials;
}

// Gives an empty array when the resource cannot be opened. userFont treats an empty array as
// "serve nothing", so a missing resource would turn the font row into the 404 row.
QByteArray fontResource(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Glassel's window against the simulated server box: discovery, the choice
// and checks of the screen, reloads, keys, the colour schemes, the setup
// overlay, the user font, link loss, warnings, settings and the device
// update's successor.
class tst_Glassel : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once before all cases, and init and cleanup around each case and
    // each data row.
    void initTestCase();
    void init();
    void cleanup();

    void startsOnStatusPage();
    void storedScreen_data();
    void storedScreen();
    void selectionLists_data();
    void selectionLists();
    void invalidScreens_data();
    void invalidScreens();
    void negativePositionAsksMonitorOne();
    void emptyOrientation();
    void failedCallKeepsScreen_data();
    void failedCallKeepsScreen();
    void failedReadKeepsConfig();
    void reloadsCoalesce();
    void pressAndHoldTapAndBack();
    void keys_data();
    void keys();
    void muroSwitch();
    void backgrounds_data();
    void backgrounds();
    void ambientLight();
    void setupOverlay();
    void userFont_data();
    void userFont();
    void userFontAddedOnce();
    void linkLossAndReturn();
    void linkLostDuringOverlayRead_data();
    void linkLostDuringOverlayRead();
    void setupOverlayNotOverWarning();
    void warnings_data();
    void warnings();
    void protocolMismatch();
    void settingsOnDestruction();
    void deviceUpdateSuccessor();
    void deviceUpdateStartFails();

private:
    // Timings far shorter than the window's own defaults, so discovery, time-outs and checks
    // finish within the cases' waits.
    PadInstrument::Options options() const;
    // A window with these settings stored, on an Ethernet network.
    std::unique_ptr<PadInstrument> window(const QString &serial, bool muroStored = false, bool muroFlag = false,
                                          const std::optional<PadInstrument::Options> &windowOptions = {});
    // The same, once its instrument page shows.
    std::unique_ptr<PadInstrument> shownScreen(const QString &serial,
                                               const std::optional<PadInstrument::Options> &windowOptions = {});
    // Calls the box's dispatcher recorded for one method since init or the last clearCalls.
    QVector<RpcDispatcher::Call> calls(const QString &method);
    // Whether the box's config link received a registration frame for exactly this text.
    bool registered(const QString &text);
    // Pushes a notification from the box over the config link, the given number of times.
    void pushNotification(quint8 command, int times = 1);
    // Loads a scenario into the box's boat and fails the case if the box refuses it.
    void loadScenario(const QByteArray &scenario);
    // The serial stored under the window's settings group, or an empty string if none is stored.
    static QString storedSerial();

    // One simulated box for the whole run, started in initTestCase. Every lambda given to run or
    // get executes in the box's thread, so those lambdas capture by value.
    SimThread m_sim;
    // The box's and the client's addresses; options() binds discovery to m_client and init sends
    // heartbeats there.
    const QHostAddress m_box = TestAddress::host(TestAddress::GlasselBox);
    const QHostAddress m_client = TestAddress::host(TestAddress::GlasselClient);
    // Made fresh in init and dropped in cleanup. deviceUpdateStartFails drops it early, before it
    // waits for a message box.
    std::unique_ptr<ModalCloser> m_closer;
};

void tst_Glassel::initTestCase()
{
    // These names place the QSettings the cases read. They also form the window title that
    // startsOnStatusPage expects: "tst_glassel - v3.6.0".
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_glassel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
    // Resources and element types are registered once here, before any window or view is built.
    initMainInstrumentResources();
    registerElementTypes();
    // If this fails, QtTest runs none of the cases, since they all need the box.
    QVERIFY(m_sim.start(m_box, TestServerBox::options()));
}

void tst_Glassel::init()
{
    // QSettings().clear() on the next line drops whatever the previous case left, so a case sees
    // only what window() stores for it.
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
    TestServerBox::useTestPorts(); // and no update cloud: no host is set
    // Copied into a local so the lambda captures an address by value, not this, since it runs in
    // the box's thread.
    const QHostAddress client = m_client;
    m_sim.run([client](ServerBoxSim &sim) {
        // The default boat and config, with no faults and no recorded calls or frames, so calls()
        // and registered() see only this case's traffic.
        sim.boat()->loadScenario(BoatState::defaultScenario());
        sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
        sim.rpc()->dispatcher()->clearFaults();
        sim.rpc()->dispatcher()->clearCalls();
        sim.configLink()->setFault({});
        sim.configLink()->clearRecords();
        // With no font file, a window shows the default family unless the case serves one.
        sim.media()->removeFile(QStringLiteral("instrument.ttf"));
        // Heartbeats go straight to the client on the heartbeat port with no multicast. The 100 ms
        // interval matches options().discovery.tickMs.
        sim.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort}});
        sim.discovery()->setMulticastGroup(QHostAddress());
        sim.discovery()->setInterval(100);
        sim.discovery()->applyScenario(QStringLiteral("server-display"));
    });
    m_closer = std::make_unique<ModalCloser>();
}

void tst_Glassel::cleanup()
{
    // The closer goes before the box is touched, in the reverse order of init.
    m_closer.reset();
    m_sim.run([](ServerBoxSim &sim) {
        // Undo what cases may leave behind: a silent discovery, a config link fault, open link
        // clients.
        sim.discovery()->setSilent(false);
        sim.configLink()->setFault({});
        sim.configLink()->closeClients();
        // Port 0 means the config link is not listening, as after a case that stopped it and then
        // failed before starting it again.
        if (sim.configLink()->port() == 0)
            sim.configLink()->start(sim.address());
    });
    // The pages replaced last go before the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// pollAfterMs 300 and removeAfterMs 600 against a 100 ms heartbeat let a lost server drop out
// within a second. networkCheckMs 700 is the 0.7 s after which startsOnStatusPage expects the
// time-out text.
PadInstrument::Options tst_Glassel::options() const
{
    PadInstrument::Options options;
    options.discovery.bindAddress = m_client;
    options.discovery.multicastGroup = QHostAddress();
    options.discovery.tickMs = 100;
    options.discovery.pollAfterMs = 300;
    options.discovery.removeAfterMs = 600;
    options.discovery.multipleServersMs = 300;
    options.networkCheckMs = 700;
    options.setupCheckMs = 300;
    options.link.retryIntervalMs = 60000; // a lost link stays lost within a case unless it says otherwise
    // Starting a program reports failure and starts nothing, unless a case sets its own function,
    // as the device update cases do.
    options.notifier.startDetached = [](const QString &, const QStringList &) { return false; };
    options.notifier.timeoutMs = 500;
    options.followSystemNetwork = false; // the cases feed the network state themselves
    return options;
}

std::unique_ptr<PadInstrument> tst_Glassel::window(const QString &serial, bool muroStored, bool muroFlag,
                                                   const std::optional<PadInstrument::Options> &windowOptions)
{
    {
        // The settings are written before the window is built, so the window finds them when it
        // starts.
        QSettings settings;
        settings.beginGroup(PadInstrument::settingsGroup());
        // A null serial leaves the key alone. Since init cleared the settings, such a window
        // starts with no stored screen. muro is written only when true; otherwise the key stays
        // absent.
        if (!serial.isNull())
            settings.setValue(QStringLiteral("serial"), serial);
        if (muroStored)
            settings.setValue(QStringLiteral("muro"), true);
    }
    // muroFlag is the command-line flag, separate from the stored muro setting.
    // settingsOnDestruction sets the two differently. Without windowOptions, the window gets
    // options().
    auto padInstrument = std::make_unique<PadInstrument>(muroFlag, windowOptions.value_or(options()));
    // The network state is fed before show, so the first network check already sees Ethernet.
    padInstrument->networkInfo()->evaluate({ethernet()});
    padInstrument->show();
    return padInstrument;
}

std::unique_ptr<PadInstrument> tst_Glassel::shownScreen(const QString &serial,
                                                        const std::optional<PadInstrument::Options> &windowOptions)
{
    // A stored screen is never muro here. The window is shown once the container is the current
    // page, or after 10 s gives nullptr, which each caller checks with QVERIFY.
    std::unique_ptr<PadInstrument> padInstrument = window(serial, false, false, windowOptions);
    if (!QTest::qWaitFor(
            [&] {
                return padInstrument->instrumentContainer()
                    && padInstrument->currentPage() == padInstrument->instrumentContainer();
            },
            10000))
        return nullptr;
    return padInstrument;
}

QVector<RpcDispatcher::Call> tst_Glassel::calls(const QString &method)
{
    // The whole record is copied out of the box's thread and filtered here by method name.
    const QVector<RpcDispatcher::Call> all = m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
    QVector<RpcDispatcher::Call> matching;
    for (const RpcDispatcher::Call &call : all) {
        if (call.method == method)
            matching << call;
    }
    return matching;
}

bool tst_Glassel::registered(const QString &text)
{
    // Frames of command 0xA7 whose payload equals the serialized text, compared as a whole.
    const QVector<ConfigLinkService::Frame> frames = m_sim.get<QVector<ConfigLinkService::Frame>>(
        [](ServerBoxSim &sim) { return sim.configLink()->frames(); });
    const QByteArray payload = registration(text);
    return std::any_of(frames.cbegin(), frames.cend(), [&payload](const ConfigLinkService::Frame &frame) {
        return frame.command == 0xA7 && frame.payload == payload;
    });
}

void tst_Glassel::pushNotification(quint8 command, int times)
{
    // All notifications are pushed within one run, back to back in the box's thread, which lets
    // reloadsCoalesce send three before the window reacts.
    m_sim.run([command, times](ServerBoxSim &sim) {
        for (int i = 0; i < times; ++i)
            sim.configLink()->pushNotification(command);
    });
}

void tst_Glassel::loadScenario(const QByteArray &scenario)
{
    // QVERIFY in a helper returns only from the helper. The calling case goes on, though it is
    // already marked failed.
    QVERIFY(m_sim.get<bool>([scenario](ServerBoxSim &sim) { return sim.boat()->loadScenario(scenario); }));
}

QString tst_Glassel::storedSerial()
{
    // An absent key gives an empty string. invalidScreens tells "stored empty" from "absent" with
    // contains().
    QSettings settings;
    settings.beginGroup(PadInstrument::settingsGroup());
    return settings.value(QStringLiteral("serial")).toString();
}

void tst_Glassel::startsOnStatusPage()
{
    // No heartbeats, so no server is ever found and the status page stays.
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    std::unique_ptr<PadInstrument> padInstrument = window(QString());
    QCOMPARE(padInstrument->objectName(), QStringLiteral("Instrument"));
    QCOMPARE(padInstrument->windowTitle(), QStringLiteral("tst_glassel - v3.6.0"));
    // The window opens at 1024 x 768. reloadsCoalesce relies on this model size when it checks the
    // scale factors.
    QCOMPARE(padInstrument->size(), QSize(1024, 768));
    QCOMPARE(padInstrument->minimumSize(), QSize(384, 288));
    QVERIFY(padInstrument->testAttribute(Qt::WA_AcceptTouchEvents));
    QCOMPARE(padInstrument->currentPage(), padInstrument->statusScreen());
    QCOMPARE(padInstrument->statusScreen()->statusText(), connectingText);
    // With no screen and no muro, the window starts in the night scheme: black window palette.
    QCOMPARE(padInstrument->background(), Night);
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::black));

    // No server 0.7 s after the start: the time-out warning.
    QTRY_COMPARE_WITH_TIMEOUT(padInstrument->statusScreen()->statusText(), timeoutText, 5000);
    // No network at all: that warning, and the check starts again.
    padInstrument->networkInfo()->evaluate({});
    QVERIFY(padInstrument->statusScreen()->statusText().contains(QLatin1String("No local network available.")));
    // Found by object name; a rename in the window turns this into a null pointer and fails the
    // QVERIFY.
    auto *networkTimer = padInstrument->findChild<QTimer *>(QStringLiteral("networkTimer"));
    QVERIFY(networkTimer && networkTimer->isActive());
    padInstrument->networkInfo()->evaluate({ethernet()});
    QCOMPARE(padInstrument->statusScreen()->statusText(), connectingText);

    // A resize without an instrument page reloads nothing.
    padInstrument->resize(800, 600);
    // The timer is dereferenced without a check, so it must exist even before any instrument page
    // was built.
    QVERIFY(!padInstrument->findChild<QTimer *>(QStringLiteral("reloadTimer"))->isActive());
}

void tst_Glassel::storedScreen_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("layoutType");
    QTest::addColumn<int>("position");
    // Each stored serial gives its layout with the orientation letter and its position from the
    // default boat. For example, VEK-10231 is landscape at position 1, so it is read as KR508L,
    // monitor 1.
    QTest::newRow("landscape display") << "VEK-10231" << "KR508L" << 1;
    QTest::newRow("portrait display") << "VEK-10472" << "KR508P" << 2;
    QTest::newRow("this computer") << "Glassel-1L" << "KR508L" << 4;
}

void tst_Glassel::storedScreen()
{
    QFETCH(QString, serial);
    QFETCH(QString, layoutType);
    QFETCH(int, position);

    // The capture starts before the window, so the lines logged at start-up are in it.
    LogCapture log;
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(serial);
    QVERIFY(padInstrument);
    QCOMPARE(padInstrument->serial(), serial);
    QCOMPARE(padInstrument->layoutType(), layoutType);
    QCOMPARE(padInstrument->position(), position);
    QCOMPARE(padInstrument->instrumentContainer()->objectName(), QStringLiteral("instrumentContainer"));
    MainInstrumentView *view = padInstrument->instrumentView();
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), padInstrument->instrumentContainer());
    QCOMPARE(view->layoutType(), layoutType);
    QVERIFY(!view->placedElements().isEmpty());
    QVERIFY(!padInstrument->selection());
    // All three clients must point at the box found by discovery.
    QCOMPARE(ConfigManager::serverAddress(), m_box);
    QCOMPARE(ServerInterface::serverAddress(), m_box);
    QCOMPARE(smallDataClient::serverAddress(), m_box);

    // Registered for the screen's notifications; its monitor read.
    QTRY_VERIFY(registered(serial));
    // "VEK" is the registration the selection makes (see selectionLists); a stored screen does not
    // make it.
    QVERIFY(!registered(QStringLiteral("VEK")));
    const QVector<RpcDispatcher::Call> reads = calls(QStringLiteral("getMonitorConfig"));
    QVERIFY(!reads.isEmpty());
    // The first monitor read names the layout with its orientation letter and the position, e.g.
    // {"layoutType":"KR508L","monitorNr":1}.
    QCOMPARE(reads.first().params, (json {{"layoutType", layoutType.toStdString()}, {"monitorNr", position}}));
    // Exactly one reload at start-up; a second line would mean a duplicate build.
    QCOMPARE(log.lines().count(QStringLiteral("Instrument reloaded after settings changed")), 1);
    // No user font on the server: the default family.
    QTRY_VERIFY(!log.startingWith(QStringLiteral("FileLoader: download error:")).isEmpty());
    QCOMPARE(view->fontFamily(), QStringLiteral("DejaVuSans"));
    QCOMPARE(storedSerial(), serial);
}

void tst_Glassel::selectionLists_data()
{
    QTest::addColumn<bool>("odd");
    QTest::addColumn<QStringList>("serials");
    // The default boat offers four screens, "Glassel-1L" included.
    QTest::newRow("default boat") << false
                                  << QStringList {"Glassel-1L", "VEK-10231", "VEK-10472", "VEK-30118"};
    // No location, no model or position 0: not offered.
    QTest::newRow("odd screens") << true
                                 << QStringList {"Glassel-1L", "NEG-1", "NOORI-1", "ONE-1", "RICH-1",
                                                 "VEK-10231", "VEK-10472", "VEK-30118", "vek-20001"};
}

void tst_Glassel::selectionLists()
{
    QFETCH(bool, odd);
    QFETCH(QStringList, serials);
    // The scenario is loaded before the window, so the first list the window reads already holds
    // the odd screens.
    if (odd)
        loadScenario(oddScreensScenario());

    LogCapture log;
    std::unique_ptr<PadInstrument> padInstrument = window(QString());
    // No serial is stored, so the selection must open on its own once the server is found.
    QTRY_VERIFY_WITH_TIMEOUT(padInstrument->selection(), 10000);
    ScreenSelection *selection = padInstrument->selection();
    QCOMPARE(padInstrument->currentPage(), selection);
    QVERIFY(log.contains(QStringLiteral("No screen configured, opening selection")));
    QVERIFY(log.contains(QStringLiteral("Screen selection")));
    // The selection registers "VEK" rather than a serial.
    QTRY_VERIFY(registered(QStringLiteral("VEK")));
    // Order is part of the comparison: the lists expect the upper-case serials before "vek-20001".
    QCOMPARE(selectionSerials(selection), serials);
    QVERIFY(!selection->rootObject()->property("muromode").toBool());
    // Nothing chosen: no row is red.
    QTRY_VERIFY(findQuickItem(selection, QStringLiteral("screenName_VEK-10231")));
    QCOMPARE(findQuickItem(selection, QStringLiteral("screenName_VEK-10231"))->property("color").value<QColor>(),
             QColor(Qt::white));
    if (odd) {
        QQuickItem *markup = findQuickItem(selection, QStringLiteral("screenName_RICH-1"));
        QVERIFY(markup);
        QCOMPARE(markup->property("text").toString(), QStringLiteral("<b>x</b>"));
        QCOMPARE(markup->property("textFormat").toInt(), 0); // Text.PlainText
    }

    // A tap chooses the screen and stores it.
    QVERIFY(QTest::qWaitForWindowExposed(padInstrument.get()));
    // The tap goes to the row item, not to the name text inside it.
    clickQuickItem(selection, findQuickItem(selection, QStringLiteral("screenRow_VEK-10472")));
    QTRY_VERIFY(padInstrument->instrumentView());
    QCOMPARE(padInstrument->currentPage(), padInstrument->instrumentContainer());
    QVERIFY(!padInstrument->selection());
    // VEK-10472 is the portrait screen at position 2, hence KR508P.
    QCOMPARE(padInstrument->layoutType(), QStringLiteral("KR508P"));
    QCOMPARE(storedSerial(), QStringLiteral("VEK-10472"));
}

void tst_Glassel::invalidScreens_data()
{
    QTest::addColumn<QString>("serial");
    // Position 0 and a one-character model are in the odd scenario; GONE-1 is in no scenario at
    // all.
    QTest::newRow("position 0") << "ZERO-1";
    QTest::newRow("one-character model") << "ONE-1";
    QTest::newRow("unknown to the server") << "GONE-1";
}

// A record the server answers that fails the check: the screen is forgotten
// and saved so, and the selection opens.
void tst_Glassel::invalidScreens()
{
    QFETCH(QString, serial);
    // The odd scenario is loaded for every row, so the same box answers all three.
    loadScenario(oddScreensScenario());
    LogCapture log;
    std::unique_ptr<PadInstrument> padInstrument = window(serial);
    QTRY_VERIFY_WITH_TIMEOUT(padInstrument->selection(), 10000);
    QCOMPARE(padInstrument->currentPage(), padInstrument->selection());
    QVERIFY(log.contains(QStringLiteral("Invalid screen configured, opening selection")));
    // The serial is emptied in the window too, not only in the settings.
    QCOMPARE(padInstrument->serial(), QString());
    QSettings settings;
    settings.beginGroup(PadInstrument::settingsGroup());
    // The key stays present with an empty value: the window stores the empty serial rather than
    // removing the key.
    QVERIFY(settings.contains(QStringLiteral("serial")));
    QCOMPARE(storedSerial(), QString());
    QVERIFY(!padInstrument->instrumentView());
}

void tst_Glassel::negativePositionAsksMonitorOne()
{
    loadScenario(oddScreensScenario());
    // NEG-1 is at -3 with Portrait: the window asks for monitor 1 and layout KR508P.
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("NEG-1"));
    QVERIFY(padInstrument);
    QCOMPARE(padInstrument->layoutType(), QStringLiteral("KR508P"));
    QCOMPARE(padInstrument->position(), 1);
    const QVector<RpcDispatcher::Call> reads = calls(QStringLiteral("getMonitorConfig"));
    QVERIFY(!reads.isEmpty());
    QCOMPARE(reads.first().params, (json {{"layoutType", "KR508P"}, {"monitorNr", 1}}));
}

// No orientation text: no letter, and a line that says so.
void tst_Glassel::emptyOrientation()
{
    loadScenario(oddScreensScenario());
    LogCapture log;
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("NOORI-1"));
    QVERIFY(padInstrument);
    QCOMPARE(padInstrument->layoutType(), QStringLiteral("KR508"));
    QCOMPARE(padInstrument->position(), 7);
    // Exactly one such line: the missing letter is logged once, not on each read.
    QCOMPARE(log.startingWith(QStringLiteral("PadInstrument: screen NOORI-1 has no orientation letter")).size(), 1);
}

void tst_Glassel::failedCallKeepsScreen_data()
{
    QTest::addColumn<bool>("silence");
    // Both rows make the first getInstrumentData bring no record: the box answers with an error,
    // or not at all.
    QTest::newRow("error answer") << false;
    QTest::newRow("no answer") << true;
}

// A call that brings no record says nothing about the screen: it stays
// chosen and stored.
void tst_Glassel::failedCallKeepsScreen()
{
    QFETCH(bool, silence);
    // A response gap of 500 ms notices the missing answer within the wait, and retries every 300
    // ms bring the link back before the 10 s run out.
    PadInstrument::Options windowOptions = options();
    windowOptions.link.responseGapMs = 500;
    windowOptions.link.retryIntervalMs = 300;
    if (silence) {
        ConfigLinkService::Fault fault;
        fault.kind = ConfigLinkService::Fault::Silence;
        fault.command = 0x5C; // the first request: "getInstrumentData"
        // Only one frame of this command goes unanswered; later requests are answered again, so
        // the screen can come back.
        fault.remaining = 1;
        m_sim.run([fault](ServerBoxSim &sim) { sim.configLink()->setFault(fault); });
    } else {
        // This fault stays for the rest of the case; only the next init clears it.
        RpcFaults::set(m_sim, QStringLiteral("getInstrumentData"), RpcFaults::errorObject(1));
    }

    LogCapture log;
    std::unique_ptr<PadInstrument> padInstrument = window(QStringLiteral("VEK-10231"), false, false, windowOptions);
    // The log line is the sign that the window gave up on the record without treating the screen
    // as invalid.
    QTRY_VERIFY_WITH_TIMEOUT(!log.startingWith(QStringLiteral("PadInstrument: no record of screen VEK-10231")).isEmpty(),
                             10000);
    QCOMPARE(padInstrument->serial(), QStringLiteral("VEK-10231"));
    QCOMPARE(storedSerial(), QStringLiteral("VEK-10231"));
    QVERIFY(!log.contains(QStringLiteral("Invalid screen configured, opening selection")));

    if (silence) {
        // The link went with the answer: the status page shows until it is
        // back, then the screen.
        QTRY_VERIFY_WITH_TIMEOUT(padInstrument->instrumentView(), 10000);
        QCOMPARE(padInstrument->currentPage(), padInstrument->instrumentContainer());
        return;
    }
    // With an error answer the selection opens, yet the serial stays stored.
    QTRY_VERIFY(padInstrument->selection());
    QCOMPARE(padInstrument->currentPage(), padInstrument->selection());
    // Back returns to the stored screen.
    QVERIFY(pressKey(padInstrument.get(), Qt::Key_Back));
    QTRY_VERIFY(padInstrument->instrumentView());
    QCOMPARE(padInstrument->currentPage(), padInstrument->instrumentContainer());
    // The landscape screen at position 1, the same as before the failed call.
    QCOMPARE(padInstrument->layoutType(), QStringLiteral("KR508L"));
}

// A reload whose calls fail keeps the last position and monitor
// configuration.
void tst_Glassel::failedReadKeepsConfig()
{
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10472"));
    QVERIFY(padInstrument);
    // Taken before the faults are set, so it is the last good monitor configuration.
    const QVariantMap config = padInstrument->monitorConfig();
    // Monitor 2's DayBackground in the default config.
    QCOMPARE(config.value(QStringLiteral("DayBackground")).toString(), QStringLiteral("#c0c0c0"));
    RpcFaults::set(m_sim, QStringLiteral("getInstrumentData"), RpcFaults::errorObject(1));
    RpcFaults::set(m_sim, QStringLiteral("getMonitorConfig"), RpcFaults::errorObject(1));
    LogCapture log;
    // Notification 0x80 makes the window reload; reloadsCoalesce shows each one logs "Server
    // requested configuration reload".
    pushNotification(0x80);
    QTRY_VERIFY(log.contains(QStringLiteral("Instrument reloaded after settings changed")));
    QCOMPARE(padInstrument->position(), 2);
    QCOMPARE(padInstrument->monitorConfig(), config);
    // The failed monitor read is logged and the earlier configuration kept.
    QVERIFY(!log.startingWith(QStringLiteral("PadInstrument: no configuration of monitor 2")).isEmpty());
    QCOMPARE(padInstrument->currentPage(), padInstrument->instrumentContainer());
}

// Three reload notifications, or a burst of resizes, rebuild the dashboard
// once.
void tst_Glassel::reloadsCoalesce()
{
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("Glassel-1L"));
    QVERIFY(padInstrument);
    auto *reloadTimer = padInstrument->findChild<QTimer *>(QStringLiteral("reloadTimer"));
    QVERIFY(reloadTimer);
    // Reloads are delayed 200 ms; every notification or resize within that time is folded into one
    // rebuild.
    QCOMPARE(reloadTimer->interval(), 200);
    // Waits until the start-up reload is over, so it is not counted below.
    QTRY_VERIFY(!reloadTimer->isActive());
    // Cleared so the monitor reads counted below are only this case's reloads.
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    QSignalSpy reloads(reloadTimer, &QTimer::timeout);
    LogCapture log;

    // All three land within the 200 ms delay. Each is logged, yet the timer fires once and reads
    // the monitor once.
    pushNotification(0x80, 3);
    QTRY_COMPARE(log.lines().count(QStringLiteral("ConfigManager - Server requested configuration reload")), 3);
    QTRY_COMPARE(reloads.count(), 1);
    QVERIFY(!reloadTimer->isActive());
    QCOMPARE(calls(QStringLiteral("getMonitorConfig")).size(), 1);

    // Three resizes of a shown window, each logged, all within one delay: one more rebuild, two in
    // all.
    padInstrument->resize(900, 700);
    padInstrument->resize(1000, 750);
    padInstrument->resize(1100, 800);
    QTRY_COMPARE(log.startingWith(QStringLiteral("Resizing to")).size(), 3);
    QTRY_COMPARE(reloads.count(), 2);
    QVERIFY(!reloadTimer->isActive());
    QCOMPARE(calls(QStringLiteral("getMonitorConfig")).size(), 2);
    // Built for the last size, on the 1024 x 768 model.
    QCOMPARE(padInstrument->instrumentView()->horizontalScale(), 1100.0 / 1024.0);
    // Worked out: 1100 / 1024 ≈ 1.074 across and 800 / 768 ≈ 1.042 down; the view uses the size
    // set last.
    QCOMPARE(padInstrument->instrumentView()->verticalScale(), 800.0 / 768.0);
}

void tst_Glassel::pressAndHoldTapAndBack()
{
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"));
    QVERIFY(padInstrument);
    // The signal is emitted by hand. The view goes and the selection shows before emit returns,
    // which is why nothing here waits.
    emit padInstrument->instrumentView()->PressAndHold(1);
    QVERIFY(padInstrument->selection());
    QVERIFY(!padInstrument->instrumentView());
    QCOMPARE(padInstrument->currentPage(), padInstrument->selection());
    ScreenSelection *selection = padInstrument->selection();
    QTRY_VERIFY(findQuickItem(selection, QStringLiteral("screenName_VEK-10231")));
    // The stored screen's name is red, the others white.
    QCOMPARE(findQuickItem(selection, QStringLiteral("screenName_VEK-10231"))->property("color").value<QColor>(),
             QColor(Qt::red));
    QCOMPARE(findQuickItem(selection, QStringLiteral("screenName_VEK-10472"))->property("color").value<QColor>(),
             QColor(Qt::white));

    // A reload while the selection shows builds the list again.
    QPointer<ScreenSelection> first = selection;
    pushNotification(0x80);
    // The window replaces the selection object; QPointer first turns null once the old one is
    // deleted, which happens later, so both lines wait.
    QTRY_VERIFY(padInstrument->selection() && padInstrument->selection() != first);
    QTRY_VERIFY(!first);

    // Back returns to the stored screen.
    QVERIFY(pressKey(padInstrument.get(), Qt::Key_Back));
    // Back builds the view before pressKey returns.
    QVERIFY(padInstrument->instrumentView());
    QCOMPARE(padInstrument->currentPage(), padInstrument->instrumentContainer());
    QCOMPARE(padInstrument->layoutType(), QStringLiteral("KR508L"));

    // A tap on another screen shows that one.
    emit padInstrument->instrumentView()->PressAndHold(3);
    selection = padInstrument->selection();
    QVERIFY(selection);
    QVERIFY(QTest::qWaitForWindowExposed(padInstrument.get()));
    QTRY_VERIFY(findQuickItem(selection, QStringLiteral("screenRow_VEK-30118")));
    clickQuickItem(selection, findQuickItem(selection, QStringLiteral("screenRow_VEK-30118")));
    QVERIFY(padInstrument->instrumentView());
    // VEK-30118 is ZA36L at position 3 in the default boat.
    QCOMPARE(padInstrument->layoutType(), QStringLiteral("ZA36L"));
    QCOMPARE(padInstrument->position(), 3);
    QCOMPARE(storedSerial(), QStringLiteral("VEK-30118"));
}

void tst_Glassel::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("withSelection"); // the selection shows, no screen stored
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<bool>("closes");
    // Each row gives the log line the key writes (none for an ordinary letter) and whether the
    // window closes. Only Back closes it, on the status page and in a selection with no screen
    // stored.
    QTest::newRow("Menu") << int(Qt::Key_Menu) << false << "[[Menu button]]" << false;
    QTest::newRow("TopMenu") << int(Qt::Key_TopMenu) << false << "[[Top menu button]]" << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false << "[[ESC button]]" << false;
    QTest::newRow("other") << int(Qt::Key_A) << false << QString() << false;
    QTest::newRow("Back on the status page") << int(Qt::Key_Back) << false << "[[Back button]]" << true;
    QTest::newRow("Back in the selection without a screen") << int(Qt::Key_Back) << true << "[[Back button]]"
                                                            << true;
}

void tst_Glassel::keys()
{
    QFETCH(int, key);
    QFETCH(bool, withSelection);
    QFETCH(QString, logLine);
    QFETCH(bool, closes);
    // Without heartbeats the status page stays, so the key goes to that page.
    if (!withSelection)
        m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    std::unique_ptr<PadInstrument> padInstrument = window(QString());
    if (withSelection)
        QTRY_VERIFY_WITH_TIMEOUT(padInstrument->selection(), 10000);
    // Kept to check below that no key changes the current page.
    QWidget *page = padInstrument->currentPage();
    LogCapture log;
    // Every key is taken, Key_A included.
    QVERIFY(pressKey(padInstrument.get(), key));
    // At most one "[[" line per key press.
    QCOMPARE(log.startingWith(QStringLiteral("[[")), logLine.isEmpty() ? QStringList() : QStringList {logLine});
    QCOMPARE(padInstrument->isVisible(), !closes);
    QCOMPARE(padInstrument->currentPage(), page);
}

// The switch in the selection: on gives the e-paper day scheme at once and
// monochrome dashboards, off the night scheme; each change is stored.
void tst_Glassel::muroSwitch()
{
    // White as the day background of monitor 4 gives this screen the Day scheme at start, as the
    // "computer, white day" row of backgrounds shows.
    m_sim.run([](ServerBoxSim &sim) {
        sim.dashboard()->writeMonitorConfig({{"monitorNr", 4}, {"name", "DayBackground"}, {"value", "white"}});
    });
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("Glassel-1L"));
    QVERIFY(padInstrument);
    QCOMPARE(padInstrument->background(), Day);
    // 100 here; 500 in the e-paper scheme, as checked further down.
    QCOMPARE(padInstrument->instrumentView()->refreshInterval(), 100);
    emit padInstrument->instrumentView()->PressAndHold(1);
    QVERIFY(QTest::qWaitForWindowExposed(padInstrument.get()));

    LogCapture log;
    for (const bool on : {true, false}) {
        ScreenSelection *selection = padInstrument->selection();
        QVERIFY(selection);
        QQuickItem *muroSwitch = findQuickItem(selection, QStringLiteral("muroSwitch"));
        QVERIFY(muroSwitch);
        clickQuickItem(selection, muroSwitch, 0.1);
        // The switch replaces the selection, so the old pointer must differ once the change is
        // done.
        QTRY_VERIFY(padInstrument->selection() != selection);
        QCOMPARE(padInstrument->isMuro(), on);
        QCOMPARE(padInstrument->background(), on ? MonoDay : Night);
        // Both the style sheet and the palette must follow the scheme; backgrounds checks the
        // sheets character for character.
        QCOMPARE(qApp->styleSheet(), PadInstrument::styleSheet(on ? MonoDay : Night));
        QCOMPARE(QApplication::palette().color(QPalette::Window), on ? QColor(Qt::white) : QColor(Qt::black));
        QVERIFY(log.contains(on ? QStringLiteral("Muro mode changed to true")
                                : QStringLiteral("Muro mode changed to false")));
        QSettings settings;
        settings.beginGroup(PadInstrument::settingsGroup());
        QCOMPARE(settings.value(QStringLiteral("muro")).toBool(), on);
        // The new selection draws in the new scheme.
        ScreenSelection *next = padInstrument->selection();
        QCOMPARE(next->rootObject()->property("muromode").toBool(), on);
        QCOMPARE(next->quickWindow()->color(), on ? QColor(Qt::white) : QColor(Qt::black));
        QVERIFY(QTest::qWaitForWindowExposed(padInstrument.get()));
        // After switching on, the case goes back to the screen to see it monochrome, then opens
        // the selection again for the pass that switches off.
        if (on) {
            // The screen in the e-paper scheme: monochrome, its day background.
            QVERIFY(pressKey(padInstrument.get(), Qt::Key_Back));
            QVERIFY(padInstrument->instrumentView());
            QCOMPARE(padInstrument->instrumentView()->refreshInterval(), 500);
            QCOMPARE(padInstrument->background(), MonoDay);
            emit padInstrument->instrumentView()->PressAndHold(1);
        }
    }
}

void tst_Glassel::backgrounds_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("muro");
    QTest::addColumn<QString>("dayBackground");
    QTest::addColumn<int>("level"); // the ambient light of the screen's position
    QTest::addColumn<int>("expected");

    // What the table expects: a display unit follows its light (8000 Day, 5000 Night, whatever the
    // day colour); the lower-case prefix ignores the light and follows white; this computer
    // follows white against grey; muro turns these into MonoDay or MonoNight.
    QTest::newRow("display unit in bright light") << "VEK-10231" << false << "" << 8000 << int(Day);
    QTest::newRow("display unit in the dark, white day") << "VEK-10231" << false << "white" << 5000 << int(Night);
    QTest::newRow("lower-case prefix in bright light") << "vek-20001" << false << "" << 8000 << int(Night);
    QTest::newRow("lower-case prefix, white day") << "vek-20001" << false << "white" << 5000 << int(Day);
    QTest::newRow("computer, white day") << "Glassel-1L" << false << "white" << 8000 << int(Day);
    QTest::newRow("computer, grey day") << "Glassel-1L" << false << "#c0c0c0" << 8000 << int(Night);
    QTest::newRow("muro, white day") << "Glassel-1L" << true << "white" << 5000 << int(MonoDay);
    QTest::newRow("muro display unit in bright light") << "VEK-10231" << true << "" << 8000 << int(MonoNight);
}

void tst_Glassel::backgrounds()
{
    QFETCH(QString, serial);
    QFETCH(bool, muro);
    QFETCH(QString, dayBackground);
    QFETCH(int, level);
    QFETCH(int, expected);

    loadScenario(oddScreensScenario());
    // The screen's position in the odd scenario: Glassel-1L is 4, vek-20001 is 3 (any "vek"
    // prefix), otherwise 1 for VEK-10231.
    const int position = serial == QLatin1String("Glassel-1L") ? 4 : serial.startsWith(QLatin1String("vek")) ? 3 : 1;
    const std::string day = dayBackground.toStdString();
    // Copies are captured because the lambda runs in the box's thread; day is a std::string so it
    // goes straight into the json.
    m_sim.run([position, day, level](ServerBoxSim &sim) {
        sim.dashboard()->writeMonitorConfig({{"monitorNr", position}, {"name", "DayBackground"}, {"value", day}});
        sim.backlight()->setLevels(position, level, level, 100);
    });
    std::unique_ptr<PadInstrument> padInstrument = window(serial, muro);
    QTRY_VERIFY_WITH_TIMEOUT(padInstrument->instrumentView(), 10000);
    // The window and the view must agree on the scheme.
    QCOMPARE(int(padInstrument->background()), expected);
    QCOMPARE(padInstrument->instrumentView()->background(), expected);

    const bool light = expected == Day || expected == MonoDay;
    const QPalette palette = QApplication::palette();
    // All three colour groups, so inactive and disabled widgets follow the scheme too.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(palette.color(group, QPalette::Window), light ? QColor(Qt::white) : QColor(Qt::black));
        QCOMPARE(palette.color(group, QPalette::WindowText), light ? QColor(Qt::black) : QColor(Qt::white));
    }
    const QString night = QStringLiteral(" QWidget#Instrument { background-color: #000; }  QDialog { "
                                         "background-color: #505050; color: white; }  QGroupBox { "
                                         "background-color: #464646; } ");
    // Unlike monoDay, the Day sheet keeps a black instrument background while the palette turns
    // white.
    const QString dayLight = QStringLiteral(" QWidget#Instrument { background-color: #000; }  QDialog { "
                                            "background-color: #f6f6f6; color: black; }  QGroupBox { "
                                            "background-color: #f6f6f6; } ");
    const QString monoDay = QStringLiteral(" QWidget#Instrument { background-color: #fff; }  QDialog { "
                                           "background-color: #f6f6f6; color: black; }  QGroupBox { "
                                           "background-color: #f6f6f6; } ");
    const QString sheet = expected == Day ? dayLight : expected == MonoDay ? monoDay : night;
    // The three sheets differ only in colour codes and words of equal length, so all three have
    // 144 characters and one check covers whichever is chosen.
    QCOMPARE(sheet.size(), 144);
    QCOMPARE(qApp->styleSheet(), sheet);
}

// A display unit's screen follows the ambient light after the first
// decision; in the e-paper scheme the light changes nothing.
void tst_Glassel::ambientLight()
{
    // Position 1 at level 5000 gives Night for VEK-10231 at start.
    m_sim.run([](ServerBoxSim &sim) { sim.backlight()->setLevels(1, 5000, 5000, 10); });
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"));
    QVERIFY(padInstrument);
    QCOMPARE(padInstrument->background(), Night);
    QCOMPARE(padInstrument->backlight()->position(), 1);
    m_sim.run([](ServerBoxSim &sim) { sim.backlight()->setLevels(1, 8000, 8000, 900); });
    // A change of light alone, with no reload, turns the scheme to Day within 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(padInstrument->background(), Day, 5000);
    QCOMPARE(padInstrument->instrumentView()->background(), int(Day));
    QCOMPARE(qApp->styleSheet(), PadInstrument::styleSheet(Day));
    m_sim.run([](ServerBoxSim &sim) { sim.backlight()->setLevels(1, 5000, 5000, 10); });
    QTRY_COMPARE_WITH_TIMEOUT(padInstrument->background(), Night, 5000);

    // In the e-paper scheme the ambient light no longer reaches the window.
    emit padInstrument->instrumentView()->PressAndHold(1);
    QVERIFY(QTest::qWaitForWindowExposed(padInstrument.get()));
    clickQuickItem(padInstrument->selection(),
                   findQuickItem(padInstrument->selection(), QStringLiteral("muroSwitch")), 0.1);
    QTRY_VERIFY(padInstrument->isMuro());
    QCOMPARE(padInstrument->background(), MonoDay);
    // The backlight's signal is emitted by hand; in the e-paper scheme the window ignores it.
    emit padInstrument->backlight()->changeBackground(Night);
    QCOMPARE(padInstrument->background(), MonoDay);
}

void tst_Glassel::setupOverlay()
{
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"));
    QVERIFY(padInstrument);
    QVERIFY(!padInstrument->setupHelp());

    // The box announces the setup mode itself.
    LogCapture log;
    // The box switches the mode itself; nothing is sent from the window.
    m_sim.run([](ServerBoxSim &sim) { sim.setupPages()->setRuntimeData("ScreenMode", "setup"); });
    QTRY_VERIFY(padInstrument->setupHelp());
    SetupHelpScreen *help = padInstrument->setupHelp();
    QVERIFY(help->isVisible());
    QCOMPARE(help->size(), padInstrument->size());
    // The point is the middle of the 1024 x 768 window, so the overlay lies on top of the
    // dashboard.
    QVERIFY(help->isAncestorOf(padInstrument->childAt(512, 384))); // above the dashboard
    QCOMPARE(help->positionLabel()->text(), QStringLiteral("1"));
    // Position and location of VEK-10231 in the default boat.
    QCOMPARE(help->locationLabel()->text(), QStringLiteral("Mast"));
    QCOMPARE(help->serialLabel()->text(), QStringLiteral("VEK-10231"));
    QVERIFY(log.contains(QStringLiteral("changed ScreenMode to: \"setup\"")));

    // Read again every setup check while the mode lasts; it follows the window.
    m_sim.run([](ServerBoxSim &sim) {
        // Changed on the box only; the overlay picks it up on its next setup check, 300 ms apart
        // here.
        sim.dashboard()->writeInstrumentData({{"serial", "VEK-10231"}, {"name", "Location"}, {"value", "Mast top"}});
    });
    QTRY_COMPARE(help->locationLabel()->text(), QStringLiteral("Mast top"));
    padInstrument->resize(800, 600);
    QTRY_COMPARE(help->size(), QSize(800, 600));

    // Not over the selection, even while the mode lasts.
    emit padInstrument->instrumentView()->PressAndHold(1);
    QVERIFY(!padInstrument->setupHelp());
    // Waits for at least one more mode check after the selection opened, so the next line proves
    // the check does not bring the overlay back.
    const int checks = log.lines().count(QStringLiteral("changed ScreenMode to: \"setup\""));
    QTRY_VERIFY(log.lines().count(QStringLiteral("changed ScreenMode to: \"setup\"")) > checks);
    QVERIFY(!padInstrument->setupHelp());

    // Back to the screen: the overlay with it; gone with the mode.
    QVERIFY(pressKey(padInstrument.get(), Qt::Key_Back));
    // The overlay returns with the view, before pressKey returns, and keeps the location read
    // last.
    QVERIFY(padInstrument->setupHelp());
    QCOMPARE(padInstrument->setupHelp()->locationLabel()->text(), QStringLiteral("Mast top"));
    m_sim.run([](ServerBoxSim &sim) { sim.setupPages()->setRuntimeData("ScreenMode", "active"); });
    QTRY_VERIFY(!padInstrument->setupHelp());
}

void tst_Glassel::userFont_data()
{
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("logLine");
    // The resources must be registered before fontResource reads a ":/" path here.
    initMainInstrumentResources();
    QTest::newRow("font") << fontResource(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf")) << "DejaVu Sans"
                          << "User font family loaded from server: DejaVu Sans";
    // An empty array means nothing is served, so the download fails and the default family stays.
    QTest::newRow("404") << QByteArray() << "DejaVuSans" << "FileLoader: download error:";
    // Served but not a font: loading fails and the default family stays.
    QTest::newRow("garbage") << QByteArray("this is no font at all") << "DejaVuSans"
                             << "Error while loading user font";
}

void tst_Glassel::userFont()
{
    QFETCH(QByteArray, served);
    QFETCH(QString, family);
    QFETCH(QString, logLine);
    if (!served.isEmpty())
        m_sim.run([served](ServerBoxSim &sim) { sim.media()->setFile(QStringLiteral("instrument.ttf"), served); });
    LogCapture log;
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"));
    QVERIFY(padInstrument);
    QTRY_VERIFY(!log.startingWith(logLine).isEmpty());
    QCOMPARE(padInstrument->fontFamily(), family);
    QCOMPARE(padInstrument->instrumentView()->fontFamily(), family);
    // The font must have been asked for by its file name on every row, the failing ones included.
    const QStringList asked
        = m_sim.get<QStringList>([](ServerBoxSim &sim) { return sim.media()->requests(); });
    QVERIFY(asked.contains(QStringLiteral("instrument.ttf")));
}

// Every start of the screen fetches the font again; the same font is added
// once.
void tst_Glassel::userFontAddedOnce()
{
    const QByteArray font = fontResource(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
    m_sim.run([font](ServerBoxSim &sim) { sim.media()->setFile(QStringLiteral("instrument.ttf"), font); });
    LogCapture log;
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"));
    QVERIFY(padInstrument);
    QTRY_COMPARE(log.lines().count(QStringLiteral("User font family loaded from server: DejaVu Sans")), 1);
    // The id of the font added at the first start; the reload must not change it.
    const int id = UserFont::currentId();
    QVERIFY(id >= 0);
    // Selection and Back start the screen again, which fetches and logs the font a second time.
    emit padInstrument->instrumentView()->PressAndHold(1);
    QVERIFY(pressKey(padInstrument.get(), Qt::Key_Back));
    QTRY_COMPARE(log.lines().count(QStringLiteral("User font family loaded from server: DejaVu Sans")), 2);
    QCOMPARE(UserFont::currentId(), id);
    QCOMPARE(padInstrument->instrumentView()->fontFamily(), QStringLiteral("DejaVu Sans"));
}

void tst_Glassel::linkLossAndReturn()
{
    PadInstrument::Options windowOptions = options();
    // Retries every 300 ms let the link come back within the 5 s waits.
    windowOptions.link.retryIntervalMs = 300;
    // Setup mode is set before the window, so the overlay shows with the first screen.
    m_sim.run([](ServerBoxSim &sim) { sim.setupPages()->setRuntimeData("ScreenMode", "setup"); });
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"), windowOptions);
    QVERIFY(padInstrument);
    QVERIFY(padInstrument->setupHelp());

    // The spies watch the ConfigManager singleton, the same object for every window.
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    QSignalSpy back(ConfigManager::instance(), &ConfigManager::connectionToServer);
    // The box stops listening, so the link stays down until it is back.
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->stop(); });
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QCOMPARE(padInstrument->currentPage(), padInstrument->statusScreen());
    QVERIFY(!padInstrument->instrumentView());
    QVERIFY(!padInstrument->setupHelp());
    // A lost link sets no warning; the status page only says it is connecting.
    QCOMPARE(padInstrument->warningState(), 0);
    QCOMPARE(padInstrument->statusScreen()->statusText(), connectingText);

    // The link returns: the screen again.
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->start(sim.address()); });
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 5000);
    QTRY_VERIFY(padInstrument->instrumentView());
    QCOMPARE(padInstrument->currentPage(), padInstrument->instrumentContainer());
    // The overlay comes back with the screen, because the box is still in setup mode.
    QVERIFY(padInstrument->setupHelp());

    // A selection open when the link goes stays behind the status page and
    // shows again when it returns.
    emit padInstrument->instrumentView()->PressAndHold(1);
    QPointer<ScreenSelection> selection = padInstrument->selection();
    QVERIFY(selection);
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->stop(); });
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 2, 5000);
    QCOMPARE(padInstrument->currentPage(), padInstrument->statusScreen());
    QVERIFY(selection);
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->start(sim.address()); });
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 2, 5000);
    QTRY_VERIFY(padInstrument->selection());
    QCOMPARE(padInstrument->currentPage(), padInstrument->selection());
    // The selection is current again instead of a view.
    QVERIFY(!padInstrument->instrumentView());
}

void tst_Glassel::linkLostDuringOverlayRead_data()
{
    QTest::addColumn<bool>("shown"); // the overlay's refresh; else the first read, as it is made
    QTest::addColumn<bool>("close"); // the box closes the link; else it stays silent
    QTest::newRow("refresh, link closed") << true << true;
    QTest::newRow("refresh, link silent") << true << false;
    QTest::newRow("first read, link closed") << false << true;
    QTest::newRow("first read, link silent") << false << false;
}

// A box that restarts while the screen is in setup mode: the link goes while
// the overlay waits for the screen's record. The status page shows without
// the overlay, and the screen comes back with the link.
void tst_Glassel::linkLostDuringOverlayRead()
{
    QFETCH(bool, shown);
    QFETCH(bool, close);
    PadInstrument::Options windowOptions = options();
    windowOptions.link.responseGapMs = 500;
    windowOptions.link.retryIntervalMs = 300;
    if (shown)
        m_sim.run([](ServerBoxSim &sim) { sim.setupPages()->setRuntimeData("ScreenMode", "setup"); });
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"), windowOptions);
    QVERIFY(padInstrument);
    // No reload pending that would read the record first.
    QTRY_VERIFY(!padInstrument->findChild<QTimer *>(QStringLiteral("reloadTimer"))->isActive());
    QCOMPARE(padInstrument->setupHelp() != nullptr, shown);

    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    QSignalSpy back(ConfigManager::instance(), &ConfigManager::connectionToServer);
    // The next getInstrumentData loses the link: closed or silent, by the row.
    RpcFaults::loseLinkDuring(m_sim, QStringLiteral("getInstrumentData"), close);
    // Setup mode is set only after the fault is armed, so the overlay's first read is the one that
    // hits it.
    if (!shown)
        m_sim.run([](ServerBoxSim &sim) { sim.setupPages()->setRuntimeData("ScreenMode", "setup"); });
    QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), 5000);
    QCOMPARE(padInstrument->currentPage(), padInstrument->statusScreen());
    QVERIFY(!padInstrument->setupHelp());
    QVERIFY(!padInstrument->instrumentView());
    // The overlay objects are deleted later, so the case waits until none is left.
    QTRY_VERIFY(padInstrument->findChildren<SetupHelpScreen *>().isEmpty());
    // The fault still holds, so the link has not returned yet.
    QCOMPARE(back.count(), 0);

    // The box answers again: the screen, and the overlay over it.
    m_sim.run([](ServerBoxSim &sim) { sim.configLink()->setFault({}); });
    QTRY_VERIFY_WITH_TIMEOUT(!back.isEmpty(), 5000);
    QTRY_VERIFY(padInstrument->instrumentView());
    QCOMPARE(padInstrument->currentPage(), padInstrument->instrumentContainer());
    QTRY_VERIFY(padInstrument->setupHelp());
    QVERIFY(padInstrument->setupHelp()->isVisible());
    QCOMPARE(padInstrument->setupHelp()->positionLabel()->text(), QStringLiteral("1"));
    QCOMPARE(padInstrument->setupHelp()->locationLabel()->text(), QStringLiteral("Mast"));
}

// A warning while the screen is in setup mode: the next check of the mode
// leaves the warning in front.
void tst_Glassel::setupOverlayNotOverWarning()
{
    m_sim.run([](ServerBoxSim &sim) { sim.setupPages()->setRuntimeData("ScreenMode", "setup"); });
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"));
    QVERIFY(padInstrument);
    QVERIFY(padInstrument->setupHelp());
    LogCapture log;
    // The warning is emitted by hand, while the overlay shows.
    emit padInstrument->discovery()->multipleServers();
    QCOMPARE(padInstrument->currentPage(), padInstrument->statusScreen());
    // A mode check after the warning, which must not put the overlay back over it.
    QTRY_VERIFY(log.contains(QStringLiteral("changed ScreenMode to: \"setup\"")));
    QVERIFY(!padInstrument->setupHelp());
    QTRY_VERIFY(padInstrument->findChildren<SetupHelpScreen *>().isEmpty());
    QCOMPARE(padInstrument->statusScreen()->currentPage(), int(StatusScreen::MultipleServersPage));
    // 3 is the value both warnings cases expect while a warning page shows; a lost link gives 0.
    QCOMPARE(padInstrument->warningState(), 3);
}

void tst_Glassel::warnings_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("page");
    QTest::newRow("two servers") << "two-servers" << int(StatusScreen::MultipleServersPage);
    QTest::newRow("old display") << "old-display" << int(StatusScreen::IncompatibleDevicePage);
}

void tst_Glassel::warnings()
{
    QFETCH(QString, scenario);
    QFETCH(int, page);
    const QHostAddress second = TestAddress::host(TestAddress::GlasselSecondServer);
    const bool twoServers = scenario == QLatin1String("two-servers");
    // The lambda takes copies; it runs in the box's thread.
    m_sim.run([twoServers, second, scenario](ServerBoxSim &sim) {
        if (twoServers)
            sim.discovery()->setScenario(DiscoveryService::Scenario::TwoServers, second);
        else
            sim.discovery()->applyScenario(scenario);
    });
    std::unique_ptr<PadInstrument> padInstrument = window(QStringLiteral("VEK-10231"));
    // The warning comes from discovery, within 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(padInstrument->statusScreen()->currentPage(), page, 10000);
    QCOMPARE(padInstrument->currentPage(), padInstrument->statusScreen());
    QCOMPARE(padInstrument->warningState(), 3);
    QVERIFY(!padInstrument->instrumentView());

    // The warning stays while the network check runs on.
    padInstrument->networkInfo()->evaluate({});
    QCOMPARE(padInstrument->statusScreen()->currentPage(), page);

    // Closing the warning ends the program.
    auto *box = padInstrument->statusScreen()->page(page)->findChild<QMessageBox *>();
    QVERIFY(box);
    box->button(QMessageBox::Close)->click();
    QTRY_VERIFY(!padInstrument->isVisible());
}

// A server of another protocol: its warning on the status screen; the
// window's page stays.
void tst_Glassel::protocolMismatch()
{
    std::unique_ptr<PadInstrument> padInstrument = shownScreen(QStringLiteral("VEK-10231"));
    QVERIFY(padInstrument);
    // The signal is emitted on the singleton by hand; the window is expected to react before emit
    // returns.
    emit ConfigManager::instance()->serverProtocolMismatch();
    QCOMPARE(padInstrument->statusScreen()->currentPage(), int(StatusScreen::ProtocolWarningPage));
    // The warning shows on the status screen, which is not made the current page.
    QCOMPARE(padInstrument->currentPage(), padInstrument->instrumentContainer());
}

// The muro flag of the command line gives the e-paper day background until
// the first decision; the stored setting decides the scheme. The window
// stores its choice when it goes.
void tst_Glassel::settingsOnDestruction()
{
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    {
        LogCapture log;
        // No muro stored, but the command-line flag set: MonoDay at first, while isMuro stays
        // false.
        std::unique_ptr<PadInstrument> padInstrument = window(QStringLiteral("Glassel-1L"), false, true);
        QVERIFY(log.contains(QStringLiteral("PadInstrument: starting with background 17")));
        QCOMPARE(padInstrument->background(), MonoDay);
        QVERIFY(!padInstrument->isMuro());
        // Cleared while the window lives, so what is found after the block was written when the
        // window was destroyed.
        QSettings().clear();
    }
    QSettings settings;
    settings.beginGroup(PadInstrument::settingsGroup());
    QCOMPARE(settings.value(QStringLiteral("serial")).toString(), QStringLiteral("Glassel-1L"));
    QVERIFY(settings.contains(QStringLiteral("muro")));
    // The window writes muro even when it is false.
    QCOMPARE(settings.value(QStringLiteral("muro")).toBool(), false);
    settings.endGroup();

    // Cleared again so the next window starts from nothing but what window() stores.
    QSettings().clear();
    {
        // Stored muro with no serial: muro and MonoDay from the start.
        std::unique_ptr<PadInstrument> padInstrument = window(QString(), true);
        QVERIFY(padInstrument->isMuro());
        QCOMPARE(padInstrument->background(), MonoDay);
    }
    settings.beginGroup(PadInstrument::settingsGroup());
    QCOMPARE(settings.value(QStringLiteral("muro")).toBool(), true);
    // With no screen chosen, an empty serial is stored.
    QCOMPARE(settings.value(QStringLiteral("serial")).toString(), QString());
}

// An accepted device update starts the marovex that the build puts beside
// glassel, with "--update", and Glassel closes.
void tst_Glassel::deviceUpdateSuccessor()
{
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    // Declared before the window, so they outlive it and the reference capture of the start
    // function stays valid while the window lives.
    QString started;
    QStringList arguments;
    PadInstrument::Options windowOptions = options();
    // GLASSEL_EXECUTABLE and MAROVEX_EXECUTABLE come from the build; the successor is looked for
    // in Glassel's folder.
    windowOptions.notifier.programFolder = QFileInfo(QStringLiteral(GLASSEL_EXECUTABLE)).absolutePath();
    windowOptions.notifier.startDetached = [&](const QString &program, const QStringList &args) {
        started = program;
        arguments = args;
        return true;
    };
    std::unique_ptr<PadInstrument> padInstrument = window(QString(), false, false, windowOptions);
    // Called directly: the start, and the closing, happen before this returns.
    padInstrument->updateNotifier()->startDeviceUpdate();
    // Canonical paths resolve links and dots, so the check passes however the folder was spelled.
    QCOMPARE(QFileInfo(started).canonicalFilePath(), QFileInfo(QStringLiteral(MAROVEX_EXECUTABLE)).canonicalFilePath());
    QVERIFY(QFileInfo(started).isExecutable());
    QCOMPARE(arguments, QStringList {QStringLiteral("--update")});
    QVERIFY(!padInstrument->isVisible());
}

// A successor that cannot be started is logged and shown; Glassel stays.
void tst_Glassel::deviceUpdateStartFails()
{
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    // Dropped before any message box appears, so the box is still there for MessageBoxCatcher to
    // record.
    m_closer.reset();
    // An empty folder, so there is no program to start there.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    PadInstrument::Options windowOptions = options();
    windowOptions.notifier.programFolder = empty.path();
    windowOptions.notifier.startDetached = nullptr; // the real start
    std::unique_ptr<PadInstrument> padInstrument = window(QString(), false, false, windowOptions);
    MessageBoxCatcher catcher;
    LogCapture log;
    // Queued to the event loop, so the failure happens while QTRY_COMPARE runs events and the
    // catcher is already in place.
    QTimer::singleShot(0, padInstrument->updateNotifier(), &UpdateNotifier::startDeviceUpdate);
    QTRY_COMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes.first().title, QStringLiteral("Update"));
    QVERIFY(catcher.boxes.first().text.contains(QLatin1String("could not be started")));
    QCOMPARE(log.startingWith(QStringLiteral("UpdateNotifier: could not start")).size(), 1);
    // The failed start leaves the window open.
    QVERIFY(padInstrument->isVisible());
}

// Builds the application object for the widgets and runs every private slot in declared order.
QTEST_MAIN(tst_Glassel)
#include "tst_glassel.moc"
