#include "backlightoptions.h"
#include "blockingwait.h"
#include "bsfactor.h"
#include "buttonmmlist.h"
#include "childwidget.h"
#include "commitwidget.h"
#include "configdoublespinbox2.h"
#include "configlinkprotocol.h"
#include "configlinkservice.h"
#include "configmanager.h"
#include "configsensorwidget.h"
#include "configwin.h"
#include "discoveryservice.h"
#include "displaysetup.h"
#include "elementmenu.h"
#include "distancerun.h"
#include "globalstate.h"
#include "jsonrpcservice.h"
#include "linearcalibration.h"
#include "linearwizard.h"
#include "logcapture.h"
#include "manualcalibrationclock.h"
#include "marovex.h"
#include "marovexoptions.h"
#include "menumanager.h"
#include "networkinfo.h"
#include "pinsetup.h"
#include "qmlserverwatch.h"
#include "quickitems.h"
#include "racingpages.h"
#include "rpcdispatcher.h"
#include "rpcfaults.h"
#include "sensorcalibration.h"
#include "sensorpages.h"
#include "serverinterface.h"
#include "serverports.h"
#include "setuppages.h"
#include "shownbox.h"
#include "simthread.h"
#include "startinstrument.h"
#include "startline.h"
#include "startsettimewidget.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "twoboxes.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using Trigger = TwoBoxes::Trigger;

enum class Opened
{
    PinSetup, // the display list's PIN set-up (a box of its own)
    BacklightOptions, // the backlight page's group options (a box of its own)
    MarkWindow, // the racing page's mark window
    StartTimeWindow, // the racing page's start-time window
    LinearWizard, // the linear channel page's wizard (a window of its own)
};

enum class Chain
{
    FactoryReset, // Backup: the serial number, then the reset with it
    ValueName, // ValueEdit: is the name free, then the name written
    InterfaceAddress, // an interface's parameters: its address written, then its port
};


template<typename T>
T *shownWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(window); found && shownBox(found))
            return found;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Opened)
Q_DECLARE_METATYPE(Chain)

// Marovex when the server its code acts for goes (another server found, the
// settings lock at a reconnect): windows a page opened, a run of writes
// under way and QML chains of requests write nothing more to either box,
// and the user is told when something the user asked for was not stored.
class tst_ServerGone : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void closingWrites_data();
    void closingWrites();
    void pageBuiltAcrossServerChange_data();
    void pageBuiltAcrossServerChange();
    void windowOfClosedPage_data();
    void windowOfClosedPage();
    void distanceRunAccept_data();
    void distanceRunAccept();
    void qmlChain_data();
    void qmlChain();
    void storedOnLeaving_data();
    void storedOnLeaving();

private:
    QStringList calls(SimThread &sim, const QStringList &methods);
    void clearCalls();
    bool answersHeld(Trigger trigger, Marovex &window, const QStringList &methods, const std::function<void()> &step);

    TwoBoxes m_boxes {TestAddress::ServerGoneBox, TestAddress::ServerGoneClient, TestAddress::ServerGoneOtherBox};
    SimThread &m_sim = m_boxes.sim();
    SimThread &m_other = m_boxes.other();
    const QHostAddress m_box = m_boxes.box();
    const QHostAddress m_otherBox = m_boxes.otherBox();
};

void tst_ServerGone::initTestCase()
{
    QVERIFY(m_boxes.start(QStringLiteral("tst_servergone")));
    registerSetupPages();
    registerSensorPages();
    registerRacingPages();
    buttonMMList::registerPage();
}

void tst_ServerGone::init()
{
    m_boxes.reset();
}

void tst_ServerGone::cleanup()
{
    m_boxes.closeClients();
}

void tst_ServerGone::cleanupTestCase()
{
    GlobalState::instance()->reset();
    MenuManager::instance()->reset();
}

QStringList tst_ServerGone::calls(SimThread &sim, const QStringList &methods)
{
    return m_boxes.calls(sim, methods);
}

void tst_ServerGone::clearCalls()
{
    m_boxes.clearCalls();
}

// The step, with the box withholding its answers unless the trigger is
// None; for OtherServer, discovery finds the other box once the box has
// received one of the methods, while the program waits for the answer (a
// link call that gets none gives up after the link's response gap, and the
// link with it). True when the trigger came as asked.
bool tst_ServerGone::answersHeld(Trigger trigger, Marovex &window, const QStringList &methods,
                                 const std::function<void()> &step)
{
    if (trigger != Trigger::None) {
        ConfigLinkService::Fault hold;
        hold.kind = ConfigLinkService::Fault::Hold;
        m_sim.run([hold](ServerBoxSim &box) { box.configLink()->setFault(hold); });
    }
    clearCalls();
    bool fired = false;
    QTimer otherServer;
    connect(&otherServer, &QTimer::timeout, this, [&] {
        if (trigger != Trigger::OtherServer || fired || calls(m_sim, methods).isEmpty())
            return;
        fired = true;
        emit window.discovery()->serverChanged(m_otherBox);
    });
    otherServer.start(5);
    step();
    otherServer.stop();
    m_sim.run([](ServerBoxSim &box) { box.configLink()->setFault({}); });
    return fired == (trigger == Trigger::OtherServer);
}

