/*
 * Runs the built program as a child process with its own home and XDG folders, offscreen and with
 * software rendering, against a simulated box on its own thread. It checks the program's start-up
 * output, then checks on the simulator side the registration frame and the monitor call that the
 * program sent. It also checks that an unknown option makes the program exit. Last, it builds a
 * PadInstrument in this process whose update notifier launches the second executable built beside
 * the program, and it watches that process's log. cleanup kills any process left running, so every
 * test starts with m_glassel free.
 */
#include "configlinkservice.h"
#include "jsonrpcservice.h"
#include "padinstrument.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "updatenotifier.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

// A settings file of a program's own folder that keeps every outside host on
// loopback, as scripts/run writes it.
bool writeSettings(const QString &file, const QVariantMap &more)
{
    // The file is written at an explicit path in INI format, so it is the same file the program
    // reads from its config folder. The HTTP port comes from the test box, and the other outside
    // hosts point at loopback or are switched off.
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Network/HttpPort"), TestServerBox::HttpPort);
    settings.setValue(QStringLiteral("Network/DemoServerHost"), QStringLiteral("localhost"));
    settings.setValue(QStringLiteral("Update/cloudHost"), QStringLiteral("127.0.0.1:9"));
    settings.setValue(QStringLiteral("Update/releaseNotesHost"), QStringLiteral("127.0.0.1:9"));
    settings.setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
    // The extra keys are written after the fixed ones, so they can override them.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // After sync, status reports a failed write, and the helper then returns false.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

// The built program, started as scripts/run starts it: headless, with a
// settings folder of its own. It finds the simulator by discovery (heartbeats
// to 127.0.0.1:4020), connects and shows the stored screen. Then the device
// update's successor: the marovex the build puts beside glassel, started for
// real. Runs in a network namespace of its own, so the discovery ports are
// its alone.
class tst_GlasselRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void showsStoredScreen_data();
    void showsStoredScreen();
    void unknownOptionExits();
    void startsMarovexBeside();
    void cleanup();

private:
    // The environment that keeps a started program inside the given home folder.
    QProcessEnvironment environment(const QString &home) const;

    SimThread m_sim;
    // Removed with the test object; each test uses its own subfolder.
    QTemporaryDir m_home;
    // Shared by the tests that start the program; cleanup stops it between them.
    QProcess m_glassel;
};

// The program finds this simulator by discovery, so it must be running before any test starts the
// program.
void tst_GlasselRun::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_glasselrun"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
    QVERIFY(m_home.isValid());
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::GlasselRunBox), TestServerBox::options()));
}

// Runs after every test function. It kills whatever is still running and waits up to 5 s, so the
// next start does not find the process busy.
void tst_GlasselRun::cleanup()
{
    if (m_glassel.state() != QProcess::NotRunning) {
        m_glassel.kill();
        m_glassel.waitForFinished(5000);
    }
}

QProcessEnvironment tst_GlasselRun::environment(const QString &home) const
{
    // With the XDG folders and HOME all under the given folder, settings and data files resolve
    // inside the temporary directory. The offscreen platform and the software Quick backend need
    // neither a display nor a GPU.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    return environment;
}

void tst_GlasselRun::showsStoredScreen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("background");
    // background holds the int of the enum the program logs at start; --muro must switch it from
    // Night to MonoDay.
    QTest::newRow("plain") << QStringList() << int(Night);
    QTest::newRow("--muro") << QStringList {QStringLiteral("--muro")} << int(MonoDay);
}

void tst_GlasselRun::showsStoredScreen()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, background);

    // Dashes are removed from the tag, so "--muro" becomes "muro" and each row gets its own
    // settings folder.
    const QString home = m_home.filePath(QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char('-')));
    QVERIFY(writeSettings(home + QStringLiteral("/config/Veltora/Glassel.conf"),
                          {{QStringLiteral("Glassel/serial"), QStringLiteral("VEK-10231")}}));
    // Clearing what the simulator has recorded means the checks below see only this start.
    m_sim.run([](ServerBoxSim &sim) {
        sim.configLink()->clearRecords();
        sim.rpc()->dispatcher()->clearCalls();
    });

    m_glassel.setProcessEnvironment(environment(home));
    m_glassel.setProcessChannelMode(QProcess::MergedChannels);
    m_glassel.start(QStringLiteral(GLASSEL_EXECUTABLE), arguments);
    QVERIFY2(m_glassel.waitForStarted(10000), qPrintable(m_glassel.errorString()));

    QByteArray output;
    // readAll drains the buffer, so the output is collected. Polling stops early if the program
    // exits, so a crash does not wait the full 30 s.
    const bool shown = QTest::qWaitFor(
        [&] {
            output += m_glassel.readAll();
            return output.contains("Instrument reloaded after settings changed")
                || m_glassel.state() == QProcess::NotRunning;
        },
        30000);
    // shown is also true when the process died, so the message is checked again.
    QVERIFY2(shown && output.contains("Instrument reloaded after settings changed"), output.right(4000).constData());
    QVERIFY(m_glassel.state() == QProcess::Running);
    QVERIFY2(output.contains("PadInstrument: starting with background " + QByteArray::number(background)),
             output.left(4000).constData());

    // Registered for the stored screen and read its monitor.
    QByteArray serial;
    // The serial is encoded the way QDataStream writes a QString, so it can be compared byte for
    // byte with a frame's payload.
    QDataStream stream(&serial, QIODevice::WriteOnly);
    stream << QStringLiteral("VEK-10231");
    const QVector<ConfigLinkService::Frame> frames = m_sim.get<QVector<ConfigLinkService::Frame>>(
        [](ServerBoxSim &sim) { return sim.configLink()->frames(); });
    QVERIFY(std::any_of(frames.cbegin(), frames.cend(), [&serial](const ConfigLinkService::Frame &frame) {
        return frame.command == 0xA7 && frame.payload == serial;
    }));
    const QVector<RpcDispatcher::Call> calls = m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
    QVERIFY(std::any_of(calls.cbegin(), calls.cend(), [](const RpcDispatcher::Call &call) {
        return call.method == QLatin1String("getMonitorConfig")
            && call.params == nlohmann::json {{"layoutType", "KR508L"}, {"monitorNr", 1}};
    }));

    // terminate asks the program to quit, and it is killed only if it has not finished within 5 s.
    m_glassel.terminate();
    if (!m_glassel.waitForFinished(5000))
        m_glassel.kill();
}

