/*
 * Tests the device update page (DeviceList) against one simulated server box whose two device
 * peers take uploads over FTP. Before each case, init rebuilds the peers and writes both firmware
 * archives into the firmware folder. checker() then builds an UpdateChecker from the box's device
 * list, and page() shows a DeviceList on that checker. The cases click the page's buttons and then
 * poll the page's running list, the row and status labels, GlobalState's update mode and the
 * images each peer received. All work on the box goes through m_sim.run or m_sim.get, which hand a
 * lambda to the simulation's ServerBoxSim.
 */
#include "marovextestmain.h"
#include "devicelist.h"

#include "deviceupdatewidget.h"
#include "downloadwidget.h"
#include "ftpservice.h"
#include "globalstate.h"
#include "logcapture.h"
#include "menumanager.h"
#include "messageboxcatcher.h"
#include "qtobjecttracker.h"
#include "serverinterface.h"
#include "serverports.h"
#include "updatecloud.h"
#include "updatepagefixture.h"
#include "urlcatcher.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace UpdatePageFixture;

namespace {

// Rows are found by "deviceRow_" plus the serial: A is the PANOLA2 display, B the MURO one, as
// added in init.
const QString serialA = QStringLiteral("PN2-A0091");
const QString serialB = QStringLiteral("MU-B0092");
// init writes this archive afresh before every case, so lastFailureStays can overwrite it with
// broken bytes without affecting later cases.
const QString archiveA = QStringLiteral("veltora-panola2-update-3.6.0.tar.gz");

// Null when no child has that object name; most callers dereference the result directly, so a
// wrong name ends the case with a crash rather than a failed check.
QLabel *label(const QWidget *widget, const char *name)
{
    return widget->findChild<QLabel *>(QLatin1String(name));
}

QPushButton *button(const QWidget *widget, const char *name)
{
    return widget->findChild<QPushButton *>(QLatin1String(name));
}

// Returns "(no row)" instead of null, so a QCOMPARE against a rebuilt page that lacks the serial
// prints a readable mismatch.
QString rowState(const DeviceList &page, const QString &serial)
{
    auto *row = page.findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serial);
    return row ? label(row, "stateLabel")->text() : QStringLiteral("(no row)");
}

void untick(const DeviceList &page, const QString &serial)
{
    // Takes the first QCheckBox in the row and needs the row to exist; ticking and unticking are
    // done through the checkbox, as a user would.
    page.findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serial)->findChild<QCheckBox *>()->setChecked(false);
}

// The box's device list with one display more, found later.
QVariantMap withThirdDisplay(QVariantMap devices)
{
    // The new entry copies the first display, so it has the same type and versions and differs
    // only in its serial. On an empty list, value(0) gives an empty map, and the entry then
    // carries only Serial.
    QVariantList displays = devices.value(QStringLiteral("PANOLA")).toList();
    QVariantMap third = displays.value(0).toMap();
    third[QStringLiteral("Serial")] = QStringLiteral("PN2-C0093");
    displays << third;
    devices[QStringLiteral("PANOLA")] = displays;
    return devices;
}

} // namespace

// The device update page on an update checker fed from the simulated box's
// device list, updating two device peers (displays on addresses of their own,
// each with its FTP service) from the firmware folder of the test run.
class tst_DeviceList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void placement_data();
    void placement();
    void statusByState_data();
    void statusByState();
    void startWithoutTick();
    void missingArchives_data();
    void missingArchives();
    void missingArchivesPageClosed();
    void deferredStartRunsOnce();
    void browserUrls_data();
    void browserUrls();
    void refreshTickedRows();

    void updateTwoPeers();
    void uploadFails_data();
    void uploadFails();
    void lastFailureStays_data();
    void lastFailureStays();
    void refusedRowCounts();
    void abort_data();
    void abort();
    void secondStartDuringUpload();
    void pageGoneDuringUpload();
    void olderPageGoneDuringNewerUpdate_data();
    void olderPageGoneDuringNewerUpdate();

private:
    // A checker that knows the peers, its first check over.
    std::unique_ptr<UpdateChecker> checker(int runningMs = 20, const QVariantMap &versionTable = versions());
    // tickMs goes to DeviceList::Options; callers use 5 by default, 10 in updateTwoPeers and 200
    // in abort.
    std::unique_ptr<DeviceList> page(UpdateChecker *checker, int tickMs = 5);
    // A page whose upload to the first peer (throttled) is under way; null when it did not start.
    std::unique_ptr<DeviceList> sendingToA(UpdateChecker *checker, int bytesPerSecond);
    QVector<DevicePeer::Image> images(const QString &serial);
    void onPeer(const QString &serial, const std::function<void(DevicePeer &)> &work);

    // One simulated box serves the whole suite, started once in initTestCase; only its peers and
    // device list are rebuilt per case.
    SimThread m_sim;
    // The bytes as written by putArchive, compared with what each peer received.
    QByteArray m_archiveA;
    QByteArray m_archiveB;
};

