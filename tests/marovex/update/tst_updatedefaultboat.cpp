#include "marovextestmain.h"
#include "defaultboat.h"
#include "devicelist.h"
#include "deviceupdatewidget.h"
#include "downloadwidget.h"
#include "firmwarearchive.h"
#include "ftpclient.h"
#include "globalstate.h"
#include "messageboxcatcher.h"
#include "updatecloud.h"
#include "updatenotifier.h"
#include "updatepagefixture.h"
#include "updatesettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace UpdatePageFixture;

namespace {

constexpr quint16 cloudPort = 18443;

QLabel *label(const QWidget *widget, const char *name)
{
    return widget->findChild<QLabel *>(QLatin1String(name));
}

QPushButton *button(const QWidget *widget, const char *name)
{
    return widget->findChild<QPushButton *>(QLatin1String(name));
}

// Serial to application version, of the devices the box lists now.
QMap<QString, QString> listedVersions(const QVariantMap &devices)
{
    QMap<QString, QString> versions;
    QVariantList entries = devices.value(QStringLiteral("PANOLA")).toList();
    entries << devices.value(QStringLiteral("Q9"));
    for (const QVariant &entry : qAsConst(entries)) {
        const QVariantMap map = entry.toMap();
        if (!map.isEmpty())
            versions.insert(map.value(QStringLiteral("Serial")).toString(),
                            map.value(QStringLiteral("ApplicationVer")).toString());
    }
    return versions;
}

} // namespace

// Marovex's device update page on the boat the executable serves (the box
// is the boat's Q9 device, its PANOLA, PANOLA2 and MURO beside it, the box's
// update cloud on its address), built as the executable builds it, only on
// the suite's addresses: the download of every archive the cloud publishes,
// the uploads to the four devices, each back with the cloud's version, and
// what the page and the update offers show afterwards.
class tst_UpdateDefaultBoat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void updateTheWholeBoat();

private:
    // The "veltora" member of the cloud's versions document, fetched as the
    // update notifier does.
    QVariantMap cloudVersions();
    std::unique_ptr<UpdateChecker> checker(const QVariantMap &versions);

    SimThread m_sim;
    // Serial to type, of the four devices.
    QMap<QString, QString> m_types;
    // The devices seen falling silent (filled on the simulator's thread).
    QMutex m_silentLock;
    QSet<QString> m_silent;
};

