#include "curvistatest.h"
#include "discoveryservice.h"
#include "ftpclient.h"
#include "ftpservice.h"
#include "logcapture.h"
#include "modalscript.h"
#include "qtobjecttracker.h"
#include "simthread.h"
#include "testserverbox.h"

#include <QToolButton>

#include <functional>

// Pushing the polar file to the server box and loading the box's copy, against
// the simulated box: its heartbeats say where it is, its FTP service (user
// "ftp", the password setting) holds "/settings/polars.pol" and fails as told.
class tst_CurvistaTransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void actionsFollowDiscovery();
    void noFileNoPush();
    void upload_data();
    void upload();
    void failedUpload_data();
    void failedUpload();
    void download_data();
    void download();
    void failedDownload_data();
    void failedDownload();
    void serverChangeMidTransfer();
    void closingMidTransfer();

private:
    // A window on a polar file of the case's home, with the box found.
    void openWindow(const QString &statements = pointStatements(1, 60));
    bool ftp(const std::function<bool(FtpService &)> &work)
    {
        return m_sim.get<bool>([&work](ServerBoxSim &sim) { return work(*sim.ftp()); });
    }
    QString serverFile() const { return m_serverRoot + QStringLiteral("/settings/polars.pol"); }
    QAction *action(const char *name) const { return child<QAction>(m_window.get(), name); }
    bool actionsEnabled() const
    {
        return action("actionUpload")->isEnabled() && action("actionDownload")->isEnabled();
    }
    bool actionsDisabled() const
    {
        return !action("actionUpload")->isEnabled() && !action("actionDownload")->isEnabled();
    }
    // Runs the script to its end and waits for the transfer to end.
    void finish(ModalScript &script)
    {
        QTRY_COMPARE_WITH_TIMEOUT(script.pending(), 0, 20000);
        QTRY_VERIFY(!m_window->isTransferring());
        QCOMPARE(script.unexpected, QStringList());
    }

    SimThread m_sim;
    QString m_serverRoot;
    std::unique_ptr<CurvistaHome> m_home;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<Curvista> m_window;
    QString m_local; // the open polar file
    const QHostAddress m_box = TestAddress::host(TestAddress::CurvistaBox);
    const QHostAddress m_client = TestAddress::host(TestAddress::CurvistaTransferClient);
};

namespace {

const QString password = QStringLiteral("Curvista-Pw-7q");

} // namespace

void tst_CurvistaTransfer::initTestCase()
{
    QtObjectTracker::follow();
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_curvistatransfer"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.4"));
    SimThread::Options options = TestServerBox::options();
    options.ftp = true;
    options.ftpPort = TestServerBox::FtpPort;
    QVERIFY(m_sim.start(m_box, options));
    // The box's FTP service again, with a password of the suite's own.
    const quint16 port = TestServerBox::FtpPort;
    QVERIFY(m_sim.get<bool>([port](ServerBoxSim &sim) {
        sim.ftp()->setPassword(password);
        return sim.ftp()->start(sim.address(), port);
    }));
    m_serverRoot = m_sim.get<QString>([](ServerBoxSim &sim) { return sim.ftp()->rootPath(); });
}

void tst_CurvistaTransfer::cleanupTestCase()
{
    // Qt 5.15 never frees the FTP connection of a transfer through
    // QNetworkAccessManager that is aborted while its data moves (see
    // tst_ftpclient): the sanitizer build passes over exactly those objects.
    const int lingering = QtObjectTracker::ignoreForLeakCheck(QtObjectTracker::alive("QFtp"));
    QtObjectTracker::stop();
    qDebug() << "FTP connections of aborted transfers that Qt keeps:" << lingering;
}

void tst_CurvistaTransfer::init()
{
    m_home = std::make_unique<CurvistaHome>();
    TestServerBox::useTestPorts();
    QSettings().setValue("FTP/password", password);
    QVERIFY(ftp([](FtpService &service) { return service.clearFaults(); }));
    QFile::remove(serverFile());
    const QHostAddress client = m_client;
    m_sim.run([client](ServerBoxSim &sim) {
        sim.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort}});
        sim.discovery()->setMulticastGroup(QHostAddress());
        sim.discovery()->setInterval(100);
        sim.discovery()->setScenario(DiscoveryService::Scenario::ServerDisplay);
        sim.discovery()->setSilent(false);
    });
    m_log = std::make_unique<LogCapture>();
}