void tst_DeviceList::initTestCase()
{
    // Object tracking runs from here until stop() in cleanupTestCase, where the leak check
    // happens.
    QtObjectTracker::follow();
    // The firmware folder lies under the organisation's name: one of its own,
    // so that no other suite cleans or fills it meanwhile.
    QCoreApplication::setOrganizationName(QStringLiteral("tst_devicelist"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_devicelist"));
    // The test ports must be set before the box starts, so its services listen on them.
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::DeviceUpdateBox), TestServerBox::options()));
    // An empty target list: the box sends no heartbeats during this suite.
    m_sim.run([](ServerBoxSim &box) { box.discovery()->setHeartbeatTargets({}); });
}

void tst_DeviceList::init()
{
    // The lambda runs inside the simulation and its bool comes back here. Peers and the device
    // list are emptied first, so each case sees exactly these two peers. Because &&
    // short-circuits, peer B is not added when adding peer A fails.
    const bool started = m_sim.get<bool>([](ServerBoxSim &box) {
        box.removeDevicePeers();
        box.deviceList()->setDevices(nlohmann::json::object());
        return box.addDevicePeer(display(QStringLiteral("PANOLA2"), serialA, TestAddress::DeviceUpdatePeerA,
                                         QStringLiteral("3.5.9"), QStringLiteral("3.6.0")))
            && box.addDevicePeer(display(QStringLiteral("MURO"), serialB, TestAddress::DeviceUpdatePeerB,
                                         QStringLiteral("3.5.4"), QStringLiteral("3.5.5")));
    });
    // On failure, the message carries the errors the box recorded.
    QVERIFY2(started, qPrintable(m_sim.get<QString>([](ServerBoxSim &box) { return box.errors().join(", "); })));
    // Both archives are rewritten every case, since missingArchives deletes the MURO one and
    // lastFailureStays corrupts A's; an empty result from putArchive means the file was not
    // written.
    clearFirmwareFolder();
    m_archiveA = putArchive(archiveA, UpdateCloud::makeArchive(1300000, 1));
    m_archiveB = putArchive(QStringLiteral("veltora-muro-update-3.5.5.tar.gz"), UpdateCloud::makeArchive(1100000, 2));
    QVERIFY(!m_archiveA.isEmpty() && !m_archiveB.isEmpty());
    // A case that ended with update mode on would otherwise leak it into the next case's checks.
    GlobalState::instance()->setUpdateMode(false);
}

void tst_DeviceList::cleanup()
{
    // Drops the Update group (browserUrls writes Update/releaseNotesHost there) and restores the
    // HTTP port that browserUrls changes.
    QSettings().remove(QStringLiteral("Update"));
    QSettings().setValue(ServerPorts::httpPortKey(), TestServerBox::HttpPort);
}

void tst_DeviceList::cleanupTestCase()
{
    // The peers go before tracking stops, so their objects are gone before the leak check.
    m_sim.run([](ServerBoxSim &box) { box.removeDevicePeers(); });
    // Qt 5.15 keeps the FTP connection of an aborted transfer (see tst_ftpclient).
    QtObjectTracker::ignoreForLeakCheck(QtObjectTracker::alive("QFtp"));
    QtObjectTracker::stop();
}

// The checker runs its first check for runningMs. Below 100 ms, this waits up to 2 s for
// runningChanged, so the page is built on a finished check. The wait's result is ignored, so a
// missing signal only costs time. At 100 ms or more it returns while the check still runs, as
// deferredStartRunsOnce needs with 300.
std::unique_ptr<UpdateChecker> tst_DeviceList::checker(int runningMs, const QVariantMap &versionTable)
{
    UpdateChecker::Options options;
    options.runningMs = runningMs;
    auto result = std::make_unique<UpdateChecker>(nullptr, options);
    result->setVersions(versionTable);
    result->loadServerDevices(listedDevices(m_sim));
    if (runningMs < 100) {
        QSignalSpy done(result.get(), &UpdateChecker::runningChanged);
        done.wait(2000);
    }
    return result;
}

std::unique_ptr<DeviceList> tst_DeviceList::page(UpdateChecker *checker, int tickMs)
{
    DeviceList::Options options;
    options.tickMs = tickMs;
    auto result = std::make_unique<DeviceList>(checker, options);
    // 1200 by 800 matches the 1200 row of placement; showing the page makes geometry and isHidden
    // checks meaningful.
    result->resize(1200, 800);
    result->show();
    return result;
}

QVector<DevicePeer::Image> tst_DeviceList::images(const QString &serial)
{
    // Returns an empty vector when no peer has the serial, so a missing peer reads the same as one
    // that received nothing.
    return m_sim.get<QVector<DevicePeer::Image>>([&](ServerBoxSim &box) {
        for (DevicePeer *peer : box.devicePeers()) {
            if (peer->serial() == serial)
                return peer->images();
        }
        return QVector<DevicePeer::Image>();
    });
}

void tst_DeviceList::onPeer(const QString &serial, const std::function<void(DevicePeer &)> &work)
{
    m_sim.run([&](ServerBoxSim &box) {
        for (DevicePeer *peer : box.devicePeers()) {
            if (peer->serial() == serial)
                work(*peer);
        }
    });
}

