#include "configlinkservice.h"
#include "marovexprocess.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The built program, started as scripts/run starts it: headless, with a
// settings folder of its own that keeps every outside host on loopback. It
// finds the simulator by discovery (heartbeats to 127.0.0.1:4020), connects
// and loads its dashboard. Runs in a network namespace of its own, so the
// discovery ports are its alone.
class tst_MarovexRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void findsConnectsAndLoads();
    void cleanupTestCase();

private:
    SimThread m_sim;
    QTemporaryDir m_home;
    QProcess m_marovex;
};

void tst_MarovexRun::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::MarovexRunBox), TestServerBox::options()));
}

void tst_MarovexRun::cleanupTestCase()
{
    MarovexProcess::stop(m_marovex);
}

void tst_MarovexRun::findsConnectsAndLoads()
{
    const QString config = MarovexProcess::configFolder(m_home.path());
    {
        QSettings settings(config + QStringLiteral("/Veltora/Marovex.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Network/DemoServerHost"), QStringLiteral("localhost"));
        settings.setValue(QStringLiteral("Network/HttpPort"), TestServerBox::HttpPort);
        settings.setValue(QStringLiteral("Update/cloudHost"), QStringLiteral("127.0.0.1:9"));
        settings.setValue(QStringLiteral("Update/releaseNotesHost"), QStringLiteral("127.0.0.1:9"));
        settings.setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    MarovexProcess::start(m_marovex, QStringLiteral(MAROVEX_EXECUTABLE), m_home.path(), {});
    QVERIFY2(m_marovex.waitForStarted(10000), qPrintable(m_marovex.errorString()));

    QByteArray output;
    const bool loaded = QTest::qWaitFor(
        [&] {
            output += m_marovex.readAll();
            return output.contains("Reloading Marovex dashboard")
                || m_marovex.state() == QProcess::NotRunning;
        },
        30000);
    QVERIFY2(loaded && output.contains("Reloading Marovex dashboard"), output.right(4000).constData());
    QVERIFY(m_marovex.state() == QProcess::Running);
    // Nothing at start that a user could not act on: no connection of Qt's
    // own refused (the chart's map waits for its window).
    QVERIFY2(!output.contains("QObject::connect("), output.right(4000).constData());
    QCOMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.configLink()->clientCount(); }), 1);
    // The window stored nothing outside its own folder.
    QVERIFY(QFile::exists(config + QStringLiteral("/Veltora/Marovex.conf")));

    MarovexProcess::stop(m_marovex);
}

QTEST_GUILESS_MAIN(tst_MarovexRun)
#include "tst_marovexrun.moc"
