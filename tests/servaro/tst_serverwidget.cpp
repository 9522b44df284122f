/*
 * Tests the server settings page against a simulated box whose Q9 peer serves FTP and receives
 * service datagrams. Each case builds its page through page(), which makes a fresh heartbeat
 * client, and waits until the three buttons turn on. It then answers the page's modal dialogs
 * through a ModalScript: file dialogs get a path and message boxes get a button, and every box
 * shown is recorded in boxes for later checks. init() restores the peers, the box's datagrams,
 * faults and configuration, and the saved dialog state. cleanup() fails a case in which a dialog
 * appeared that the script had no answer for.
 */
#include "serverwidget.h"

#include "jsonrpcservice.h"
#include "logcapture.h"
#include "modalscript.h"
#include "qtobjecttracker.h"
#include "servarofixture.h"
#include "systemservice.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ServaroFixture;
using nlohmann::json;

namespace {

// Serial of the default Q9 peer; it must show in the current-server label and in the restore
// question.
const QString q9Serial = QStringLiteral("Q9-146-0042");

// True only when all three buttons are on. buttonsDisabled() is not its negation: with some
// buttons on and some off, both return false.
bool buttonsEnabled(const QWidget *page)
{
    return button(page, "backupButton")->isEnabled() && button(page, "restoreButton")->isEnabled()
           && button(page, "factoryButton")->isEnabled();
}

bool buttonsDisabled(const QWidget *page)
{
    return !button(page, "backupButton")->isEnabled() && !button(page, "restoreButton")->isEnabled()
           && !button(page, "factoryButton")->isEnabled();
}

// True when the bytes unpack as a settings archive; the parsed settings and the error text are
// discarded.
bool isSettingsArchive(const QByteArray &data)
{
    json settings;
    QString error;
    return SystemService::unpack(data, &settings, &error);
}

// An FTP server that takes the connection and then falls silent: after the
// greeting, the login and the removal of a file (550) when it greets, at
// once when not.
class SilentFtp : public QObject
{
public:
    // Each accepted socket is parented to this object, so it lives until the SilentFtp is
    // destroyed. Without a greeting, the client hears nothing at all. With one, only USER, PASS,
    // DELE and QUIT get fixed replies, and any other command, such as a transfer, goes unanswered.
    // Returns whether listening succeeded.
    bool listen(const QHostAddress &address, quint16 port, bool greets)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this, greets] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                if (!greets)
                    continue;
                socket->write("220 ready\r\n");
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    while (socket->canReadLine()) {
                        // Takes the first word of each line, upper-cased: "dele x.tar.gz\r\n"
                        // becomes DELE and gets 550.
                        const QByteArray command = socket->readLine().trimmed().split(' ').value(0).toUpper();
                        if (command == "USER")
                            socket->write("331 password please\r\n");
                        else if (command == "PASS")
                            socket->write("230 logged in\r\n");
                        else if (command == "DELE")
                            socket->write("550 no such file\r\n");
                        else if (command == "QUIT")
                            socket->write("221 bye\r\n");
                    }
                });
            }
        });
        return m_server.listen(address, port);
    }

private:
    QTcpServer m_server;
};

} // namespace

// The server settings page against a Q9 device peer that is the server:
// backups ready at once, after some attempts, never, from an archive cut
// short or left from before; the chosen file overwritten, named with
// ".part", or its part file a link to a full disk; restores asked for,
// refused and failing; factory resets by name; and a round trip through
// the simulated box's settings.
class tst_ServerWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void refreshAndButtons();
    void backup_data();
    void backup();
    void staleArchiveRemovedFirst();
    void overwriteChosenFile();
    void partInChosenName();
    void partLinkedToFullDisk();
    void restore_data();
    void restore();
    void restoreUploadFails();
    void silentServer_data();
    void silentServer();
    void factoryReset_data();
    void factoryReset();
    void roundTrip();

