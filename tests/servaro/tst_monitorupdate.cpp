/*
 * Tests the display update tab against device peers that a simulated box runs on its own thread,
 * seen through a heartbeat discovery client. Each test sets its peers with setPeers and builds
 * tabs with tab(), which waits for the expected number of rows. It then drives them through named
 * child widgets: Start opens a non-modal file dialog that chooseFile answers, rows are found by
 * the object name monitorRow_ plus the peer's address, and state and barText read a row's labels.
 * init drops the client and the peers and empties the firmware folder, so each test starts with no
 * rows and no archives.
 */
#include "monitorupdate.h"

#include "logcapture.h"
#include "messageboxcatcher.h"
#include "monitorupdatewidget.h"
#include "servarofixture.h"
#include "updatecloud.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace ServaroFixture;

namespace {

// Serials of the peers at addresses A, B and C.
const QString serialA = QStringLiteral("PN2-A0138");
const QString serialB = QStringLiteral("PN2-B0139");
const QString serialC = QStringLiteral("PN2-C0140");

// Finds rows at any depth below the tab.
QList<MonitorUpdateWidget *> rows(const MonitorUpdate &tab)
{
    return tab.findChildren<MonitorUpdateWidget *>();
}

MonitorUpdateWidget *row(const MonitorUpdate &tab, const char *address)
{
    return tab.findChild<MonitorUpdateWidget *>(QStringLiteral("monitorRow_") + QLatin1String(address));
}

QString state(const MonitorUpdate &tab, const char *address)
{
    MonitorUpdateWidget *found = row(tab, address);
    // A missing row gives "(no row)", so a comparison fails with a readable value instead of
    // dereferencing null.
    return found ? found->findChild<QLabel *>(QStringLiteral("stateLabel"))->text() : QStringLiteral("(no row)");
}

QString barText(const MonitorUpdate &tab, const char *address)
{
    MonitorUpdateWidget *found = row(tab, address);
    return found ? found->findChild<QProgressBar *>(QStringLiteral("progressBar"))->text() : QString();
}

QString status(const MonitorUpdate &tab)
{
    return tab.findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
}

// The expected texts show supply 12.44 as "12.4 V" and light 350.04 as "350.0 Lux".
ScreenDevice screen(const QString &type, const QHostAddress &address)
{
    ScreenDevice device;
    device.type = type;
    device.serial = QStringLiteral("SN-0042");
    device.address = address;
    device.applicationVersion = QStringLiteral("3.6.0");
    device.firmwareVersion = QStringLiteral("2.14a");
    device.systemVersion = QStringLiteral("5.2.1-rc3");
    device.supplyVoltage = 12.44;
    device.ambientLight = 350.04;
    return device;
}

} // namespace

// A display update tab on the heartbeats of device peers beside the
// simulated box: its rows and their texts, the checks of the chosen archive,
// uploads of the same archive to several displays at once, an abort, and
// failures (a refused log-in, a cut store, no FTP service) shown as such.
class tst_MonitorUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void deviceText_data();
    void deviceText();
    void rowsPerType();
    void newDisplayAddsRow();
    void fileChecks_data();
    void fileChecks();
    void twoOfThreeRowsUpload();
    void abortWithOneRowEnded();
    void failuresShown_data();
    void failuresShown();

private:
    // Creates the shared client on first use, so every tab of one test hears the same heartbeats.
    std::unique_ptr<MonitorUpdate> tab(const QString &kind, int rowCount);
    // Opens the file dialog by Start and chooses the file.
    bool start(MonitorUpdate &tab, const QString &path);
    // Returns the written bytes, or an empty array when writing fails; callers check isEmpty.
    QByteArray putArchive(const QString &name, int size, int seed = 1);

    SimThread m_sim;
    std::unique_ptr<udpHBClient> m_client;
    QTemporaryDir m_dir;
};

