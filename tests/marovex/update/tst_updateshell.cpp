#include "configlinkservice.h"
#include "configmanager.h"
#include "devicelist.h"
#include "deviceupdatewidget.h"
#include "discoveryservice.h"
#include "downloadwidget.h"
#include "ftpservice.h"
#include "globalstate.h"
#include "heartbeatprotocol.h"
#include "logcapture.h"
#include "marovex.h"
#include "marovexoptions.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "messageboxcatcher.h"
#include "modalscript.h"
#include "networkinfo.h"
#include "qtobjecttracker.h"
#include "quickitems.h"
#include "serverports.h"
#include "testaddresses.h"
#include "updatecloud.h"
#include "updatenotifier.h"
#include "updatepagefixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace UpdatePageFixture;

namespace {

constexpr quint16 cloudPort = 8447;
const QString peerSerial = QStringLiteral("PN2-S0096");
const QString archiveName = QStringLiteral("veltora-panola2-update-3.6.0.tar.gz");

DeviceList *updatePage()
{
    QStackedWidget *stack = MenuManager::instance()->pageStack();
    auto *area = stack ? qobject_cast<QScrollArea *>(stack->currentWidget()) : nullptr;
    return area ? qobject_cast<DeviceList *>(area->widget()) : nullptr;
}

} // namespace

// The update page in Marovex's window against the simulated box with a
// device peer and the test update cloud: opened through the menu tree, by
// the update offers, and left alone while an update runs.
class tst_UpdateShell : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pageThroughMenuTree();
    void downloadOfferAccepted();
    void deviceOfferAccepted();
    void noDeviceOfferDuringUpdate();
    void updateStartAsksOnce_data();
    void updateStartAsksOnce();
    void downloadQuestionClosedForAnotherServer();
    void runningPageLeftAlone();
    void failedRestartReported();

private:
    Marovex::Options options() const;
    std::unique_ptr<Marovex> window(bool connect, int versionsTimeoutMs = 2000);

    SimThread m_sim;
    UpdateCloud m_cloud;
    QByteArray m_archive;
    const QHostAddress m_client = TestAddress::host(TestAddress::DeviceUpdateShellClient);
};

void tst_UpdateShell::initTestCase()
{
    QtObjectTracker::follow();
    QStandardPaths::setTestModeEnabled(true);
    // The firmware folder lies under the organisation's name: one of its own,
    // so that no other suite cleans or fills it meanwhile.
    QCoreApplication::setOrganizationName(QStringLiteral("tst_updateshell"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_updateshell"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
    initMarovexShellResources();
    DeviceListOptions pageOptions;
    pageOptions.tickMs = 5;
    DeviceList::registerPage(pageOptions);

    QVERIFY(m_sim.start(TestAddress::host(TestAddress::DeviceUpdateShellBox), TestServerBox::options()));
    m_sim.run([](ServerBoxSim &box) {
        DiscoveryService::Device server = DiscoveryService::serverDisplay();
        server.applicationVersion = "3.6.0";
        box.discovery()->setDevices({server});
        box.deviceList()->setDevices(nlohmann::json::object());
    });

    const QString certs = QStringLiteral(TESTCLOUD_CERT_DIR);
    QVERIFY(m_cloud.start(TestAddress::host(TestAddress::DeviceUpdateCloud), cloudPort, certs + "/cloud-cert.pem",
                          certs + "/cloud-key.pem"));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(certs + "/cloud-cert.pem"));
    QSslConfiguration::setDefaultConfiguration(ssl);
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, R"({"veltora": {"PANOLA2": "3.6.0"}})");
    m_archive = UpdateCloud::makeArchive(1250000, 96);
    m_cloud.setArchive(archiveName, m_archive);
}