private:
    // With no argument, the stall time is the page's own default.
    std::unique_ptr<ServerWidget> page(int stallMs = ServerWidget::Options().stallMs);
    QString archiveOnServer();
    void waitForServer(ServerWidget *widget);
    // Starts a backup into path and waits for its end; the boxes met are in m_script.
    bool backupInto(ServerWidget *widget, const QString &path, bool confirmOverwrite = false);

    SimThread m_sim;
    // Replaced on each page() call; the page holds only a raw pointer to it. It is reset in init()
    // and before the peers are cleared at the end.
    std::unique_ptr<udpHBClient> m_client;
    // Created anew by init(), then checked and dropped by cleanup().
    std::unique_ptr<ModalScript> m_script;
    // A fresh temporary directory for each case, so that chosen files never carry over.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ServerWidget::initTestCase()
{
    // Tracking starts before any object of the cases exists and stops in cleanupTestCase().
    QtObjectTracker::follow();
    QCoreApplication::setOrganizationName(QStringLiteral("tst_serverwidget"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_serverwidget"));
    TestServerBox::useTestPorts();
    QVERIFY(startBox(m_sim, TestAddress::ServerWidgetBox, TestAddress::ServerWidgetClient));
}

// The old client goes first so that it sends no more requests. Then discovery lists nothing, the
// only peer is the Q9, the box forgets its datagrams and faults and reloads the default
// configuration, and the saved dialog state is removed so that overwriteChosenFile() sees it
// written anew.
void tst_ServerWidget::init()
{
    m_client.reset();
    m_sim.run([](ServerBoxSim &box) { box.discovery()->setDevices({}); });
    QVERIFY(setPeers(m_sim, {peer(QStringLiteral("Q9"), q9Serial, TestAddress::ServerWidgetQ9)}));
    m_sim.run([](ServerBoxSim &box) {
        box.serviceDatagrams()->clearReceived();
        box.serviceDatagrams()->clearFaults();
        box.rpc()->loadConfig(JsonRpcService::defaultConfig());
    });
    QSettings().remove(QStringLiteral("Dialogs"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<ModalScript>();
}

// If the check fails, it returns before the reset; the next init() replaces the script anyway.
void tst_ServerWidget::cleanup()
{
    if (m_script)
        QVERIFY2(m_script->unexpected.isEmpty(), qPrintable(m_script->unexpected.join(", ")));
    m_script.reset();
}

void tst_ServerWidget::cleanupTestCase()
{
    // The client is released before its peers disappear.
    m_client.reset();
    QVERIFY(setPeers(m_sim, {}));
    // Qt 5.15 keeps the FTP connection of an aborted transfer (see tst_ftpclient).
    QtObjectTracker::ignoreForLeakCheck(QtObjectTracker::alive("QFtp"));
    QtObjectTracker::stop();
}

std::unique_ptr<ServerWidget> tst_ServerWidget::page(int stallMs)
{
    // A 150 ms delay between attempts keeps the retry loops short. silentServer() passes 300 ms as
    // the stall time.
    m_client = std::make_unique<udpHBClient>(udpHBClient::RequestPeriodically, discovery(TestAddress::ServerWidgetClient));
    ServerWidget::Options options;
    options.attemptDelayMs = 150;
    options.stallMs = stallMs;
    auto result = std::make_unique<ServerWidget>(nullptr, m_client.get(), options);
    result->show();
    return result;
}

void tst_ServerWidget::waitForServer(ServerWidget *widget)
{
    // The buttons turn on only once the page knows a server; the first heartbeats get 5000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(widget), 5000);
}

QString tst_ServerWidget::archiveOnServer()
{
    QString path;
    // The local path where the Q9 peer's FTP service keeps the archive, read inside onPeer().
    onPeer(m_sim, q9Serial, [&](DevicePeer &peer) {
        path = peer.ftp()->path(QLatin1String(ServiceDatagramService::archivePath));
    });
    return path;
}

bool tst_ServerWidget::backupInto(ServerWidget *widget, const QString &path, bool confirmOverwrite)
{
    // The answers are queued before the start because the dialogs are modal. boxesBefore already
    // counts the overwrite question, so exactly one more box must follow. For example, with no
    // earlier boxes and confirmOverwrite, boxesBefore is 1 and success needs 2 boxes. The result
    // is false if the page never became busy or is still busy after 30 s.
    m_script->then(ModalScript::file(path));
    if (confirmOverwrite)
        m_script->then(ModalScript::button(QMessageBox::Yes)); // the dialog's "already exists" question
    m_script->then(ModalScript::button(QMessageBox::Ok));
    const int boxesBefore = m_script->boxes.size() + (confirmOverwrite ? 1 : 0);
    widget->startBackup();
    if (!widget->isBusy())
        return false;
    (void)QTest::qWaitFor([&] { return !widget->isBusy(); }, 30000);
    return !widget->isBusy() && m_script->boxes.size() == boxesBefore + 1;
}

void tst_ServerWidget::refreshAndButtons()
{
    auto widget = page();
    // Before any heartbeat, no server is named and the buttons are off. Afterwards, the serial
    // shows as plain text, so markup in a serial would be printed literally.
    QCOMPARE(widget->findChild<QLabel *>(QStringLiteral("label_CurrentServer"))->text(),
             QStringLiteral("No server configured."));
    QVERIFY(buttonsDisabled(widget.get()));
    waitForServer(widget.get());
    QCOMPARE(widget->findChild<QLabel *>(QStringLiteral("label_CurrentServer"))->text(),
             QStringLiteral("Current server:  ") + q9Serial);
    QCOMPARE(widget->findChild<QLabel *>(QStringLiteral("label_CurrentServer"))->textFormat(), Qt::PlainText);
    QCOMPARE(widget->size(), QSize(758, 240));
}

void tst_ServerWidget::backup_data()
{
    // Rows: a delay of 700 ms against 150 ms attempts yields some "not ready" lines. With "cut",
    // 100 bytes come first and the whole archive follows after 700 ms or never. A backup that
    // never completes gives up after exactly 14 "not ready" lines.
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("never");
    QTest::addColumn<int>("cut"); // bytes of the archive written first; -1 all of it
    QTest::addColumn<int>("wholeAfterMs"); // then all of it; -1 never
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("notReady"); // "backup not ready" lines, -1: at least one

    QTest::newRow("ready at once") << 0 << false << -1 << -1 << true << 0;
    QTest::newRow("ready after some attempts") << 700 << false << -1 << -1 << true << -1;
    QTest::newRow("cut short, then whole") << 0 << false << 100 << 700 << true << -1;
    QTest::newRow("never") << 0 << true << -1 << -1 << false << 14;
    QTest::newRow("cut short for good") << 0 << false << 100 << -1 << false << 14;
}

void tst_ServerWidget::backup()
{
    QFETCH(int, delayMs);
    QFETCH(bool, never);
    QFETCH(int, cut);
    QFETCH(int, wholeAfterMs);
    QFETCH(bool, done);
    QFETCH(int, notReady);
    // The box's backup behaviour is set before the page exists.
    m_sim.run([&](ServerBoxSim &box) {
        box.serviceDatagrams()->setBackupDelay(delayMs);
        box.serviceDatagrams()->setBackupNever(never);
        box.serviceDatagrams()->setBackupCut(cut, wholeAfterMs);
    });
    auto widget = page();
    waitForServer(widget.get());
    const QString chosen = m_dir->filePath(QStringLiteral("settings-backup"));
    LogCapture log;
    // The buttons stay disabled to the end, while heartbeats refresh the page.
    bool enabledMeanwhile = false;
    // Every 10 ms the timer samples the buttons while the page is busy; a single sample with any
    // button on fails the case.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { enabledMeanwhile |= widget->isBusy() && !buttonsDisabled(widget.get()); });
    watch.start(10);
    QVERIFY(backupInto(widget.get(), chosen));
    watch.stop();
    QVERIFY(!enabledMeanwhile);

    const ModalScript::Box box = m_script->boxes.last();
    // A name without a suffix gets .tar.gz: settings-backup becomes settings-backup.tar.gz.
    const QString file = chosen + QStringLiteral(".tar.gz"); // the default suffix
    if (done) {
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Backup download complete!"));
        QCOMPARE(box.text, QStringLiteral("Settings backup complete."));
        QVERIFY(isSettingsArchive(fileBytes(file)));
    } else {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Backup download failed!"));
        QCOMPARE(box.text, QStringLiteral("Veltora server was not able to backup your settings."));
        QVERIFY(!QFile::exists(file));
    }
    // No part file remains after either success or failure.
    QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    const int lines = log.startingWith(QStringLiteral("backup not ready")).size();
    if (notReady < 0)
        QVERIFY2(lines > 0, qPrintable(QString::number(lines)));
    else
        QCOMPARE(lines, notReady);
    // In every row, even a failed one, the Q9 peer's first two datagrams are each the single byte
    // 7.
    QCOMPARE(datagramsTo(m_sim, TestAddress::ServerWidgetQ9).mid(0, 2),
             (QList<QByteArray> {QByteArray(1, 7), QByteArray(1, 7)}));
    QVERIFY(buttonsEnabled(widget.get()));
}

void tst_ServerWidget::staleArchiveRemovedFirst()
{
    // An archive of an earlier backup lies on the server; this one never comes.
    m_sim.run([](ServerBoxSim &box) { box.serviceDatagrams()->setBackupNever(true); });
    const QString stale = archiveOnServer();
    // A real archive of the box's settings is used, so a page that took the stale file would
    // report success.
    const QByteArray earlier = m_sim.get<QByteArray>([](ServerBoxSim &box) { return box.system()->archive(); });
    QVERIFY(writeAll(stale, earlier));
    auto widget = page();
    waitForServer(widget.get());
    QVERIFY(backupInto(widget.get(), m_dir->filePath(QStringLiteral("backup.tar.gz"))));
    QCOMPARE(m_script->boxes.last().title, QStringLiteral("Backup download failed!"));
    // The earlier archive is removed from the server even though this backup never arrives.
    QVERIFY(!QFile::exists(stale));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("backup.tar.gz"))));
}

void tst_ServerWidget::overwriteChosenFile()
{
    const QString chosen = m_dir->filePath(QStringLiteral("existing.tar.gz"));
    // The existing file makes the save dialog ask, and backupInto() answers Yes.
    QVERIFY(writeAll(chosen, "an older backup"));
    auto widget = page();
    waitForServer(widget.get());
    QVERIFY(backupInto(widget.get(), chosen, true));
    QCOMPARE(m_script->boxes.last().title, QStringLiteral("Backup download complete!"));
    QVERIFY(isSettingsArchive(fileBytes(chosen)));
    QVERIFY(!QFile::exists(chosen + QStringLiteral(".part")));
    // The dialog's state is kept for the next one.
    QVERIFY(!QSettings().value(QStringLiteral("Dialogs/settings")).toByteArray().isEmpty());
}

void tst_ServerWidget::partInChosenName()
{
    // ".part" in the middle of a name does not make it a part file. Only the chosen file may
    // remain afterwards.
    const QString chosen = m_dir->filePath(QStringLiteral("my.part.backup.tar.gz"));
    auto widget = page();
    waitForServer(widget.get());
    QVERIFY(backupInto(widget.get(), chosen));
    QCOMPARE(m_script->boxes.last().title, QStringLiteral("Backup download complete!"));
    QVERIFY(isSettingsArchive(fileBytes(chosen)));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {QStringLiteral("my.part.backup.tar.gz")});
}