void tst_DeviceList::placement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("buttons");
    QTest::addColumn<QRect>("status");
    // Expected rects per width: the buttons' column, and the status label ending 19 px past the
    // buttons' left edge (809 against 790; 619 against 600 at 800 wide).
    QTest::newRow("1200") << 1200 << QRect(790, 28, 150, 40) << QRect(QPoint(20, 18), QPoint(809, 47));
    QTest::newRow("800") << 800 << QRect(600, 28, 150, 40) << QRect(QPoint(20, 18), QPoint(619, 47));
}

void tst_DeviceList::placement()
{
    QFETCH(int, width);
    QFETCH(QRect, buttons);
    QFETCH(QRect, status);
    auto peers = checker();
    auto list = page(peers.get());
    list->resize(width, 700);
    // QTRY because the layout follows the resize asynchronously; once Start is placed, the rest is
    // already laid out. Start and Abort share one rect.
    QTRY_COMPARE(button(list.get(), "startButton")->geometry(), buttons);
    QCOMPARE(button(list.get(), "abortButton")->geometry(), buttons);
    QCOMPARE(label(list.get(), "statusLabel")->geometry(), status);
    // Release notes sits 60 px below Start, support 120 px below.
    QCOMPARE(button(list.get(), "releaseNotesButton")->geometry(), buttons.translated(0, 60));
    QCOMPARE(button(list.get(), "supportButton")->geometry(), buttons.translated(0, 120));
    // The list's scroll area keeps a 750 px maximum width and starts at y 60 at both widths.
    QCOMPARE(list->findChild<QScrollArea *>(QStringLiteral("scrollArea"))->maximumWidth(), 750);
    QCOMPARE(list->findChild<QScrollArea *>(QStringLiteral("scrollArea"))->y(), 60);
}

void tst_DeviceList::statusByState_data()
{
    QTest::addColumn<QVariantMap>("versionTable");
    QTest::addColumn<bool>("withDevices");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("status");
    // versions() makes updates due. The "up to date" table gives each type exactly the version its
    // peer runs (3.5.9, 3.5.4), so nothing is due and Start stays hidden. "no devices" loads no
    // device list at all.
    QTest::newRow("updates required") << versions() << true << true << "Veltora devices ready for updates:";
    QTest::newRow("up to date") << QVariantMap {{"PANOLA2", "3.5.9"}, {"MURO", "3.5.4"}} << true << false
                                << "All detected Veltora devices are up-to-date.";
    QTest::newRow("no devices") << versions() << false << false << "No Veltora products found.";
}

void tst_DeviceList::statusByState()
{
    QFETCH(QVariantMap, versionTable);
    QFETCH(bool, withDevices);
    QFETCH(bool, start);
    QFETCH(QString, status);
    // Its own checker with runningMs 100, instead of checker(), so the scanning text can be read
    // before the first check ends.
    UpdateChecker::Options options;
    options.runningMs = 100;
    UpdateChecker peers(nullptr, options);
    peers.setVersions(versionTable);
    if (withDevices)
        peers.loadServerDevices(listedDevices(m_sim));
    auto list = page(&peers);
    // While the first check runs the page scans.
    QCOMPARE(label(list.get(), "statusLabel")->text(), QStringLiteral("Scanning network for devices..."));
    QVERIFY(button(list.get(), "startButton")->isHidden());
    QTRY_COMPARE(label(list.get(), "statusLabel")->text(), status);
    QCOMPARE(!button(list.get(), "startButton")->isHidden(), start);
    // Both rows exist even when no update is due; only "no devices" has none.
    QCOMPARE(list->rows().size(), withDevices ? 2 : 0);
}

void tst_DeviceList::startWithoutTick()
{
    auto peers = checker();
    auto list = page(peers.get());
    // With every row unticked, Start still emits startUpdate once, but no row runs, update mode
    // stays off and peer A receives no image.
    for (DeviceUpdateWidget *row : list->rows())
        row->findChild<QCheckBox *>()->setChecked(false);
    QPushButton *start = button(list.get(), "startButton");
    QVERIFY(!start->isHidden()); // the state asks for updates
    QSignalSpy startSignal(list.get(), &DeviceList::startUpdate);
    start->click();
    QCOMPARE(startSignal.count(), 1);
    QVERIFY(list->running().isEmpty());
    QVERIFY(!GlobalState::instance()->updateMode());
    QVERIFY(images(serialA).isEmpty());
}

void tst_DeviceList::missingArchives_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(QMessageBox::No);
    QTest::newRow("Yes") << int(QMessageBox::Yes);
}

