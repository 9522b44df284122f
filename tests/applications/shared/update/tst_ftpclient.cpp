#include "ftpclient.h"

#include "ftpservice.h"
#include "logcapture.h"
#include "mediaservice.h"
#include "partfilelock.h"
#include "qtobjecttracker.h"
#include "testaddresses.h"
#include "testfiles.h"
#include "testserverbox.h"
#include "updatecloud.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr quint16 ftpPort = TestServerBox::FtpPort;
constexpr quint16 cloudPort = 8443;
constexpr quint16 rogueCloudPort = 8444;
const QString password = QStringLiteral("s3cret-Pw");

} // namespace

// The FTP file client against the simulator's FTP service (pyftpdlib) and the
// test update cloud over HTTPS, all on loopback.
class tst_FtpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void awkwardFileUrls_data();
    void awkwardFileUrls();
    void partFileWhileRunning();
    void longTargetName_data();
    void longTargetName();
    void secondRequestRefused();
    void partCheck_data();
    void partCheck();
    void partFileLock_data();
    void partFileLock();
    void emptyHostKept();
    void abortDownload();
    void missingFile();
    void refusedLogin();
    void cutConnection();
    void stalledTransfer();
    void writeFailure_data();
    void writeFailure();
    void lockFailure_data();
    void lockFailure();
    void unwritableTarget();
    void cannotStart();
    void destroyedMidTransfer();
    void https_data();
    void https();
    void qmlUploadThroughHost();

private:
    std::unique_ptr<FtpClient> client();
    bool throttle(int bytesPerSecond) { return m_ftp.setThrottle(bytesPerSecond); }

    FtpService m_ftp;
    UpdateCloud m_cloud;
    UpdateCloud m_rogueCloud;
    QTemporaryDir m_local;
    QString m_host;
};

void tst_FtpClient::initTestCase()
{
    QtObjectTracker::follow();
    TestServerBox::useTestPorts();
    QSettings settings;
    settings.setValue("FTP/password", password);
    m_host = QString::fromLatin1(TestAddress::FtpClientBox);
    m_ftp.setPassword(password);
    QVERIFY2(m_ftp.start(TestAddress::host(TestAddress::FtpClientBox), ftpPort), qPrintable(m_ftp.errorString()));

    const QString certs = QStringLiteral(TESTCLOUD_CERT_DIR);
    QVERIFY(m_cloud.start(TestAddress::host(TestAddress::FtpClientCloud), cloudPort, certs + "/cloud-cert.pem",
                          certs + "/cloud-key.pem"));
    QVERIFY(m_rogueCloud.start(TestAddress::host(TestAddress::FtpClientCloud), rogueCloudPort,
                               certs + "/rogue-cert.pem", certs + "/rogue-key.pem"));
    // This process alone trusts the cloud's certificate.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(certs + "/cloud-cert.pem"));
    QSslConfiguration::setDefaultConfiguration(ssl);
}

void tst_FtpClient::cleanupTestCase()
{
    // Qt 5.15 never frees the FTP connection (its QFtp, with the control and
    // data sockets and their buffers) of a download through
    // QNetworkAccessManager that is aborted while its data is read;
    // tests/sanitizer/qftp-abort-leak shows it with Qt alone. Qt's FTP classes
    // export no symbol, so no suppression line can name them: the sanitizer
    // build passes over exactly these objects instead, and what they hold.
    const int lingering = QtObjectTracker::ignoreForLeakCheck(QtObjectTracker::alive("QFtp"));
    QtObjectTracker::stop();
    qDebug() << "FTP connections of aborted transfers that Qt keeps:" << lingering;
}

void tst_FtpClient::init()
{
    QVERIFY(m_ftp.clearFaults());
    m_cloud.setPieceSize(0);
}

void tst_FtpClient::cleanup()
{
    QDir(m_local.path()).removeRecursively();
    QDir().mkpath(m_local.path());
}

std::unique_ptr<FtpClient> tst_FtpClient::client()
{
    auto ftp = std::make_unique<FtpClient>();
    ftp->setHost(m_host);
    return ftp;
}

