/*
 * Drives the logging page and the backup page through a QML page fixture connected to a simulated
 * box. Each slot checks what the page shows, which RPC calls and service writes reach the box, and
 * which files land in a temporary directory or on the box's FTP service. initTestCase starts the
 * fixture once and cleanupTestCase stops it. Before each slot, init resets the fixture, makes a
 * fresh directory and stores the pairing key in QSettings. The transfer tests throttle the FTP
 * link and capture the log, so they can act while a transfer is still running.
 */
#include "marovextestmain.h"
#include "ftpclient.h"
#include "globalstate.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "qmlpagefixture.h"
#include "rpcfaults.h"
#include "serversession.h"
#include "setuppagesservice.h"
#include "systemservice.h"
#include "settingsarchivedownload.h"
#include "testaddresses.h"
#include "testfiles.h"
#include "updatecloud.h"
#include "valueeditservice.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QMessageAuthenticationCode>
#include <QSettings>
#include <QTemporaryDir>
#include <QZXing.h>

using nlohmann::json;

// The logging page and the backup and restore page against the simulated box
// with its FTP service: the status, the boat's identity and its pairing code,
// and settings saved, restored and reset.
class tst_LoggingBackupPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loggingStatusAndSwitch();
    void boatName();
    void refusedSettingsShowTheBox();
    void boatPicture();
    void boatPictureOneAtATime();
    void pairingCode();
    void noPairingKeyNoCode();

    void backupSaved_data();
    void backupSaved();
    void backupOverwriteAsks();
    void backupOnlyWhole_data();
    void backupOnlyWhole();
    void backupPathsRefused_data();
    void backupPathsRefused();
    void restore();
    void restoreRefusesOtherFiles();
    void restoreFailuresShown();
    void factoryReset();
    void buttonsWithoutFileDialogs();
    void oneTransferAtATime();
    void restoreRunsAlone();

private:
    QString text(const QString &name, const char *property = "text")
    {
        QQuickItem *item = m_pages.find(name);
        return item ? item->property(property).toString() : QStringLiteral("<none>");
    }
    // The backup page's status line; most backup and restore outcomes are checked through this
    // text.
    QString status() { return text(QStringLiteral("statusText")); }
    // Writes the bytes into this slot's temporary directory and returns the full path. It returns
    // an empty string when opening fails or the write is short, which backupOnlyWhole checks with
    // isEmpty().
    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return QString();
        return path;
    }
    static QString url(const QString &path) { return QUrl::fromLocalFile(path).toString(); }
    QByteArray simArchive()
    {
        // The bytes the simulated system service currently holds as its archive, read through
        // sim().get. Saved backups are compared against these bytes.
        return m_pages.sim().get<QByteArray>([](ServerBoxSim &sim) { return sim.system()->archive(); });
    }
    // The property, not QQuickItem::isEnabled(): a MouseArea has an "enabled" of its own.
    bool enabled(const char *name)
    {
        QQuickItem *item = m_pages.find(QLatin1String(name));
        // A missing item counts as disabled.
        return item && item->property("enabled").toBool();
    }
    // Transfers of the box's FTP service move at most this many bytes a
    // second: a file of 400 kB takes some seconds.
    bool throttleFtp(int bytesPerSecond = 100000)
    {
        // Returns the simulator's answer, so a test can assert the throttle took hold before it
        // starts a transfer. At the default rate, 400000 bytes take about four seconds.
        return m_pages.sim().get<bool>([=](ServerBoxSim &sim) { return sim.ftp()->setThrottle(bytesPerSecond); });
    }
    // The backup page's buttons that can be pressed.
    QStringList enabledButtons()
    {
        QStringList names;
        // Checked in this fixed order, so tests compare against a list written in the same order.
        for (const char *name : {"backupButton", "restoreButton", "resetButton"}) {
            if (enabled(name))
                names << QLatin1String(name);
        }
        return names;
    }
    bool popupOpen(const char *name)
    {
        // Searched from the root, not the page, and judged only by the "opened" property; a popup
        // that is not found reads as closed.
        QObject *popup = m_pages.root()->findChild<QObject *>(QLatin1String(name));
        return popup && popup->property("opened").toBool();
    }
    // Forwards to the free function of the same name, applied to the current page.
    void clickPopupButton(const char *name) { ::clickPopupButton(m_pages.page(), QLatin1String(name)); }

    // One fixture shared by all slots: started in initTestCase, reset in init and stopped in
    // cleanupTestCase.
    QmlPageFixture m_pages;
    // Replaced in init, so each slot starts with an empty directory and never sees files such as
    // old.tar.gz or cut.tar.gz from another slot.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Hex text written as the pairing key setting in init; pairingCode decodes it to 32 bytes and
    // uses it as the HMAC key for the expected token.
    const QString m_key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
};

void tst_LoggingBackupPages::initTestCase()
{
    // Organization and application name decide where a default-constructed QSettings stores its
    // values, so init, cleanupTestCase and the pages all use the same store.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_loggingbackuppages"));
    // Every slot depends on this: if the fixture cannot reach the address given for this box, the
    // whole test case stops here.
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::LoggingBackupBox)));
}

void tst_LoggingBackupPages::init()
{
    m_pages.reset();
    // A new QTemporaryDir per slot; the previous one is removed when the unique_ptr releases it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Written again before every slot, because noPairingKeyNoCode removes it.
    QSettings().setValue(GlobalState::authTokenKeySetting(), m_key);
}

void tst_LoggingBackupPages::cleanupTestCase()
{
    // Removes the key from the persistent store, so it does not outlive the run.
    QSettings().remove(GlobalState::authTokenKeySetting());
    m_pages.stop();
}

