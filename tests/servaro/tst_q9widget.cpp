/*
 * Tests the Q9 page widget against a server box simulated on its own thread, with one Q9 device
 * peer that sends heartbeats. initTestCase starts the box once. Before each test, init restores
 * the peer and rewrites the update archive. page() then builds a fresh heartbeat client and a page
 * that reads from it, so heartbeats reaching the client drive the page's labels, combos, progress
 * bar and buttons. Tests steer the peer through onPeer, then read back what the page shows, the
 * datagrams sent to the peer and the images stored on it.
 */
#include "q9widget.h"

#include "logcapture.h"
#include "messageboxcatcher.h"
#include "servarofixture.h"
#include "updatecloud.h"
#include "urlcatcher.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace ServaroFixture;

namespace {

// Serial the simulated peer reports, and the key that onPeer, images and imageExists use to find
// that peer.
const QString q9Serial = QStringLiteral("Q9-143-0007");
// Archive written before each test, and the file that upload compares byte for byte with the image
// stored on the peer.
const QString archiveName = QStringLiteral("veltora-q9-update-2.3.0.tar.gz");

// Searches all descendants by object name and returns null when no label of that name exists.
QLabel *label(const QWidget *widget, const char *name)
{
    return widget->findChild<QLabel *>(QLatin1String(name));
}

QComboBox *combo(const QWidget *widget, const char *name)
{
    return widget->findChild<QComboBox *>(QLatin1String(name));
}

} // namespace

// The Q9 page on the heartbeats of a Q9 device peer: what it shows, the
// port modes it shows and sends, its web page, and the upload of an update
// archive with the result timer, a refused archive, a failure, a second
// press while one runs and the device gone.
class tst_Q9Widget : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test, with init before every test and the _data slot
    // feeding rows to modesShown.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void deviceShown();
    void modesShown_data();
    void modesShown();
    void modeChosenSent();
    void webInterface();
    void upload();
    void archiveRefused();
    void uploadFails();
    void secondPressIgnored();
    void deviceGone();

private:
    // Replaces m_client on each call, so each test builds at most one page.
    std::unique_ptr<Q9Widget> page();
    void setModes(int port1, int port2);
    // Returns whether chooseFile could answer the file dialog with the given path.
    bool pressUpdate(Q9Widget &widget, const QString &path);

    SimThread m_sim;
    // The page holds only a raw pointer to this client, so the client must outlive it; init and
    // cleanupTestCase reset the client only after the previous test's page is destroyed.
    std::unique_ptr<udpHBClient> m_client;
    // Built once and reapplied by init, so every test starts from the same reported versions.
    DevicePeerSettings m_q9;
};

void tst_Q9Widget::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("tst_q9widget"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_q9widget"));
    TestServerBox::useTestPorts();
    QVERIFY(startBox(m_sim, TestAddress::Q9WidgetBox, TestAddress::Q9WidgetClient));
    // nextVersion is what the peer reports after an installed update, which upload expects to see
    // as "q9-app 2.3".
    m_q9 = peer(QStringLiteral("Q9"), q9Serial, TestAddress::Q9WidgetPeer);
    m_q9.modelCode = 2;
    m_q9.applicationVer = QStringLiteral("q9-app 2.2");
    m_q9.firmwareVer = QStringLiteral("Q9.3.1");
    m_q9.nextVersion = QStringLiteral("q9-app 2.3");
}

void tst_Q9Widget::init()
{
    m_client.reset();
    // Re-adds the peer before each test, which is needed because deviceGone removes every peer.
    QVERIFY(setPeers(m_sim, {m_q9}));
    // Clears the recorded datagrams, so datagramsTo sees only those sent during the current test.
    m_sim.run([](ServerBoxSim &box) { box.serviceDatagrams()->clearReceived(); });
    clearFirmwareFolder();
    // An empty folder with one fresh archive in it, so images left by an earlier upload or archive
    // don't carry over.
    QVERIFY(writeAll(firmwareFolder().absoluteFilePath(archiveName), UpdateCloud::makeArchive(1300000, 9)));
}

void tst_Q9Widget::cleanupTestCase()
{
    m_client.reset();
    QVERIFY(setPeers(m_sim, {}));
}

std::unique_ptr<Q9Widget> tst_Q9Widget::page()
{
    m_client = std::make_unique<udpHBClient>(udpHBClient::RequestPeriodically, discovery(TestAddress::Q9WidgetClient));
    // Has a null parent, so the returned unique_ptr alone owns the page.
    auto result = std::make_unique<Q9Widget>(nullptr, m_client.get());
    result->show();
    return result;
}

void tst_Q9Widget::setModes(int port1, int port2)
{
    onPeer(m_sim, q9Serial, [&](DevicePeer &peer) {
        peer.setPortMode(1, port1);
        peer.setPortMode(2, port2);
    });
}