void tst_ServerGone::closingWrites_data()
{
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("closed by going back") << Trigger::None;
    QTest::newRow("closed by the lock at a reconnect") << Trigger::LockAtReconnect;
    QTest::newRow("closed for another server") << Trigger::OtherServer;
}

// The display list puts the boat's displays into setup mode while it is open
// and back to "active" as it goes. Closed by the lock at a reconnect, its
// box is still the one connected: the displays go back to "active". Closed
// for another server, the write goes to neither box.
void tst_ServerGone::closingWrites()
{
    QFETCH(Trigger, trigger);

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    clearCalls();
    menus->pushPage(QStringLiteral("system"));
    const QPointer<QWidget> page(menus->pageStack()->currentWidget());
    QVERIFY(qobject_cast<buttonMMList *>(TwoBoxes::pageShown()));
    const QStringList modes {QStringLiteral("writeRuntimeData")};
    QTRY_COMPARE(calls(m_sim, modes).size(), 1); // "setup"
    clearCalls();

    // Closed for another server, the page is held (as while a blocking
    // call runs) until the program is up on the other box: its delete comes
    // when that box's link is up, and still writes to neither.
    std::optional<BlockingWait::Scope> hold;
    if (trigger == Trigger::OtherServer)
        hold.emplace();
    if (trigger == Trigger::None)
        menus->popPage();
    else
        QVERIFY(m_boxes.fire(trigger, &window));
    if (hold) {
        QVERIFY(ConfigManager::isConnected());
        QCOMPARE(ConfigManager::serverAddress(), m_otherBox);
        QVERIFY(page);
        hold.reset();
    }
    QTRY_VERIFY(!page);

    ServerInterface::callServer("getValueGroups", {}); // every write sent before has arrived
    const QStringList active {QStringLiteral(R"(writeRuntimeData {"name":"ScreenMode","value":"active"})")};
    QCOMPARE(calls(m_sim, modes), trigger == Trigger::OtherServer ? QStringList() : active);
    QCOMPARE(calls(m_other, modes), QStringList());
}

void tst_ServerGone::pageBuiltAcrossServerChange_data()
{
    QTest::addColumn<bool>("displayWindow"); // else the boatspeed page of the calibration menu
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("menu page, built on the box") << false << Trigger::None;
    QTest::newRow("menu page, another server while it reads") << false << Trigger::OtherServer;
    // A page that the menu's code builds and pushes itself.
    QTest::newRow("display window, built on the box") << true << Trigger::None;
    QTest::newRow("display window, another server while it reads") << true << Trigger::OtherServer;
}