void tst_LoggingBackupPages::loggingStatusAndSwitch()
{
    m_pages.sim().run([](ServerBoxSim &sim) {
        // Status 2 with 2048 bytes sent. The page shows 2048 bytes as "2.0 kB", that is, 2048 /
        // 1024 with one decimal.
        sim.setupPages()->setRuntimeData("Cloud", {{"Cloud_Status", 2}, {"Bytes_Transmitted", 2048}});
    });
    QVERIFY(m_pages.open(QStringLiteral("VORNPage.qml")));
    QQuickItem *logging = m_pages.find(QStringLiteral("loggingStatus"));
    QQuickItem *gps = m_pages.find(QStringLiteral("gpsStatus"));
    // QTRY because the page shows the value only after it has polled the box.
    QTRY_COMPARE(logging->property("secondText").toString(),
                 QStringLiteral("Active  2.0 kB of data transmitted"));
    QCOMPARE(findQuickItem(logging, QStringLiteral("secondText"))->property("color").value<QColor>(),
             QColor(QStringLiteral("lime")));
    // No fix: "No Fix" in red.
    QCOMPARE(gps->property("secondText").toString(), QStringLiteral("No Fix"));
    QCOMPARE(findQuickItem(gps, QStringLiteral("secondText"))->property("color").value<QColor>(),
             QColor(Qt::red));

    // The status follows the box every 1500 ms; an unknown status keeps the text.
    m_pages.sim().run([](ServerBoxSim &sim) {
        // Status 3 gives the refused text and sets notOK; the 5000 ms timeout leaves room for more
        // than one 1500 ms poll.
        sim.setupPages()->setRuntimeData("Cloud", {{"Cloud_Status", 3}});
    });
    QTRY_COMPARE_WITH_TIMEOUT(logging->property("secondText").toString(), QStringLiteral("Refused by VORN"),
                              5000);
    QVERIFY(logging->property("notOK").toBool());
    m_pages.sim().run([](ServerBoxSim &sim) {
        sim.setupPages()->setRuntimeData("Cloud", {{"Cloud_Status", 9}});
    });
    // Waits for at least two more getRuntimeData calls after status 9 is set, so the page has
    // certainly read it. Only then does an unchanged text show that the unknown status was
    // ignored.
    const int asked = m_pages.calls(QStringLiteral("getRuntimeData")).size();
    QTRY_VERIFY_WITH_TIMEOUT(m_pages.calls(QStringLiteral("getRuntimeData")).size() > asked + 1, 5000);
    QCOMPARE(logging->property("secondText").toString(), QStringLiteral("Refused by VORN"));

    // The switch.
    QTRY_VERIFY(m_pages.calls(QStringLiteral("getService")).size() >= 1);
    QVERIFY(m_pages.settle());
    // Each click toggles the stored Cloud_Logging: first to true, then back to false.
    m_pages.click(QStringLiteral("loggingSwitch"), 0.25);
    QTRY_COMPARE(m_pages.service("Cloud_Logging"), json(true));
    QVERIFY(m_pages.root()->property("logsEnabled").toBool());
    m_pages.click(QStringLiteral("loggingSwitch"), 0.75);
    QTRY_COMPARE(m_pages.service("Cloud_Logging"), json(false));
    // Opened with logging on, the switch shows it.
    m_pages.sim().run([](ServerBoxSim &sim) { sim.rpc()->config()["services"]["Cloud_Logging"] = true; });
    QVERIFY(m_pages.open(QStringLiteral("VORNPage.qml")));
    QTRY_VERIFY(m_pages.find(QStringLiteral("loggingSwitch"))->property("checked").toBool());
}

void tst_LoggingBackupPages::boatName()
{
    QVERIFY(m_pages.open(QStringLiteral("VORNPage.qml")));
    // The text field inside the nameInput item.
    QQuickItem *field = findQuickItem(m_pages.find(QStringLiteral("nameInput")), QStringLiteral("field"));
    const QString thirty = QStringLiteral("Thirty Characters Long Name 30");
    // Guards the literal: it must really be 30 characters for the cut to 25 to be tested.
    QCOMPARE(thirty.size(), 30);
    typeInto(m_pages.page(), field, thirty);
    // Only the first 25 of the 30 characters are stored, and ChangedBy goes with the name in the
    // same write.
    QTRY_COMPARE(m_pages.service("BoatName"),
                 json({{"name", thirty.left(25).toStdString()}, {"ChangedBy", "Marovex"}}));
    QCOMPARE(field->property("text").toString(), thirty.left(25));
    // Clearing the name writes nothing.
    m_pages.clearCalls();
    typeInto(m_pages.page(), field, QString());
    QVERIFY(m_pages.settle());
    QCOMPARE(m_pages.changes(), QStringList());
    QCOMPARE(m_pages.service("BoatName")["name"], json(thirty.left(25).toStdString()));
}