bool tst_Q9Widget::pressUpdate(Q9Widget &widget, const QString &path)
{
    QTest::mousePress(button(&widget, "UpdateFirmware"), Qt::LeftButton);
    QTest::mouseRelease(button(&widget, "UpdateFirmware"), Qt::LeftButton);
    // Answers the dialog opened by the button with path.
    return chooseFile(&widget, path);
}

void tst_Q9Widget::deviceShown()
{
    auto widget = page();
    // Nothing before the first heartbeat.
    QCOMPARE(label(widget.get(), "label_serial")->text(), QString());
    QVERIFY(!combo(widget.get(), "comboBox_port1")->isEnabled());
    QVERIFY(label(widget.get(), "resultLabel")->text().isEmpty());
    // The bar's text stays hidden until an upload shows its progress.
    QVERIFY(!widget->findChild<QProgressBar *>()->isTextVisible());

    // Waits up to 5 s for the first heartbeat, after which the serial is followed by three spaces
    // and the model name.
    QTRY_COMPARE_WITH_TIMEOUT(label(widget.get(), "label_serial")->text(), q9Serial + "   (Q9 Silver)", 5000);
    QCOMPARE(label(widget.get(), "label_version")->text(), QStringLiteral("q9-app 2.2   (FW Q9.3.1)"));
    QCOMPARE(label(widget.get(), "label_model")->text(), QString::fromLatin1(TestAddress::Q9WidgetPeer));
    QVERIFY(combo(widget.get(), "comboBox_port1")->isEnabled());
    QVERIFY(combo(widget.get(), "comboBox_port2")->isEnabled());
    // Plain text, so a serial taken from a heartbeat is never rendered as rich text.
    QCOMPARE(label(widget.get(), "label_serial")->textFormat(), Qt::PlainText);
}

void tst_Q9Widget::modesShown_data()
{
    QTest::addColumn<int>("port1");
    QTest::addColumn<int>("port2");
    QTest::addColumn<int>("index1");
    QTest::addColumn<int>("index2");
    // Columns are the modes set on the peer and the combo indices expected. For example, in the
    // last row mode 3 leaves port 1 on index 2 from the Seatalk start, while port 2 drops to -1.
    QTest::newRow("high speed, Fastnet") << 6 << 1 << 1 << 1;
    QTest::newRow("Seatalk, high speed") << 4 << 2 << 2 << 2;
    QTest::newRow("Nexus FDX, NMEA") << 5 << 0 << 3 << 0;
    QTest::newRow("none reported (0xFF)") << -1 << -1 << -1 << -1;
    QTest::newRow("unknown: port 1 stays, port 2 none") << 3 << 3 << 2 << -1;
}

void tst_Q9Widget::modesShown()
{
    QFETCH(int, port1);
    QFETCH(int, port2);
    QFETCH(int, index1);
    QFETCH(int, index2);
    // Seatalk first: a mode unknown on port 1 leaves the box on it.
    setModes(4, 0);
    auto widget = page();
    // Waits until Seatalk (index 2) is shown, so each row starts from a known index.
    QTRY_COMPARE_WITH_TIMEOUT(combo(widget.get(), "comboBox_port1")->currentIndex(), 2, 5000);
    setModes(port1, port2);
    // The page refreshes in the same signal that brings the record.
    QTRY_VERIFY_WITH_TIMEOUT(m_client->q9Device().port1Mode == port1 && m_client->q9Device().port2Mode == port2, 5000);
    QCOMPARE(combo(widget.get(), "comboBox_port1")->currentIndex(), index1);
    QCOMPARE(combo(widget.get(), "comboBox_port2")->currentIndex(), index2);
    // Shown, never sent back.
    QVERIFY(datagramsTo(m_sim, TestAddress::Q9WidgetPeer).isEmpty());
}

void tst_Q9Widget::modeChosenSent()
{
    auto widget = page();
    QTRY_VERIFY_WITH_TIMEOUT(combo(widget.get(), "comboBox_port1")->isEnabled(), 5000);
    LogCapture log;
    // Chooses by visible text; the change of index is what makes the page send the mode.
    combo(widget.get(), "comboBox_port1")->setCurrentText(QStringLiteral("Seatalk"));
    combo(widget.get(), "comboBox_port2")->setCurrentText(QStringLiteral("B&G Fastnet"));
    // Exactly these two datagrams, port 1's first; QTRY_COMPARE retries until they have arrived.
    QTRY_COMPARE(datagramsTo(m_sim, TestAddress::Q9WidgetPeer),
                 (QList<QByteArray> {QByteArray("\x30\x04", 2), QByteArray("\x31\x01", 2)}));
    QVERIFY(log.contains(QStringLiteral("Setting Q9 Port1 mode to 4")));
    QVERIFY(log.contains(QStringLiteral("Setting Q9 Port2 mode to 1")));
    // The device takes them; its heartbeats report them and nothing more is sent.
    QTRY_COMPARE(m_client->q9Device().port1Mode, 4);
    QTRY_COMPARE(m_client->q9Device().port2Mode, 1);
    // Spy made after the modes are reported, so the count covers later heartbeats that must not
    // trigger any resend.
    QSignalSpy beacons(m_client.get(), &udpHBClient::q9BeaconReceived);
    QTRY_VERIFY(beacons.count() >= 2);
    QCOMPARE(combo(widget.get(), "comboBox_port1")->currentText(), QStringLiteral("Seatalk"));
    // Still two, so heartbeats that report the chosen modes are never echoed back to the device.
    QCOMPARE(datagramsTo(m_sim, TestAddress::Q9WidgetPeer).size(), 2);
}