void tst_ServerWidget::partLinkedToFullDisk()
{
    // On systems without /dev/full, the case is skipped.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const QString chosen = m_dir->filePath(QStringLiteral("full.tar.gz"));
    // The part name is a link to /dev/full, where every write fails with no space left.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), chosen + QStringLiteral(".part")));
    auto widget = page();
    waitForServer(widget.get());
    QVERIFY(backupInto(widget.get(), chosen));
    const ModalScript::Box box = m_script->boxes.last();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Unable to create backup!"));
    QVERIFY2(box.text.startsWith(chosen + QStringLiteral(".part\n")), qPrintable(box.text));
    // QFileInfo::exists follows links, so isSymLink() is checked as well to prove that the link
    // itself is gone.
    QVERIFY(!QFileInfo::exists(chosen + QStringLiteral(".part")) && !QFileInfo(chosen + ".part").isSymLink());
    QVERIFY(!QFile::exists(chosen));
}

void tst_ServerWidget::restore_data()
{
    // A "not gzip" file gets no Yes/No question, only a box that must be answered with Ok.
    QTest::addColumn<QString>("content"); // "archive", "not gzip"
    QTest::addColumn<int>("answer"); // to the question; 0: no question
    QTest::addColumn<bool>("restored");
    QTest::newRow("yes") << "archive" << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << "archive" << int(QMessageBox::No) << false;
    QTest::newRow("not a gzip file") << "not gzip" << 0 << false;
}