// The box refuses the logging switch and a new boat name: the user is told
// of each (the window's notice shows what the signal carries), and the page
// shows what the box holds.
void tst_LoggingBackupPages::refusedSettingsShowTheBox()
{
    m_pages.sim().run([](ServerBoxSim &sim) {
        // "Seabird" is the stored name the page must return to after the rename is refused.
        sim.rpc()->config()["services"]["BoatName"] = {{"name", "Seabird"}, {"ChangedBy", "Marovex"}};
    });
    QVERIFY(m_pages.open(QStringLiteral("VORNPage.qml")));
    QTRY_VERIFY(m_pages.calls(QStringLiteral("getService")).size() >= 1);
    QVERIFY(m_pages.settle());
    // From here on every writeService call is answered with an error object.
    RpcFaults::set(m_pages.sim(), QStringLiteral("writeService"), RpcFaults::errorObject(-1));
    // Registered so QSignalSpy can hold the signal's NotStored argument.
    qRegisterMetaType<ServerSession::NotStored>();
    QSignalSpy notStored(ServerSession::instance(), &ServerSession::writeNotStored);
    // Collects the first argument of each writeNotStored emission, which reads as "service
    // (method)".
    const auto told = [&notStored] {
        QStringList what;
        for (const QList<QVariant> &signal : qAsConst(notStored))
            what << signal.at(0).toString();
        return what;
    };

    // The refused switch gives exactly one notice and falls back to unchecked, matching the box.
    m_pages.click(QStringLiteral("loggingSwitch"), 0.25);
    QTRY_COMPARE(told(), QStringList {QStringLiteral("Cloud_Logging (writeService)")});
    QTRY_VERIFY(!m_pages.root()->property("logsEnabled").toBool());
    QVERIFY(!m_pages.find(QStringLiteral("loggingSwitch"))->property("checked").toBool());

    QQuickItem *field = findQuickItem(m_pages.find(QStringLiteral("nameInput")), QStringLiteral("field"));
    typeInto(m_pages.page(), field, QStringLiteral("Sea Breeze"));
    // A second notice comes from the name, and it comes last, after the switch's.
    QTRY_COMPARE(told().size(), 2);
    QCOMPARE(told().last(), QStringLiteral("BoatName (writeService)"));
    // The field goes back to the name the box holds, not the typed one.
    QTRY_COMPARE(field->property("text").toString(), QStringLiteral("Seabird"));
    QVERIFY(m_pages.settle());
    QCOMPARE(m_pages.service("BoatName")["name"], json("Seabird"));
}

void tst_LoggingBackupPages::boatPicture()
{
    // A real 64x48 PNG encoded into memory through QBuffer. It is saved under a name with spaces,
    // '#' and non-ASCII letters, so the name must survive conversion to a URL and back.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray picture;
    QBuffer buffer(&picture);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    const QString file = writeFile(QStringLiteral("our boat #1 ÆØ.png"), picture);
    QVERIFY(m_pages.open(QStringLiteral("VORNPage.qml")));
    // The source before the upload, so the check below can show it changed.
    const QString before = text(QStringLiteral("boatImage"), "source");
    LogCapture log;
    m_pages.call("uploadBoatImage", url(file));
    QTRY_VERIFY(log.contains(QStringLiteral("VORNPage: upload Ok")));
    // The bytes on the box's FTP service equal the local PNG.
    QCOMPARE(m_pages.ftpFile(QStringLiteral("media/boat.png")), picture);
    // A fresh address, so the picture is fetched anew.
    QTRY_VERIFY(text(QStringLiteral("boatImage"), "source").contains(QLatin1String("/media/boat.png#")));
    // A source that differs from the first makes the image load the file again.
    QVERIFY(text(QStringLiteral("boatImage"), "source") != before);
}

void tst_LoggingBackupPages::boatPictureOneAtATime()
{
    // 400000 bytes at the default throttle of 100000 bytes a second keep the first upload running
    // about four seconds, long enough to attempt the second.
    const QByteArray big(400000, 'b');
    const QString first = writeFile(QStringLiteral("big boat.png"), big);
    const QString second = writeFile(QStringLiteral("other boat.png"), "other");
    QVERIFY(throttleFtp());
    QVERIFY(m_pages.open(QStringLiteral("VORNPage.qml")));
    QVERIFY(enabled("boatImageArea"));
    LogCapture log;
    m_pages.call("uploadBoatImage", url(first));
    // The status changes as soon as the call returns, so no QTRY is needed here or for the
    // refusal.
    QCOMPARE(text(QStringLiteral("uploadStatus")), QStringLiteral("Boat picture uploading"));
    // The picture area stays disabled while an upload runs.
    QVERIFY(!enabled("boatImageArea"));
    m_pages.call("uploadBoatImage", url(second));
    QCOMPARE(text(QStringLiteral("uploadStatus")),
             QStringLiteral("Boat picture refused: another transfer is running"));
    QVERIFY(log.contains(QStringLiteral("VORNPage: Boat picture refused: another transfer is running")));
    // 20 s covers the roughly four-second throttled upload with ample margin.
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("uploadStatus")), QStringLiteral("Boat picture uploaded"), 20000);
    QVERIFY(enabled("boatImageArea"));
    // The box holds the big file, so the refused "other" upload never overwrote it.
    QCOMPARE(m_pages.ftpFile(QStringLiteral("media/boat.png")), big);
    // Exactly one upload result is logged, so the refused attempt never reached the FTP service.
    QCOMPARE(log.startingWith(QStringLiteral("VORNPage: upload")), QStringList {"VORNPage: upload Ok"});
}

namespace {

// Moves each ASCII letter 13 places within its case and leaves every other character as it is. For
// example 'a' becomes 'n' and 'N' becomes 'A'; applying it twice gives back the input.
QString rot13(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar('a' + (u - 'a' + 13) % 26);
        else if (u >= 'A' && u <= 'Z')
            c = QChar('A' + (u - 'A' + 13) % 26);
    }
    return result;
}

} // namespace