// A page reads the box while it is built, after the user's click in a menu.
// Another server found while its first read waits: the page, filled (or
// not) from the old box, is not shown on the new one, however it is pushed.
// The click only read: nothing tells the user that something was not
// stored.
void tst_ServerGone::pageBuiltAcrossServerChange()
{
    QFETCH(bool, displayWindow);
    QFETCH(Trigger, trigger);

    Marovex::Options windowOptions = m_boxes.options(false);
    windowOptions.link.responseGapMs = 800; // a call over the link without an answer gives up soon
    Marovex window(windowOptions);
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    DisplaySetup::registerQmlType();
    menus->pushMenu(displayWindow ? QStringLiteral("MenuDisplaySetup.qml") : QStringLiteral("MenuCalibration.qml"));
    QQuickWidget *menu = menus->menuWidget();
    QVERIFY(menu && menu->rootObject());
    // The menu's row: the display "Glassel-1L", or the calibration level's "Boatspeed".
    QQuickItem *row = nullptr;
    const QString rowName = displayWindow ? QStringLiteral("menuEntry_Glassel-1L") : QStringLiteral("menuEntry_boatspeed");
    QTRY_VERIFY((row = findQuickItem(menu, rowName)));
    const QString firstRead = displayWindow ? QStringLiteral("getPresetConfig") : QStringLiteral("getConfigSetting");

    LogCapture log;
    QVERIFY(answersHeld(trigger, window, {firstRead}, [menu, row] { clickQuickItem(menu, row); }));

    if (trigger == Trigger::None) {
        QCOMPARE(menus->pageNames(), QStringList {displayWindow ? QString() : QStringLiteral("boatspeed")});
        QWidget *shown = TwoBoxes::pageShown();
        QVERIFY(shown);
        if (displayWindow)
            QVERIFY(qobject_cast<ConfigWin *>(shown) && qobject_cast<ConfigWin *>(shown)->isAvailable());
        return;
    }
    QCOMPARE(menus->pageNames(), QStringList());
    QCOMPARE(menus->pageStack()->currentIndex(), 0);
    QVERIFY(log.contains(displayWindow
                             ? QStringLiteral("MenuManager: the page ConfigWin was built for a page or server that "
                                              "has gone; it is not shown")
                             : QStringLiteral("MenuManager: the pages were closed while boatspeed was being built; "
                                              "it is not shown")));
    QTRY_COMPARE_WITH_TIMEOUT(ConfigManager::serverAddress(), m_otherBox, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
    QCOMPARE(menus->pageNames(), QStringList());
    QCOMPARE(menus->pageStack()->currentIndex(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!TwoBoxes::refusalNotice(window));
}

void tst_ServerGone::windowOfClosedPage_data()
{
    QTest::addColumn<Opened>("opened");
    QTest::addColumn<Trigger>("trigger");

    const struct
    {
        const char *name;
        Opened opened;
        bool locked; // the lock closes its page
        bool box; // a box the page's code waits on; else a window of its own
    } windows[] = {
        {"PIN set-up", Opened::PinSetup, true, true},
        {"backlight options", Opened::BacklightOptions, false, true},
        {"racing mark window", Opened::MarkWindow, false, false},
        {"racing start-time window", Opened::StartTimeWindow, false, false},
        {"linear wizard", Opened::LinearWizard, true, false},
    };
    for (const auto &w : windows) {
        // What a row after a trigger checks: the box's use writes nothing,
        // or the window is gone with its page.
        const char *checked = w.box ? "used: nothing written" : "closed with its page";
        QTest::addRow("%s, used", w.name) << w.opened << Trigger::None;
        QTest::addRow("%s, another server, %s", w.name, checked) << w.opened << Trigger::OtherServer;
        if (w.locked)
            QTest::addRow("%s, lock at reconnect, %s", w.name, checked) << w.opened << Trigger::LockAtReconnect;
    }
}

// A window that a page opened, after the page closed under it. A box the
// page waits on stays until answered, and used (as a user does) it writes
// nothing to either box, and the user is told. A window of its own closes
// and goes with the page: nothing is left to use.
void tst_ServerGone::windowOfClosedPage()
{
    QFETCH(Opened, opened);
    QFETCH(Trigger, trigger);

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    QStackedWidget *stack = menus->pageStack();
    QVERIFY(stack);

    std::function<void()> open; // the user's step that opens it (a box waits in it)
    std::function<QWidget *()> find; // the window once shown
    std::function<void(QWidget *)> use; // the user's step that writes
    QStringList methods; // what that step writes
    bool staysOpen = true; // a box the page's code waits on
    switch (opened) {
    case Opened::PinSetup: {
        menus->pushPage(QStringLiteral("system"));
        auto *list = qobject_cast<buttonMMList *>(TwoBoxes::pageShown());
        QVERIFY(list);
        open = [list] { QMetaObject::invokeMethod(list, "openPINSetup", Qt::QueuedConnection); };
        find = [] { return shownWindow<PINSetup>(); };
        use = [](QWidget *w) {
            child<QLineEdit>(w, "pinEdit")->setText(QStringLiteral("1234"));
            QTest::mouseClick(child<QPushButton>(w, "setButton"), Qt::LeftButton);
        };
        methods = QStringList {QStringLiteral("writeService")};
        break;
    }
    case Opened::BacklightOptions: {
        menus->pushPage(QStringLiteral("backlight"));
        QPushButton *options = nullptr;
        for (QPushButton *button : TwoBoxes::pageShown()->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Group options"))
                options = button;
        }
        QVERIFY(options);
        open = [options] { QTest::mouseClick(options, Qt::LeftButton); };
        find = [] { return shownWindow<BacklightOptions>(); };
        use = [](QWidget *w) { QTest::keyClick(static_cast<BacklightOptions *>(w)->groupSpinBox(1), Qt::Key_Up); };
        methods = QStringList {QStringLiteral("writeBacklightConfig")};
        break;
    }
    case Opened::MarkWindow: {
        menus->pushPage(QStringLiteral("racing"));
        auto *page = qobject_cast<StartInstrument *>(TwoBoxes::pageShown());
        QVERIFY(page && page->header());
        auto *mark = child<QPushButton>(page->header(), "portMarkButton");
        QVERIFY(mark);
        open = [mark] { QTest::mouseClick(mark, Qt::LeftButton); };
        find = [] { return shownWindow<CommitWidget>(); };
        use = [](QWidget *w) { QTest::mouseClick(child<QPushButton>(w, "deleteButton"), Qt::LeftButton); };
        methods = QStringList {QStringLiteral("deleteMark")};
        staysOpen = false; // a window of its own, no box: it closes with the page
        break;
    }
    case Opened::StartTimeWindow: {
        menus->pushPage(QStringLiteral("racing"));
        // The race timer's buttons are the page's.
        auto *start = child<QPushButton>(TwoBoxes::pageShown(), "startButton");
        QVERIFY(start);
        open = [start] { QTest::mouseClick(start, Qt::LeftButton); };
        find = [] { return shownWindow<StartSetTimeWidget>(); };
        use = [](QWidget *w) { QTest::mouseClick(child<QPushButton>(w, "start5"), Qt::LeftButton); };
        methods = QStringList {QStringLiteral("triggerStartTimer")};
        staysOpen = false; // a window of its own, no box: it closes with the page
        break;
    }
    case Opened::LinearWizard: {
        menus->pushPage(QStringLiteral("linearchan"));
        auto *page = qobject_cast<LinearCalibration *>(TwoBoxes::pageShown());
        QVERIFY(page);
        open = [page] { QTest::mouseClick(page->wizardButton(), Qt::LeftButton); };
        find = [] { return shownWindow<LinearWizard>(); };
        // Two positions of the sensor, 2000 raw units apart: gain and offset are written.
        use = [](QWidget *w) {
            auto *wizard = static_cast<LinearWizard *>(w);
            for (double raw : {1000.0, 3000.0}) {
                QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
                wizard->newValueReceived(raw);
            }
            QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
        };
        methods = QStringList {QStringLiteral("writeSensorCorrection")};
        staysOpen = false;
        break;
    }
    }
    QVERIFY(open);
    const QPointer<QWidget> page(stack->currentWidget());

    // Once the window shows (inside the box's own event loop, for a box): the
    // trigger, then the use, then the window closed as the user would.
    bool done = false;
    bool up = false;
    bool openAfter = false;
    QPointer<QWidget> shown;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!(shown = find()))
            return;
        poll.stop();
        clearCalls();
        up = m_boxes.fire(trigger, &window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the page goes as soon as it may
        openAfter = shown && shown->isVisible();
        if (openAfter)
            use(shown);
        if (shown)
            shown->close();
        done = true;
    });
    poll.start();
    open();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QVERIFY(up);

    ServerInterface::callServer("getValueGroups", {}); // every write sent before has arrived
    const QStringList written = calls(m_sim, methods);
    const QStringList writtenOther = calls(m_other, methods);
    if (trigger == Trigger::None) {
        // The use writes: the comparisons below can fail.
        QVERIFY(openAfter);
        QVERIFY2(!written.isEmpty(), qPrintable(methods.join(QLatin1Char(' '))));
        QCOMPARE(writtenOther, QStringList());
        QVERIFY(!TwoBoxes::refusalNotice(window));
        return;
    }
    QCOMPARE(openAfter, staysOpen);
    QTRY_VERIFY(!page);
    if (!staysOpen) {
        // Closed with the page before the user's step could run, and gone:
        // the use never ran, so what was written says nothing here.
        QVERIFY(!shown);
        return;
    }
    QCOMPARE(written, QStringList());
    QCOMPARE(writtenOther, QStringList());
    // The user's click was refused, and the user is told.
    QTRY_VERIFY(TwoBoxes::refusalNotice(window));
    QVERIFY(TwoBoxes::refusalNotice(window)->text().startsWith(QLatin1String("Nothing was stored")));
}