void tst_FtpClient::awkwardFileUrls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("remote");
    QTest::newRow("blank") << "boat picture.png" << "/media/boat.png";
    QTest::newRow("hash and percent") << "a#b%20c.png" << "/media/standby.png";
    QTest::newRow("non-ASCII") << QStringLiteral("Bootsbild-\u00e4\u00f8.png") << "/media/boat.png";
    QTest::newRow("remote without slash") << "image.tar.gz" << "update/image";
}

void tst_FtpClient::awkwardFileUrls()
{
    QFETCH(QString, name);
    QFETCH(QString, remote);
    const QByteArray data = patternBytes(70000);
    const QString local = m_local.filePath(name);
    QVERIFY(writeAll(local, data));
    auto ftp = client();
    QSignalSpy ok(ftp.get(), &FtpClient::uploadOk);
    QSignalSpy fail(ftp.get(), &FtpClient::uploadFail);
    ftp->uploadFile(QUrl::fromLocalFile(local).toString(), remote);
    QVERIFY(ok.wait(10000));
    QCOMPARE(fail.count(), 0);
    QCOMPARE(fileBytes(m_ftp.path(remote)), data);

    // Back into a file URL target, replacing an older file of that name.
    const QString back = m_local.filePath("back " + name);
    QVERIFY(writeAll(back, "older"));
    QSignalSpy downloaded(ftp.get(), &FtpClient::downloadOk);
    ftp->downloadFile(remote, QUrl::fromLocalFile(back).toString());
    QVERIFY(downloaded.wait(10000));
    QCOMPARE(fileBytes(back), data);
    QVERIFY(!QFile::exists(back + ".part"));
}

void tst_FtpClient::partFileWhileRunning()
{
    const QByteArray data = patternBytes(300000);
    QVERIFY(writeAll(m_ftp.path("/settings/polars.pol"), data));
    QVERIFY(throttle(200000));
    const QString target = m_local.filePath("polars.pol");
    auto ftp = client();
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    QSignalSpy accepted(ftp.get(), &FtpClient::downloadAccepted); // the transfer started
    bool partSeen = false;
    connect(ftp.get(), &FtpClient::downloadProgress, this, [&](qint64 received) {
        if (received > 0 && !partSeen)
            partSeen = QFile::exists(target + ".part") && !QFile::exists(target);
    });
    ftp->downloadFile("/settings/polars.pol", target);
    QVERIFY(ok.wait(20000));
    QVERIFY(partSeen);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(fileBytes(target), data);
    QVERIFY(!QFile::exists(target + ".part"));
}

void tst_FtpClient::longTargetName_data()
{
    QTest::addColumn<QString>("name");
    // Up to the longest name a folder entry may have (255 bytes), where
    // name + ".part" would be longer.
    for (int bytes : {249, 250, 251, 255})
        QTest::addRow("%d bytes", bytes) << QString(bytes, QLatin1Char('n'));
    // Two-byte characters: shortened whole, never cut in two.
    QTest::newRow("254 bytes, non-ASCII") << QString(127, QChar(0x00e4));
}

void tst_FtpClient::longTargetName()
{
    QFETCH(QString, name);
    const QByteArray data = patternBytes(70000);
    QVERIFY(writeAll(m_ftp.path("/settings/polars.pol"), data));
    const QString target = m_local.filePath(name);
    QVERIFY(writeAll(target, "older"));
    auto ftp = client();
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    ftp->downloadFile("/settings/polars.pol", target);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count() + fail.count(), 1, 10000);
    QVERIFY2(ok.count() == 1, qPrintable(ftp->errorText()));
    QCOMPARE(fileBytes(target), data);
    QCOMPARE(QDir(m_local.path()).entryList(QDir::Files | QDir::Hidden), QStringList {name});

    // A failed download of that name leaves the file and nothing beside it.
    QVERIFY(m_ftp.addMissingFile("/settings/polars.pol"));
    ftp->downloadFile("/settings/polars.pol", target);
    QVERIFY(fail.wait(10000));
    QCOMPARE(ftp->errorCode(), QNetworkReply::ContentNotFoundError);
    QCOMPARE(fileBytes(target), data);
    QCOMPARE(QDir(m_local.path()).entryList(QDir::Files | QDir::Hidden), QStringList {name});
}