void tst_LoggingBackupPages::pairingCode()
{
    // A name with quotes, '#', '?', '%', '/' and non-ASCII letters; the expected message below has
    // the quotes escaped as in JSON.
    const QString name = QStringLiteral("Sea \"Fox\" #1? 9% a/b Ærø");
    LogCapture log;
    QVERIFY(m_pages.open(QStringLiteral("VORNPage.qml")));
    m_pages.call("setBoatName", name);
    const QString serial = m_pages.sim().get<QString>(
        [](ServerBoxSim &sim) { return QString::fromStdString(sim.setupPages()->serialNumber()); });
    // Waits until the page has the serial from the box; the pairing text is built from it.
    QTRY_COMPARE(m_pages.root()->property("q9SerialNumber").toString(), serial);
    // The expected token: HMAC-SHA256 of the serial's UTF-8 bytes under the hex-decoded key,
    // hex-encoded and cut to its first 10 characters.
    const QString auth = QString::fromLatin1(
        QMessageAuthenticationCode::hash(serial.toUtf8(), QByteArray::fromHex(m_key.toLatin1()),
                                         QCryptographicHash::Sha256)
            .toHex()
            .left(10));
    // The message the page must build: tok, name and aut in this order, with the serial and the
    // token filled in.
    const QString message
        = QStringLiteral(R"({"tok":"%1","name":"Sea \"Fox\" #1? 9% a/b Ærø","aut":"%2"})").arg(serial, auth);
    // The pairing text is the marker followed by the rot13 form of the message.
    const QString expected = GlobalState::pairingMarker() + rot13(message);
    // rot13 turns the key "tok" into "gbx" and leaves braces and quotes alone, so {"tok": becomes
    // {"gbx":. This check confirms the message was actually rotated.
    QVERIFY(expected.contains(QLatin1String("{\"gbx\":")));
    QCOMPARE(m_pages.root()->property("pairingText").toString(), expected);

    // The code as the page draws it.
    QQuickItem *code = m_pages.find(QStringLiteral("pairingCode"));
    QVERIFY(code->isVisible());
    QTRY_COMPARE(code->property("status").toInt(), 1); // Image.Ready
    // QZXing decodes only QR codes here.
    QZXing decoder;
    decoder.setDecoder(QZXing::DecoderFormat_QR_CODE);
    QString decoded;
    // Grabs the window, crops it to the code's scene rectangle widened by 10 pixels on each side,
    // and decodes it. QTRY repeats this until the decoder returns non-empty text.
    QTRY_VERIFY(
        !(decoded = decoder.decodeImage(m_pages.page()->grabFramebuffer().copy(
              code->mapRectToScene(QRectF(-10, -10, code->width() + 20, code->height() + 20)).toRect())))
             .isEmpty());
    QCOMPARE(decoded, expected);
    // Neither the text nor the token are logged.
    for (const QString &line : log.lines()) {
        QVERIFY2(!line.contains(auth), qPrintable(line));
        QVERIFY2(!line.contains(rot13(auth)), qPrintable(line));
    }
}

void tst_LoggingBackupPages::noPairingKeyNoCode()
{
    // Removed for this slot only; init writes it back before the next one.
    QSettings().remove(GlobalState::authTokenKeySetting());
    QVERIFY(m_pages.open(QStringLiteral("VORNPage.qml")));
    // The serial has arrived, so the page has had what it needs to decide whether a code can be
    // drawn.
    QTRY_VERIFY(!m_pages.root()->property("q9SerialNumber").toString().isEmpty());
    QVERIFY(!m_pages.find(QStringLiteral("pairingCode"))->isVisible());
    QVERIFY(m_pages.find(QStringLiteral("pairingMissing"))->isVisible());
    QCOMPARE(text(QStringLiteral("pairingMissing")), QStringLiteral("Pairing is not configured"));
}

void tst_LoggingBackupPages::backupSaved_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");
    // A name without the .tar.gz ending gets it appended, so box.tgz becomes box.tgz.tar.gz;
    // box.tar.gz is kept as it is.
    QTest::newRow("without ending") << "box settings #1 é"
                                    << "box settings #1 é.tar.gz";
    QTest::newRow("with ending") << "box.tar.gz"
                                 << "box.tar.gz";
    QTest::newRow("other ending") << "box.tgz"
                                  << "box.tgz.tar.gz";
}

void tst_LoggingBackupPages::backupSaved()
{
    QFETCH(QString, chosen);
    QFETCH(QString, saved);
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    LogCapture log;
    m_pages.call("backupTo", url(m_dir->filePath(chosen)));
    // The status names the local path of the saved file, with the ending applied.
    QTRY_COMPARE(status(), QStringLiteral("Backup saved in ") + m_dir->filePath(saved));
    QFile file(m_dir->filePath(saved));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), simArchive());
    // The log names the same file, but as a file URL rather than a path.
    QVERIFY(log.contains(QStringLiteral("Download started to file: ") + url(m_dir->filePath(saved))));
    // One backup request per save.
    QCOMPARE(m_pages.calls(QStringLiteral("systemBackup")).size(), 1);
}