void tst_DeviceList::missingArchives()
{
    QFETCH(int, answer);
    // Without the MURO archive, Start asks whether to download; init writes the archive again for
    // the next case.
    QVERIFY(QFile::remove(firmwareFolder().absoluteFilePath(QStringLiteral("veltora-muro-update-3.5.5.tar.gz"))));
    auto peers = checker();
    auto list = page(peers.get());
    QSignalSpy startSignal(list.get(), &DeviceList::startUpdate);
    // Answers each message box with the given button and records its title, text and buttons.
    MessageBoxCatcher boxes {QMessageBox::StandardButton(answer)};
    button(list.get(), "startButton")->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.constFirst().title, QStringLiteral("Device update"));
    QCOMPARE(boxes.boxes.constFirst().text,
             QStringLiteral("No Veltora update files installed yet.\nDo you want to download them now?"));
    QCOMPARE(boxes.boxes.constFirst().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(startSignal.count(), 0);
    // On No, nothing opens and Start stays available.
    if (answer == QMessageBox::No) {
        QVERIFY(!list->downloadWindow());
        QVERIFY(list->running().isEmpty());
        QVERIFY(!button(list.get(), "startButton")->isHidden());
        return;
    }
    // The download window covers the page (no cloud is set: its fetch fails).
    QPointer<DownloadWidget> download = list->downloadWindow();
    QVERIFY(download);
    QCOMPARE(download->geometry(), list->rect());
    // While the download window is open, running() holds "download", update mode is on and the
    // status line is hidden.
    QCOMPARE(list->running(), QStringList {QStringLiteral("download")});
    QVERIFY(GlobalState::instance()->updateMode());
    QVERIFY(label(list.get(), "statusLabel")->isHidden());
    QTRY_COMPARE(label(download, "fileLabel")->text(), QStringLiteral("File download failed."));
    // "button" closes the window after the failed fetch; update mode and the status line return,
    // and startUpdate was never emitted.
    button(download, "button")->click();
    QTRY_VERIFY(!download);
    QVERIFY(list->running().isEmpty());
    QVERIFY(!GlobalState::instance()->updateMode());
    QVERIFY(!label(list.get(), "statusLabel")->isHidden());
    QCOMPARE(startSignal.count(), 0);
}

void tst_DeviceList::deferredStartRunsOnce()
{
    // A 300 ms check keeps the checker running while the page is built, so both startClicked calls
    // arrive mid-check. Two calls yield one startUpdate, emitted only after runningChanged.
    auto peers = checker(300);
    QVERIFY(peers->running());
    auto list = page(peers.get());
    QSignalSpy startSignal(list.get(), &DeviceList::startUpdate);
    list->startClicked(); // as "--update" does, during the first check
    list->startClicked();
    QCOMPARE(startSignal.count(), 0);
    QSignalSpy checked(peers.get(), &UpdateChecker::runningChanged);
    QVERIFY(checked.wait(3000));
    QCOMPARE(startSignal.count(), 1);

    // A device found later ends another check: it starts nothing.
    peers->loadServerDevices(withThirdDisplay(listedDevices(m_sim)));
    QVERIFY(checked.wait(3000));
    QCOMPARE(startSignal.count(), 1);
}

void tst_DeviceList::browserUrls_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("httpPort");
    QTest::addColumn<QString>("url");
    // Release notes go over https to the host and port taken from settings. The support page uses
    // the server address, with no port shown for 80 and with httpOrigin for the test port.
    const QString box = QString::fromLatin1(TestAddress::DeviceUpdateBox);
    const QString notes = QString::fromLatin1(TestAddress::DeviceUpdateCloud);
    QTest::newRow("release notes") << "releaseNotesButton" << 80
                                   << "https://" + notes + ":8445/support-articles/software-updates/";
    QTest::newRow("Q9 support, port 80") << "supportButton" << 80 << "http://" + box + "/";
    QTest::newRow("Q9 support, test port") << "supportButton" << int(TestServerBox::HttpPort)
                                           << TestServerBox::httpOrigin(TestAddress::DeviceUpdateBox) + "/";
}

void tst_DeviceList::browserUrls()
{
    QFETCH(QString, buttonName);
    QFETCH(int, httpPort);
    QFETCH(QString, url);
    QSettings().setValue(QStringLiteral("Update/releaseNotesHost"),
                         QString::fromLatin1(TestAddress::DeviceUpdateCloud) + QStringLiteral(":8445"));
    QSettings().setValue(ServerPorts::httpPortKey(), httpPort);
    // The server address is set as an IPv4-mapped IPv6 address, while each expected URL holds the
    // plain IPv4 form.
    ServerInterface::setServerAddress(QHostAddress(QStringLiteral("::ffff:") + TestAddress::DeviceUpdateBox));
    UrlCatcher browser;
    // openUrl calls for http and https reach browser's open slot instead of a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    auto peers = checker();
    auto list = page(peers.get());
    button(list.get(), buttonName.toLatin1().constData())->click();
    // The handlers are removed before QCOMPARE, because a failing compare returns from the case at
    // once.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(browser.urls, QList<QUrl> {QUrl(url)});
}