void tst_FtpClient::secondRequestRefused()
{
    LogCapture log;
    QVERIFY(writeAll(m_ftp.path("/log/raw_log.db"), patternBytes(200000)));
    QVERIFY(writeAll(m_local.filePath("up.bin"), patternBytes(1000)));
    QVERIFY(throttle(200000));
    auto ftp = client();
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    QSignalSpy failed(ftp.get(), &FtpClient::downloadFail);
    QSignalSpy uploaded(ftp.get(), &FtpClient::uploadOk);
    QSignalSpy uploadFailed(ftp.get(), &FtpClient::uploadFail);
    QSignalSpy busy(ftp.get(), &FtpClient::busyChanged);
    ftp->downloadFile("/log/raw_log.db", m_local.filePath("first.db"));
    QCOMPARE(busy.count(), 1);
    ftp->downloadFile("/log/raw_log.db", m_local.filePath("second.db"));
    ftp->uploadFile(m_local.filePath("up.bin"), "/media/up.bin");
    // Each refusal comes at once, while the first transfer still runs.
    QVERIFY(failed.wait(5000));
    QTRY_COMPARE(uploadFailed.count(), 1);
    QVERIFY(ftp->isBusy());
    QCOMPARE(ftp->errorText(), QStringLiteral("another transfer is running"));
    QCOMPARE(log.startingWith("FtpClient: request refused: another transfer is running").size(), 2);

    QVERIFY(ok.wait(20000));
    QCOMPARE(ok.count(), 1);
    QCOMPARE(failed.count(), 1);
    // The refusals left the busy state alone; it ended with the first transfer.
    QCOMPARE(busy.count(), 2);
    QVERIFY(!ftp->isBusy());
    QCOMPARE(ftp->errorCode(), QNetworkReply::NoError);
    QCOMPARE(fileBytes(m_local.filePath("first.db")), patternBytes(200000));
    QVERIFY(!QFile::exists(m_local.filePath("second.db")));
    QVERIFY(!QFile::exists(m_local.filePath("second.db.part")));
    QVERIFY(!QFile::exists(m_ftp.path("/media/up.bin")));
    QCOMPARE(uploaded.count(), 0);

    // Once idle, the next request runs.
    ftp->downloadFile("/log/raw_log.db", m_local.filePath("second.db"));
    QVERIFY(ok.wait(20000));
    QVERIFY(QFile::exists(m_local.filePath("second.db")));
}

void tst_FtpClient::partCheck_data()
{
    QTest::addColumn<bool>("good");
    QTest::newRow("refused") << false;
    QTest::newRow("passed") << true;
}

void tst_FtpClient::partCheck()
{
    QFETCH(bool, good);
    LogCapture log;
    const QByteArray data = patternBytes(70000);
    QVERIFY(writeAll(m_ftp.path("/settings/polars.pol"), data));
    const QString target = m_local.filePath("polars.pol");
    QVERIFY(writeAll(target, "the old file"));
    auto ftp = client();
    QByteArray checked;
    ftp->setPartCheck([&](const QString &path, QString *reason) {
        checked = fileBytes(path);
        if (!good)
            *reason = QStringLiteral("no table Sail");
        return good;
    });
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    ftp->downloadFile("/settings/polars.pol", target);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count() + fail.count(), 1, 10000);
    QCOMPARE(checked, data); // the whole file, before it takes the name
    QVERIFY(!QFile::exists(target + ".part"));
    if (good) {
        QCOMPARE(ok.count(), 1);
        QCOMPARE(fileBytes(target), data);
        return;
    }
    QCOMPARE(fail.count(), 1);
    QCOMPARE(fileBytes(target), QByteArray("the old file"));
    QVERIFY(ftp->errorCode() != QNetworkReply::NoError);
    QVERIFY(ftp->errorText().contains(QStringLiteral("no table Sail")));
}