void tst_ServerWidget::restore()
{
    QFETCH(QString, content);
    QFETCH(int, answer);
    QFETCH(bool, restored);
    const QString file = m_dir->filePath(QStringLiteral("saved.tar.gz"));
    // The archive is taken while StandbyTimeout is 7, and then the defaults are restored, so a
    // successful restore shows as 7 coming back.
    QByteArray data = m_sim.get<QByteArray>([](ServerBoxSim &box) {
        box.rpc()->config()["services"]["StandbyTimeout"] = 7;
        const QByteArray archive = box.system()->archive();
        box.rpc()->loadConfig(JsonRpcService::defaultConfig());
        return archive;
    });
    if (content == QLatin1String("not gzip"))
        data = "settings in plain text";
    QVERIFY(writeAll(file, data));
    auto widget = page();
    waitForServer(widget.get());

    m_script->then(ModalScript::file(file));
    if (answer)
        m_script->then(ModalScript::button(QMessageBox::StandardButton(answer)));
    // Ok answers the final box after a restore, or the "not a settings backup" box; after a No, no
    // further box appears.
    if (restored || !answer)
        m_script->then(ModalScript::button(QMessageBox::Ok));
    widget->startRestore();
    // pending() at 0 means that every queued answer was used.
    QTRY_COMPARE_WITH_TIMEOUT(m_script->pending(), 0, 10000);
    QTRY_VERIFY(!widget->isBusy());
    if (answer) {
        const ModalScript::Box question = m_script->boxes.first();
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::No);
        QVERIFY2(question.text.contains(q9Serial), qPrintable(question.text));
        QVERIFY(question.text.contains(file));
    } else {
        QCOMPARE(m_script->boxes.first().title, QStringLiteral("Restore Settings"));
        QVERIFY(m_script->boxes.first().text.startsWith(QLatin1String("This is not a settings backup")));
    }
    if (restored) {
        QCOMPARE(m_script->boxes.last().title, QStringLiteral("Backup upload complete!"));
        QCOMPARE(m_script->boxes.last().text, QStringLiteral("Settings upload complete."));
        // After a restore, the Q9 peer receives exactly two datagrams, each the single byte 8.
        QTRY_COMPARE(datagramsTo(m_sim, TestAddress::ServerWidgetQ9), (QList<QByteArray> {QByteArray(1, 8), QByteArray(1, 8)}));
        QTRY_COMPARE(m_sim.get<json>([](ServerBoxSim &box) { return box.rpc()->config()["services"]["StandbyTimeout"]; }),
                     json(7));
    } else {
        // A refused or declined restore puts no archive on the server and sends no datagram.
        QVERIFY(!QFile::exists(archiveOnServer()));
        QVERIFY(datagramsTo(m_sim, TestAddress::ServerWidgetQ9).isEmpty());
    }
    QTRY_VERIFY(buttonsEnabled(widget.get()));
}