void tst_CurvistaTransfer::cleanup()
{
    if (m_window)
        m_window->close();
    m_window.reset();
    // The FTP password shows in no log line, whatever happened.
    for (const QString &line : m_log->lines())
        QVERIFY2(!line.contains(password), qPrintable(line));
    m_log.reset();
    m_home.reset();
}

void tst_CurvistaTransfer::openWindow(const QString &statements)
{
    m_local = m_home->path("boat.pol");
    QVERIFY(makePolarFile(m_local, statements));
    QSettings().setValue("Polar/filename", m_local);
    m_window = std::make_unique<Curvista>(curvistaOptions(TestAddress::CurvistaTransferClient));
    QCOMPARE(m_window->polarFile(), m_local);
    QTRY_VERIFY(actionsEnabled());
}

// The transfer actions and their buttons are there while a box is known.
void tst_CurvistaTransfer::actionsFollowDiscovery()
{
    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    m_window = std::make_unique<Curvista>(curvistaOptions(TestAddress::CurvistaTransferClient));
    auto *uploadButton = child<QToolButton>(m_window.get(), "actionUploadButton");
    auto *downloadButton = child<QToolButton>(m_window.get(), "actionDownloadButton");
    QVERIFY(actionsDisabled());
    QVERIFY(!uploadButton->isEnabled() && !downloadButton->isEnabled());

    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(false); });
    QTRY_VERIFY(actionsEnabled());
    QVERIFY(uploadButton->isEnabled() && downloadButton->isEnabled());
    QCOMPARE(m_window->transferClient()->host(), m_box.toString());

    m_sim.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
    QTRY_VERIFY(actionsDisabled());
    QVERIFY(!uploadButton->isEnabled() && !downloadButton->isEnabled());
}

// Without an open polar file there is nothing to push; loading is offered.
void tst_CurvistaTransfer::noFileNoPush()
{
    writeFile(m_home->defaultFile(), "not a polar file");
    m_window = std::make_unique<Curvista>(curvistaOptions(TestAddress::CurvistaTransferClient));
    QCOMPARE(m_window->polarFile(), QString());
    QTRY_VERIFY(action("actionDownload")->isEnabled());
    QVERIFY(!action("actionUpload")->isEnabled());
}

void tst_CurvistaTransfer::upload_data()
{
    QTest::addColumn<int>("throttle"); // bytes a second, 0: none
    QTest::newRow("plain") << 0;
    QTest::newRow("throttled") << 16384;
}

// "Push to Q9..." stores the open file on the box byte for byte; while it
// runs, neither transfer is offered.
void tst_CurvistaTransfer::upload()
{
    QFETCH(int, throttle);
    openWindow();
    QVERIFY(ftp([throttle](FtpService &service) { return service.setThrottle(throttle); }));
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Ok));
    action("actionUpload")->trigger();
    QVERIFY(m_window->isTransferring());
    QVERIFY(actionsDisabled());
    finish(script);
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes.first().icon, QMessageBox::Information);
    QCOMPARE(script.boxes.first().title, QStringLiteral("Polar data upload complete!"));
    QCOMPARE(script.boxes.first().text, QStringLiteral("Data points are now available for velocity prediction.\n"
                                                       "You can change the current sail using Marovex."));
    QCOMPARE(fileBytes(serverFile()), fileBytes(m_local));
    QVERIFY(actionsEnabled());
}

void tst_CurvistaTransfer::failedUpload_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("refused login") << "refuse";
    QTest::newRow("cut after 4 KiB") << "cutstore";
}