namespace {

// What lies beside the part file when the download starts.
enum class LockBeside {
    None,
    Held, // by another download, a live process
    Written, // a lock file of the row's bytes, its process gone
};

} // namespace

void tst_FtpClient::partFileLock_data()
{
    QTest::addColumn<int>("beside"); // LockBeside
    QTest::addColumn<QByteArray>("content"); // of a written lock file
    QTest::addColumn<int>("age"); // of the lock file, in seconds
    QTest::addColumn<bool>("held"); // the download is refused
    const int stale = PartFileLock::unreadableStaleMs / 1000 + 2;
    QTest::newRow("free") << int(LockBeside::None) << QByteArray() << 0 << false;
    QTest::newRow("held by another download") << int(LockBeside::Held) << QByteArray() << 0 << true;
    // A download runs for long: the age of a live process's lock says nothing.
    QTest::newRow("held by another download, an hour old") << int(LockBeside::Held) << QByteArray() << 3600 << true;
    // Left by a crash or a power cut right after the lock file was made, or
    // by a damaged file system.
    QTest::newRow("empty, stale") << int(LockBeside::Written) << QByteArray() << stale << false;
    QTest::newRow("empty, an hour old") << int(LockBeside::Written) << QByteArray() << 3600 << false;
    QTest::newRow("garbled, stale") << int(LockBeside::Written) << QByteArrayLiteral("\x00\xff\x13\x9d\n\n\x01")
                                    << stale << false;
    QTest::newRow("no process id, stale") << int(LockBeside::Written) << QByteArray("-1\nmarovex\nboat\n") << stale
                                          << false;
    // Another download's lock file between its making and its process id.
    QTest::newRow("empty, just made") << int(LockBeside::Written) << QByteArray() << 0 << true;
}

// With the part file's lock, a download holds it while it writes, and lets
// go once the file has its name; it never writes the part file of another
// download that holds the lock. A lock file that names no process is taken
// over once it is older than a lock being made can be.
void tst_FtpClient::partFileLock()
{
    QFETCH(int, beside);
    QFETCH(QByteArray, content);
    QFETCH(int, age);
    QFETCH(bool, held);
    const QByteArray data = patternBytes(300000);
    QVERIFY(writeAll(m_ftp.path("/settings/polars.pol"), data));
    QVERIFY(throttle(200000));
    const QString target = m_local.filePath("polars.pol");
    const QString part = FtpClient::partFileName(target);
    const QString lockFile = PartFileLock::lockFileName(part);
    std::unique_ptr<QLockFile> other;
    if (LockBeside(beside) != LockBeside::None)
        QVERIFY(writeAll(part, "another download's"));
    if (LockBeside(beside) == LockBeside::Held) {
        other = PartFileLock::tryLock(part);
        QVERIFY(other);
    } else if (LockBeside(beside) == LockBeside::Written) {
        QVERIFY(writeAll(lockFile, content));
    }
    if (age > 0)
        QVERIFY(makeOlder(lockFile, age));
    auto ftp = client();
    ftp->setLockPartFile(true);
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    int pieces = 0;
    int unlocked = 0; // pieces at which another could take the lock
    connect(ftp.get(), &FtpClient::downloadProgress, this, [&](qint64 received) {
        if (received <= 0)
            return;
        ++pieces;
        if (PartFileLock::tryLock(part))
            ++unlocked;
    });
    ftp->downloadFile("/settings/polars.pol", target);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count() + fail.count(), 1, 20000);
    if (held) {
        QCOMPARE(fail.count(), 1);
        QCOMPARE(ftp->errorText(), "Another download is writing " + part);
        QCOMPARE(fileBytes(part), QByteArray("another download's"));
        QVERIFY(QFile::exists(lockFile));
        QVERIFY(!QFile::exists(target));
        return;
    }
    QVERIFY2(ok.count() == 1, qPrintable(ftp->errorText()));
    QVERIFY(pieces > 0);
    QCOMPARE(unlocked, 0);
    QCOMPARE(fileBytes(target), data);
    QCOMPARE(QDir(m_local.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"polars.pol"});
}