void tst_GlasselRun::unknownOptionExits()
{
    // The folder has no settings, and none are needed because the program must exit before using
    // them.
    m_glassel.setProcessEnvironment(environment(m_home.filePath(QStringLiteral("unknown"))));
    m_glassel.setProcessChannelMode(QProcess::MergedChannels);
    m_glassel.start(QStringLiteral(GLASSEL_EXECUTABLE), {QStringLiteral("--bogus")});
    // The program must exit on its own: a normal exit with a non-zero code and a message naming
    // the option.
    QVERIFY(m_glassel.waitForFinished(30000));
    QCOMPARE(m_glassel.exitStatus(), QProcess::NormalExit);
    QVERIFY(m_glassel.exitCode() != 0);
    QVERIFY(m_glassel.readAll().contains("Unknown option 'bogus'"));
}

// The device update's successor: the window's notifier starts the marovex of
// the program folder glassel is built into, which opens its device update.
void tst_GlasselRun::startsMarovexBeside()
{
    const QString home = m_home.filePath(QStringLiteral("successor"));
    QVERIFY(writeSettings(home + QStringLiteral("/config/Veltora/Marovex.conf"), {}));
    const QString logFile = home + QStringLiteral("/marovex.log");
    qint64 pid = 0;
    QString started;

    // Qt's test mode moves this process's standard paths away from the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    PadInstrument::Options options;
    // Discovery of its own, on ports marovex does not take.
    options.discovery.bindAddress = TestAddress::host(TestAddress::GlasselRunClient);
    // A null address leaves discovery without a multicast group.
    options.discovery.multicastGroup = QHostAddress();
    options.discovery.requestPort = 14019;
    options.discovery.heartbeatPort = 14020;
    options.followSystemNetwork = false;
    options.notifier.timeoutMs = 500;
    options.notifier.programFolder = QFileInfo(QStringLiteral(GLASSEL_EXECUTABLE)).absolutePath();
    // The notifier's launcher is replaced. This one records the program path and starts it
    // detached with the test environment, so its config file is the one written above. stdout and
    // stderr go to one log, with stderr appended, and the pid is kept.
    options.notifier.startDetached = [&](const QString &program, const QStringList &arguments) {
        started = program;
        QProcess marovex;
        marovex.setProgram(program);
        marovex.setArguments(arguments);
        marovex.setProcessEnvironment(environment(home));
        marovex.setStandardOutputFile(logFile);
        marovex.setStandardErrorFile(logFile, QIODevice::Append);
        return marovex.startDetached(&pid);
    };
    {
        PadInstrument window(false, options);
        window.show();
        window.updateNotifier()->startDeviceUpdate();
        QVERIFY(!window.isVisible());
    }
    // Canonical paths make symlinks and relative parts compare equal.
    QCOMPARE(QFileInfo(started).canonicalFilePath(),
             QFileInfo(QStringLiteral(MAROVEX_EXECUTABLE)).canonicalFilePath());
    QVERIFY(pid > 0);

    // A missing log reads as empty, so polling simply continues.
    const auto marovexLog = [&logFile] {
        QFile file(logFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // kill with signal 0 only probes the pid. A non-zero result means the process is gone, and
    // waiting stops.
    const bool updating = QTest::qWaitFor(
        [&] { return marovexLog().contains("Starting automatic device update!") || ::kill(pid_t(pid), 0) != 0; },
        30000);
    // The log is read before the kill. SIGKILL is sent directly because a detached process is not
    // held by any QProcess.
    const QByteArray log = marovexLog();
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY2(updating && log.contains("Starting automatic device update!"), log.right(4000).constData());
}

QTEST_MAIN(tst_GlasselRun)
#include "tst_glasselrun.moc"
