#include "marovextestmain.h"
#include "downloadwidget.h"

#include "devicelist.h"
#include "deviceupdatewidget.h"
#include "ftpclient.h"
#include "globalstate.h"
#include "logcapture.h"
#include "partfilelock.h"
#include "qtobjecttracker.h"
#include "updatecloud.h"
#include "updatepagefixture.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace UpdatePageFixture;

namespace {

constexpr quint16 cloudPort = 8445;
constexpr quint16 rogueCloudPort = 8446;
const QString muro = QStringLiteral("veltora-muro-update-3.5.5.tar.gz");
const QString panola2 = QStringLiteral("veltora-panola2-update-3.6.0.tar.gz");
const QString q9 = QStringLiteral("veltora-q9-update-3.6.1.tar.gz");

QString text(const QWidget *widget, const char *name)
{
    if (auto *label = widget->findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    return widget->findChild<QPushButton *>(QLatin1String(name))->text();
}

QStringList folderFiles()
{
    return firmwareFolder().entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The firmware download window against the test update cloud (HTTPS on
// loopback with a certificate this process alone trusts): the archives the
// folder lacks, one after the other, each kept only when it is whole.
class tst_DownloadWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void threeInOrder();
    void failureEndsTheRun();
    void leavesNothing_data();
    void leavesNothing();
    void wholeWithoutLength();
    void unwritableTarget();
    void unsafeNamesFetchNothing();
    void continueRebuildsRows();
    void cleanOnlyOnceTheCloudAnswers_data();
    void cleanOnlyOnceTheCloudAnswers();
    void cleanPassesOverOthersDownloads_data();
    void cleanPassesOverOthersDownloads();

private:
    std::unique_ptr<DownloadWidget> window(QWidget *parent = nullptr);
    // Runs until the button reads Close or Continue.
    bool waitForEnd(DownloadWidget *download);

    UpdateCloud m_cloud;
    UpdateCloud m_rogueCloud;
    UpdateChecker m_checker {nullptr};
    std::unique_ptr<QWidget> m_parent;
};

void tst_DownloadWidget::initTestCase()
{
    QtObjectTracker::follow();
    // The firmware folder lies under the organisation's name: one of its own,
    // so that no other suite cleans or fills it meanwhile.
    QCoreApplication::setOrganizationName(QStringLiteral("tst_downloadwidget"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_downloadwidget"));
    TestServerBox::useTestPorts();
    const QString certs = QStringLiteral(TESTCLOUD_CERT_DIR);
    const QHostAddress address = TestAddress::host(TestAddress::DeviceUpdateCloud);
    QVERIFY(m_cloud.start(address, cloudPort, certs + "/cloud-cert.pem", certs + "/cloud-key.pem"));
    QVERIFY(m_rogueCloud.start(address, rogueCloudPort, certs + "/rogue-cert.pem", certs + "/rogue-key.pem"));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(certs + "/cloud-cert.pem"));
    QSslConfiguration::setDefaultConfiguration(ssl);
    m_checker.setVersions({{"MURO", "3.5.5"}, {"PANOLA2", "3.6.0"}, {"Q9", "3.6.1"}});
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(1000, 600);
}

void tst_DownloadWidget::init()
{
    clearFirmwareFolder();
    QSettings().setValue(QStringLiteral("Update/cloudHost"), m_cloud.hostSetting());
    m_cloud.clearRequests();
    for (const QString &name : {muro, panola2, q9})
        m_cloud.setArchive(name, QByteArray(), UpdateCloud::ArchiveAnswer::Serve);
}

void tst_DownloadWidget::cleanupTestCase()
{
    QSettings().remove(QStringLiteral("Update"));
    QtObjectTracker::ignoreForLeakCheck(QtObjectTracker::alive("QFtp"));
    QtObjectTracker::stop();
}

std::unique_ptr<DownloadWidget> tst_DownloadWidget::window(QWidget *parent)
{
    return std::make_unique<DownloadWidget>(&m_checker, parent ? parent : m_parent.get());
}

bool tst_DownloadWidget::waitForEnd(DownloadWidget *download)
{
    return QTest::qWaitFor(
        [download] {
            const QString button = text(download, "button");
            return button == QLatin1String("Close") || button == QLatin1String("Continue");
        },
        20000);
}

void tst_DownloadWidget::threeInOrder()
{
    const QMap<QString, QByteArray> archives {{muro, UpdateCloud::makeArchive(1048575, 1)},
                                              {panola2, UpdateCloud::makeArchive(1048576, 2)},
                                              {q9, UpdateCloud::makeArchive(3200000, 3)}};
    for (auto it = archives.cbegin(); it != archives.cend(); ++it)
        m_cloud.setArchive(it.key(), it.value());
    // A stale archive of an older version and its partial file go once the
    // cloud has answered; the user's files in the folder and what lies
    // beside it stay.
    QVERIFY(writeAll(firmwareFolder().absoluteFilePath("veltora-q9-update-3.6.0.tar.gz"),
                     UpdateCloud::makeArchive(1200000)));
    QVERIFY(writeAll(firmwareFolder().absoluteFilePath("veltora-q9-update-3.6.0.tar.gz.part"), "cut"));
    const QString beside = firmwareFolder().absoluteFilePath(QStringLiteral("../beside-the-firmware.txt"));
    QVERIFY(writeAll(beside, "kept"));
    const QStringList users {firmwareFolder().absoluteFilePath("notes.txt"),
                             firmwareFolder().absoluteFilePath("other-device-fw.bin")};
    for (const QString &path : users)
        QVERIFY(writeAll(path, "the user's"));
    auto download = window();
    // Nothing goes before the cloud has answered.
    QVERIFY(firmwareFolder().exists(QStringLiteral("veltora-q9-update-3.6.0.tar.gz")));
    QVERIFY(firmwareFolder().exists(QStringLiteral("veltora-q9-update-3.6.0.tar.gz.part")));
    QCOMPARE(download->queue(), (QStringList {muro, panola2, q9}));
    QCOMPARE(text(download.get(), "titleLabel"),
             QStringLiteral("Downloading files necessary to update your Veltora devices:"));
    // What the label shows while each file arrives; whether the stale files
    // had gone by the first bytes.
    QStringList shown;
    int staleAtFirstBytes = -1;
    connect(download->findChild<FtpClient *>(), &FtpClient::downloadProgress, this, [&](qint64 received) {
        const QString now = text(download.get(), "fileLabel");
        if (shown.isEmpty() || shown.constLast() != now)
            shown << now;
        if (received > 0 && staleAtFirstBytes < 0)
            staleAtFirstBytes = firmwareFolder().entryList({"veltora-q9-update-3.6.0.tar.gz*"}, QDir::Files).size();
    });
    QVERIFY(waitForEnd(download.get()));
    QCOMPARE(staleAtFirstBytes, 0);
    QCOMPARE(readAll(beside), QByteArray("kept"));
    QFile::remove(beside);
    for (const QString &path : users) {
        QCOMPARE(readAll(path), QByteArray("the user's"));
        QFile::remove(path);
    }
    QCOMPARE(text(download.get(), "button"), QStringLiteral("Continue"));
    QCOMPARE(text(download.get(), "fileLabel"), QStringLiteral("Finished."));
    QVERIFY(shown.contains(muro + " (0MB)"));
    QVERIFY(shown.contains(panola2 + " (1MB)"));
    QVERIFY(shown.contains(q9 + " (3MB)"));
    QStringList order;
    for (const UpdateCloud::Request &request : m_cloud.requests())
        order << QString::fromLatin1(request.path);
    QCOMPARE(order, (QStringList {"/firmware/" + muro, "/firmware/" + panola2, "/firmware/" + q9}));
    for (auto it = archives.cbegin(); it != archives.cend(); ++it)
        QCOMPARE(readAll(firmwareFolder().absoluteFilePath(it.key())), it.value());
    QCOMPARE(folderFiles(), (QStringList {muro, panola2, q9}));
}

void tst_DownloadWidget::failureEndsTheRun()
{
    const QByteArray first = UpdateCloud::makeArchive(1200000, 4);
    const QByteArray third = UpdateCloud::makeArchive(1200000, 6);
    m_cloud.setArchive(muro, first);
    m_cloud.setArchive(q9, third); // the second is not on the cloud
    auto download = window();
    QVERIFY(waitForEnd(download.get()));
    QCOMPARE(text(download.get(), "fileLabel"), QStringLiteral("File download failed."));
    QCOMPARE(text(download.get(), "button"), QStringLiteral("Close"));
    QVERIFY(!download->findChild<QProgressBar *>()->isTextVisible());
    QCOMPARE(m_cloud.requests().size(), 2); // the third was not asked for
    QCOMPARE(folderFiles(), QStringList {muro});
    download.reset();

    // The next run fetches what is still missing.
    const QByteArray second = UpdateCloud::makeArchive(1300000, 5);
    m_cloud.setArchive(panola2, second);
    m_cloud.clearRequests();
    download = window();
    QCOMPARE(download->queue(), (QStringList {panola2, q9}));
    QVERIFY(waitForEnd(download.get()));
    QCOMPARE(text(download.get(), "button"), QStringLiteral("Continue"));
    QCOMPARE(folderFiles(), (QStringList {muro, panola2, q9}));
    QCOMPARE(readAll(firmwareFolder().absoluteFilePath(muro)), first);
    QCOMPARE(readAll(firmwareFolder().absoluteFilePath(panola2)), second);
}

void tst_DownloadWidget::leavesNothing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("host");
    const QString cloud = m_cloud.hostSetting();
    const QByteArray archive = UpdateCloud::makeArchive(1400000, 7);
    QByteArray badCrc = archive;
    badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 1);
    const int serve = int(UpdateCloud::ArchiveAnswer::Serve);
    QTest::newRow("bad CRC") << badCrc << serve << cloud;
    QTest::newRow("truncated") << archive.left(1200000) << serve << cloud;
    QTest::newRow("HTML") << QByteArray("<html><body>Moved</body></html>").leftJustified(1200000, ' ') << serve
                          << cloud;
    QTest::newRow("no length, cut") << archive.left(1200000) << int(UpdateCloud::ArchiveAnswer::NoContentLength)
                                    << cloud;
    QTest::newRow("short body") << archive << int(UpdateCloud::ArchiveAnswer::ShortBody) << cloud;
    QTest::newRow("empty") << QByteArray() << serve << cloud;
    QTest::newRow("404") << archive << int(UpdateCloud::ArchiveAnswer::NotFound) << cloud;
    QTest::newRow("redirect to http") << archive << int(UpdateCloud::ArchiveAnswer::RedirectToHttp) << cloud;
    QTest::newRow("untrusted certificate") << archive << serve
                                           << QString::fromLatin1(TestAddress::DeviceUpdateCloud) + ":"
                                                  + QString::number(rogueCloudPort);
    QTest::newRow("no cloud host") << archive << serve << QString();
    QTest::newRow("plain http cloud host") << archive << serve << "http://" + cloud;
}

void tst_DownloadWidget::leavesNothing()
{
    QFETCH(QByteArray, data);
    QFETCH(int, answer);
    QFETCH(QString, host);
    QSettings().setValue(QStringLiteral("Update/cloudHost"), host);
    UpdateChecker only(nullptr);
    only.setVersions({{"PANOLA2", "3.6.0"}});
    for (UpdateCloud *cloud : {&m_cloud, &m_rogueCloud})
        cloud->setArchive(panola2, data, UpdateCloud::ArchiveAnswer(answer));
    QVERIFY(writeAll(firmwareFolder().absoluteFilePath(panola2) + ".part", "left from before"));
    LogCapture log;
    DownloadWidget download(&only, m_parent.get());
    QVERIFY(waitForEnd(&download));
    QCOMPARE(text(&download, "fileLabel"), QStringLiteral("File download failed."));
    QCOMPARE(folderFiles(), QStringList());
    QCOMPARE(log.startingWith(QStringLiteral("Download failed for: ") + panola2).size(), 1);
}

void tst_DownloadWidget::wholeWithoutLength()
{
    UpdateChecker only(nullptr);
    only.setVersions({{"PANOLA2", "3.6.0"}});
    const QByteArray archive = UpdateCloud::makeArchive(1400000, 8);
    m_cloud.setArchive(panola2, archive, UpdateCloud::ArchiveAnswer::NoContentLength);
    DownloadWidget download(&only, m_parent.get());
    QStringList shown;
    connect(download.findChild<FtpClient *>(), &FtpClient::downloadProgress, this,
            [&] { shown << text(&download, "fileLabel"); });
    QVERIFY(waitForEnd(&download));
    QCOMPARE(text(&download, "button"), QStringLiteral("Continue"));
    QCOMPARE(readAll(firmwareFolder().absoluteFilePath(panola2)), archive);
    // No size while none is known; the last report, at the end, knows it.
    QVERIFY(!shown.isEmpty());
    for (const QString &label : shown.mid(0, shown.size() - 1))
        QCOMPARE(label, panola2);
    QCOMPARE(shown.constLast(), panola2 + " (1MB)");
    // The bar never got a negative maximum.
    QVERIFY(download.findChild<QProgressBar *>()->maximum() >= 0);
}

void tst_DownloadWidget::unwritableTarget()
{
    UpdateChecker only(nullptr);
    only.setVersions({{"PANOLA2", "3.6.0"}});
    m_cloud.setArchive(panola2, UpdateCloud::makeArchive(1200000, 12));
    // The part file cannot be made: a folder has its name.
    QVERIFY(firmwareFolder().mkdir(panola2 + ".part"));
    DownloadWidget download(&only, m_parent.get());
    QVERIFY(waitForEnd(&download));
    QCOMPARE(text(&download, "fileLabel"), QStringLiteral("File download failed."));
    QVERIFY(!firmwareFolder().exists(panola2));
    QVERIFY(m_cloud.requests().isEmpty());
    firmwareFolder().rmdir(panola2 + ".part");
}

void tst_DownloadWidget::unsafeNamesFetchNothing()
{
    // A versions document whose texts would leave the folder or the cloud's path.
    UpdateChecker unsafe(nullptr);
    unsafe.setVersions({{"PANOLA2", "3.6.0/../../../x"}, {"../MURO", "3.5.5"}, {"Q9", "3.6.1?x=1"}});
    DownloadWidget download(&unsafe, m_parent.get());
    QVERIFY(download.queue().isEmpty());
    QTest::qWait(100);
    QVERIFY(m_cloud.requests().isEmpty());
    QCOMPARE(text(&download, "button"), QStringLiteral("Cancel"));
}

void tst_DownloadWidget::continueRebuildsRows()
{
    m_cloud.setArchive(muro, UpdateCloud::makeArchive(1200000, 9));
    m_cloud.setArchive(panola2, UpdateCloud::makeArchive(1200000, 10));
    m_cloud.setArchive(q9, UpdateCloud::makeArchive(1200000, 11));
    UpdateChecker::Options options;
    options.runningMs = 10;
    UpdateChecker devices(nullptr, options);
    devices.setVersions({{"MURO", "3.5.5"}, {"PANOLA2", "3.6.0"}, {"Q9", "3.6.1"}});
    devices.loadServerDevices({{"Q9", QVariantMap {{"Serial", "Q9-0093"}, {"ApplicationVer", "3.6.0"}}}});
    QTRY_VERIFY(!devices.running());
    DeviceList page(&devices);
    page.resize(1000, 600);
    page.show();
    QSignalSpy started(&page, &DeviceList::startUpdate);
    QPointer<DeviceUpdateWidget> before = page.rows().value(0);
    page.startDownload();
    QPointer<DownloadWidget> download = page.downloadWindow();
    QVERIFY(download);
    QVERIFY(GlobalState::instance()->updateMode());
    QVERIFY(waitForEnd(download));
    QCOMPARE(text(download, "button"), QStringLiteral("Continue"));
    download->findChild<QPushButton *>(QStringLiteral("button"))->click();
    QTRY_VERIFY(!download);
    QVERIFY(!GlobalState::instance()->updateMode());
    QVERIFY(page.running().isEmpty());
    QTRY_VERIFY(!before); // the rows are made anew, with the archives now there
    QCOMPARE(page.rows().size(), 1);
    QCOMPARE(started.count(), 0);
    QVERIFY(page.rows().constFirst()->image().endsWith(q9));
}

void tst_DownloadWidget::cleanOnlyOnceTheCloudAnswers_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("answer"); // the cloud's to the archive's request
    QTest::addColumn<bool>("answers");
    const QString address = QString::fromLatin1(TestAddress::DeviceUpdateCloud);
    // A port that nothing listens on: the connection is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(TestAddress::host(TestAddress::DeviceUpdateCloud), 0));
    const QString nobody = address + ":" + QString::number(probe.serverPort());
    probe.close();
    const int serve = int(UpdateCloud::ArchiveAnswer::Serve);
    QTest::newRow("the cloud answers") << m_cloud.hostSetting() << serve << true;
    QTest::newRow("no cloud host") << QString() << serve << false;
    QTest::newRow("no answer from the cloud") << nobody << serve << false;
    QTest::newRow("untrusted certificate") << address + ":" + QString::number(rogueCloudPort) << serve << false;
    // An error page has a body, but nothing can be fetched in the place of
    // what the clean would take.
    QTest::newRow("404 for the archive") << m_cloud.hostSetting() << int(UpdateCloud::ArchiveAnswer::NotFound)
                                         << false;
    QTest::newRow("500 for the archive") << m_cloud.hostSetting() << int(UpdateCloud::ArchiveAnswer::ServerError)
                                         << false;
}

// A boat at sea: the archive of Q9 3.7.0 was fetched at home while the cloud
// listed it; offline the table is the built-in 3.6.1, whose archive is
// missing, and the user accepts the download. Nothing is deleted unless the
// cloud answers the archive's request with success, and then never the
// newer archive.
void tst_DownloadWidget::cleanOnlyOnceTheCloudAnswers()
{
    QFETCH(QString, host);
    QFETCH(int, answer);
    QFETCH(bool, answers);
    QSettings().setValue(QStringLiteral("Update/cloudHost"), host);
    UpdateChecker atSea(nullptr);
    atSea.setVersions({{"Q9", "3.6.1"}});
    const QByteArray current = UpdateCloud::makeArchive(1200000, 13);
    for (UpdateCloud *cloud : {&m_cloud, &m_rogueCloud})
        cloud->setArchive(q9, current, UpdateCloud::ArchiveAnswer(answer));
    const QString newer = QStringLiteral("veltora-q9-update-3.7.0.tar.gz");
    const QString older = QStringLiteral("veltora-q9-update-3.6.0.tar.gz");
    const QByteArray newerData = putArchive(newer, UpdateCloud::makeArchive(1300000, 14));
    const QByteArray olderData = putArchive(older, UpdateCloud::makeArchive(1100000, 15));
    QVERIFY(writeAll(firmwareFolder().absoluteFilePath(older + ".part"), "cut"));
    QVERIFY(writeAll(firmwareFolder().absoluteFilePath(newer + ".part"), "cut"));
    QVERIFY(writeAll(firmwareFolder().absoluteFilePath("notes.txt"), "the user's"));
    const QStringList before = folderFiles();

    DownloadWidget download(&atSea, m_parent.get());
    QCOMPARE(download.queue(), QStringList {q9});
    // Nothing goes before the cloud answers; the transfer's own part file
    // and its lock are there.
    QStringList now = folderFiles();
    now.removeAll(q9 + ".part");
    now.removeAll(QFileInfo(PartFileLock::lockFileName(q9 + ".part")).fileName());
    QCOMPARE(now, before);
    QVERIFY(waitForEnd(&download));
    if (answers) {
        QCOMPARE(text(&download, "button"), QStringLiteral("Continue"));
        QStringList expected {QStringLiteral("notes.txt"), newer, q9};
        expected.sort();
        QCOMPARE(folderFiles(), expected);
        QCOMPARE(readAll(firmwareFolder().absoluteFilePath(q9)), current);
    } else {
        QCOMPARE(text(&download, "fileLabel"), QStringLiteral("File download failed."));
        QCOMPARE(folderFiles(), before);
        QCOMPARE(readAll(firmwareFolder().absoluteFilePath(older)), olderData);
    }
    QCOMPARE(readAll(firmwareFolder().absoluteFilePath(newer)), newerData);
}

void tst_DownloadWidget::cleanPassesOverOthersDownloads_data()
{
    QTest::addColumn<bool>("writer"); // another process took the part file's lock
    QTest::addColumn<bool>("crashed"); // and ended without letting go
    QTest::addColumn<bool>("lockFile"); // else a lock file of these bytes lies there
    QTest::addColumn<QByteArray>("lockBytes");
    QTest::addColumn<int>("lockAge"); // in seconds
    QTest::addColumn<bool>("partFile"); // else only its lock
    QTest::addColumn<bool>("kept");
    const int stale = PartFileLock::unreadableStaleMs / 1000 + 2;
    const QByteArray none;
    QTest::newRow("written by another process") << true << false << false << none << 0 << true << true;
    QTest::newRow("its writer crashed") << true << true << false << none << 0 << true << false;
    QTest::newRow("no writer") << false << false << false << none << 0 << true << false;
    QTest::newRow("written by another process, its lock an hour old")
        << true << false << false << none << 3600 << true << true;
    // A lock file that names no process: its writer crashed or lost power
    // right after making it.
    QTest::newRow("its lock empty, stale") << false << false << true << none << stale << true << false;
    QTest::newRow("its lock garbled, stale")
        << false << false << true << QByteArrayLiteral("\x00\xfe\x81 lock\n") << stale << true << false;
    // A lock without its part file: the download that holds it makes the
    // part file next.
    QTest::newRow("a lock alone, held by another process") << true << false << false << none << 0 << false << true;
    QTest::newRow("a lock alone, its writer crashed") << true << true << false << none << 0 << false << false;
    QTest::newRow("a lock alone, empty, stale") << false << false << true << none << stale << false << false;
}

// Two Marovex of one user share the firmware folder. One's clean never takes
// the part file that the other's download writes, nor that download's lock,
// and leaves no lock of its own; a part file whose writer has gone is taken,
// and so is a lock file that names no process once it is older than a lock
// being made can be, and a lock without its part file that nobody holds.
void tst_DownloadWidget::cleanPassesOverOthersDownloads()
{
    QFETCH(bool, writer);
    QFETCH(bool, crashed);
    QFETCH(bool, lockFile);
    QFETCH(QByteArray, lockBytes);
    QFETCH(int, lockAge);
    QFETCH(bool, partFile);
    QFETCH(bool, kept);
    UpdateChecker only(nullptr);
    only.setVersions({{"Q9", "3.6.1"}});
    m_cloud.setArchive(q9, UpdateCloud::makeArchive(1200000, 16));
    // The other Marovex, with an older table, fetches Q9 3.6.0.
    const QString part = QStringLiteral("veltora-q9-update-3.6.0.tar.gz.part");
    const QString otherLock = QFileInfo(PartFileLock::lockFileName(part)).fileName();
    if (partFile)
        QVERIFY(writeAll(firmwareFolder().absoluteFilePath(part), "being written"));
    if (lockFile)
        QVERIFY(writeAll(firmwareFolder().absoluteFilePath(otherLock), lockBytes));
    QProcess other;
    QSignalSpy locked(&other, &QProcess::readyReadStandardOutput);
    QSignalSpy ended(&other, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    if (writer) {
        QStringList arguments {firmwareFolder().absoluteFilePath(part)};
        if (crashed)
            arguments << QStringLiteral("--crash");
        other.start(QStringLiteral(PART_LOCK_HOLDER), arguments);
        QVERIFY(locked.wait(10000));
        QCOMPARE(other.readAllStandardOutput(), QByteArray("locked\n"));
        if (crashed)
            QVERIFY(ended.wait(10000));
    }
    if (lockAge > 0)
        QVERIFY(makeOlder(firmwareFolder().absoluteFilePath(otherLock), lockAge));

    DownloadWidget download(&only, m_parent.get());
    QVERIFY(waitForEnd(&download));
    QCOMPARE(text(&download, "button"), QStringLiteral("Continue"));
    QStringList left {q9};
    if (kept)
        left << otherLock;
    if (kept && partFile)
        left << part;
    left.sort();
    QCOMPARE(folderFiles(), left);
    if (!kept)
        return;
    if (partFile)
        QCOMPARE(readAll(firmwareFolder().absoluteFilePath(part)), QByteArray("being written"));
    if (!writer)
        return;
    other.closeWriteChannel();
    QVERIFY(ended.wait(10000));
}

MAROVEX_TEST_MAIN(tst_DownloadWidget)
#include "tst_downloadwidget.moc"