void tst_FtpClient::emptyHostKept()
{
    auto ftp = client();
    ftp->setHost(QString());
    QCOMPARE(ftp->host(), m_host);
    QCOMPARE(ftp->url().userName(), QStringLiteral("ftp"));
    QCOMPARE(ftp->url().scheme(), QStringLiteral("ftp"));
    QVERIFY(ftp->url().password().isEmpty()); // what QML reads carries no password
    QVERIFY(!ftp->url().toString().contains(password));
}

void tst_FtpClient::abortDownload()
{
    QVERIFY(writeAll(m_ftp.path("/media/big.bin"), patternBytes(400000)));
    QVERIFY(throttle(100000));
    const QString target = m_local.filePath("big.bin");
    auto ftp = client();
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    connect(ftp.get(), &FtpClient::downloadProgress, ftp.get(), [&](qint64 received) {
        if (received > 0)
            ftp->abort();
    });
    ftp->downloadFile("/media/big.bin", target);
    QTRY_COMPARE_WITH_TIMEOUT(fail.count(), 1, 10000);
    QCOMPARE(ok.count(), 0);
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + ".part"));
}

void tst_FtpClient::missingFile()
{
    LogCapture log;
    const QString target = m_local.filePath("settings.tar.gz");
    QVERIFY(writeAll(target, "keep me"));
    QVERIFY(writeAll(m_ftp.path("/media/scripted.bin"), patternBytes(100)));
    QVERIFY(m_ftp.addMissingFile("/media/scripted.bin"));
    auto ftp = client();
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    QSignalSpy accepted(ftp.get(), &FtpClient::downloadAccepted);
    for (const QString remote : {"/media/veltora-server-settings.tar.gz", "/media/scripted.bin"}) {
        ftp->downloadFile(remote, target);
        QVERIFY(fail.wait(10000));
        QCOMPARE(fileBytes(target), QByteArray("keep me"));
        QVERIFY(!QFile::exists(target + ".part"));
        QCOMPARE(ftp->errorCode(), QNetworkReply::ContentNotFoundError);
    }
    QCOMPARE(log.startingWith("FTP download error: ContentNotFoundError").size(), 2);
    QCOMPARE(accepted.count(), 0);
}

void tst_FtpClient::refusedLogin()
{
    LogCapture log;
    QVERIFY(m_ftp.setRefuseLogin(true));
    QVERIFY(writeAll(m_ftp.path("/media/x.bin"), patternBytes(100)));
    QVERIFY(writeAll(m_local.filePath("up.bin"), patternBytes(100)));
    auto ftp = client();
    QSignalSpy downloadFailed(ftp.get(), &FtpClient::downloadFail);
    QSignalSpy uploadFailed(ftp.get(), &FtpClient::uploadFail);
    ftp->downloadFile("/media/x.bin", m_local.filePath("x.bin"));
    QVERIFY(downloadFailed.wait(10000));
    QVERIFY(!ftp->errorText().isEmpty());
    QVERIFY2(!ftp->errorText().contains(password), qPrintable(ftp->errorText()));
    ftp->uploadFile(m_local.filePath("up.bin"), "/media/up.bin");
    QVERIFY(uploadFailed.wait(10000));
    QVERIFY(!ftp->errorText().contains(password));
    QVERIFY(!QFile::exists(m_local.filePath("x.bin.part")));
    QVERIFY(!log.lines().isEmpty());
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(password), qPrintable(line));
}

void tst_FtpClient::cutConnection()
{
    QVERIFY(writeAll(m_ftp.path("/log/raw_log.db"), patternBytes(600000)));
    QVERIFY(m_ftp.setCutAfter(100000));
    const QString target = m_local.filePath("raw_log.db");
    auto ftp = client();
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    ftp->downloadFile("/log/raw_log.db", target);
    QTRY_COMPARE_WITH_TIMEOUT(fail.count() + ok.count(), 1, 10000);
    QCOMPARE(fail.count(), 1);
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + ".part"));
}