void tst_Q9Widget::webInterface()
{
    UrlCatcher catcher;
    // Routes http URLs to the catcher's open slot instead of a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    auto widget = page();
    QTest::mousePress(button(widget.get(), "webButton"), Qt::LeftButton);
    QVERIFY(catcher.urls.isEmpty()); // no device yet
    QTRY_VERIFY_WITH_TIMEOUT(!label(widget.get(), "label_model")->text().isEmpty(), 5000);
    // Ends the first click; the second press alone opens the page.
    QTest::mouseRelease(button(widget.get(), "webButton"), Qt::LeftButton);
    QTest::mousePress(button(widget.get(), "webButton"), Qt::LeftButton);
    // Unset before the compare, because a failing QCOMPARE returns and would leave the handler
    // installed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // The device's web page on the web port of the settings (the test port, not 80).
    QCOMPARE(catcher.urls, (QList<QUrl> {QUrl(TestServerBox::httpOrigin(TestAddress::Q9WidgetPeer) + "/")}));
}

void tst_Q9Widget::upload()
{
    auto widget = page();
    QTRY_VERIFY_WITH_TIMEOUT(!label(widget.get(), "label_model")->text().isEmpty(), 5000);
    LogCapture log;
    QVERIFY(pressUpdate(*widget, firmwareFolder().absoluteFilePath(archiveName)));
    // The 20 s cover both the archive check and the whole upload.
    QTRY_COMPARE_WITH_TIMEOUT(label(widget.get(), "resultLabel")->text(), QStringLiteral("Updating..."), 20000);
    // Started when the test first sees "Updating...", so it measures at most how long the label
    // has been shown.
    QElapsedTimer sent;
    sent.start();
    QVERIFY(log.contains(QStringLiteral("Updates started")));
    QVERIFY(log.contains(QStringLiteral("Updates send")));
    QVERIFY(!widget->findChild<QProgressBar *>()->isTextVisible());
    // Exactly one image is stored, and it holds the archive's exact bytes.
    QTRY_COMPARE(images(m_sim, q9Serial).size(), 1);
    QCOMPARE(images(m_sim, q9Serial).first().data, fileBytes(firmwareFolder().absoluteFilePath(archiveName)));

    // "Updating..." stays until the first heartbeat more than 4000 ms later,
    // the device's restart with its new version coming and going meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(label(widget.get(), "resultLabel")->text().isEmpty(), 8000);
    // 3900 rather than 4000 allows for the polling delay between the label change and
    // sent.start().
    QVERIFY2(sent.elapsed() > 3900, qPrintable(QString::number(sent.elapsed())));
    QTRY_COMPARE(label(widget.get(), "label_version")->text(), QStringLiteral("q9-app 2.3   (FW Q9.3.1)"));
}

void tst_Q9Widget::archiveRefused()
{
    // An archive named for another product, which the page must refuse.
    const QString display = firmwareFolder().absoluteFilePath(QStringLiteral("veltora-panola2-update-3.6.0.tar.gz"));
    QVERIFY(writeAll(display, UpdateCloud::makeArchive(1300000, 4)));
    auto widget = page();
    QTRY_VERIFY_WITH_TIMEOUT(!label(widget.get(), "label_model")->text().isEmpty(), 5000);
    MessageBoxCatcher boxes;
    QVERIFY(pressUpdate(*widget, display));
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Firmware Update"));
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("This is not a valid file."));
    // A refusal leaves everything as it was: no result text, not busy, button enabled, nothing
    // stored.
    QVERIFY(label(widget.get(), "resultLabel")->text().isEmpty());
    QVERIFY(!widget->isBusy());
    QVERIFY(button(widget.get(), "UpdateFirmware")->isEnabled());
    QVERIFY(images(m_sim, q9Serial).isEmpty());
}