void tst_LoggingBackupPages::backupOverwriteAsks()
{
    // The chosen name "old" becomes old.tar.gz, which already exists, so the page asks before
    // overwriting it.
    const QString old = writeFile(QStringLiteral("old.tar.gz"), "old backup");
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    m_pages.call("backupTo", url(m_dir->filePath(QStringLiteral("old"))));
    QTRY_VERIFY(popupOpen("overwriteQuestion"));
    clickPopupButton("overwriteNo");
    QTRY_VERIFY(!popupOpen("overwriteQuestion"));
    QVERIFY(m_pages.settle());
    // Answering No requests no backup from the box and leaves the old file as it was.
    QVERIFY(m_pages.calls(QStringLiteral("systemBackup")).isEmpty());
    QFile file(old);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old backup"));
    file.close();

    m_pages.call("backupTo", url(m_dir->filePath(QStringLiteral("old"))));
    QTRY_VERIFY(popupOpen("overwriteQuestion"));
    clickPopupButton("overwriteYes");
    QTRY_VERIFY(status().startsWith(QLatin1String("Backup saved")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Answering Yes replaces the old bytes with the box's archive.
    QCOMPARE(file.readAll(), simArchive());
}

void tst_LoggingBackupPages::backupOnlyWhole_data()
{
    QTest::addColumn<int>("cut"); // bytes of the archive the box writes first
    QTest::addColumn<int>("wholeAfterMs"); // then all of it; -1 never
    QTest::addColumn<bool>("existing"); // a file of the chosen name is there
    QTest::newRow("cut for good") << 100 << -1 << false;
    QTest::newRow("cut for good, over a file") << 100 << -1 << true;
    // 100 bytes are written first; -1 keeps the archive cut, while 700 ms makes it whole while the
    // page is still retrying.
    QTest::newRow("cut, then whole") << 100 << 700 << false;
}

// An archive the box has not written whole is never saved as a backup: the
// page fetches it again while the box may still be writing it, and says
// the backup failed when it stays cut.
void tst_LoggingBackupPages::backupOnlyWhole()
{
    QFETCH(int, cut);
    QFETCH(int, wholeAfterMs);
    QFETCH(bool, existing);
    // The cut is set in the simulator before the page opens, so the page's first fetch already
    // meets it.
    m_pages.sim().run([=](ServerBoxSim &sim) { sim.system()->setBackupCut(cut, wholeAfterMs); });
    const QString saved = m_dir->filePath(QStringLiteral("cut.tar.gz"));
    // In this row an older file of the chosen name must survive a failed backup unchanged.
    if (existing)
        QVERIFY(!writeFile(QStringLiteral("cut.tar.gz"), "an older backup").isEmpty());
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    // Attempts 100 ms apart; 15 of them at the most.
    auto *archive = m_pages.root()->findChild<SettingsArchiveDownload *>();
    QVERIFY(archive);
    // With 100 ms between at most 15 attempts, the page retries for about 1.5 s. The row made
    // whole after 700 ms succeeds within that time; the -1 rows use up every attempt.
    archive->setAttemptDelay(100);
    LogCapture log;
    m_pages.call("backupTo", url(saved));
    // Waits only for the running state to end; the branch below decides what the outcome must be.
    QTRY_VERIFY_WITH_TIMEOUT(!status().startsWith(QLatin1String("Backup running")), 20000);
    // Retries fetch the archive again but never ask the box for a second backup.
    QCOMPARE(m_pages.calls(QStringLiteral("systemBackup")).size(), 1);
    if (wholeAfterMs >= 0) {
        QCOMPARE(status(), QStringLiteral("Backup saved in ") + saved);
        QCOMPARE(fileBytes(saved), simArchive());
    } else {
        QCOMPARE(status(), QStringLiteral("Backup failed: the server's settings archive is not complete"));
        QVERIFY(log.startingWith(QStringLiteral("Backup saved")).isEmpty());
        // No file of the backup's name from the cut archive, no part file.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 existing ? QStringList {QStringLiteral("cut.tar.gz")} : QStringList());
        // The cut download did not touch the older file's bytes.
        if (existing)
            QCOMPARE(fileBytes(saved), QByteArray("an older backup"));
    }
    // In every row at least one attempt met the cut archive and logged that the backup was not
    // ready.
    QVERIFY(!log.startingWith(QStringLiteral("backup not ready")).isEmpty());
    // After success or failure, all three buttons can be pressed again.
    QVERIFY(enabled("backupButton") && enabled("restoreButton") && enabled("resetButton"));
}

void tst_LoggingBackupPages::backupPathsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("answer"); // JSON of the result
    QTest::addColumn<QString>("logLine");
    // Each row replaces the systemBackup answer: Fault::Result sends the given JSON as the result,
    // and Fault::ErrorObject sends an error. An empty string and an error are rejected without a
    // path to log.
    QTest::newRow("empty path") << int(RpcDispatcher::Fault::Result) << QByteArray("\"\"") << QString();
    QTest::newRow("relative") << int(RpcDispatcher::Fault::Result) << QByteArray("\"media/x.tar.gz\"")
                              << "Backup: refused the server's backup path \"media/x.tar.gz\"";
    QTest::newRow("up the tree") << int(RpcDispatcher::Fault::Result)
                                 << QByteArray("\"/media/../../etc/passwd\"")
                                 << "Backup: refused the server's backup path \"/media/../../etc/passwd\"";
    // The JSON escapes become a real carriage return and line feed inside the path. The whole path
    // is refused, and the log shows the break written as \r\n.
    QTest::newRow("line break")
        << int(RpcDispatcher::Fault::Result) << QByteArray("\"/media/a.tar.gz\\r\\nDELE /media/boat.png\"")
        << "Backup: refused the server's backup path \"/media/a.tar.gz\\r\\nDELE /media/boat.png\"";
    QTest::newRow("error") << int(RpcDispatcher::Fault::ErrorObject) << QByteArray("null") << QString();
}

void tst_LoggingBackupPages::backupPathsRefused()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, answer);
    QFETCH(QString, logLine);
    RpcDispatcher::Fault fault;
    // Built from the row, so the simulator answers systemBackup with this kind and result.
    fault.kind = RpcDispatcher::Fault::Kind(kind);
    fault.result = json::parse(answer.toStdString());
    RpcFaults::set(m_pages.sim(), QStringLiteral("systemBackup"), fault);
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    LogCapture log;
    m_pages.call("backupTo", url(m_dir->filePath(QStringLiteral("refused"))));
    QTRY_VERIFY(status().startsWith(QLatin1String("Backup failed")));
    if (!logLine.isEmpty())
        QVERIFY(log.contains(logLine));
    // A refused path never starts a download.
    QVERIFY(log.startingWith(QStringLiteral("Download started")).isEmpty());
    // No file with the ending appended is left behind.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("refused.tar.gz"))));
}