void tst_DeviceList::refreshTickedRows()
{
    auto peers = checker();
    auto list = page(peers.get());
    auto *rowA = list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialA);
    auto *rowB = list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialB);
    QVERIFY(rowA && rowB);
    rowB->findChild<QCheckBox *>()->setChecked(false);
    QVariantMap newer = listedDevices(m_sim);
    // Every listed display gets version 3.5.99; row A, ticked, shows it, while row B, unticked,
    // keeps 3.5.4.
    QVariantList displays = newer.value(QStringLiteral("PANOLA")).toList();
    for (QVariant &display : displays) {
        QVariantMap map = display.toMap();
        map[QStringLiteral("ApplicationVer")] = QStringLiteral("3.5.99");
        display = map;
    }
    newer[QStringLiteral("PANOLA")] = displays;
    peers->loadServerDevices(newer);
    QVERIFY(rowA->findChild<QCheckBox *>()->text().contains(QStringLiteral("3.5.99")));
    QVERIFY(rowB->findChild<QCheckBox *>()->text().contains(QStringLiteral("3.5.4")));
    QCOMPARE(list->rows().size(), 2); // no new row: the same serials
}

void tst_DeviceList::updateTwoPeers()
{
    auto peers = checker();
    auto list = page(peers.get(), 10);
    const QList<DeviceUpdateWidget *> before = list->rows();
    QCOMPARE(before.size(), 2);
    // QPointers to the first rows, to show later that they were deleted when the rows were
    // rebuilt.
    QList<QPointer<DeviceUpdateWidget>> old;
    for (DeviceUpdateWidget *row : before)
        old << row;
    for (DeviceUpdateWidget *row : before)
        QVERIFY(row->isChecked());
    // The bars: every value each row's bar shows, with its maximum.
    QMap<QString, QVector<QPair<int, int>>> shown;
    for (DeviceUpdateWidget *row : before) {
        auto *bar = row->findChild<QProgressBar *>();
        connect(bar, &QProgressBar::valueChanged, this,
                [&shown, row, bar](int value) { shown[row->serial()] << qMakePair(value, bar->maximum()); });
    }
    QSignalSpy closing(list.get(), &DeviceList::closeApplication);
    QSignalSpy mode(GlobalState::instance(), &GlobalState::UpdateModeChanged);
    LogCapture log;
    button(list.get(), "startButton")->click();
    // Both rows run within 10 s; Start hides and Abort shows while update mode is on.
    QTRY_COMPARE_WITH_TIMEOUT(list->running().size(), 2, 10000);
    QVERIFY(GlobalState::instance()->updateMode());
    QVERIFY(button(list.get(), "startButton")->isHidden());
    QVERIFY(!button(list.get(), "abortButton")->isHidden());

    QElapsedTimer sinceLast;
    // Restarted at each row's updateComplete, so it times from the last completion to
    // closeApplication.
    for (DeviceUpdateWidget *row : before)
        connect(row, &DeviceUpdateWidget::updateComplete, this, [&] { sinceLast.start(); });
    QTRY_VERIFY_WITH_TIMEOUT(list->running().isEmpty(), 30000);
    QVERIFY(!GlobalState::instance()->updateMode());
    // Two mode changes: on at Start, off at the end.
    QCOMPARE(mode.count(), 2);
    QVERIFY(closing.wait(5000));
    // 2000 ms on a coarse timer (which may fire 5 % early).
    QVERIFY2(sinceLast.elapsed() >= 1850, qPrintable(QString::number(sinceLast.elapsed())));

    // Both images arrived whole; the bars went to the archive's size, then to 60.
    QCOMPARE(images(serialA).size(), 1);
    QCOMPARE(images(serialA).constFirst().data, m_archiveA);
    QVERIFY(images(serialA).constFirst().installed);
    QCOMPARE(images(serialB).size(), 1);
    QCOMPARE(images(serialB).constFirst().data, m_archiveB);
    QVERIFY(shown[serialA].contains(qMakePair(m_archiveA.size(), m_archiveA.size())));
    QVERIFY(shown[serialB].contains(qMakePair(m_archiveB.size(), m_archiveB.size())));
    QCOMPARE(shown[serialA].constLast(), qMakePair(60, 60));
    QCOMPARE(shown[serialB].constLast(), qMakePair(60, 60));

    // The first to finish named the other as remaining.
    const QStringList remaining = log.startingWith(QStringLiteral("Updates remaining:"));
    QCOMPARE(remaining.size(), 2);
    QVERIFY(remaining.constFirst().contains(serialA) != remaining.constFirst().contains(serialB));
    QCOMPARE(remaining.constLast(), QStringLiteral("Updates remaining: ()"));
    // The rows were made anew.
    QCOMPARE(list->rows().size(), 2);
    for (const QPointer<DeviceUpdateWidget> &row : old)
        QVERIFY(!row);

    // The devices come back with their new versions.
    QTRY_COMPARE_WITH_TIMEOUT(listedDevices(m_sim).value(QStringLiteral("PANOLA")).toList().size(), 2, 5000);
    peers->loadServerDevices(listedDevices(m_sim));
    QTRY_COMPARE(peers->state(), UpdateChecker::SystemUpToDate);
    QCOMPARE(label(list.get(), "statusLabel")->text(), QStringLiteral("All detected Veltora devices are up-to-date."));
}