// An upload that did not store the whole file is shown failed, with its
// reason, and never as pushed; the next push goes through.
void tst_CurvistaTransfer::failedUpload()
{
    QFETCH(QString, fault);
    openWindow(pointStatements(1, 400));
    QVERIFY(QFileInfo(m_local).size() > 8192);
    QVERIFY(ftp([fault](FtpService &service) {
        return fault == "refuse" ? service.setRefuseLogin(true) : service.setStoreCutAfter(4096);
    }));
    {
        ModalScript script;
        script.then(ModalScript::button(QMessageBox::Ok));
        action("actionUpload")->trigger();
        finish(script);
        QCOMPARE(script.boxes.size(), 1);
        QCOMPARE(script.boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(script.boxes.first().title, QStringLiteral("Polar data upload failed!"));
        QCOMPARE(script.boxes.first().text,
                 QStringLiteral("Can not upload to system.\nTry again when Q9 is available."));
        QVERIFY(!script.boxes.first().informativeText.isEmpty());
        QVERIFY(fileBytes(serverFile()) != fileBytes(m_local));
        if (fault == "cutstore") // what arrived stays on the box
            QCOMPARE(fileBytes(serverFile()), fileBytes(m_local).left(4096));
        QVERIFY(actionsEnabled());
    }

    QVERIFY(ftp([](FtpService &service) { return service.clearFaults(); }));
    ModalScript again;
    again.then(ModalScript::button(QMessageBox::Ok));
    action("actionUpload")->trigger();
    finish(again);
    QCOMPARE(again.boxes.first().title, QStringLiteral("Polar data upload complete!"));
    QCOMPARE(fileBytes(serverFile()), fileBytes(m_local));
}

void tst_CurvistaTransfer::download_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("replaces"); // a file of that name is there (the dialog asks first)
    QTest::newRow("new file") << "fromboat.pol" << "fromboat.pol" << false;
    QTest::newRow("suffix added") << "fromboat" << "fromboat.pol" << false;
    QTest::newRow("over a file") << "old.pol" << "old.pol" << true;
}

// "Load from Q9..." fetches the box's copy into the chosen file and opens it
// with a backup copy of its own.
void tst_CurvistaTransfer::download()
{
    QFETCH(QString, typed);
    QFETCH(QString, target);
    QFETCH(bool, replaces);
    openWindow();
    QVERIFY(makePolarFile(serverFile(), "INSERT INTO Sail (name) VALUES ('Onboard');" + pointStatements(2, 25)));
    const QString path = m_home->path(target);
    if (replaces)
        writeFile(path, "an older file");

    ModalScript script;
    script.then(ModalScript::file(m_home->path(typed)));
    if (replaces)
        script.then(ModalScript::button(QMessageBox::Yes));
    script.then(ModalScript::button(QMessageBox::Ok));
    action("actionDownload")->trigger();
    finish(script);
    QCOMPARE(script.boxes.last().icon, QMessageBox::Information);
    QCOMPARE(script.boxes.last().title, QStringLiteral("Polar data download complete!"));
    QCOMPARE(script.boxes.last().text, QStringLiteral("Download from system complete.\nOpening the file now."));
    QCOMPARE(fileBytes(path), fileBytes(serverFile()));
    QCOMPARE(m_window->polarFile(), path);
    QCOMPARE(fileBytes(path + "~"), fileBytes(path));
    QVERIFY(!QFile::exists(path + ".part"));
    QVERIFY(!QFile::exists(m_local + "~"));
    QCOMPARE(comboTexts(child<QComboBox>(m_window.get(), "sailComboBox")), (QStringList {"BestPerf", "Onboard"}));
    QVERIFY(actionsEnabled());
}

void tst_CurvistaTransfer::failedDownload_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason"); // part of the box's informative text
    const QString tryAgain = QStringLiteral("Can not download from system.\nTry again when Q9 is available.");
    QTest::newRow("no polar data on the box")
        << "missing" << int(QMessageBox::Warning)
        << "Can not download from system.\nThe system does not have any polar data yet." << QString();
    QTest::newRow("refused login") << "refuse" << int(QMessageBox::Critical) << tryAgain << QString();
    QTest::newRow("no polar file") << "text" << int(QMessageBox::Critical) << tryAgain << "not a SQLite file";
    QTest::newRow("cut after 1000 bytes") << "cut" << int(QMessageBox::Critical) << tryAgain << QString();
}