void tst_ServerGone::distanceRunAccept_data()
{
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("accepted") << Trigger::None;
    QTest::newRow("another server during the first write") << Trigger::OtherServer;
    // The first write's answer never comes: the call gives up and the link
    // with it; the page stays.
    QTest::newRow("link lost during the first write") << Trigger::Reconnect;
}

// The distance run's Accept writes the port factor and then the starboard
// one. Another server found while the first write waits for its answer: the
// second goes to neither box, the user is told that the factors were not all
// stored, and the run's own result box does not show for a page that has
// gone. The link lost while it waits: nothing more is sent, also once the
// link is back, and the run's box says what could not be confirmed.
void tst_ServerGone::distanceRunAccept()
{
    QFETCH(Trigger, trigger);

    Marovex::Options windowOptions = m_boxes.options(false);
    windowOptions.link.responseGapMs = 800; // a call over the link without an answer gives up soon
    Marovex window(windowOptions);
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    QStackedWidget *stack = menus->pageStack();
    ManualCalibrationClock clock;
    menus->pushPage(QStringLiteral("boatspeed"));
    auto *factor = new BSFactor(51, 52, stack);
    menus->pushPage(factor, QString());
    DistanceRun *run = factor->distanceRun();
    factor->runs()->setCurrentWidget(run);
    const QPointer<QWidget> page(stack->currentWidget());

    // Three runs of 60 s, the port log at 10 m/s, the starboard one at 12 m/s.
    for (int leg = 0; leg < 3; ++leg) {
        QTest::mouseClick(run->startButton(), Qt::LeftButton);
        for (int s = 0; s < 60; ++s) {
            clock.advance(1000);
            run->newValueReceivedPort(10.0);
            run->newValueReceivedSBoard(12.0);
        }
        QTest::mouseClick(run->startButton(), Qt::LeftButton);
    }
    QVERIFY(run->acceptButton()->isEnabled());

    // The run's boxes, answered as the user would.
    QStringList boxes;
    QTimer boxWatch;
    connect(&boxWatch, &QTimer::timeout, this, [&boxes] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->objectName() != QLatin1String("refusalNotice") && shownBox(box)) {
                boxes << box->text();
                box->close();
            }
        }
    });
    boxWatch.start(10);

    // The box withholds the first write's answer; the other server is found
    // while the program waits for it, or the link gives up. Held just for the
    // click, so that no keep-alive check takes the held answer.
    const QStringList writes {QStringLiteral("writeSensorCorrection"), QStringLiteral("getSensorCorrection")};
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    LogCapture log;
    QVERIFY(answersHeld(trigger, window, writes, [run] { QTest::mouseClick(run->acceptButton(), Qt::LeftButton); }));

    if (trigger == Trigger::None) {
        ServerInterface::callServer("getValueGroups", {}); // every write sent before has arrived
        // Both stored, read back, and told.
        QCOMPARE(calls(m_sim, {QStringLiteral("writeSensorCorrection")}).size(), 2);
        QCOMPARE(calls(m_sim, {QStringLiteral("getSensorCorrection")}).size(), 2);
        QTRY_COMPARE(boxes, QStringList {QStringLiteral("Factor for boatspeed sensor applied!")});
        QVERIFY(!TwoBoxes::refusalNotice(window));
        return;
    }
    QTRY_VERIFY(TwoBoxes::refusalNotice(window));
    QVERIFY(TwoBoxes::refusalNotice(window)->text().startsWith(QLatin1String("Not all settings were stored")));
    if (trigger == Trigger::Reconnect) {
        // The link is back, the page still open: the run's box said what is
        // known, and nothing more reached the box.
        QVERIFY(lost.count() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
        QVERIFY(page);
        QCOMPARE(boxes,
                 QStringList {QStringLiteral("The port factor is not confirmed: the link to the server was lost.\n"
                                             "The starboard factor is not confirmed: the link to the server was "
                                             "lost.\n"
                                             "Check the factors once the link is back.")});
        ServerInterface::callServer("getValueGroups", {}); // every write sent before has arrived
        const QStringList sent = calls(m_sim, writes);
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent.constFirst().contains(QLatin1String("\"sensorID\":51")), qPrintable(sent.constFirst()));
        return;
    }
    ServerInterface::callServer("getValueGroups", {}); // every write sent before has arrived
    // The port factor only, written before the other server was found.
    const QStringList first = calls(m_sim, writes);
    QCOMPARE(first.size(), 1);
    QVERIFY2(first.constFirst().contains(QLatin1String("\"sensorID\":51")), qPrintable(first.constFirst()));
    QCOMPARE(calls(m_other, writes), QStringList());
    QVERIFY(log.contains(
        QStringLiteral("Marovex: a box of a page or server that has gone is not shown: Calibration Factors")));
    QCoreApplication::processEvents();
    QCOMPARE(boxes, QStringList());
    QTRY_VERIFY(!page);
    QTRY_COMPARE_WITH_TIMEOUT(ConfigManager::serverAddress(), m_otherBox, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
    QCOMPARE(calls(m_other, writes), QStringList());
}