void tst_LoggingBackupPages::restore()
{
    // A backup of the box as it is now.
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    m_pages.call("backupTo", url(m_dir->filePath(QStringLiteral("before"))));
    QTRY_VERIFY(status().startsWith(QLatin1String("Backup saved")));
    const QString backup = m_dir->filePath(QStringLiteral("before.tar.gz"));
    m_pages.sim().run([](ServerBoxSim &sim) {
        // Both values are changed after the backup: StandbyTimeout 5 and Unit 45. The restore must
        // bring them back to 600 and 12, as checked at the end.
        sim.rpc()->config()["services"]["StandbyTimeout"] = 5;
        sim.valueEdit()->writeDataType({{"typeID", 1}, {"name", "Unit"}, {"value", 45}});
    });

    // Cancelled: nothing goes out.
    m_pages.call("restoreFrom", url(backup));
    QTRY_VERIFY(popupOpen("restoreQuestion"));
    // Answering No must upload nothing and send no restore.
    clickPopupButton("restoreNo");
    QTRY_VERIFY(!popupOpen("restoreQuestion"));
    QVERIFY(m_pages.settle());
    bool uploaded = true;
    // Starts at true, so reading back false shows the file is absent on the box.
    m_pages.ftpFile(QStringLiteral("media/veltora-server-settings.tar.gz"), &uploaded);
    QVERIFY(!uploaded);
    QVERIFY(m_pages.calls(QStringLiteral("systemRestore")).isEmpty());

    // Confirmed: uploaded under the box's name, then restored.
    LogCapture log;
    m_pages.call("restoreFrom", url(backup));
    QTRY_VERIFY(popupOpen("restoreQuestion"));
    clickPopupButton("restoreYes");
    QTRY_COMPARE(status(), QStringLiteral("Settings restored"));
    QVERIFY(log.contains(QStringLiteral("System restore done")));
    QFile file(backup);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file on the box equals the local backup byte for byte.
    QCOMPARE(m_pages.ftpFile(QStringLiteral("media/veltora-server-settings.tar.gz")), file.readAll());
    QCOMPARE(m_pages.service("StandbyTimeout"), json(600));
    // The value-edit data came back with the restore as well, not just the services.
    QCOMPARE(
        m_pages.sim().get<json>([](ServerBoxSim &sim) { return sim.valueEdit()->dataTypes()["1"]["Unit"]; }),
        json(12));
}

void tst_LoggingBackupPages::restoreRefusesOtherFiles()
{
    // Text under a .tar.gz name; the page refuses it before asking anything and uploads nothing.
    const QString text = writeFile(QStringLiteral("notes.tar.gz"), "just some notes");
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    m_pages.call("restoreFrom", url(text));
    QTRY_VERIFY(status().startsWith(QLatin1String("Restore refused")));
    QVERIFY(!popupOpen("restoreQuestion"));
    bool uploaded = true;
    m_pages.ftpFile(QStringLiteral("media/veltora-server-settings.tar.gz"), &uploaded);
    QVERIFY(!uploaded);

    // The box itself refuses a gzip file that is not one of its archives, and
    // the page says so.
    const QString other
        = writeFile(QStringLiteral("other.tar.gz"), qCompress("x").mid(4).prepend("\x1f\x8b"));
    m_pages.call("restoreFrom", url(other));
    QTRY_VERIFY(popupOpen("restoreQuestion"));
    clickPopupButton("restoreYes");
    QTRY_COMPARE(status(), QStringLiteral("Restore failed: the server did not take the settings, or it changed meanwhile"));
    // The refused restore left the service at its earlier value.
    QCOMPARE(m_pages.service("StandbyTimeout"), json(600));
}

void tst_LoggingBackupPages::restoreFailuresShown()
{
    const QString archive = writeFile(QStringLiteral("good.tar.gz"), simArchive());
    // The FTP service refuses logins, so the upload fails before any restore is requested.
    m_pages.sim().run([](ServerBoxSim &sim) { sim.ftp()->setRefuseLogin(true); });
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    m_pages.call("restoreFrom", url(archive));
    QTRY_VERIFY(popupOpen("restoreQuestion"));
    clickPopupButton("restoreYes");
    // 15 s leaves room for the FTP client to give up.
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Restore failed: the file could not be uploaded"),
                              15000);
    QVERIFY(m_pages.calls(QStringLiteral("systemRestore")).isEmpty());
    // A failed download of a backup is shown as well.
    m_pages.call("backupTo", url(m_dir->filePath(QStringLiteral("lost"))));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Backup failed: the settings could not be downloaded"),
                              15000);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("lost.tar.gz"))));
}