void tst_FtpClient::stalledTransfer()
{
    // The throttle sends a first burst, then pauses for seconds.
    QVERIFY(writeAll(m_ftp.path("/media/slow.bin"), patternBytes(400000)));
    QVERIFY(throttle(2000));
    const QString target = m_local.filePath("slow.bin");
    auto ftp = client();
    ftp->setStallTimeout(300);
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    ftp->downloadFile("/media/slow.bin", target);
    QVERIFY(fail.wait(10000));
    QVERIFY(!QFile::exists(target + ".part"));
    QVERIFY(!QFile::exists(target));
}

void tst_FtpClient::writeFailure_data()
{
    QTest::addColumn<bool>("https"); // else FTP from the server box
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("piece"); // the most the client reads at a time; 0: as it comes
    QTest::addColumn<bool>("sizeLimit"); // else the part file is a full disk
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("No space left on device");
    const QString tooLarge = QStringLiteral("File too large");
    for (const bool https : {false, true}) {
        const char *path = https ? "HTTPS" : "FTP";
        // A small file fails only when the last bytes are written out at the end.
        QTest::addRow("%s, full disk, small file", path) << https << 1000 << 0 << false << full;
        QTest::addRow("%s, full disk, large file", path) << https << 200000 << 0 << false << full;
        // A disk that fills while the file grows takes part of a piece (a short
        // write with no error yet) before it refuses: as with a size limit.
        QTest::addRow("%s, size limit", path) << https << 200000 << 0 << true << tooLarge;
        // Pieces no larger than a file's own buffer (16 KiB; the HTTPS
        // cloud's pieces are TLS records of at most 16 KiB): a flush of the
        // buffer that the disk cuts short carried no reason.
        QTest::addRow("%s, full disk, 8 KiB pieces", path) << https << 40000 << 8192 << false << full;
        QTest::addRow("%s, size limit, 8 KiB pieces", path) << https << 40000 << 8192 << true << tooLarge;
        QTest::addRow("%s, size limit, 1 KiB pieces", path) << https << 3000 << 1024 << true << tooLarge;
    }
}

namespace {

// Files of this process grow to at most limit bytes while it lives: a write
// beyond takes what fits, the next one fails with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit lower = m_before;
        lower.rlim_cur = limit;
        m_set = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_before {};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

} // namespace

void tst_FtpClient::writeFailure()
{
    QFETCH(bool, https);
    QFETCH(int, size);
    QFETCH(int, piece);
    QFETCH(bool, sizeLimit);
    QFETCH(QString, reason);
    if (!sizeLimit && !QFile::exists("/dev/full"))
        QSKIP("no /dev/full here");
    const QByteArray data = patternBytes(size);
    QString remote = QStringLiteral("/media/data.bin");
    if (https) {
        m_cloud.setArchive(QStringLiteral("data.bin"), data);
        remote = QStringLiteral("/firmware/data.bin");
        // The cloud sends pieces of this size, 200 ms apart.
        m_cloud.setPieceSize(piece);
    } else {
        QVERIFY(writeAll(m_ftp.path(remote), data));
        // The FTP service sends two pieces of half this size back to back,
        // then waits for the rate to drop to half this size a second.
        if (piece > 0)
            QVERIFY(throttle(piece / 2));
    }
    const QString target = m_local.filePath("data.bin");
    QVERIFY(writeAll(target, "older"));
    if (!sizeLimit)
        QVERIFY(QFile::link("/dev/full", target + ".part"));
    auto ftp = client();
    if (https)
        ftp->setUrl(QUrl("https://" + m_cloud.hostSetting()));
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (sizeLimit) {
            limit = std::make_unique<FileSizeLimit>(size / 3);
            QVERIFY(limit->isSet());
        }
        ftp->downloadFile(remote, target);
        QTRY_COMPARE_WITH_TIMEOUT(fail.count() + ok.count(), 1, 20000);
    }
    QCOMPARE(fail.count(), 1);
    // The system's reason, not "Unknown error".
    QCOMPARE(ftp->errorText(), QStringLiteral("Could not write the file: ") + reason);
    QCOMPARE(fileBytes(target), QByteArray("older"));
    QVERIFY(!QFileInfo(target + ".part").isSymLink());
    QVERIFY(!QFileInfo::exists(target + ".part"));
    QVERIFY(QFile::exists("/dev/full"));
}