void tst_ServerWidget::restoreUploadFails()
{
    const QString file = m_dir->filePath(QStringLiteral("saved.tar.gz"));
    QVERIFY(writeAll(file, m_sim.get<QByteArray>([](ServerBoxSim &box) { return box.system()->archive(); })));
    // The peer's FTP refuses the login, so the upload fails before any transfer.
    onPeer(m_sim, q9Serial, [](DevicePeer &peer) { QVERIFY(peer.ftp()->setRefuseLogin(true)); });
    auto widget = page();
    waitForServer(widget.get());
    LogCapture log;
    m_script->then(ModalScript::file(file)).then(ModalScript::button(QMessageBox::Yes)).then(ModalScript::button(QMessageBox::Ok));
    widget->startRestore();
    QTRY_COMPARE_WITH_TIMEOUT(m_script->pending(), 0, 15000);
    QTRY_VERIFY(!widget->isBusy());
    QCOMPARE(m_script->boxes.last().icon, QMessageBox::Critical);
    QCOMPARE(m_script->boxes.last().title, QStringLiteral("Settings upload failed!"));
    QCOMPARE(m_script->boxes.last().text, QStringLiteral("Can not upload to system.\nTry again when server is available."));
    QVERIFY(!log.startingWith(QStringLiteral("upload error:")).isEmpty());
    QVERIFY(datagramsTo(m_sim, TestAddress::ServerWidgetQ9).isEmpty());
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("jxq")), qPrintable(line));
}

void tst_ServerWidget::silentServer_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("greets");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged"); // a line that starts so
    const QString noAccess = QStringLiteral("Can not access backup on server.\nTry again when a server is available.");
    QTest::newRow("backup, download stalls") << false << true << "Backup download failed!" << noAccess << "download error:";
    QTest::newRow("backup, silent from the start")
        << false << false << "Backup download failed!" << noAccess << "ServerWidget: the earlier archive cannot be removed";
    QTest::newRow("restore, upload stalls") << true << true << "Settings upload failed!"
                                            << "Can not upload to system.\nTry again when server is available."
                                            << "upload error:";
}