void tst_LoggingBackupPages::factoryReset()
{
    m_pages.sim().run([](ServerBoxSim &sim) {
        sim.rpc()->config()["services"]["SleepTimeout"] = 5;
        // Both values are changed here, so the reset must bring them back to SleepTimeout 1800 and
        // ScreenMode "active".
        sim.setupPages()->setRuntimeData("ScreenMode", "sleep");
    });
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    m_pages.click(QStringLiteral("resetButton"));
    QTRY_VERIFY(popupOpen("resetPopup"));
    // Answering No must not even ask for the serial number, and must change nothing.
    clickPopupButton("resetNo");
    QTRY_VERIFY(!popupOpen("resetPopup"));
    QVERIFY(m_pages.settle());
    QVERIFY(m_pages.calls(QStringLiteral("getSerialNumber")).isEmpty());
    QCOMPARE(m_pages.changes(), QStringList());

    LogCapture log;
    m_pages.click(QStringLiteral("resetButton"));
    QTRY_VERIFY(popupOpen("resetPopup"));
    clickPopupButton("resetYes");
    QTRY_VERIFY(log.contains(QStringLiteral("Reset factory done")));
    const std::string serial
        = m_pages.sim().get<std::string>([](ServerBoxSim &sim) { return sim.setupPages()->serialNumber(); });
    // The only change is the reset, and it carries the box's own serial number.
    QCOMPARE(
        m_pages.changes(),
        QStringList(
            {QStringLiteral("systemFactoryReset {\"serial\":\"%1\"}").arg(QString::fromStdString(serial))}));
    QCOMPARE(m_pages.service("SleepTimeout"), json(1800));
    QCOMPARE(m_pages.sim().get<json>(
                 [](ServerBoxSim &sim) { return sim.setupPages()->runtimeData("ScreenMode"); }),
             json("active"));
    // A wrong serial number resets nothing.
    QVERIFY(m_pages.sim().get<bool>([](ServerBoxSim &sim) {
        sim.rpc()->config()["services"]["SleepTimeout"] = 5;
        const auto reply = sim.rpc()->dispatcher()->process(
            R"({"jsonrpc":"2.0","id":1,"method":"systemFactoryReset","params":{"serial":"nope"}})");
        return reply.body.contains("-32602");
    }));
    QCOMPARE(m_pages.service("SleepTimeout"), json(5));

    // Without the serial number no reset goes out.
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::ErrorObject;
    // getSerialNumber now answers with an error; calls are cleared so the count below covers only
    // this round.
    m_pages.sim().run([&](ServerBoxSim &sim) {
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getSerialNumber"), fault);
        sim.rpc()->dispatcher()->clearCalls();
    });
    m_pages.click(QStringLiteral("resetButton"));
    QTRY_VERIFY(popupOpen("resetPopup"));
    clickPopupButton("resetYes");
    // The serial is asked for once, and then nothing more is sent.
    QTRY_COMPARE(m_pages.calls(QStringLiteral("getSerialNumber")).size(), 1);
    QVERIFY(m_pages.settle());
    QCOMPARE(m_pages.changes(), QStringList());

    // Nor with an answer that is no serial number.
    std::vector<json> badAnswers;
    // An integer, an object and an empty string each stand in for an answer that is not a usable
    // serial.
    badAnswers.push_back(json(42));
    badAnswers.push_back(json::object());
    badAnswers.push_back(json(std::string()));
    for (const json &bad : badAnswers) {
        fault.kind = RpcDispatcher::Fault::Result;
        fault.result = bad;
        m_pages.sim().run([&](ServerBoxSim &sim) {
            sim.rpc()->dispatcher()->setFault(QStringLiteral("getSerialNumber"), fault);
            sim.rpc()->dispatcher()->clearCalls();
        });
        // The log is cleared so each round finds only its own "no factory reset" line.
        log.clear();
        m_pages.click(QStringLiteral("resetButton"));
        QTRY_VERIFY(popupOpen("resetPopup"));
        clickPopupButton("resetYes");
        QTRY_VERIFY(!log.startingWith(QStringLiteral("Backup: no factory reset")).isEmpty());
        QVERIFY(m_pages.settle());
        QCOMPARE(m_pages.changes(), QStringList());
    }
}

void tst_LoggingBackupPages::buttonsWithoutFileDialogs()
{
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    QVERIFY(m_pages.find(QStringLiteral("backupButton"))->isEnabled());
    m_pages.root()->setProperty("fileDialogs", false);
    // Checked through isEnabled(), the item's effective state. Without file dialogs, backup and
    // restore are disabled, but reset is still available.
    QVERIFY(!m_pages.find(QStringLiteral("backupButton"))->isEnabled());
    QVERIFY(!m_pages.find(QStringLiteral("restoreButton"))->isEnabled());
    QVERIFY(m_pages.find(QStringLiteral("resetButton"))->isEnabled());
}