// A download that fails leaves the chosen file as it was and no part file;
// the open file stays open.
void tst_CurvistaTransfer::failedDownload()
{
    QFETCH(QString, fault);
    QFETCH(int, icon);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    openWindow();
    if (fault == "text")
        writeFile(serverFile(), QByteArray(4000, 'x'));
    else if (fault != "missing")
        QVERIFY(makePolarFile(serverFile(), pointStatements(1, 200)));
    if (fault == "refuse")
        QVERIFY(ftp([](FtpService &service) { return service.setRefuseLogin(true); }));
    else if (fault == "cut")
        QVERIFY(ftp([](FtpService &service) { return service.setCutAfter(1000); }));
    const QString target = m_home->path("kept.pol");
    QVERIFY(makePolarFile(target, "INSERT INTO Sail (name) VALUES ('Kept');"));
    const QByteArray before = fileBytes(target);

    ModalScript script;
    script.then(ModalScript::file(target))
        .then(ModalScript::button(QMessageBox::Yes)) // replace it
        .then(ModalScript::button(QMessageBox::Ok));
    action("actionDownload")->trigger();
    finish(script);
    QCOMPARE(int(script.boxes.last().icon), icon);
    QCOMPARE(script.boxes.last().title, QStringLiteral("Polar data download failed!"));
    QCOMPARE(script.boxes.last().text, text);
    QVERIFY2(script.boxes.last().informativeText.contains(reason), qPrintable(script.boxes.last().informativeText));
    QCOMPARE(fileBytes(target), before);
    QVERIFY(!QFile::exists(target + ".part"));
    QVERIFY(!QFile::exists(target + "~"));
    QCOMPARE(m_window->polarFile(), m_local);
    QVERIFY(actionsEnabled());
}

// While a transfer runs, the box going away and another taking its place
// offer no transfer; when it ends, the actions follow the box now known.
void tst_CurvistaTransfer::serverChangeMidTransfer()
{
    // About 6 s for the file; the change is seen within 1 s.
    openWindow(pointStatements(1, 400));
    QVERIFY(ftp([](FtpService &service) { return service.setThrottle(4096); }));
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Ok));
    action("actionUpload")->trigger();
    QVERIFY(m_window->isTransferring());

    QSignalSpy changed(m_window->heartbeatClient(), &udpHBClient::serverChanged);
    const QHostAddress other = TestAddress::host(TestAddress::CurvistaOtherBox);
    QVERIFY(m_sim.get<bool>([other](ServerBoxSim &sim) {
        DiscoveryService::Device device = DiscoveryService::serverDisplay();
        device.address = other;
        return sim.discovery()->setDevices({device});
    }));
    QTRY_VERIFY(changed.count() > 0 && changed.last().first().value<QHostAddress>() == other);
    QVERIFY(m_window->isTransferring());
    QVERIFY(actionsDisabled());
    finish(script);
    QCOMPARE(script.boxes.first().title, QStringLiteral("Polar data upload complete!"));
    QTRY_VERIFY(actionsEnabled());
    QCOMPARE(m_window->transferClient()->host(), other.toString());
}

// Closing the window ends a download: no box, no part file, no file.
void tst_CurvistaTransfer::closingMidTransfer()
{
    openWindow();
    QVERIFY(makePolarFile(serverFile(), pointStatements(1, 400)));
    QVERIFY(ftp([](FtpService &service) { return service.setThrottle(4096); }));
    const QString target = m_home->path("unfinished.pol");
    ModalScript script;
    script.then(ModalScript::file(target));
    action("actionDownload")->trigger();
    QTRY_VERIFY(QFile::exists(target + ".part"));
    QVERIFY(m_window->isTransferring());
    QVERIFY(m_window->close());
    QVERIFY(!m_window->transferClient()->isBusy());
    QVERIFY(!QFile::exists(target + ".part"));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(script.unexpected, QStringList());
    QCOMPARE(script.boxes.size(), 0);
    QCOMPARE(QSettings().value("Polar/filename").toString(), m_local);
}

QTEST_MAIN(tst_CurvistaTransfer)
#include "tst_curvistatransfer.moc"