void tst_ServerWidget::silentServer()
{
    QFETCH(bool, restore);
    QFETCH(bool, greets);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, logged);
    // The server's own FTP service moves aside; a silent one takes its port.
    DevicePeerSettings q9 = peer(QStringLiteral("Q9"), q9Serial, TestAddress::ServerWidgetQ9);
    q9.ftpPort = TestServerBox::FtpPort + 1;
    QVERIFY(setPeers(m_sim, {q9}));
    SilentFtp silent;
    QVERIFY(silent.listen(TestAddress::host(TestAddress::ServerWidgetQ9), TestServerBox::FtpPort, greets));
    const QString file = m_dir->filePath(QStringLiteral("silent.tar.gz"));
    if (restore)
        QVERIFY(writeAll(file, m_sim.get<QByteArray>([](ServerBoxSim &box) { return box.system()->archive(); })));
    auto widget = page(300);
    waitForServer(widget.get());
    LogCapture log;
    m_script->then(ModalScript::file(file));
    if (restore)
        m_script->then(ModalScript::button(QMessageBox::Yes));
    m_script->then(ModalScript::button(QMessageBox::Ok));
    if (restore)
        widget->startRestore();
    else
        widget->startBackup();
    QTRY_COMPARE_WITH_TIMEOUT(m_script->pending(), 0, 10000);
    QTRY_VERIFY(!widget->isBusy());
    QCOMPARE(m_script->boxes.last().icon, QMessageBox::Critical);
    QCOMPARE(m_script->boxes.last().title, title);
    QCOMPARE(m_script->boxes.last().text, text);
    QVERIFY(!log.startingWith(logged).isEmpty());
    // A silent server must not count as a backup that is "not ready".
    QVERIFY(log.startingWith(QStringLiteral("backup not ready")).isEmpty());
    if (!restore) {
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    }
    // Two datagrams come only from a backup whose server greeted; a restore, or a server that
    // never greets, sends none.
    QTRY_COMPARE(datagramsTo(m_sim, TestAddress::ServerWidgetQ9).size(), restore || !greets ? 0 : 2);
    QTRY_VERIFY(buttonsEnabled(widget.get()));
}

void tst_ServerWidget::factoryReset_data()
{
    // Each datagram is one leading byte plus the name padded with zero bytes to 16: "Q9-7" is 4
    // bytes followed by 12 zeros, 17 in all.
    QTest::addColumn<QString>("serial"); // of the Q9 device; empty: no Q9, a display is the server
    QTest::addColumn<QString>("answer"); // "yes", "no", "close"
    QTest::addColumn<QByteArray>("datagram"); // sent twice; empty: nothing

    QTest::newRow("16 characters") << "Q9-ABCDEFGHIJKLM" << "yes" << QByteArray("\x0fQ9-ABCDEFGHIJKLM");
    QTest::newRow("short name") << "Q9-7" << "yes" << QByteArray("\x0fQ9-7") + QByteArray(12, '\0');
    QTest::newRow("answered no") << q9Serial << "no" << QByteArray();
    QTest::newRow("box closed") << q9Serial << "close" << QByteArray();
    QTest::newRow("no Q9") << QString() << "" << QByteArray();
}