void tst_FtpClient::lockFailure_data()
{
    QTest::addColumn<QString>("folder"); // of the target, below the test's folder
    QTest::addColumn<QString>("blocker"); // a regular file, a read-only folder, a size limit
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder is a file") << "plain/sub" << "file" << "Not a directory";
    QTest::newRow("read-only folder") << "read-only" << "read-only" << "Permission denied";
    // As a full disk: the lock file is made, its process id cannot be written.
    QTest::newRow("size limit") << "limited" << "limit" << "File too large";
}

// A part file whose lock cannot be made fails the download at once, with
// the system's reason in the text and the log.
void tst_FtpClient::lockFailure()
{
    QFETCH(QString, folder);
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    const QString dir = m_local.filePath(folder);
    if (blocker == QLatin1String("file")) {
        QVERIFY(writeAll(m_local.filePath("plain"), "a file where a folder should be"));
    } else {
        QVERIFY(QDir().mkpath(dir));
    }
    if (blocker == QLatin1String("read-only")) {
        if (geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    QVERIFY(writeAll(m_ftp.path("/settings/polars.pol"), patternBytes(1000)));
    const QString target = dir + "/polars.pol";
    const QString part = FtpClient::partFileName(target);
    LogCapture log;
    auto ftp = client();
    ftp->setLockPartFile(true);
    QSignalSpy ok(ftp.get(), &FtpClient::downloadOk);
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (blocker == QLatin1String("limit")) {
            limit = std::make_unique<FileSizeLimit>(0);
            QVERIFY(limit->isSet());
        }
        ftp->downloadFile("/settings/polars.pol", target);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ok.count() + fail.count(), 1, 10000);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(fail.count(), 1);
    const QString expected = "Could not lock " + part + ": " + reason;
    QCOMPARE(ftp->errorText(), expected);
    QVERIFY2(log.contains("FTP download error: " + expected), qPrintable(log.lines().join('\n')));
    QVERIFY(!QFile::exists(PartFileLock::lockFileName(part)));
    QVERIFY(!QFile::exists(part));
}

void tst_FtpClient::unwritableTarget()
{
    // The final name is taken by a folder: the rename fails and the folder stays.
    QVERIFY(writeAll(m_ftp.path("/media/data.bin"), patternBytes(1000)));
    const QString target = m_local.filePath("taken");
    QVERIFY(QDir().mkpath(target + "/inside"));
    auto ftp = client();
    QSignalSpy fail(ftp.get(), &FtpClient::downloadFail);
    ftp->downloadFile("/media/data.bin", target);
    QVERIFY(fail.wait(10000));
    QVERIFY(QFileInfo(target + "/inside").isDir());
    QVERIFY(!QFile::exists(target + ".part"));
}

void tst_FtpClient::cannotStart()
{
    auto ftp = client();
    QSignalSpy downloadFailed(ftp.get(), &FtpClient::downloadFail);
    QSignalSpy uploadFailed(ftp.get(), &FtpClient::uploadFail);
    ftp->downloadFile("/media/boat.png", m_local.filePath("no/such/folder/boat.png"));
    ftp->uploadFile(m_local.filePath("no such file.png"), "/media/boat.png");
    // Reported after the calls return, so a caller connected afterwards still hears it.
    QCOMPARE(downloadFailed.count(), 0);
    QCOMPARE(uploadFailed.count(), 0);
    QTRY_COMPARE(downloadFailed.count(), 1);
    QTRY_COMPARE(uploadFailed.count(), 1);

    FtpClient noHost;
    QSignalSpy noHostFailed(&noHost, &FtpClient::downloadFail);
    noHost.downloadFile("/media/boat.png", m_local.filePath("boat.png"));
    QTRY_COMPARE(noHostFailed.count(), 1);
    QVERIFY(!QFile::exists(m_local.filePath("boat.png.part")));
}

void tst_FtpClient::destroyedMidTransfer()
{
    QVERIFY(writeAll(m_ftp.path("/media/big.bin"), patternBytes(400000)));
    QVERIFY(throttle(100000));
    const QString target = m_local.filePath("big.bin");
    auto ftp = client();
    QSignalSpy progress(ftp.get(), &FtpClient::downloadProgress);
    ftp->downloadFile("/media/big.bin", target);
    QTRY_VERIFY_WITH_TIMEOUT(QFile(target + ".part").size() > 0, 10000);
    ftp.reset();
    QVERIFY(!QFile::exists(target + ".part"));
    QVERIFY(!QFile::exists(target));
}

void tst_FtpClient::https_data()
{
    QTest::addColumn<bool>("rogue");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accepted"); // a success status came with bytes
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("trusted") << false << int(UpdateCloud::ArchiveAnswer::Serve) << true << true;
    QTest::newRow("untrusted certificate") << true << int(UpdateCloud::ArchiveAnswer::Serve) << false << false;
    QTest::newRow("redirect to http") << false << int(UpdateCloud::ArchiveAnswer::RedirectToHttp) << false
                                      << false;
    QTest::newRow("short body") << false << int(UpdateCloud::ArchiveAnswer::ShortBody) << true << false;
    QTest::newRow("404 page") << false << int(UpdateCloud::ArchiveAnswer::NotFound) << false << false;
    QTest::newRow("500 page") << false << int(UpdateCloud::ArchiveAnswer::ServerError) << false << false;
}

void tst_FtpClient::https()
{
    QFETCH(bool, rogue);
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    QFETCH(bool, succeeds);
    const QString name = "veltora-q9-update-3.6.1.tar.gz";
    const QByteArray data = UpdateCloud::makeArchive(1200000);
    UpdateCloud &cloud = rogue ? m_rogueCloud : m_cloud;
    cloud.setArchive(name, data, UpdateCloud::ArchiveAnswer(answer));
    const QString target = m_local.filePath(name);
    QVERIFY(writeAll(target, "older"));

    FtpClient ftp;
    ftp.setUrl(QUrl("https://" + cloud.hostSetting()));
    QSignalSpy ok(&ftp, &FtpClient::downloadOk);
    QSignalSpy fail(&ftp, &FtpClient::downloadFail);
    QSignalSpy accepts(&ftp, &FtpClient::downloadAccepted);
    ftp.downloadFile("/firmware/" + name, target);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count() + fail.count(), 1, 15000);
    QCOMPARE(accepts.count(), accepted ? 1 : 0);
    QCOMPARE(ok.count(), succeeds ? 1 : 0);
    QCOMPARE(fileBytes(target), succeeds ? data : QByteArray("older"));
    QVERIFY(!QFile::exists(target + ".part"));
}