void tst_DeviceList::uploadFails_data()
{
    QTest::addColumn<QString>("fault");
    // refuse makes peer A's FTP reject the login, stop stops its FTP service, and cut ends a store
    // after 300000 bytes.
    QTest::newRow("refused login") << "refuse";
    QTest::newRow("cut store") << "cut";
    QTest::newRow("refused connection") << "stop";
}

void tst_DeviceList::uploadFails()
{
    QFETCH(QString, fault);
    onPeer(serialA, [&](DevicePeer &peer) {
        if (fault == QLatin1String("refuse"))
            peer.ftp()->setRefuseLogin(true);
        else if (fault == QLatin1String("stop"))
            peer.ftp()->stop();
        else
            peer.ftp()->setStoreCutAfter(300000);
    });
    auto peers = checker();
    auto list = page(peers.get());
    QPointer<DeviceUpdateWidget> row = list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialA);
    // What the row shows as it reports its end (the rows are made anew soon after).
    QString ended;
    bool tickable = false;
    connect(row, &DeviceUpdateWidget::updateComplete, this, [&] {
        ended = label(row, "stateLabel")->text();
        tickable = row->findChild<QCheckBox *>()->isEnabled();
    });
    LogCapture log;
    button(list.get(), "startButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended, QStringLiteral("Upload failed."), 15000);
    QVERIFY(tickable);
    // Exactly one log line reports the failed upload to A.
    const QStringList failures = log.startingWith(QStringLiteral("DeviceUpdateWidget: the upload to ") + serialA);
    QCOMPARE(failures.size(), 1);
    QVERIFY(!failures.constFirst().contains(QStringLiteral("jxq")));
    // The other device goes on; the page ends when it has counted.
    QTRY_VERIFY_WITH_TIMEOUT(list->running().isEmpty(), 20000);
    QVERIFY(!GlobalState::instance()->updateMode());
    QCOMPARE(images(serialB).size(), 1);
    // A cut store may leave an image behind, but never an installed one.
    QVERIFY(images(serialA).isEmpty() || !images(serialA).constLast().installed);

    // The failure outlasts the rows' rebuild after the run, the other
    // device's return with its new version and a rebuild for a new device.
    QTRY_VERIFY(!row);
    const QString failed = QStringLiteral("Update failed for 1 of 2 devices.");
    QCOMPARE(rowState(*list, serialA), QStringLiteral("Upload failed."));
    QCOMPARE(rowState(*list, serialB), QString());
    QCOMPARE(label(list.get(), "statusLabel")->text(), failed);
    QVERIFY(!button(list.get(), "startButton")->isHidden());
    // Waits until B is listed again and installed before adding a third display, so the check sees
    // the failure survive a rebuild to 3 rows.
    QTRY_VERIFY_WITH_TIMEOUT(listedDevices(m_sim).value(QStringLiteral("PANOLA")).toList().size() == 2
                                 && images(serialB).constFirst().installed,
                             5000);
    peers->loadServerDevices(withThirdDisplay(listedDevices(m_sim)));
    QCOMPARE(list->rows().size(), 3);
    QCOMPARE(rowState(*list, serialA), QStringLiteral("Upload failed."));
    QCOMPARE(label(list.get(), "statusLabel")->text(), failed);
}

void tst_DeviceList::lastFailureStays_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failure");
    QTest::newRow("broken archive") << "archive" << "File not found.";
    QTest::newRow("refused connection") << "connection" << "Upload failed.";
}

void tst_DeviceList::lastFailureStays()
{
    QFETCH(QString, fault);
    QFETCH(QString, failure);
    if (fault == QLatin1String("archive")) {
        // Flips the lowest bit of the 8th byte from the end and rewrites A's archive; the row then
        // reports "File not found." rather than an upload failure.
        QByteArray broken = m_archiveA;
        broken[broken.size() - 8] = char(broken[broken.size() - 8] ^ 1);
        QVERIFY(!putArchive(archiveA, broken).isEmpty());
    } else {
        onPeer(serialA, [](DevicePeer &peer) { peer.ftp()->stop(); });
    }
    auto peers = checker();
    auto list = page(peers.get());
    untick(*list, serialB);
    QPointer<DeviceUpdateWidget> row = list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialA);
    QSignalSpy closing(list.get(), &DeviceList::closeApplication);
    button(list.get(), "startButton")->click();
    // Only A runs, since B was unticked before Start.
    QCOMPARE(list->running(), QStringList {serialA});
    QTRY_VERIFY_WITH_TIMEOUT(list->running().isEmpty(), 15000);
    QVERIFY(images(serialA).isEmpty());

    // The only device's failure is the run's end: the rows are made anew and
    // the failure stands, in its row and in the status line, with Start.
    const QString failed = QStringLiteral("Update failed for 1 of 1 device.");
    QTRY_VERIFY(!row);
    QCOMPARE(rowState(*list, serialA), failure);
    QCOMPARE(label(list.get(), "statusLabel")->text(), failed);
    QVERIFY(!button(list.get(), "startButton")->isHidden());
    QVERIFY(button(list.get(), "abortButton")->isHidden());
    QVERIFY(!GlobalState::instance()->updateMode());
    QVERIFY(closing.wait(5000));
    QCOMPARE(rowState(*list, serialA), failure);
    // Ticks change the buttons, not the outcome shown.
    untick(*list, serialA);
    QCOMPARE(label(list.get(), "statusLabel")->text(), failed);
    list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialB)->findChild<QCheckBox *>()->setChecked(true);
    QCOMPARE(label(list.get(), "statusLabel")->text(), failed);
    untick(*list, serialB);

    // The next start ends it, the failed row unticked too.
    button(list.get(), "startButton")->click();
    QVERIFY(list->running().isEmpty());
    QCOMPARE(rowState(*list, serialA), QString());
    QCOMPARE(label(list.get(), "statusLabel")->text(), QStringLiteral("Veltora devices ready for updates:"));
}