void tst_MonitorUpdate::initTestCase()
{
    // The firmware folder lies under the organisation's name: one of the suite's own.
    QCoreApplication::setOrganizationName(QStringLiteral("tst_monitorupdate"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_monitorupdate"));
    TestServerBox::useTestPorts();
    // Heartbeats of the box and its peers go to the suite's client address every 100 ms.
    QVERIFY(startBox(m_sim, TestAddress::MonitorUpdateBox, TestAddress::MonitorUpdateClient));
}

void tst_MonitorUpdate::init()
{
    // Dropped first so the next tab() builds a new client that has heard no display yet.
    m_client.reset();
    QVERIFY(setPeers(m_sim, {}));
    // rowsPerType adds the box's own server display, so it is cleared along with the peers.
    m_sim.run([](ServerBoxSim &box) { box.discovery()->setDevices({}); });
    clearFirmwareFolder();
}

void tst_MonitorUpdate::cleanupTestCase()
{
    m_client.reset();
    QVERIFY(setPeers(m_sim, {}));
}

std::unique_ptr<MonitorUpdate> tst_MonitorUpdate::tab(const QString &kind, int rowCount)
{
    if (!m_client)
        m_client = std::make_unique<udpHBClient>(udpHBClient::RequestPeriodically, discovery(TestAddress::MonitorUpdateClient));
    auto result = std::make_unique<MonitorUpdate>(m_client.get(), kind, nullptr);
    result->resize(900, 500);
    result->show();
    // QTRY_COMPARE returns from the enclosing function on failure, which cannot compile in a
    // function returning unique_ptr; the lambda gives it a void function to return from.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(rows(*result).size(), rowCount, 5000); }();
    return result;
}

bool tst_MonitorUpdate::start(MonitorUpdate &tab, const QString &path)
{
    QPushButton *startButton = button(&tab, "startButton");
    // A hidden or disabled Start (no rows, or updates running) returns false, so the caller's
    // QVERIFY fails instead of clicking a dead button.
    if (startButton->isHidden() || !startButton->isEnabled())
        return false;
    startButton->click();
    return chooseFile(&tab, path);
}

QByteArray tst_MonitorUpdate::putArchive(const QString &name, int size, int seed)
{
    const QByteArray data = UpdateCloud::makeArchive(size, seed);
    return writeAll(firmwareFolder().absoluteFilePath(name), data) ? data : QByteArray();
}

void tst_MonitorUpdate::deviceText_data()
{
    QTest::addColumn<ScreenDevice>("device");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("supply");

    const QHostAddress address = TestAddress::host(TestAddress::MonitorUpdatePeerA);
    const QString ip = QString::fromLatin1(TestAddress::MonitorUpdatePeerA);
    // Text layout: serial, (LS) or (PO) by orientation, the IP, "[Server]" only for the server,
    // then the versions on a second line.
    ScreenDevice landscape = screen(QStringLiteral("PANOLA"), address);
    landscape.landscape = true;
    landscape.server = true;
    QTest::newRow("landscape server") << landscape
                                      << "SN-0042 (LS)  IP = " + ip + "  [Server]\nAPP 3.6.0  FW 2.14a  OS 5.2.1-rc"
                                      << "12.4 V\n350.0 Lux";
    // An IPv4-mapped IPv6 address is shown as plain IPv4.
    ScreenDevice portrait = screen(QStringLiteral("PANOLA2"), QHostAddress(QStringLiteral("::ffff:") + ip));
    QTest::newRow("portrait, mapped address") << portrait << "SN-0042 (PO)  IP = " + ip + "  \nAPP 3.6.0  FW 2.14a  OS 5.2.1-rc"
                                              << "12.4 V\n350.0 Lux";
    ScreenDevice ampersand = screen(QStringLiteral("MURO"), address);
    // The ampersand is doubled so the checkbox shows it literally instead of as a shortcut mark,
    // and an empty firmware version leaves a blank field; a MURO row shows "---" instead of supply
    // and light.
    ampersand.serial = QStringLiteral("A&B");
    ampersand.firmwareVersion.clear();
    QTest::newRow("muro, plain text") << ampersand << "A&&B (PO)  IP = " + ip + "  \nAPP 3.6.0  FW   OS 5.2.1-rc"
                                      << "---";
}

void tst_MonitorUpdate::deviceText()
{
    QFETCH(ScreenDevice, device);
    QFETCH(QString, text);
    QFETCH(QString, supply);
    // Built without a tab: a row starts ticked and has a fixed 690 by 37 size.
    MonitorUpdateWidget row(device, nullptr);
    QCOMPARE(row.findChild<QCheckBox *>(QStringLiteral("checkBox"))->text(), text);
    QVERIFY(row.findChild<QCheckBox *>(QStringLiteral("checkBox"))->isChecked());
    QCOMPARE(row.findChild<QLabel *>(QStringLiteral("stateLabel"))->text(), supply);
    QCOMPARE(row.size(), QSize(690, 37));
}

void tst_MonitorUpdate::rowsPerType()
{
    DevicePeerSettings panola = peer(QStringLiteral("PANOLA"), serialA, TestAddress::MonitorUpdatePeerA);
    DevicePeerSettings portrait = peer(QStringLiteral("PANOLA2"), serialB, TestAddress::MonitorUpdatePeerB);
    portrait.landscape = false;
    DevicePeerSettings muro = peer(QStringLiteral("MURO"), serialC, TestAddress::MonitorUpdatePeerC);
    QVERIFY(setPeers(m_sim, {panola, portrait, muro}));
    // The box itself is a PANOLA2 and the server.
    m_sim.run([](ServerBoxSim &box) {
        QVector<DiscoveryService::Device> devices = box.discovery()->devices();
        devices.prepend(DiscoveryService::serverDisplay());
        box.discovery()->setDevices(devices);
    });

    auto screens = tab(QStringLiteral("PANOLA"), 1);
    auto panola2 = tab(QStringLiteral("PANOLA2"), 2);
    auto muros = tab(QStringLiteral("MURO"), 1);
    QCOMPARE(status(*screens), QStringLiteral("Select device for software update:"));
    QVERIFY(!button(screens.get(), "startButton")->isHidden());
    QVERIFY(button(screens.get(), "abortButton")->isHidden());
    // Waits until the row carries the peer's reported details: no "[Server]", so two spaces before
    // the line break.
    QTRY_COMPARE(row(*screens, TestAddress::MonitorUpdatePeerA)->findChild<QCheckBox *>()->text(),
                 serialA + " (LS)  IP = " + TestAddress::MonitorUpdatePeerA + "  \nAPP 3.5.0  FW 2.14a  OS 5.2.1-rc");
    QCOMPARE(state(*screens, TestAddress::MonitorUpdatePeerA), QStringLiteral("12.4 V\n350.0 Lux"));
    QVERIFY(row(*panola2, TestAddress::MonitorUpdateBox)->findChild<QCheckBox *>()->text().contains(QLatin1String("  [Server]\n")));
    QVERIFY(row(*panola2, TestAddress::MonitorUpdatePeerB)->findChild<QCheckBox *>()->text().startsWith(serialB + " (PO)"));
    QCOMPARE(state(*muros, TestAddress::MonitorUpdatePeerC), QStringLiteral("---"));
}

void tst_MonitorUpdate::newDisplayAddsRow()
{
    QVERIFY(setPeers(m_sim, {peer(QStringLiteral("PANOLA2"), serialA, TestAddress::MonitorUpdatePeerA)}));
    // A MURO tab next to only a PANOLA2 peer has no rows, shows the no-devices text and hides
    // Start.
    auto muros = tab(QStringLiteral("MURO"), 0);
    QTRY_COMPARE(status(*muros), QStringLiteral("No muro devices available for update."));
    QVERIFY(button(muros.get(), "startButton")->isHidden());
    // A heartbeat of another type made no row; the first of a MURO makes one.
    QVERIFY(setPeers(m_sim, {peer(QStringLiteral("PANOLA2"), serialA, TestAddress::MonitorUpdatePeerA),
                             peer(QStringLiteral("MURO"), serialC, TestAddress::MonitorUpdatePeerC)}));
    QTRY_COMPARE_WITH_TIMEOUT(rows(*muros).size(), 1, 5000);
    QCOMPARE(status(*muros), QStringLiteral("Select device for software update:"));
    QVERIFY(!button(muros.get(), "startButton")->isHidden());
}

void tst_MonitorUpdate::fileChecks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path"); // below the firmware folder
    QTest::addColumn<QString>("content"); // "whole", "not gzip", "truncated"
    QTest::addColumn<bool>("accepted");

    // Accepted only for a whole gzip archive whose name matches the tab's type in lower case;
    // capitals, another type's archive and a file in a folder named like an archive are refused.
    QTest::newRow("muro archive") << "MURO" << "veltora-muro-update-3.5.5.tar.gz" << "whole" << true;
    QTest::newRow("MURO in capitals") << "MURO" << "veltora-MURO-update-3.5.5.tar.gz" << "whole" << false;
    QTest::newRow("PANOLA2 archive in the PANOLA tab") << "PANOLA" << "veltora-panola2-update-3.6.0.tar.gz" << "whole"
                                                        << false;
    QTest::newRow("panola archive") << "PANOLA" << "veltora-panola-update-3.6.0.tar.gz" << "whole" << true;
    QTest::newRow("folder named like an archive") << "PANOLA" << "panola-update/notes.tar.gz" << "whole" << false;
    QTest::newRow("not gzip") << "PANOLA" << "veltora-panola-update-3.6.1.tar.gz" << "not gzip" << false;
    QTest::newRow("truncated") << "PANOLA" << "veltora-panola-update-3.6.2.tar.gz" << "truncated" << false;
}

void tst_MonitorUpdate::fileChecks()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, content);
    QFETCH(bool, accepted);
    QVERIFY(setPeers(m_sim, {peer(kind, serialA, TestAddress::MonitorUpdatePeerA)}));
    const QString file = firmwareFolder().absoluteFilePath(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QByteArray data = UpdateCloud::makeArchive(1200000, 3);
    // "not gzip" overwrites every byte; "truncated" drops the last 100 bytes of a 1.2 MB archive.
    if (content == QLatin1String("not gzip"))
        data.fill('x');
    else if (content == QLatin1String("truncated"))
        data.chop(100);
    QVERIFY(writeAll(file, data));

    auto updates = tab(kind, 1);
    // No row ticked: an accepted archive is sent nowhere, and the tab lists again.
    rows(*updates).first()->findChild<QCheckBox *>()->setChecked(false);
    MessageBoxCatcher boxes;
    QSignalSpy sent(updates.get(), &MonitorUpdate::updateMon);
    LogCapture log;
    QVERIFY(start(*updates, file));
    QTRY_VERIFY(!updates->isChecking());
    // Exactly one outcome is expected: either a message box or one updateMon signal carrying the
    // file's path.
    QTRY_COMPARE(boxes.boxes.size() + sent.size(), 1);
    QCOMPARE(sent.size(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(sent.first().first().toString(), file);
        // With no row ticked, an accepted file logs a line beginning "MonitorUpdate: no " and
        // nothing is uploaded.
        QVERIFY(!log.startingWith(QStringLiteral("MonitorUpdate: no ")).isEmpty());
    } else {
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Firmware Update"));
        QCOMPARE(boxes.boxes.first().text, QStringLiteral("This is not a valid file."));
        QCOMPARE(boxes.boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    }
    // Listing either way.
    QVERIFY(!button(updates.get(), "startButton")->isHidden());
    QVERIFY(button(updates.get(), "startButton")->isEnabled());
    QVERIFY(button(updates.get(), "abortButton")->isHidden());
    QCOMPARE(updates->running(), 0);
}

void tst_MonitorUpdate::twoOfThreeRowsUpload()
{
    QVERIFY(setPeers(m_sim, {peer(QStringLiteral("PANOLA2"), serialA, TestAddress::MonitorUpdatePeerA),
                             peer(QStringLiteral("PANOLA2"), serialB, TestAddress::MonitorUpdatePeerB),
                             peer(QStringLiteral("PANOLA2"), serialC, TestAddress::MonitorUpdatePeerC)}));
    const QByteArray archive = putArchive(QStringLiteral("veltora-panola2-update-3.6.0.tar.gz"), 1500000);
    QVERIFY(!archive.isEmpty());
    auto updates = tab(QStringLiteral("PANOLA2"), 3);
    // Only A and B stay ticked, so two uploads run and the log counts them 1 and 2.
    row(*updates, TestAddress::MonitorUpdatePeerC)->findChild<QCheckBox *>()->setChecked(false);

    LogCapture log;
    QVERIFY(start(*updates, firmwareFolder().absoluteFilePath(QStringLiteral("veltora-panola2-update-3.6.0.tar.gz"))));
    QTRY_COMPARE(updates->running(), 2);
    QVERIFY(button(updates.get(), "startButton")->isHidden());
    QVERIFY(!button(updates.get(), "abortButton")->isHidden());
    // The unticked row runs nothing: emptied at the start, its heartbeats
    // bring back the supply text.
    QVERIFY(state(*updates, TestAddress::MonitorUpdatePeerC).isEmpty()
            || state(*updates, TestAddress::MonitorUpdatePeerC) == QLatin1String("12.4 V\n350.0 Lux"));
    QCOMPARE(log.startingWith(QStringLiteral("Updates started:")),
             (QStringList {QStringLiteral("Updates started: 1"), QStringLiteral("Updates started: 2")}));

    // Once uploads end, the rows show "Updating..." while the displays install.
    QTRY_COMPARE_WITH_TIMEOUT(updates->running(), 0, 20000);
    QCOMPARE(state(*updates, TestAddress::MonitorUpdatePeerA), QStringLiteral("Updating..."));
    QCOMPARE(state(*updates, TestAddress::MonitorUpdatePeerB), QStringLiteral("Updating..."));
    QVERIFY(!button(updates.get(), "startButton")->isHidden());
    QVERIFY(button(updates.get(), "abortButton")->isHidden());
    // Each ticked peer holds exactly one image, byte for byte the archive and installed; C holds
    // none.
    for (const QString &serial : {serialA, serialB}) {
        QTRY_COMPARE(images(m_sim, serial).size(), 1);
        QCOMPARE(images(m_sim, serial).first().data, archive);
        QVERIFY(images(m_sim, serial).first().installed);
    }
    QVERIFY(images(m_sim, serialC).isEmpty());
    // The displays restart; the tab listens again and shows their new version.
    QTRY_VERIFY_WITH_TIMEOUT(row(*updates, TestAddress::MonitorUpdatePeerA)
                                 && row(*updates, TestAddress::MonitorUpdatePeerA)
                                        ->findChild<QCheckBox *>()
                                        ->text()
                                        .contains(QLatin1String("APP 3.6.0")),
                             10000);
}

void tst_MonitorUpdate::abortWithOneRowEnded()
{
    QVERIFY(setPeers(m_sim, {peer(QStringLiteral("PANOLA2"), serialA, TestAddress::MonitorUpdatePeerA),
                             peer(QStringLiteral("PANOLA2"), serialB, TestAddress::MonitorUpdatePeerB)}));
    // B is throttled and the archive is 8 MB, so A ends its upload while B still reads
    // "Downloading...".
    onPeer(m_sim, serialB, [](DevicePeer &peer) { QVERIFY(peer.ftp()->setThrottle(300000)); });
    QVERIFY(!putArchive(QStringLiteral("veltora-panola2-update-3.6.0.tar.gz"), 8000000).isEmpty());
    auto updates = tab(QStringLiteral("PANOLA2"), 2);

    LogCapture log;
    QVERIFY(start(*updates, firmwareFolder().absoluteFilePath(QStringLiteral("veltora-panola2-update-3.6.0.tar.gz"))));
    QTRY_COMPARE_WITH_TIMEOUT(state(*updates, TestAddress::MonitorUpdatePeerA), QStringLiteral("Updating..."), 20000);
    QCOMPARE(updates->running(), 1);
    QCOMPARE(state(*updates, TestAddress::MonitorUpdatePeerB), QStringLiteral("Downloading..."));

    // Abort marks every row "Aborted.", including A, which had already ended, and logs the
    // remaining count down from 1 to 0.
    button(updates.get(), "abortButton")->click();
    QCOMPARE(state(*updates, TestAddress::MonitorUpdatePeerA), QStringLiteral("Aborted."));
    QCOMPARE(state(*updates, TestAddress::MonitorUpdatePeerB), QStringLiteral("Aborted."));
    QCOMPARE(updates->running(), 0);
    QCOMPARE(log.startingWith(QStringLiteral("Updates remaining:")),
             (QStringList {QStringLiteral("Updates remaining: 1"), QStringLiteral("Updates remaining: 0")}));
    QVERIFY(!button(updates.get(), "startButton")->isHidden());
    QVERIFY(button(updates.get(), "abortButton")->isHidden());
    // The aborted store leaves no part of the image on the display, even
    // when the next list rebuilds the rows at once.
    updates->newMonitors();
    QCOMPARE(rows(*updates).size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!imageExists(m_sim, serialB), 10000);
    for (const DevicePeer::Image &image : images(m_sim, serialB))
        QVERIFY(!image.installed);
}

void tst_MonitorUpdate::failuresShown_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    // 530 is the FTP reply for a refused log-in; "cut" stops B's store partway, and "unreachable"
    // gives B no FTP service at all.
    QTest::newRow("refused login") << "refuse" << "Login failed: 530";
    QTest::newRow("store cut") << "cut" << "Uploading file failed";
    QTest::newRow("no FTP service") << "unreachable" << "Connection refused";
}

void tst_MonitorUpdate::failuresShown()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    DevicePeerSettings broken = peer(QStringLiteral("PANOLA2"), serialB, TestAddress::MonitorUpdatePeerB);
    broken.ftp = fault != QLatin1String("unreachable");
    QVERIFY(setPeers(m_sim, {peer(QStringLiteral("PANOLA2"), serialA, TestAddress::MonitorUpdatePeerA), broken}));
    onPeer(m_sim, serialB, [&](DevicePeer &peer) {
        if (fault == QLatin1String("refuse"))
            QVERIFY(peer.ftp()->setRefuseLogin(true));
        else if (fault == QLatin1String("cut"))
            QVERIFY(peer.ftp()->setStoreCutAfter(300000));
    });
    const QByteArray archive = putArchive(QStringLiteral("veltora-panola2-update-3.6.0.tar.gz"), 1400000);
    auto updates = tab(QStringLiteral("PANOLA2"), 2);

    LogCapture log;
    QVERIFY(start(*updates, firmwareFolder().absoluteFilePath(QStringLiteral("veltora-panola2-update-3.6.0.tar.gz"))));
    // Both started (a refused connection may end its run at once), both counted complete.
    QTRY_COMPARE_WITH_TIMEOUT(log.startingWith(QStringLiteral("Updates remaining:")).size(), 2, 20000);
    QCOMPARE(log.startingWith(QStringLiteral("Updates started:")),
             (QStringList {QStringLiteral("Updates started: 1"), QStringLiteral("Updates started: 2")}));
    QCOMPARE(updates->running(), 0);
    QCOMPARE(state(*updates, TestAddress::MonitorUpdatePeerA), QStringLiteral("Updating..."));
    QCOMPARE(state(*updates, TestAddress::MonitorUpdatePeerB), QStringLiteral("Update failed"));
    // The bar's text starts with the failure reason.
    QVERIFY2(barText(*updates, TestAddress::MonitorUpdatePeerB).startsWith(reason),
             qPrintable(barText(*updates, TestAddress::MonitorUpdatePeerB)));
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("jxq")), qPrintable(line));
    QVERIFY(!barText(*updates, TestAddress::MonitorUpdatePeerB).contains(QLatin1String("jxq")));
    QVERIFY(!button(updates.get(), "startButton")->isHidden());
    // B's failure leaves A's upload whole.
    QCOMPARE(images(m_sim, serialA).value(0).data, archive);
    // Partial images are checked only where B has an FTP service to store them.
    if (broken.ftp) {
        // No part of the image stays on the display.
        QTRY_VERIFY_WITH_TIMEOUT(!imageExists(m_sim, serialB), 10000);
    }
    // The failure stays while the display's heartbeats go on.
    QSignalSpy heard(m_client.get(), &udpHBClient::screenUpdated);
    QTRY_VERIFY(std::any_of(heard.cbegin(), heard.cend(), [](const QList<QVariant> &arguments) {
        return arguments.first().value<ScreenDevice>().address == TestAddress::host(TestAddress::MonitorUpdatePeerB);
    }));
    QCOMPARE(state(*updates, TestAddress::MonitorUpdatePeerB), QStringLiteral("Update failed"));
}

QTEST_MAIN(tst_MonitorUpdate)
#include "tst_monitorupdate.moc"
