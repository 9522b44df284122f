/*
 * Starts the built program with "--update" against a simulated box that reports a server display
 * and one PANOLA2 peer on an older version, then checks that the peer receives the archive placed
 * in the program's firmware folder. initTestCase sets up the simulator and must run first, so that
 * the peer is already reachable when the program starts. updatesTheOlderDevice writes the
 * program's settings and archive under the temporary home, starts the process, and polls the
 * peer's images while collecting the process output. cleanupTestCase stops the process and removes
 * the peer.
 */
#include "discoveryservice.h"
#include "marovexprocess.h"
#include "updatecloud.h"
#include "updatepagefixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace UpdatePageFixture;

namespace {

// Both serials feed the systemHash setting below, which is the SHA-1 of the server serial, a space
// and the peer serial.
const QString serverSerial = QStringLiteral("PN2-000117");
const QString peerSerial = QStringLiteral("PN2-R0098");
// The built-in versions of the program name this one for the PANOLA2.
const QString version = QStringLiteral("3.6.0-beta7");

} // namespace

// The built program started with "--update", as the update offer restarts
// it: it opens the update page, waits for its first device check and sends
// the archive from its firmware folder to the device that runs an older
// version. Runs in a network namespace of its own (the discovery ports).
class tst_UpdateRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void updatesTheOlderDevice();
    void cleanupTestCase();

private:
    SimThread m_sim;
    QTemporaryDir m_home;
    QProcess m_marovex;
};

void tst_UpdateRun::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::DeviceUpdateRunBox), TestServerBox::options()));
    // The lambda runs on the simulator; the server display gets the same version as the PANOLA2
    // entry, so only the peer is older.
    const bool started = m_sim.get<bool>([](ServerBoxSim &box) {
        DiscoveryService::Device server = DiscoveryService::serverDisplay();
        server.applicationVersion = version.toUtf8();
        box.discovery()->setDevices({server});
        box.deviceList()->setDevices(nlohmann::json::object());
        // The peer runs 3.6.0-beta6, older than version, so it is the one device that needs the
        // archive.
        return box.addDevicePeer(display(QStringLiteral("PANOLA2"), peerSerial, TestAddress::DeviceUpdateRunPeer,
                                         QStringLiteral("3.6.0-beta6"), version))
            != nullptr;
    });
    QVERIFY(started);
}

void tst_UpdateRun::cleanupTestCase()
{
    MarovexProcess::stop(m_marovex);
    m_sim.run([](ServerBoxSim &box) { box.removeDevicePeers(); });
}

void tst_UpdateRun::updatesTheOlderDevice()
{
    const QString config = MarovexProcess::configFolder(m_home.path());
    const QString data = MarovexProcess::dataFolder(m_home.path());
    {
        QSettings settings(config + QStringLiteral("/Veltora/Marovex.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Network/DemoServerHost"), QStringLiteral("localhost"));
        settings.setValue(QStringLiteral("Network/HttpPort"), TestServerBox::HttpPort);
        settings.setValue(QStringLiteral("Network/FtpPort"), TestServerBox::FtpPort);
        // Port 9 on the loopback address gets no answer, so the program falls back on the versions
        // stored in this file.
        settings.setValue(QStringLiteral("Update/cloudHost"), QStringLiteral("127.0.0.1:9"));
        settings.setValue(QStringLiteral("Update/releaseNotesHost"), QStringLiteral("127.0.0.1:9"));
        settings.setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
        // These devices were offered today already (the offer that restarted
        // the program): no box waits for an answer.
        settings.beginGroup(QStringLiteral("DeviceUpdates"));
        settings.setValue(QStringLiteral("lastCheck"), QDateTime::currentDateTime());
        settings.setValue(QStringLiteral("systemHash"),
                          QCryptographicHash::hash((serverSerial + ' ' + peerSerial).toUtf8(),
                                                   QCryptographicHash::Sha1));
        settings.setValue(QStringLiteral("versions"), QVariantMap {{QStringLiteral("PANOLA2"), version}});
        settings.endGroup();
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    // With version 3.6.0-beta7 the archive is written as veltora-panola2-update-3.6.0-beta7.tar.gz
    // in this folder.
    const QString folder = data + QStringLiteral("/Veltora/Marovex/firmware");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray archive = UpdateCloud::makeArchive(1500000, 98);
    QVERIFY(writeAll(folder + QStringLiteral("/veltora-panola2-update-") + version + QStringLiteral(".tar.gz"), archive));

    MarovexProcess::start(m_marovex, QStringLiteral(MAROVEX_EXECUTABLE), m_home.path(), {QStringLiteral("--update")});
    QVERIFY2(m_marovex.waitForStarted(10000), qPrintable(m_marovex.errorString()));

    QByteArray output;
    // constFirst relies on the single peer added in initTestCase.
    const auto images = [this] {
        return m_sim.get<int>([](ServerBoxSim &box) { return box.devicePeers().constFirst()->images().size(); });
    };
    // The wait ends on the first received image or when the program exits, for up to 60 s; reading
    // on every pass keeps the whole output for the failure message.
    const bool sent = QTest::qWaitFor(
        [&] {
            output += m_marovex.readAll();
            return images() > 0 || m_marovex.state() == QProcess::NotRunning;
        },
        60000);
    output += m_marovex.readAll();
    // On failure, the message shows the last 4000 bytes of the program's output.
    QVERIFY2(sent && images() == 1, output.right(4000).constData());
    const DevicePeer::Image image
        = m_sim.get<DevicePeer::Image>([](ServerBoxSim &box) { return box.devicePeers().constFirst()->images().constFirst(); });
    QCOMPARE(image.data, archive);
    QVERIFY(image.installed);
    QVERIFY(output.contains("Starting automatic device update!"));
    QVERIFY(output.contains("Updates started:"));
    // The program must still be running after the upload, so the update did not end it.
    QVERIFY(m_marovex.state() == QProcess::Running);

    MarovexProcess::stop(m_marovex);
}

QTEST_GUILESS_MAIN(tst_UpdateRun)
#include "tst_updaterun.moc"
