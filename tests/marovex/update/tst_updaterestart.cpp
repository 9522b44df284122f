#include "discoveryservice.h"
#include "heartbeatprotocol.h"
#include "marovex.h"
#include "marovexoptions.h"
#include "marovexprocess.h"
#include "marovexresources.h"
#include "messageboxcatcher.h"
#include "networkinfo.h"
#include "serverports.h"
#include "updatenotifier.h"
#include "updatepagefixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The device update offer accepted in Marovex's window restarts the program:
// the notifier starts the built "marovex --update" from its folder, as in a
// run of scripts/run (the run's settings folder, the simulator's ports), and
// the window closes. The started program opens the update page and lists the
// boat's devices, which only a simulator that still answers can tell it.
// Runs in a network namespace of its own (the discovery ports).
class tst_UpdateRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void acceptedOfferListsDevicesAfterRestart();
    void cleanupTestCase();

private:
    bool startSuccessor(const QString &program, const QStringList &arguments);

    SimThread m_sim;
    QTemporaryDir m_home;
    QProcess m_successor;
    QString m_program;
    QStringList m_arguments;
};

void tst_UpdateRestart::initTestCase()
{
    QVERIFY(m_home.isValid());
    QStandardPaths::setTestModeEnabled(true);
    // A firmware folder of its own (it lies under the organisation's name),
    // left empty: the accepted offer cannot update in this process.
    QCoreApplication::setOrganizationName(QStringLiteral("tst_updaterestart"));
    QCoreApplication::setApplicationName(QStringLiteral("Marovex"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
    initMarovexShellResources();
    clearFirmwareFolder();

    const QString box = QString::fromLatin1(TestAddress::UpdateRestartBox);
    const QString cloud = box + QStringLiteral(":9"); // nothing answers: the built-in versions
    {
        QSettings settings;
        settings.clear();
        settings.setValue(ServerPorts::httpPortKey(), TestServerBox::HttpPort);
        settings.setValue(ServerPorts::ftpPortKey(), TestServerBox::FtpPort);
        settings.setValue(NetworkInfo::demoHostNameKey(), box);
        settings.setValue(QStringLiteral("Update/cloudHost"), cloud);
        settings.setValue(QStringLiteral("Update/releaseNotesHost"), cloud);
        settings.setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
    }
    // The settings scripts/run writes into the program's own folder.
    QSettings run(MarovexProcess::configFolder(m_home.path()) + QStringLiteral("/Veltora/Marovex.conf"),
                  QSettings::IniFormat);
    run.setValue(QStringLiteral("Network/HttpPort"), TestServerBox::HttpPort);
    run.setValue(QStringLiteral("Network/FtpPort"), TestServerBox::FtpPort);
    run.setValue(QStringLiteral("Network/DemoServerHost"), box);
    run.setValue(QStringLiteral("Update/cloudHost"), cloud);
    run.setValue(QStringLiteral("Update/releaseNotesHost"), cloud);
    run.setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
    run.sync();
    QCOMPARE(run.status(), QSettings::NoError);

    // The boat as the simulator serves it by default; its heartbeats reach
    // the window's discovery and, on 127.0.0.1, the started program's.
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::UpdateRestartBox), TestServerBox::options()));
    const QHostAddress client = TestAddress::host(TestAddress::UpdateRestartClient);
    m_sim.run([client](ServerBoxSim &box) {
        box.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort},
                                              {QHostAddress(QHostAddress::LocalHost), HeartbeatProtocol::HeartbeatPort}});
        box.discovery()->setInterval(200);
    });
}

void tst_UpdateRestart::cleanupTestCase()
{
    MarovexProcess::stop(m_successor);
}

// The notifier's start of its successor: the built program in the run's
// environment, its output kept.
bool tst_UpdateRestart::startSuccessor(const QString &program, const QStringList &arguments)
{
    m_program = program;
    m_arguments = arguments;
    MarovexProcess::start(m_successor, program, m_home.path(), arguments);
    return m_successor.waitForStarted(10000);
}

void tst_UpdateRestart::acceptedOfferListsDevicesAfterRestart()
{
    Marovex::Options options = marovexTestOptions(TestAddress::host(TestAddress::UpdateRestartClient));
    options.notifier.programFolder = QFileInfo(QStringLiteral(MAROVEX_EXECUTABLE)).absolutePath();
    options.notifier.startDetached = [this](const QString &program, const QStringList &arguments) {
        return startSuccessor(program, arguments);
    };
    MessageBoxCatcher boxes {QMessageBox::Yes};
    auto window = std::make_unique<Marovex>(options);
    QSignalSpy closing(window->updateNotifier(), &UpdateNotifier::closeApplication);
    window->resize(1200, 800);
    window->show();
    feedWiredNetwork(*window);

    QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, 20000);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.constFirst().title, QStringLiteral("Veltora device updates"));
    QCOMPARE(QFileInfo(m_program).canonicalFilePath(), QFileInfo(QStringLiteral(MAROVEX_EXECUTABLE)).canonicalFilePath());
    QCOMPARE(m_arguments, QStringList {QStringLiteral("--update")});
    QVERIFY(!window->isVisible());
    window.reset(); // the first program has ended

    // The started program opens the update page and lists the devices the
    // simulator reports: a row logs its type and archive name. (Its start
    // then asks for the missing archives; that box stays open.)
    const QRegularExpression row(QStringLiteral("^\"[A-Z0-9]+\" update: \""), QRegularExpression::MultilineOption);
    QByteArray output;
    const bool listed = QTest::qWaitFor(
        [&] {
            output += m_successor.readAll();
            return row.match(QString::fromUtf8(output)).hasMatch() || m_successor.state() == QProcess::NotRunning;
        },
        60000);
    output += m_successor.readAll();
    if (!listed || m_successor.state() != QProcess::Running)
        qWarning().noquote() << "The started program wrote:\n" << output;
    QVERIFY(row.match(QString::fromUtf8(output)).hasMatch());
    QVERIFY(m_successor.state() == QProcess::Running);

    MarovexProcess::stop(m_successor);
}

MAROVEX_TEST_MAIN(tst_UpdateRestart)
#include "tst_updaterestart.moc"