void tst_DeviceList::refusedRowCounts()
{
    // No archive is known for the second device's type: ticked by hand, it
    // refuses at the start while the first device updates.
    auto peers = checker(20, {{QStringLiteral("PANOLA2"), QStringLiteral("3.6.0")}});
    auto list = page(peers.get());
    auto *rowB = list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialB);
    QVERIFY(!rowB->isChecked());
    rowB->findChild<QCheckBox *>()->setChecked(true);
    QPointer<DeviceUpdateWidget> rowA = list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialA);
    button(list.get(), "startButton")->click();
    QCOMPARE(rowState(*list, serialB), QStringLiteral("File not found."));
    QCOMPARE(list->running(), QStringList {serialA});
    QTRY_VERIFY_WITH_TIMEOUT(list->running().isEmpty(), 15000);
    QTRY_VERIFY(!rowA);
    QCOMPARE(images(serialA).size(), 1);
    QCOMPARE(rowState(*list, serialA), QString());
    QCOMPARE(rowState(*list, serialB), QStringLiteral("File not found."));
    QCOMPARE(label(list.get(), "statusLabel")->text(), QStringLiteral("Update failed for 1 of 2 devices."));
}

void tst_DeviceList::abort_data()
{
    QTest::addColumn<bool>("counting");
    QTest::newRow("sending") << false;
    QTest::newRow("counting") << true;
}

void tst_DeviceList::abort()
{
    QFETCH(bool, counting);
    // In "sending", A's FTP is throttled to 200000 bytes a second, so Abort lands mid-upload. In
    // "counting", the upload runs at full speed and Abort comes once the row shows "Updating...".
    // tickMs 200 keeps that state visible long enough to catch it.
    if (!counting)
        onPeer(serialA, [](DevicePeer &peer) { peer.ftp()->setThrottle(200000); });
    auto peers = checker();
    auto list = page(peers.get(), 200);
    untick(*list, serialB);
    QPointer<DeviceUpdateWidget> row = list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialA);
    QSignalSpy complete(row.data(), &DeviceUpdateWidget::updateComplete);
    button(list.get(), "startButton")->click();
    if (counting)
        QTRY_COMPARE_WITH_TIMEOUT(rowState(*list, serialA), QStringLiteral("Updating..."), 15000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(row->findChild<QProgressBar *>()->value() > 0, 15000);
    QVERIFY(GlobalState::instance()->updateMode());
    button(list.get(), "abortButton")->click();
    // Abort acts synchronously: the row shows Aborted with its tick enabled, nothing runs, update
    // mode is off, and updateComplete is never emitted.
    QCOMPARE(label(row, "stateLabel")->text(), QStringLiteral("Aborted."));
    QVERIFY(row->findChild<QCheckBox *>()->isEnabled());
    QVERIFY(list->running().isEmpty());
    QVERIFY(!GlobalState::instance()->updateMode());
    QVERIFY(button(list.get(), "abortButton")->isHidden());
    QTRY_VERIFY(!row); // the rows are made anew at once
    QCOMPARE(complete.count(), 0);
    QCOMPARE(list->rows().size(), 2);
}

std::unique_ptr<DeviceList> tst_DeviceList::sendingToA(UpdateChecker *checker, int bytesPerSecond)
{
    // Throttles A, unticks B and starts. Once A's bar rises above 0 the upload has begun; after 15
    // s without that, it returns null.
    onPeer(serialA, [&](DevicePeer &peer) { peer.ftp()->setThrottle(bytesPerSecond); });
    auto list = page(checker);
    untick(*list, serialB);
    auto *row = list->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + serialA);
    button(list.get(), "startButton")->click();
    if (!QTest::qWaitFor([row] { return row->findChild<QProgressBar *>()->value() > 0; }, 15000))
        return nullptr;
    return list;
}