void tst_FtpClient::qmlUploadThroughHost()
{
    // The box's media folder is what its web server serves under "/media/".
    MediaService media;
    media.setFolder(m_ftp.path("/media"));
    const QByteArray picture = patternBytes(5000);
    const QString local = m_local.filePath("my boat.png");
    QVERIFY(writeAll(local, picture));

    qmlRegisterType<FtpClient>("FtpClient", 1, 0, "FtpClient");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQml 2.15\n"
                                        "import FtpClient 1.0\n"
                                        "FtpClient {\n"
                                        "    property string result\n"
                                        "    onUploadOk: result = 'ok'\n"
                                        "    onUploadFail: result = 'fail'\n"
                                        "    function send(file) { uploadFile(file, '/media/boat.png') }\n"
                                        "}\n"),
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QVERIFY(object->setProperty("host", m_host));
    QCOMPARE(object->property("host").toString(), m_host);
    QVERIFY(!object->property("url").toUrl().toString().contains(password));
    QVERIFY(QMetaObject::invokeMethod(object.get(), "send",
                                      Q_ARG(QVariant, QUrl::fromLocalFile(local).toString())));
    QTRY_COMPARE_WITH_TIMEOUT(object->property("result").toString(), QStringLiteral("ok"), 10000);

    HttpRequest request;
    request.method = "GET";
    request.path = "/media/boat.png";
    QCOMPARE(media.serve(request).body, picture);
}

QTEST_GUILESS_MAIN(tst_FtpClient)

#include "tst_ftpclient.moc"