void tst_ServerGone::qmlChain_data()
{
    QTest::addColumn<Chain>("chain");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("answerWhileDown"); // the link stays down until the first answer has come
    QTest::addColumn<bool>("leave"); // the user goes back while the first answer is on its way
    QTest::addColumn<bool>("answerInSetUp"); // the answer comes while the set-up after a reconnect reads
    QTest::addColumn<bool>("leaveEnds"); // no Return: going back ends the edit (and sends the first request)
    QTest::addColumn<int>("delayMs"); // how late the first answer comes

    struct Row
    {
        Trigger trigger;
        bool answerWhileDown = false;
        bool leave = false;
        bool answerInSetUp = false;
        bool leaveEnds = false;
        int delayMs = 1000;
    };
    const auto add = [](const char *name, const char *row, Chain chain, const Row &r) {
        QTest::addRow("%s, %s", name, row) << chain << r.trigger << r.answerWhileDown << r.leave << r.answerInSetUp
                                           << r.leaveEnds << r.delayMs;
    };
    for (const auto &[name, chain] : {std::pair {"factory reset", Chain::FactoryReset},
                                      std::pair {"value name", Chain::ValueName},
                                      std::pair {"interface address and port", Chain::InterfaceAddress}}) {
        add(name, "answered", chain, {Trigger::None});
        add(name, "another server", chain, {Trigger::OtherServer});
        // The user's step goes on to its end once the user has left its page.
        add(name, "page left", chain, {Trigger::None, false, true});
        // What the program does still stops it.
        add(name, "page left, another server", chain, {Trigger::OtherServer, false, true});
        add(name, "page left, link lost and back locked", chain, {Trigger::LockAtReconnect, false, true});
        // The answer comes from the same box: the chain ends as without the
        // blip, the page open; an answer that comes while the link is down
        // is handled once it is back.
        add(name, "link lost and back", chain, {Trigger::Reconnect});
        add(name, "link lost, answered, back", chain, {Trigger::Reconnect, true});
        // Answered while the link is down, and then another box is found
        // (whose link is not up yet): the answer is dropped then and there.
        add(name, "link lost, answered, another server", chain, {Trigger::OtherServer, true});
        // The answer is handled once the link is back, when the set-up has
        // found the lock and closed the page: what it chains is not sent.
        add(name, "link lost and back locked", chain, {Trigger::LockAtReconnect});
        // The answer comes while the set-up is still reading the box, before
        // it has read the PIN: it waits for the lock to be judged.
        add(name, "answered during the set-up, locked", chain, {Trigger::LockAtReconnect, false, false, true});
    }
    // A name typed and left without Return: going back ends the edit as the
    // field loses its focus. That is the user's step as well, and goes on to
    // its end; the program's closing still stops it.
    const char *unfinished = "value name left unfinished";
    add(unfinished, "page left, answered at once", Chain::ValueName, {Trigger::None, false, true, false, true, 0});
    add(unfinished, "page left", Chain::ValueName, {Trigger::None, false, true, false, true});
    add(unfinished, "page left, another server", Chain::ValueName, {Trigger::OtherServer, false, true, false, true});
    add(unfinished, "page left, link lost and back locked", Chain::ValueName,
        {Trigger::LockAtReconnect, false, true, false, true});
}