void tst_DeviceList::secondStartDuringUpload()
{
    auto peers = checker();
    auto list = sendingToA(peers.get(), 400000);
    QVERIFY(list);
    LogCapture log;
    // Start is hidden, so startClicked does nothing. The direct emit still reaches row A, which
    // logs that it is already updating, and the running upload finishes with one whole image.
    list->startClicked(); // Start is hidden: nothing
    emit list->startUpdate(); // and a start that reaches the rows anyway
    QVERIFY(log.contains(QStringLiteral("DeviceUpdateWidget: the update of ") + serialA + " is already under way"));
    QTRY_VERIFY_WITH_TIMEOUT(list->running().isEmpty(), 30000);
    QCOMPARE(images(serialA).size(), 1);
    QCOMPARE(images(serialA).constFirst().data, m_archiveA);
}

void tst_DeviceList::pageGoneDuringUpload()
{
    auto peers = checker();
    auto list = sendingToA(peers.get(), 200000);
    QVERIFY(list);
    QVERIFY(GlobalState::instance()->updateMode());
    // Deleting the page mid-upload turns update mode off at once.
    list.reset();
    QVERIFY(!GlobalState::instance()->updateMode());
    // The device saw the upload end short and installs nothing.
    const auto ended = [&] {
        return m_sim.get<int>([](ServerBoxSim &box) {
            const DevicePeer *peer = box.devicePeers().constFirst();
            return peer->images().size() + peer->incompleteUploads();
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended() > 0, 10000);
    for (const DevicePeer::Image &image : images(serialA))
        QVERIFY(!image.installed);
}

void tst_DeviceList::olderPageGoneDuringNewerUpdate_data()
{
    QTest::addColumn<bool>("olderDownloaded");
    QTest::newRow("older page idle") << false;
    QTest::newRow("older page's download window closed") << true;
}

// An older update page is deleted late (pages are held while their boxes
// are open) while a newer one updates: UpdateMode stays on until the newer
// page's update ends.
void tst_DeviceList::olderPageGoneDuringNewerUpdate()
{
    QFETCH(bool, olderDownloaded);
    auto peers = checker();
    auto older = page(peers.get());
    // In the second row, the older page opens its download window and closes it, so update mode is
    // off again before the newer page starts.
    if (olderDownloaded) {
        older->startDownload();
        QVERIFY(older->downloadWindow());
        older->downloadWindow()->close();
        QTRY_VERIFY(!older->downloadWindow());
        QVERIFY(!GlobalState::instance()->updateMode());
    }
    auto newer = sendingToA(peers.get(), 200000);
    QVERIFY(newer);
    QVERIFY(GlobalState::instance()->updateMode());
    older.reset();
    QVERIFY(GlobalState::instance()->updateMode());
    button(newer.get(), "abortButton")->click();
    QVERIFY(!GlobalState::instance()->updateMode());
}

// Another server is found while the question about the missing archives is
// open: the page closes under its box. Once the box is answered Yes, nothing
// starts on the page that has gone, and it is deleted afterwards.
void tst_DeviceList::missingArchivesPageClosed()
{
    QVERIFY(QFile::remove(firmwareFolder().absoluteFilePath(QStringLiteral("veltora-muro-update-3.5.5.tar.gz"))));
    auto peers = checker();
    // The stack holds a dashboard at index 0 so the pushed page is not the only one; the scope
    // guard resets MenuManager even when a check fails early.
    QStackedWidget stack;
    stack.addWidget(new QWidget); // the dashboard
    MenuManager *menus = MenuManager::instance();
    menus->setPageStack(&stack);
    const auto restore = qScopeGuard([menus] { menus->reset(); });
    DeviceList::Options options;
    options.tickMs = 5;
    auto *list = new DeviceList(peers.get(), options, &stack);
    menus->pushPage(list, QStringLiteral("update"));
    // The widget the stack shows for the pushed page; it must outlive the answer and go only
    // afterwards.
    QPointer<QWidget> area = stack.currentWidget();
    // Start shows only after the first check ends.
    QTRY_VERIFY(!button(list, "startButton")->isHidden());
    QSignalSpy startSignal(list, &DeviceList::startUpdate);

    bool answered = false;
    // Polls every 5 ms while the modal question is open. On the first poll that finds a
    // QMessageBox, it queues a step: close all pages, flush deferred deletes, then click Yes if
    // the box still exists. The answered flag keeps this to one time.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || answered)
            return;
        answered = true;
        const QPointer<QMessageBox> guarded(box);
        QMetaObject::invokeMethod(
            this,
            [menus, guarded] {
                menus->closeAll(); // as the main window does for another server
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (guarded)
                    guarded->button(QMessageBox::Yes)->click();
            },
            Qt::QueuedConnection);
    });
    poll.start(5);
    // The checks below rely on this click returning only after the box has been answered.
    button(list, "startButton")->click();
    QVERIFY(answered);
    // The page area still exists here, since its deletion is deferred until after the slot has
    // returned; QTRY then sees it go.
    QVERIFY(area); // deleted later, after the slot has returned
    QVERIFY(!list->downloadWindow());
    QVERIFY(list->running().isEmpty());
    QVERIFY(!GlobalState::instance()->updateMode());
    QCOMPARE(startSignal.count(), 0);
    QTRY_VERIFY(!area);
}

MAROVEX_TEST_MAIN(tst_DeviceList)
#include "tst_devicelist.moc"