void tst_UpdateShell::init()
{
    GlobalState::instance()->reset();
    MenuManager::instance()->reset();
    QSettings settings;
    settings.clear();
    settings.setValue(ServerPorts::httpPortKey(), TestServerBox::HttpPort);
    settings.setValue(ServerPorts::ftpPortKey(), TestServerBox::FtpPort);
    settings.setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
    settings.setValue(NetworkInfo::demoHostNameKey(), QString::fromLatin1(TestAddress::DeviceUpdateShellBox));
    settings.setValue(QStringLiteral("Update/cloudHost"), m_cloud.hostSetting());
    settings.sync();
    clearFirmwareFolder();
    m_cloud.setArchive(archiveName, m_archive);
    // A device that still runs the older version (an earlier case updated it).
    const bool peer = m_sim.get<bool>([](ServerBoxSim &box) {
        box.removeDevicePeers();
        return box.addDevicePeer(display(QStringLiteral("PANOLA2"), peerSerial, TestAddress::DeviceUpdateShellPeer,
                                         QStringLiteral("3.5.9"), QStringLiteral("3.6.0")))
            != nullptr;
    });
    QVERIFY(peer);
    const QHostAddress client = m_client;
    m_sim.run([client](ServerBoxSim &box) {
        box.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort}});
        box.discovery()->setMulticastGroup(QHostAddress());
        box.discovery()->setInterval(100);
        box.discovery()->setSilent(false);
    });
}

void tst_UpdateShell::cleanup()
{
    m_sim.run([](ServerBoxSim &box) { box.configLink()->closeClients(); });
}

void tst_UpdateShell::cleanupTestCase()
{
    GlobalState::instance()->reset();
    MenuManager::instance()->reset();
    m_sim.run([](ServerBoxSim &box) { box.removeDevicePeers(); });
    QtObjectTracker::ignoreForLeakCheck(QtObjectTracker::alive("QFtp"));
    QtObjectTracker::stop();
}

Marovex::Options tst_UpdateShell::options() const
{
    Marovex::Options options = marovexTestOptions(m_client);
    options.discovery.removeAfterMs = 3000;
    options.notifier.timeoutMs = 2000;
    return options;
}

std::unique_ptr<Marovex> tst_UpdateShell::window(bool connect, int versionsTimeoutMs)
{
    Marovex::Options windowOptions = options();
    windowOptions.notifier.timeoutMs = versionsTimeoutMs;
    auto result = std::make_unique<Marovex>(windowOptions);
    result->resize(1200, 800);
    result->show();
    feedWiredNetwork(*result);
    if (connect && !QTest::qWaitFor([&] { return result->currentIndex() == Marovex::ApplicationIndex; }, 10000))
        return nullptr;
    return result;
}

void tst_UpdateShell::pageThroughMenuTree()
{
    // Update offers are declined.
    MessageBoxCatcher boxes {QMessageBox::No};
    auto marovex = window(true);
    QVERIFY(marovex);
    MenuManager::instance()->pushMenu(QStringLiteral("MenuSetup.qml"));
    QQuickWidget *menu = MenuManager::instance()->menuWidget();
    QVERIFY(menu && menu->rootObject());
    QQuickItem *entry = findQuickItem(menu, QStringLiteral("menuEntry_update"));
    QVERIFY(entry);
    clickQuickItem(menu, entry);
    QCOMPARE(MenuManager::instance()->pageNames(), QStringList {QStringLiteral("update")});
    DeviceList *page = updatePage();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + peerSerial),
                             10000);
    QVERIFY(page->running().isEmpty());
}