void tst_ServerWidget::factoryReset()
{
    QFETCH(QString, serial);
    QFETCH(QString, answer);
    QFETCH(QByteArray, datagram);
    if (serial.isEmpty()) {
        QVERIFY(setPeers(m_sim, {}));
        // Without a Q9 peer, a server display makes the page ready, and the only answer offered is
        // Ok.
        m_sim.run([](ServerBoxSim &box) { box.discovery()->setDevices({DiscoveryService::serverDisplay()}); });
    } else {
        QVERIFY(setPeers(m_sim, {peer(QStringLiteral("Q9"), serial, TestAddress::ServerWidgetQ9)}));
    }
    // SleepTimeout starts at 5 so that a reset shows as a change to 1800.
    m_sim.run([](ServerBoxSim &box) { box.rpc()->config()["services"]["SleepTimeout"] = 5; });
    auto widget = page();
    waitForServer(widget.get());

    if (answer == QLatin1String("yes"))
        m_script->then(ModalScript::button(QMessageBox::Yes));
    else if (answer == QLatin1String("no"))
        m_script->then(ModalScript::button(QMessageBox::No));
    else if (answer == QLatin1String("close"))
        m_script->then([](QWidget *dialog) { dialog->close(); });
    else
        m_script->then(ModalScript::button(QMessageBox::Ok));
    widget->startFactoryReset();
    // The reset's dialog is answered before startFactoryReset() returns, so nothing is pending
    // right after the call.
    QCOMPARE(m_script->pending(), 0);
    const ModalScript::Box box = m_script->boxes.first();
    QCOMPARE(box.title, QStringLiteral("Factory Reset"));
    if (serial.isEmpty()) {
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(box.text.startsWith(QLatin1String("No Q9 device is heard")));
    } else {
        QCOMPARE(box.text, QStringLiteral("Warning: All settings will be deleted from the server %1.\nDo you want to "
                                          "continue?")
                               .arg(serial));
        QCOMPARE(box.defaultButton, QMessageBox::No);
    }
    if (datagram.isEmpty()) {
        // Whatever would have been sent has come by the time the probe comes.
        QUdpSocket probe;
        probe.writeDatagram(QByteArray("probe"), TestAddress::host(serial.isEmpty() ? TestAddress::ServerWidgetBox
                                                                                 : TestAddress::ServerWidgetQ9),
                            ServiceDatagram::Port);
        // The probe goes to the address the reset would have used, so a single entry, the probe
        // itself, shows that nothing else was sent.
        QTRY_VERIFY(!datagrams(m_sim).isEmpty());
        QCOMPARE(datagrams(m_sim).size(), 1);
        QCOMPARE(datagrams(m_sim).first().data, QByteArray("probe"));
        QCOMPARE(m_sim.get<json>([](ServerBoxSim &box) { return box.rpc()->config()["services"]["SleepTimeout"]; }),
                 json(5));
        return;
    }
    QTRY_COMPARE(datagramsTo(m_sim, TestAddress::ServerWidgetQ9), (QList<QByteArray> {datagram, datagram}));
    // Both names, long and short, yield 17-byte datagrams.
    QCOMPARE(datagram.size(), 17);
    // The box took the name for its own and reset its settings.
    QCOMPARE(m_sim.get<json>([](ServerBoxSim &box) { return box.rpc()->config()["services"]["SleepTimeout"]; }),
             json(1800));
}

// Backs up while StandbyTimeout is 7, resets it to 600, and restores it to 7. The box's restore
// and reset counters must both grow.
void tst_ServerWidget::roundTrip()
{
    const auto standby = [this] {
        return m_sim.get<json>([](ServerBoxSim &box) { return box.rpc()->config()["services"]["StandbyTimeout"]; });
    };
    m_sim.run([](ServerBoxSim &box) { box.rpc()->config()["services"]["StandbyTimeout"] = 7; });
    auto widget = page();
    waitForServer(widget.get());
    // Reads one of the box's datagram counters on the box's side, given a pointer to its member
    // function.
    const auto count = [this](int (ServiceDatagramService::*what)() const) {
        return m_sim.get<int>([what](ServerBoxSim &box) { return (box.serviceDatagrams()->*what)(); });
    };
    const int restores = count(&ServiceDatagramService::restores);
    const int resets = count(&ServiceDatagramService::factoryResets);
    const QString file = m_dir->filePath(QStringLiteral("round.tar.gz"));
    QVERIFY(backupInto(widget.get(), file));
    QCOMPARE(m_script->boxes.last().title, QStringLiteral("Backup download complete!"));

    m_script->then(ModalScript::button(QMessageBox::Yes));
    widget->startFactoryReset();
    QTRY_COMPARE(standby(), json(600));

    m_script->then(ModalScript::file(file)).then(ModalScript::button(QMessageBox::Yes)).then(ModalScript::button(QMessageBox::Ok));
    widget->startRestore();
    QTRY_COMPARE_WITH_TIMEOUT(m_script->pending(), 0, 10000);
    QTRY_COMPARE(standby(), json(7));
    QVERIFY(count(&ServiceDatagramService::restores) > restores);
    QVERIFY(count(&ServiceDatagramService::factoryResets) > resets);
}

QTEST_MAIN(tst_ServerWidget)
#include "tst_serverwidget.moc"