// A QML page's chain of requests that the user began (a click, a key),
// whose first answer comes after another server was found, or after the
// lock closed the page: the request it would chain reaches neither box, and
// the user is told that nothing, or not all, was stored, and why. Across a
// mere link blip, or when the user leaves the page, the chain ends as
// without it.
void tst_ServerGone::qmlChain()
{
    QFETCH(Chain, chain);
    QFETCH(Trigger, trigger);
    QFETCH(bool, answerWhileDown);
    QFETCH(bool, leave);
    QFETCH(bool, answerInSetUp);
    QFETCH(bool, leaveEnds);
    QFETCH(int, delayMs);

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    const QString pages[] = {QStringLiteral("Backup.qml"), QStringLiteral("ValueEdit.qml"),
                             QStringLiteral("iosetup/InputsPage.qml")};
    menus->pushPage(pages[int(chain)]);
    auto *widget = qobject_cast<QQuickWidget *>(TwoBoxes::pageShown());
    QVERIFY(widget && widget->rootObject());
    const QPointer<QQuickItem> root = widget->rootObject();
    // The requests of the dashboard and the page have been answered: none of
    // the case's is dropped for a full queue.
    WebApiWatch webApi;
    QVERIFY(webApi.start(widget->engine()));
    QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);

    // The first request, what it chains, and the user's step that begins it.
    QString first;
    QStringList methods; // of both
    std::function<bool(const QString &)> chained; // a recorded call of the chained request
    std::function<void()> step;
    switch (chain) {
    case Chain::FactoryReset:
        first = QStringLiteral("getSerialNumber");
        methods = QStringList {first, QStringLiteral("systemFactoryReset")};
        chained = [](const QString &call) { return call.startsWith(QLatin1String("systemFactoryReset")); };
        step = [widget] {
            clickQuickItem(widget, findQuickItem(widget, QStringLiteral("resetButton")));
            clickPopupButton(widget, QStringLiteral("resetYes"));
        };
        break;
    case Chain::ValueName:
        QVERIFY(root->setProperty("selectedValueID", 103)); // boat speed, chosen from the list
        QTRY_COMPARE(webApi.pending(), 0);
        first = QStringLiteral("findValueByName");
        methods = QStringList {first, QStringLiteral("writeValueConfig")};
        // The name as typed, once.
        chained = [](const QString &call) {
            return call.startsWith(QLatin1String("writeValueConfig"))
                && call.contains(QLatin1String("\"value\":\"Harbour Speed\""));
        };
        // Every row begins with the factory name: the field is empty.
        QCOMPARE(findQuickItem(widget, QStringLiteral("customNameInput"))->property("text").toString(), QString());
        step = [widget, leaveEnds] {
            clickQuickItem(widget, findQuickItem(widget, QStringLiteral("customNameInput")), 0.9);
            QTest::keyClicks(widget, QStringLiteral("Harbour Speed"));
            if (!leaveEnds)
                QTest::keyClick(widget, Qt::Key_Return);
        };
        break;
    case Chain::InterfaceAddress:
        QTRY_VERIFY(root->property("tableRead").toBool());
        QCOMPARE(root->property("selectedIF").toString(), QStringLiteral("NMEA0183-TCP"));
        findQuickItem(widget, QStringLiteral("address"))->setProperty("text", QStringLiteral("10.0.0.5"));
        findQuickItem(widget, QStringLiteral("port"))->setProperty("text", QStringLiteral("10110"));
        first = QStringLiteral("writeInputConfig");
        methods = QStringList {first};
        chained = [](const QString &call) { return call.contains(QLatin1String("\"name\":\"Port\"")); };
        step = [widget] { clickQuickItem(widget, findQuickItem(widget, QStringLiteral("apply"))); };
        break;
    }
    if (delayMs > 0)
        RpcFaults::set(m_sim, first, RpcFaults::delay(delayMs));
    clearCalls();

    LogCapture log;
    step();
    if (leaveEnds) {
        QCOMPARE(calls(m_sim, {first}), QStringList());
        QVERIFY(TwoBoxes::clickBack(window));
    }
    QTRY_COMPARE(calls(m_sim, {first}).size(), 1);
    if (leave && !leaveEnds)
        QVERIFY(TwoBoxes::clickBack(window));
    if (answerWhileDown) {
        // The link service stops: the link stays down while the answer
        // comes, and nothing is chained meanwhile.
        QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
        const quint16 linkPort = m_sim.get<quint16>([](ServerBoxSim &box) {
            const quint16 port = box.configLink()->port();
            box.configLink()->stop();
            box.configLink()->closeClients();
            return port;
        });
        QVERIFY(lost.wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);
        QVERIFY(!ConfigManager::isConnected());
        const QStringList whileDown = calls(m_sim, methods);
        QCOMPARE(std::count_if(whileDown.cbegin(), whileDown.cend(), chained), 0);
        const QHostAddress box = m_box;
        m_sim.run([box, linkPort](ServerBoxSim &sim) { sim.configLink()->start(box, linkPort); });
        if (trigger == Trigger::OtherServer) {
            // The other box's link stays down: the held answer is dropped as
            // soon as that box is found, not once its link is up.
            const quint16 otherPort = m_other.get<quint16>([](ServerBoxSim &other) {
                const quint16 port = other.configLink()->port();
                other.configLink()->stop();
                return port;
            });
            emit window.discovery()->serverChanged(m_otherBox);
            QTRY_VERIFY(TwoBoxes::refusalNotice(window));
            QVERIFY(!ConfigManager::isConnected());
            const QHostAddress otherBox = m_otherBox;
            m_other.run([otherBox, otherPort](ServerBoxSim &other) { other.configLink()->start(otherBox, otherPort); });
            QTRY_COMPARE_WITH_TIMEOUT(ConfigManager::serverAddress(), m_otherBox, 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(ConfigManager::isConnected(), 10000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
    } else if (answerInSetUp) {
        // Another station set the PIN; the link drops and comes back, and
        // the set-up's reads over it are held until the page's answer has
        // come: it comes while the link is up, before the PIN is read.
        ConfigLinkService::Fault hold;
        hold.kind = ConfigLinkService::Fault::Hold;
        hold.command = ConfigLinkProtocol::JsonRpc;
        m_sim.run([hold](ServerBoxSim &box) {
            box.rpc()->config()["services"]["PIN"] = "4711";
            box.configLink()->setFault(hold);
        });
        bool released = false;
        bool beforePin = false;
        QTimer release;
        connect(&release, &QTimer::timeout, this, [&] {
            if (released || webApi.pending() > 0 || !ConfigManager::isConnected())
                return;
            released = true;
            beforePin = GlobalState::instance()->pin().isEmpty();
            m_sim.run([](ServerBoxSim &box) {
                box.configLink()->setFault({});
                box.configLink()->releaseHeld();
            });
        });
        release.start(5);
        QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
        m_sim.run([](ServerBoxSim &box) { box.configLink()->closeClients(); });
        QVERIFY(lost.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(released, 10000);
        QVERIFY(beforePin);
        QTRY_COMPARE_WITH_TIMEOUT(GlobalState::instance()->pin(), QStringLiteral("4711"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
    } else {
        QVERIFY(m_boxes.fire(trigger, &window));
    }

    // Every answer has come, and what its callback sent as well.
    QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);
    const QStringList sent = calls(m_sim, methods);
    const QString dropped
        = QStringLiteral("WebAPI: the answer to %1 is dropped: the server changed since the request").arg(first);
    const auto notSent = [&log] {
        const QStringList lines = log.lines();
        return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String("WebAPI: "))
                && line.endsWith(QLatin1String(" not sent: the page or server it was meant for has gone"));
        });
    };
    if (trigger == Trigger::None || trigger == Trigger::Reconnect) {
        QCOMPARE(std::count_if(sent.cbegin(), sent.cend(), chained), 1);
        QVERIFY(!log.contains(dropped));
        QVERIFY(!notSent());
        QCoreApplication::processEvents();
        QVERIFY(!TwoBoxes::refusalNotice(window));
        QCOMPARE(calls(m_other, methods), QStringList());
        if (leave) {
            // Its steps ended, the page the user left goes.
            QTRY_VERIFY(!root);
            QCOMPARE(menus->pageNames(), QStringList());
        } else {
            QVERIFY(root);
        }
        return;
    }
    // The first request only, sent before the change; the user is told that
    // the step did not end. A chain that wrote before is told as a part.
    QCOMPARE(sent.size(), 1);
    QVERIFY2(!chained(sent.constFirst()), qPrintable(sent.constFirst()));
    QCOMPARE(calls(m_other, methods), QStringList());
    // Another box: the answer is dropped; the lock: the page closed and
    // what it chains is not sent, or, once the page has been deleted, the
    // answer is dropped.
    const QString pageGone
        = QStringLiteral("WebAPI: the answer to %1 is dropped: the page it was meant for has gone").arg(first);
    QVERIFY(trigger == Trigger::OtherServer ? log.contains(dropped) : (notSent() || log.contains(pageGone)));
    QTRY_VERIFY(TwoBoxes::refusalNotice(window));
    const QString notice = TwoBoxes::refusalNotice(window)->text();
    QVERIFY2(notice.startsWith(chain == Chain::InterfaceAddress ? QLatin1String("Not all settings were stored")
                                                                : QLatin1String("Nothing was stored")),
             qPrintable(notice));
    // It names what stopped the step.
    QVERIFY2(notice.contains(trigger == Trigger::OtherServer ? QLatin1String("another server box was found")
                                                              : QLatin1String("the settings lock closed the page")),
             qPrintable(notice));
    QTRY_VERIFY(!root);
    QCOMPARE(calls(m_other, methods), QStringList());
}

void tst_ServerGone::storedOnLeaving_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<Trigger>("trigger"); // None: the user goes back

    const std::pair<const char *, const char *> pages[] = {{"logging page: boat name (QML)", "VORNPage.qml"},
                                                           {"sensor page: a gain (widget)", "sensors"}};
    for (const auto &[name, page] : pages) {
        QTest::addRow("%s, page left", name) << QString::fromLatin1(page) << Trigger::None;
        QTest::addRow("%s, another server, page open", name) << QString::fromLatin1(page) << Trigger::OtherServer;
    }
    // The status screen covers the page: the edit ends, and goes to the box
    // over HTTP, which the lost link does not stop.
    QTest::newRow("logging page: boat name (QML), link lost and back, page open")
        << QStringLiteral("VORNPage.qml") << Trigger::Reconnect;
}