void tst_UpdateShell::downloadOfferAccepted()
{
    // No device is heard: only the archive is missing.
    m_sim.run([](ServerBoxSim &box) { box.discovery()->setSilent(true); });
    MessageBoxCatcher boxes {QMessageBox::Yes};
    LogCapture log;
    auto marovex = window(false);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 10000);
    QCOMPARE(boxes.boxes.constFirst().title, QStringLiteral("Veltora update download"));
    QTRY_VERIFY(log.contains(QStringLiteral("Starting update download!")));
    DeviceList *page = updatePage();
    QVERIFY(page);
    QCOMPARE(marovex->currentIndex(), int(Marovex::ApplicationIndex));
    QPointer<DownloadWidget> download = page->downloadWindow();
    QVERIFY(download);
    QVERIFY(GlobalState::instance()->updateMode());
    QTRY_COMPARE_WITH_TIMEOUT(download->findChild<QLabel *>(QStringLiteral("fileLabel"))->text(),
                              QStringLiteral("Finished."), 10000);
    QCOMPARE(readAll(firmwareFolder().absoluteFilePath(archiveName)), m_archive);
}

void tst_UpdateShell::deviceOfferAccepted()
{
    // The archive is there; the device is heard only once the download check
    // has found nothing missing, so the accepted offer updates in place.
    QVERIFY(!putArchive(archiveName, m_archive).isEmpty());
    m_sim.run([](ServerBoxSim &box) { box.discovery()->setSilent(true); });
    MessageBoxCatcher boxes {QMessageBox::Yes};
    LogCapture log;
    auto marovex = window(false);
    QTRY_VERIFY_WITH_TIMEOUT(marovex->updateNotifier()->filesReady(), 10000);
    m_sim.run([](ServerBoxSim &box) { box.discovery()->setSilent(false); });
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 15000);
    QCOMPARE(boxes.boxes.constFirst().title, QStringLiteral("Veltora device updates"));
    QTRY_VERIFY(log.contains(QStringLiteral("Starting automatic device update!")));
    QVERIFY(updatePage());
    QTRY_COMPARE_WITH_TIMEOUT(
        m_sim.get<int>([](ServerBoxSim &box) { return box.devicePeers().constFirst()->images().size(); }), 1, 15000);
    const QByteArray received = m_sim.get<QByteArray>(
        [](ServerBoxSim &box) { return box.devicePeers().constFirst()->images().constLast().data; });
    QCOMPARE(received, m_archive);
    QTRY_VERIFY_WITH_TIMEOUT(!GlobalState::instance()->updateMode(), 15000);
}

// Marovex started for an update (as "--update" starts it) with the archive
// in the folder: the update starts at the end of the first device check,
// when the device offer also comes due. No offer while the update runs.
void tst_UpdateShell::noDeviceOfferDuringUpdate()
{
    QVERIFY(!putArchive(archiveName, m_archive).isEmpty());
    // The upload lasts well past the offer's settle time.
    m_sim.run([](ServerBoxSim &box) { box.devicePeers().constFirst()->ftp()->setThrottle(500000); });
    MessageBoxCatcher boxes {QMessageBox::No};
    int boxesDuringUpdate = -1;
    Marovex::Options windowOptions = options();
    windowOptions.notifier.settleMs = 300;
    Marovex marovex(windowOptions);
    connect(GlobalState::instance(), &GlobalState::UpdateModeChanged, &marovex, [&] {
        if (!GlobalState::instance()->updateMode())
            boxesDuringUpdate = boxes.boxes.size();
    });
    marovex.resize(1200, 800);
    marovex.show();
    feedWiredNetwork(marovex);
    // The page takes each row's archive from the versions known when it makes
    // the row: it opens once they are, during the first device check.
    QTRY_VERIFY_WITH_TIMEOUT(!marovex.updateNotifier()->deviceVersions().isEmpty(), 10000);
    QVERIFY(marovex.updateChecker()->running());
    marovex.startDeviceUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(GlobalState::instance()->updateMode(), 15000);
    QCOMPARE(boxes.boxes.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(boxesDuringUpdate >= 0, 20000);
    QCOMPARE(boxesDuringUpdate, 0);
    QCOMPARE(m_sim.get<int>([](ServerBoxSim &box) { return box.devicePeers().constFirst()->images().size(); }), 1);
}

void tst_UpdateShell::updateStartAsksOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("downloadFails");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << false;
    QTest::newRow("No") << int(QMessageBox::No) << false;
    QTest::newRow("Yes, the download fails, Close") << int(QMessageBox::Yes) << true;
}