void tst_UpdateDefaultBoat::initTestCase()
{
    // A firmware folder of its own (under the organisation's name).
    QCoreApplication::setOrganizationName(QStringLiteral("tst_updatedefaultboat"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_updatedefaultboat"));
    TestServerBox::useTestPorts();
    QSettings().remove(QStringLiteral("DeviceUpdates"));
    QSettings().remove(QStringLiteral("UpdateDownload"));
    const QHostAddress box = TestAddress::host(TestAddress::DefaultBoatUpdate);
    const QString certs = QStringLiteral(DEFAULT_BOAT_CERT_DIR);
    // The program's settings, as scripts/run writes them.
    QSettings().setValue(QStringLiteral("Update/cloudHost"), QStringLiteral("%1:%2").arg(box.toString()).arg(cloudPort));
    QSettings().setValue(QStringLiteral("Update/releaseNotesHost"),
                         QStringLiteral("%1:%2").arg(box.toString()).arg(cloudPort));
    QSettings().setValue(QStringLiteral("Update/cloudCertificate"), certs + QStringLiteral("/cloud-cert.pem"));

    QVERIFY(m_sim.start(box, DefaultBoat::options(TestServerBox::HttpPort, TestServerBox::FtpPort, cloudPort,
                                                  certs + QStringLiteral("/cloud-cert.pem"),
                                                  certs + QStringLiteral("/cloud-key.pem"))));
    const QVector<QHostAddress> displays {TestAddress::host(TestAddress::DefaultBoatUpdatePanola),
                                          TestAddress::host(TestAddress::DefaultBoatUpdatePanola2),
                                          TestAddress::host(TestAddress::DefaultBoatUpdateMuro)};
    const QString errors = m_sim.get<QString>([&](ServerBoxSim &sim) {
        // The checker takes the box's device list; no heartbeat goes out.
        sim.discovery()->setHeartbeatTargets({});
        for (const DevicePeerSettings &display : DefaultBoat::displays(displays, TestServerBox::FtpPort)) {
            if (!sim.addDevicePeer(display))
                break;
        }
        QList<DevicePeer *> peers = sim.devicePeers();
        peers << sim.boxQ9();
        for (DevicePeer *peer : qAsConst(peers)) {
            m_types.insert(peer->serial(), peer->settings().type);
            connect(peer, &DevicePeer::presenceChanged, peer, [this, peer] {
                if (!peer->isPresent()) {
                    QMutexLocker locker(&m_silentLock);
                    m_silent.insert(peer->serial());
                }
            });
        }
        return (sim.errors() << sim.cloudError()).join(QLatin1String(" ")).trimmed();
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(QSet<QString>(m_types.cbegin(), m_types.cend()),
             (QSet<QString> {QStringLiteral("Q9"), QStringLiteral("PANOLA"), QStringLiteral("PANOLA2"),
                             QStringLiteral("MURO")}));
    clearFirmwareFolder();
    GlobalState::instance()->setUpdateMode(false);
}

void tst_UpdateDefaultBoat::cleanupTestCase()
{
    clearFirmwareFolder();
    m_sim.run([](ServerBoxSim &sim) { sim.removeDevicePeers(); });
}

QVariantMap tst_UpdateDefaultBoat::cloudVersions()
{
    QNetworkAccessManager manager;
    QNetworkRequest request(versionsServiceUrl());
    std::unique_ptr<QNetworkReply> reply(UpdateSettings::get(&manager, request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(10000) || reply->error() != QNetworkReply::NoError) {
        qWarning() << "the versions:" << reply->errorString();
        return {};
    }
    return QJsonDocument::fromJson(reply->readAll())
        .object()
        .value(QLatin1String("veltora"))
        .toObject()
        .toVariantMap();
}

std::unique_ptr<UpdateChecker> tst_UpdateDefaultBoat::checker(const QVariantMap &versions)
{
    UpdateChecker::Options options;
    options.runningMs = 20;
    auto result = std::make_unique<UpdateChecker>(nullptr, options);
    result->setVersions(versions);
    result->loadServerDevices(listedDevices(m_sim));
    QSignalSpy done(result.get(), &UpdateChecker::runningChanged);
    done.wait(2000);
    return result;
}

void tst_UpdateDefaultBoat::updateTheWholeBoat()
{
    const QVariantMap versions = cloudVersions();
    QVERIFY(!versions.isEmpty());
    auto devices = checker(versions);
    QCOMPARE(devices->state(), UpdateChecker::UpdatesRequired);
    QCOMPARE(devices->updateInfo().size(), 4);
    for (const UpdateInfo &info : devices->updateInfo())
        QVERIFY2(info.updateNeeded, qPrintable(info.serial));

    DeviceList::Options pageOptions;
    pageOptions.tickMs = 5;
    auto page = std::make_unique<DeviceList>(devices.get(), pageOptions);
    page->resize(1200, 800);
    page->show();
    QCOMPARE(page->rows().size(), 4);

    // Start: no archive yet, so the download is offered; Yes fetches every
    // archive the cloud publishes, one after the other.
    {
        MessageBoxCatcher boxes {QMessageBox::Yes};
        button(page.get(), "startButton")->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.constFirst().text,
                 QStringLiteral("No Veltora update files installed yet.\nDo you want to download them now?"));
    }
    QPointer<DownloadWidget> download = page->downloadWindow();
    QVERIFY(download);
    const QStringList fetched = download->queue();
    QCOMPARE(fetched, devices->neededFiles());
    // The progress of each archive in turn up to its whole size.
    QSet<QString> wholeArchives;
    auto *transfer = download->findChild<FtpClient *>();
    QVERIFY(transfer);
    connect(transfer, &FtpClient::downloadProgress, this, [&](qint64 received, qint64 total) {
        if (received == DefaultBoat::archiveSize && total == DefaultBoat::archiveSize)
            wholeArchives.insert(download->queue().value(0));
    });
    QTRY_COMPARE_WITH_TIMEOUT(label(download, "fileLabel")->text(), QStringLiteral("Finished."), 60000);
    QCOMPARE(wholeArchives, QSet<QString>(fetched.cbegin(), fetched.cend()));
    for (const QString &name : fetched) {
        QString reason;
        QVERIFY2(verifyFirmwareArchive(firmwareFolder().absoluteFilePath(name), &reason),
                 qPrintable(name + ": " + reason));
    }
    QVERIFY(devices->missingFiles(firmwareFolder(), false).isEmpty());
    QCOMPARE(button(download, "button")->text(), QStringLiteral("Continue"));
    button(download, "button")->click();
    QTRY_VERIFY(!download);

    // Start again: each device gets its type's archive.
    QTRY_COMPARE(page->rows().size(), 4);
    QVERIFY(!button(page.get(), "startButton")->isHidden());
    {
        MessageBoxCatcher boxes;
        button(page.get(), "startButton")->click();
        QCOMPARE(boxes.boxes.size(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(page->running().size(), 4, 10000);
    QVERIFY(GlobalState::instance()->updateMode());
    QTRY_VERIFY_WITH_TIMEOUT(page->running().isEmpty(), 60000);
    QVERIFY(!GlobalState::instance()->updateMode());
    for (auto it = m_types.cbegin(); it != m_types.cend(); ++it) {
        const QVector<DevicePeer::Image> images = m_sim.get<QVector<DevicePeer::Image>>([&](ServerBoxSim &sim) {
            QList<DevicePeer *> peers = sim.devicePeers();
            peers << sim.boxQ9();
            for (DevicePeer *peer : qAsConst(peers)) {
                if (peer->serial() == it.key())
                    return peer->images();
            }
            return QVector<DevicePeer::Image>();
        });
        QCOMPARE(images.size(), 1);
        QVERIFY2(images.constFirst().installed, qPrintable(images.constFirst().reason));
        QCOMPARE(images.constFirst().data,
                 readAll(firmwareFolder().absoluteFilePath(devices->imageFileName(it.value()))));
    }

    // Each device falls silent while it installs, then comes back with the
    // cloud's version of its type.
    const auto silent = [this] {
        QMutexLocker locker(&m_silentLock);
        return m_silent.size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(silent(), 4, 20000);
    QMap<QString, QString> expected;
    for (auto it = m_types.cbegin(); it != m_types.cend(); ++it)
        expected.insert(it.key(), versions.value(it.value()).toString());
    QTRY_COMPARE_WITH_TIMEOUT(listedVersions(listedDevices(m_sim)), expected, 20000);

    // The page: nothing left to update.
    devices->loadServerDevices(listedDevices(m_sim));
    QTRY_COMPARE(devices->state(), UpdateChecker::SystemUpToDate);
    QCOMPARE(label(page.get(), "statusLabel")->text(), QStringLiteral("All detected Veltora devices are up-to-date."));
    QVERIFY(button(page.get(), "startButton")->isHidden());
    for (const UpdateInfo &info : devices->updateInfo())
        QVERIFY2(!info.updateNeeded, qPrintable(info.serial));
    page.reset();

    // The next start of the program: the versions come from the cloud, the
    // archives are there, the devices up to date: no offer, no download.
    UpdateChecker::Options checkerOptions;
    checkerOptions.runningMs = 20;
    UpdateChecker next(nullptr, checkerOptions);
    next.loadServerDevices(listedDevices(m_sim));
    MessageBoxCatcher boxes;
    UpdateNotifier notifier(&next);
    notifier.supportDeviceUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(!next.versions().isEmpty() && !next.running(), 10000);
    QVERIFY(!notifier.versionInfo().isEmpty());
    QVERIFY(next.missingFiles(firmwareFolder(), false).isEmpty());
    QCOMPARE(next.state(), UpdateChecker::SystemUpToDate);
    QCOMPARE(boxes.boxes.size(), 0);
    QVERIFY(!notifier.downloadPrompted());
}

MAROVEX_TEST_MAIN(tst_UpdateDefaultBoat)
#include "tst_updatedefaultboat.moc"