// A backup running on a slow link: nothing else starts meanwhile, each
// attempt is refused in words, and only the file that arrived is named saved.
void tst_LoggingBackupPages::oneTransferAtATime()
{
    // A whole gzip file, as only such a one is taken.
    const QByteArray big = UpdateCloud::makeArchive(400000);
    QVERIFY(m_pages.sim().get<bool>([&](ServerBoxSim &sim) {
        // Put straight into the FTP service's storage, under the path the faked systemBackup
        // answer points to.
        QFile file(sim.ftp()->path(QStringLiteral("media/slow-backup.tar.gz")));
        return file.open(QIODevice::WriteOnly) && file.write(big) == big.size();
    }));
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::Result;
    // systemBackup answers with the slow file's path instead of the simulator's own archive.
    fault.result = "/media/slow-backup.tar.gz";
    RpcFaults::set(m_pages.sim(), QStringLiteral("systemBackup"), fault);
    // A valid archive, used only for the restore attempts that must be refused.
    const QString archive = writeFile(QStringLiteral("good.tar.gz"), simArchive());
    QVERIFY(throttleFtp());
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    QVERIFY(enabled("backupButton") && enabled("restoreButton") && enabled("resetButton"));

    LogCapture log;
    m_pages.call("backupTo", url(m_dir->filePath(QStringLiteral("first"))));
    // The status changes synchronously when backupTo returns.
    QCOMPARE(status(), QStringLiteral("Backup running"));
    // From the request for the backup on, through the download.
    QVERIFY(!enabled("backupButton") && !enabled("restoreButton") && !enabled("resetButton"));
    QTRY_VERIFY(!log.startingWith(QStringLiteral("Download started")).isEmpty());
    QVERIFY(!enabled("backupButton") && !enabled("restoreButton") && !enabled("resetButton"));

    m_pages.call("backupTo", url(m_dir->filePath(QStringLiteral("second"))));
    // Each refusal is synchronous and leaves the running backup alone.
    QCOMPARE(status(), QStringLiteral("Backup refused: another transfer is running"));
    m_pages.call("restoreFrom", url(archive));
    QCOMPARE(status(), QStringLiteral("Restore refused: another transfer is running"));
    QVERIFY(!popupOpen("restoreQuestion"));
    m_pages.call("startRestore"); // as if a question had been answered
    // Calling startRestore directly is refused too, so the lock does not depend on the
    // confirmation popup.
    QCOMPARE(status(), QStringLiteral("Restore refused: another transfer is running"));

    const QString first = m_dir->filePath(QStringLiteral("first.tar.gz"));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Backup saved in ") + first, 20000);
    QFile file(first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file is the slow archive, whole.
    QCOMPARE(file.readAll(), big);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("second.tar.gz"))));
    // The refused second backup left neither its file nor a part file.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("second.tar.gz.part"))));
    // One request to the box, from the first backup only.
    QCOMPARE(m_pages.calls(QStringLiteral("systemBackup")).size(), 1);
    bool uploaded = true;
    m_pages.ftpFile(QStringLiteral("media/veltora-server-settings.tar.gz"), &uploaded);
    QVERIFY(!uploaded);
    QVERIFY(log.startingWith(QStringLiteral("Backup failed")).isEmpty());
    // One file saved, and only that one named.
    QCOMPARE(log.startingWith(QStringLiteral("Backup saved")),
             QStringList {QStringLiteral("Backup saved in file: ") + url(first)});
    QVERIFY(enabled("backupButton") && enabled("restoreButton") && enabled("resetButton"));
}

// A restore runs from its upload to the box's answer: meanwhile no backup
// and no second restore starts, each is refused in words, and no backup
// file is named.
void tst_LoggingBackupPages::restoreRunsAlone()
{
    const QString archive = writeFile(QStringLiteral("good.tar.gz"), simArchive());
    const QString backup = m_dir->filePath(QStringLiteral("meanwhile"));
    // The box answers the restore late (well inside the page's 2 s).
    RpcFaults::set(m_pages.sim(), QStringLiteral("systemRestore"), RpcFaults::delay(1000));
    QVERIFY(m_pages.open(QStringLiteral("Backup.qml")));
    auto *ftp = m_pages.root()->findChild<FtpClient *>();
    QVERIFY(ftp);
    // Counts finished uploads, so the test can act in the gap between the upload and the restore's
    // answer.
    QSignalSpy uploaded(ftp, &FtpClient::uploadOk);
    const QStringList all {"backupButton", "restoreButton", "resetButton"};
    QCOMPARE(enabledButtons(), all);

    LogCapture log;
    m_pages.call("restoreFrom", url(archive));
    QTRY_VERIFY(popupOpen("restoreQuestion"));
    clickPopupButton("restoreYes");
    // The status and the disabled buttons take effect at once when Yes is pressed, before the
    // upload finishes.
    QCOMPARE(status(), QStringLiteral("Restore running"));
    QCOMPARE(enabledButtons(), QStringList());
    m_pages.call("backupTo", url(backup));
    QCOMPARE(status(), QStringLiteral("Backup refused: another transfer is running"));

    // The file is on the box and the page waits for its answer: still alone.
    QVERIFY(uploaded.wait(20000));
    QCOMPARE(enabledButtons(), QStringList());
    m_pages.call("backupTo", url(backup));
    QCOMPARE(status(), QStringLiteral("Backup refused: another transfer is running"));
    m_pages.call("restoreFrom", url(archive));
    QCOMPARE(status(), QStringLiteral("Restore refused: another transfer is running"));
    QVERIFY(!popupOpen("restoreQuestion"));

    QTRY_COMPARE(status(), QStringLiteral("Settings restored"));
    QCOMPARE(enabledButtons(), all);
    // One upload and one restore in total; the refused restore sent nothing.
    QCOMPARE(uploaded.count(), 1);
    QCOMPARE(m_pages.calls(QStringLiteral("systemRestore")).size(), 1);
    QVERIFY(m_pages.calls(QStringLiteral("systemBackup")).isEmpty());
    // The refused backups started nothing: no request, no file, and no "Backup saved" line.
    QVERIFY(!QFile::exists(backup + QStringLiteral(".tar.gz")));
    QVERIFY(log.startingWith(QStringLiteral("Backup saved")).isEmpty());
    // One "Backup refused" line for each of the two refused backups.
    QCOMPARE(log.startingWith(QStringLiteral("Backup refused")).size(), 2);
}

MAROVEX_TEST_MAIN(tst_LoggingBackupPages)
#include "tst_loggingbackuppages.moc"