// Marovex started for an update (as "--update" starts it) with the archive
// missing: the page's start waits for the first device check and then asks
// whether to download. The notifier's offers, due meanwhile, wait; the
// page's answer is the answer to the download offer: once the page and its
// download window let go, no other question comes, and the page is ready
// for the next start.
void tst_UpdateShell::updateStartAsksOnce()
{
    QFETCH(int, answer);
    QFETCH(bool, downloadFails);
    if (downloadFails)
        m_cloud.setArchive(archiveName, m_archive, UpdateCloud::ArchiveAnswer::NotFound);
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::StandardButton(answer)));
    LogCapture log;
    auto marovex = window(false);
    marovex->startDeviceUpdate();
    QPointer<DeviceList> page = updatePage();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(!script.boxes.isEmpty(), 20000);
    // The download offer came due while the page started, and waited.
    QVERIFY(!log.startingWith(QStringLiteral("UpdateNotifier: the download offer waits:")).isEmpty());
    if (answer == QMessageBox::Yes) {
        QTRY_VERIFY(page->downloadWindow());
        QPointer<DownloadWidget> download = page->downloadWindow();
        QTRY_COMPARE_WITH_TIMEOUT(download->findChild<QLabel *>(QStringLiteral("fileLabel"))->text(),
                                  downloadFails ? QStringLiteral("File download failed.")
                                                : QStringLiteral("Finished."),
                                  10000);
        auto *button = download->findChild<QPushButton *>(QStringLiteral("button"));
        QCOMPARE(button->text(), downloadFails ? QStringLiteral("Close") : QStringLiteral("Continue"));
        button->click();
        QTRY_VERIFY(!download);
    }
    // The page lets go of the notifier's offers; they are decided once the
    // link is set up and the device list has settled.
    QTRY_VERIFY(!GlobalState::instance()->updateStarting() && !GlobalState::instance()->updateMode());
    UpdateNotifier *notifier = marovex->updateNotifier();
    QTRY_VERIFY_WITH_TIMEOUT(!notifier->deviceOfferHeld() && !notifier->deviceOfferPending()
                                 && !notifier->downloadOfferPending(),
                             15000);
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());
    QStringList titles;
    for (const ModalScript::Box &box : qAsConst(script.boxes))
        titles << box.title;
    QCOMPARE(titles.join(QStringLiteral(" | ")), QStringLiteral("Device update"));
    QVERIFY(script.unexpected.isEmpty());

    QCOMPARE(updatePage(), page.data());
    QVERIFY(!page->downloadWindow());
    QVERIFY(page->running().isEmpty());
    QTRY_VERIFY(page->findChild<DeviceUpdateWidget *>(QStringLiteral("deviceRow_") + peerSerial));
    QVERIFY(page->findChild<QScrollArea *>(QStringLiteral("scrollArea"))->isVisible());
    QVERIFY(page->findChild<QPushButton *>(QStringLiteral("startButton"))->isVisible());
    auto *status = page->findChild<QLabel *>(QStringLiteral("statusLabel"));
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("Veltora devices ready for updates:"));
    const bool fetched = answer == QMessageBox::Yes && !downloadFails;
    QCOMPARE(readAll(firmwareFolder().absoluteFilePath(archiveName)), fetched ? m_archive : QByteArray());
}