void tst_Q9Widget::uploadFails()
{
    // Makes the peer's FTP store break off part way, so the upload fails.
    onPeer(m_sim, q9Serial, [](DevicePeer &peer) { QVERIFY(peer.ftp()->setStoreCutAfter(200000)); });
    auto widget = page();
    QTRY_VERIFY_WITH_TIMEOUT(!label(widget.get(), "label_model")->text().isEmpty(), 5000);
    QVERIFY(pressUpdate(*widget, firmwareFolder().absoluteFilePath(archiveName)));
    QTRY_COMPARE_WITH_TIMEOUT(label(widget.get(), "resultLabel")->text(), QStringLiteral("Update failed"), 20000);
    auto *bar = widget->findChild<QProgressBar *>();
    QVERIFY(bar->isTextVisible());
    // The bar carries the reason; qPrintable prints it if the check fails.
    QVERIFY2(bar->text().startsWith(QLatin1String("Uploading file failed")), qPrintable(bar->text()));
    QVERIFY(!widget->isBusy());
    QVERIFY(button(widget.get(), "UpdateFirmware")->isEnabled());
    // The part is removed from the device, and the failure stays.
    QTRY_VERIFY_WITH_TIMEOUT(!imageExists(m_sim, q9Serial), 10000);
    // Unlike "Updating...", "Update failed" survives later heartbeats.
    QSignalSpy beacons(m_client.get(), &udpHBClient::q9BeaconReceived);
    QTRY_VERIFY(beacons.count() >= 2);
    QCOMPARE(label(widget.get(), "resultLabel")->text(), QStringLiteral("Update failed"));
}

void tst_Q9Widget::secondPressIgnored()
{
    // Slows the peer's store, so the test can act while the transfer is still running.
    onPeer(m_sim, q9Serial, [](DevicePeer &peer) { QVERIFY(peer.ftp()->setThrottle(400000)); });
    auto widget = page();
    QTRY_VERIFY_WITH_TIMEOUT(!label(widget.get(), "label_model")->text().isEmpty(), 5000);
    QPushButton *update = button(widget.get(), "UpdateFirmware");
    QVERIFY(pressUpdate(*widget, firmwareFolder().absoluteFilePath(archiveName)));
    // Disabled from the check of the archive on.
    QVERIFY(!update->isEnabled());
    // A value above zero puts the test in the middle of the transfer.
    QTRY_VERIFY(widget->findChild<QProgressBar *>()->value() > 0);
    QCOMPARE(label(widget.get(), "resultLabel")->text(), QStringLiteral("Downloading..."));
    QVERIFY(widget->findChild<QProgressBar *>()->isTextVisible());
    QVERIFY(!update->isEnabled());
    // Qt delivers no mouse events to a disabled widget.
    QTest::mousePress(update, Qt::LeftButton);
    // No new dialog; the running upload ends whole, and the button is back.
    QVERIFY(!widget->findChild<QFileDialog *>()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(label(widget.get(), "resultLabel")->text(), QStringLiteral("Updating..."), 20000);
    QVERIFY(update->isEnabled());
    QTRY_COMPARE(images(m_sim, q9Serial).size(), 1);
    // The upload that was already running finished and was installed.
    QVERIFY(images(m_sim, q9Serial).first().installed);
}

void tst_Q9Widget::deviceGone()
{
    auto widget = page();
    QTRY_VERIFY_WITH_TIMEOUT(combo(widget.get(), "comboBox_port1")->isEnabled(), 5000);
    // With every peer removed, heartbeats stop and the client loses the device.
    QVERIFY(setPeers(m_sim, {}));
    QTRY_COMPARE_WITH_TIMEOUT(label(widget.get(), "label_serial")->text(), QStringLiteral("no device found"), 5000);
    QVERIFY(label(widget.get(), "label_version")->text().isEmpty());
    QVERIFY(label(widget.get(), "label_model")->text().isEmpty());
    QVERIFY(!combo(widget.get(), "comboBox_port1")->isEnabled());
    QVERIFY(!combo(widget.get(), "comboBox_port2")->isEnabled());
    // With no device the buttons do nothing.
    QTest::mousePress(button(widget.get(), "UpdateFirmware"), Qt::LeftButton);
    // Unlike in secondPressIgnored, the press creates no dialog at all here.
    QVERIFY(!widget->findChild<QFileDialog *>());
    // An archive whose check ends now is not dropped without a word.
    widget->updateQ9(firmwareFolder().absoluteFilePath(archiveName));
    QCOMPARE(label(widget.get(), "resultLabel")->text(), QStringLiteral("Update failed"));
    QCOMPARE(widget->findChild<QProgressBar *>()->text(), QStringLiteral("no Q9 device is heard"));
    QVERIFY(button(widget.get(), "UpdateFirmware")->isEnabled());
}

// Creates the application object the widgets need, then runs the slots.
QTEST_MAIN(tst_Q9Widget)
#include "tst_q9widget.moc"