// A field that stores its one value when its edit ends, typed and left
// without Return. Going back ends the edit: the value is stored once, on the
// same box, with nothing told. Another box found while the page is open ends
// it too, as the program closes the page: nothing reaches either box, and
// the user is told why.
void tst_ServerGone::storedOnLeaving()
{
    QFETCH(QString, page);
    QFETCH(Trigger, trigger);

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    menus->pushPage(page);
    QString method;
    QString value; // as the box receives it
    std::function<void()> type;
    WebApiWatch webApi;
    auto *widget = qobject_cast<QQuickWidget *>(TwoBoxes::pageShown());
    const bool qml = widget;
    if (qml) {
        QVERIFY(widget->rootObject());
        QVERIFY(webApi.start(widget->engine()));
        QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);
        QQuickItem *field = findQuickItem(findQuickItem(widget, QStringLiteral("nameInput")), QStringLiteral("field"));
        QVERIFY(field);
        method = QStringLiteral("writeService");
        value = QStringLiteral("\"name\":\"Harbour Light\"");
        type = [widget, field] {
            clickQuickItem(widget, field);
            QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(widget, QStringLiteral("Harbour Light"));
        };
    } else {
        auto *sensors = qobject_cast<SensorCalibration *>(TwoBoxes::pageShown());
        QVERIFY(sensors);
        // A gain editor is enabled once the raw-value definitions are in.
        const auto enabledGain = [sensors]() -> QLineEdit * {
            for (const configSensorWidget *row : sensors->rows()) {
                if (row->gainEditor()->isEnabled())
                    return row->gainEditor()->findChild<QLineEdit *>();
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(enabledGain(), 10000);
        QLineEdit *field = enabledGain();
        method = QStringLiteral("writeSensorCorrection");
        value = QStringLiteral("\"k\":0.97");
        type = [field] {
            QTest::mouseClick(field, Qt::LeftButton);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QStringLiteral("0.97"));
        };
    }
    clearCalls();

    type();
    QCOMPARE(calls(m_sim, {method}), QStringList());
    if (trigger == Trigger::None)
        QVERIFY(TwoBoxes::clickBack(window));
    else
        QVERIFY(m_boxes.fire(trigger, &window));

    if (trigger == Trigger::None || trigger == Trigger::Reconnect) {
        QTRY_COMPARE(calls(m_sim, {method}).size(), 1);
        ServerInterface::callServer("getValueGroups", {}); // every write sent before has arrived
        QCOMPARE(calls(m_sim, {method}).size(), 1);
        QVERIFY2(calls(m_sim, {method}).constFirst().contains(value),
                 qPrintable(calls(m_sim, {method}).constFirst()));
        QCOMPARE(calls(m_other, {method}), QStringList());
        QCoreApplication::processEvents();
        QVERIFY(!TwoBoxes::refusalNotice(window));
    } else {
        // A link call returns once answered; a QML request once no request
        // is in flight.
        if (qml)
            QTRY_COMPARE(webApi.pending(), 0);
        QCOMPARE(calls(m_sim, {method}), QStringList());
        QCOMPARE(calls(m_other, {method}), QStringList());
        QTRY_VERIFY(TwoBoxes::refusalNotice(window));
        const QString notice = TwoBoxes::refusalNotice(window)->text();
        QCOMPARE(notice, QStringLiteral("Nothing was stored: another server box was found."));
    }
    QCOMPARE(menus->pageNames(), trigger == Trigger::Reconnect ? QStringList {page} : QStringList());
}

MAROVEX_TEST_MAIN(tst_ServerGone)
#include "tst_servergone.moc"