// Another server box is found while the update page asks whether to fetch
// the missing archives: the page closes, and a Yes then fetches nothing and
// is told.
void tst_UpdateShell::downloadQuestionClosedForAnotherServer()
{
    std::unique_ptr<Marovex> marovex;
    bool pageClosedFirst = false;
    ModalScript script;
    script.then([&](QWidget *question) {
        const QHostAddress other = TestAddress::host(TestAddress::DeviceUpdateShellOtherBox);
        emit marovex->discovery()->serverChanged(other);
        pageClosedFirst = !updatePage();
        ModalScript::button(QMessageBox::Yes)(question);
    });
    LogCapture log;
    marovex = window(false);
    QTRY_VERIFY_WITH_TIMEOUT(ConfigManager::isConnected(), 10000);
    marovex->startDeviceUpdate();
    QVERIFY(updatePage());
    QTRY_VERIFY_WITH_TIMEOUT(!script.boxes.isEmpty(), 20000);
    QCOMPARE(script.boxes.constFirst().title, QStringLiteral("Device update"));
    QVERIFY(pageClosedFirst);

    // The notice that tells it (the script answers it, and whatever else
    // the program asks after it, with No or Ok).
    const QString told = QStringLiteral("Nothing was stored: another server box was found.");
    const auto shownTexts = [&script] {
        QStringList texts;
        for (const ModalScript::Box &box : qAsConst(script.boxes))
            texts << box.text;
        return texts;
    };
    QTRY_VERIFY(shownTexts().contains(told));
    QVERIFY(log.contains(QStringLiteral(
        "ServerSession: download of the update files not carried out: the page it was asked on has closed")));
    QVERIFY(!updatePage());
    QVERIFY(!GlobalState::instance()->updateMode());
    QVERIFY(!QFileInfo::exists(firmwareFolder().absoluteFilePath(archiveName)));
}

void tst_UpdateShell::runningPageLeftAlone()
{
    MessageBoxCatcher boxes {QMessageBox::No};
    auto marovex = window(false);
    m_cloud.setArchive(archiveName, QByteArray()); // the download fails: the window stays
    marovex->startUpdateDownload();
    QPointer<DeviceList> page = updatePage();
    QVERIFY(page);
    QPointer<DownloadWidget> download = page->downloadWindow();
    QVERIFY(download);
    QVERIFY(GlobalState::instance()->updateMode());
    LogCapture log;
    marovex->startDeviceUpdate();
    marovex->startUpdateDownload();
    QCOMPARE(log.startingWith(QStringLiteral("Marovex: an update is under way")).size(), 2);
    QVERIFY(!log.contains(QStringLiteral("Starting automatic device update!")));
    QCOMPARE(updatePage(), page.data());
    QVERIFY(download);
    QCOMPARE(page->running(), QStringList {QStringLiteral("download")});
    m_cloud.setArchive(archiveName, m_archive);
}

void tst_UpdateShell::failedRestartReported()
{
    // The cloud does not answer (given up before the download check at 2 s):
    // the built-in versions name an archive the folder lacks, so an accepted
    // device offer restarts the program, which cannot be started here.
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Nothing);
    MessageBoxCatcher boxes {QMessageBox::Yes};
    LogCapture log;
    auto marovex = window(true, 300);
    QVERIFY(marovex);
    QSignalSpy closing(marovex->updateNotifier(), &UpdateNotifier::closeApplication);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 2, 15000);
    QVERIFY(!marovex->updateNotifier()->filesReady());
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, R"({"veltora": {"PANOLA2": "3.6.0"}})");
    QCOMPARE(boxes.boxes.at(0).title, QStringLiteral("Veltora device updates"));
    QCOMPARE(boxes.boxes.at(1).title, QStringLiteral("Update"));
    QVERIFY(boxes.boxes.at(1).text.startsWith(QStringLiteral("The update could not be started:")));
    QCOMPARE(log.startingWith(QStringLiteral("UpdateNotifier: could not start")).size(), 1);
    QCOMPARE(closing.count(), 0);
    QVERIFY(marovex->isVisible());
    QVERIFY(!GlobalState::instance()->updateMode());
}

MAROVEX_TEST_MAIN(tst_UpdateShell)
#include "tst_updateshell.moc"
