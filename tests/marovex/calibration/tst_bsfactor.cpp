#include "bsfactor.h"

#include "busservice.h"
#include "distancerun.h"

#include "logcapture.h"
#include "manualcalibrationclock.h"
#include "messageboxcatcher.h"
#include "pagefixture.h"
#include "rundriver.h"
#include "sogrun.h"
#include "testaddresses.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

#include <cmath>

using nlohmann::json;

namespace {

QString runFile(const char *name)
{
    return QDir(QStringLiteral(VELTORA_RUNS_DIR)).filePath(QLatin1String(name));
}

// A steady run of one sensor (51): speed through water, the factor on the
// sensor's raw speed and the current along the course.
QByteArray steadyRun(double stw, double sensorFactor, double drift)
{
    return QStringLiteral(R"({"stepMs": 100, "sensors": {"wind": 1, "boatspeed": [51]},
        "legs": [{"duration": 30, "twd": 90, "tws": 8, "heading": 0, "stw": %1, "heel": 0,
                  "current": {"set": %2, "drift": %3}, "errors": {"bs": {"51": %4}}}]})")
        .arg(stw)
        .arg(drift < 0 ? 180 : 0)
        .arg(std::fabs(drift))
        .arg(sensorFactor)
        .toUtf8();
}

} // namespace

// The boatspeed factor window and its SOG run, sailed through the
// simulator's run player on a clock that moves only with the run.
class tst_BSFactor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void freshWindow();
    void sogRun_data();
    void sogRun();
    void sogRange_data();
    void sogRange();
    void sensorHeardLate();
    void factorNotStored();
    void closedWithTimersDue();
    void distanceRun();
    void distanceRunProcedure();

private:
    json correction(const char *key) { return m_pages.config("corrections").value(key, json()); }

    PageFixture m_pages;
};

void tst_BSFactor::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::BoatspeedRuns)));
}

void tst_BSFactor::init()
{
    m_pages.link().reset();
}

void tst_BSFactor::cleanupTestCase()
{
    m_pages.stop();
}

void tst_BSFactor::freshWindow()
{
    BSFactor window(51, 52, nullptr);
    QCOMPARE(window.methodChoice()->currentText(), QStringLiteral("GPS Speed over Ground Calibration"));
    QCOMPARE(window.methodChoice()->count(), 2);
    QCOMPARE(window.runs()->currentWidget(), window.sogRun());
    QCOMPARE(window.sogRun()->acceptButton()->text(), QStringLiteral("Accept Factors"));
    QVERIFY(!window.sogRun()->acceptButton()->isEnabled());
    auto *picture = window.distanceRun()->findChild<QLabel *>(QStringLiteral("picture"));
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(493, 300));
    BSFactor single(51, nullptr);
    QCOMPARE(single.sogRun()->acceptButton()->text(), QStringLiteral("Accept Factor"));
    QVERIFY(single.sogRun()->valueLabel(1)->isHidden());
    QVERIFY(single.sogRun()->valueLabel(4)->isHidden());
}

void tst_BSFactor::sogRun_data()
{
    QTest::addColumn<QList<int>>("sensors");
    QTest::addColumn<double>("starboard");
    QTest::newRow("port and starboard") << QList<int> {51, 52} << 1.146;
    QTest::newRow("one sensor") << QList<int> {51} << 1.10;
}

void tst_BSFactor::sogRun()
{
    QFETCH(QList<int>, sensors);
    QFETCH(double, starboard);
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    auto window = sensors.size() == 2 ? std::make_unique<BSFactor>(sensors[0], sensors[1], nullptr)
                                      : std::make_unique<BSFactor>(sensors[0], nullptr);
    SOGRun *run = window->sogRun();
    QVERIFY(driver.attach(window.get()));
    QVERIFY(driver.load(runFile("sog-run.json")));

    // Not before the three windows are full.
    QVERIFY(driver.runTo(14.5));
    QVERIFY(!run->acceptButton()->isEnabled());
    QVERIFY(driver.runTo(19.5));
    QVERIFY(run->acceptButton()->isEnabled());
    QCOMPARE(run->valueLabel(0)->text(), QStringLiteral("Raw Sensor Boatspeed (15 seconds average): 5.00kn"));
    QCOMPARE(run->valueLabel(2)->text(), QStringLiteral("GPS Speed over Ground (15 seconds average): 5.50kn"));
    QCOMPARE(run->valueLabel(3)->text(), QStringLiteral("Calculated factor for this sensor: 1.10"));
    // The GPS dropout starts the SOG window over.
    QVERIFY(driver.runTo(22.0));
    QVERIFY(!run->acceptButton()->isEnabled());
    QVERIFY(driver.runTo(37.0));
    QVERIFY(!run->acceptButton()->isEnabled());
    QVERIFY(driver.runTo(39.0));
    QVERIFY(run->acceptButton()->isEnabled());

    MessageBoxCatcher boxes;
    run->acceptButton()->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Calibration Factors"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Factor for boatspeed sensor applied!"));
    const json port = correction("51:13");
    QVERIFY2(std::fabs(port["k"].get<double>() - 1.10) < 0.001, port.dump().c_str());
    QCOMPARE(port["d"].get<double>(), 0.0);
    const json other = correction(sensors.size() == 2 ? "52:13" : "51:13");
    QVERIFY2(std::fabs(other["k"].get<double>() - starboard) < 0.001, other.dump().c_str());
    QCOMPARE(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).size(), 2);
}

void tst_BSFactor::sogRange_data()
{
    QTest::addColumn<double>("stw");
    QTest::addColumn<double>("sensorFactor");
    QTest::addColumn<double>("drift");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("2.99") << 2.0 << 1.0 << 3.98 << true;
    QTest::newRow("0.3") << 10.0 << 1.0 << -7.0 << true;
    QTest::newRow("3.01") << 1.0 << 1.0 << 2.01 << false;
    QTest::newRow("0.29") << 10.0 << 1.0 << -7.1 << false;
    QTest::newRow("negative speed") << 5.0 << -1.0 << 0.0 << false;
    QTest::newRow("zero speed") << 5.0 << 0.0 << 0.0 << false;
}

void tst_BSFactor::sogRange()
{
    QFETCH(double, stw);
    QFETCH(double, sensorFactor);
    QFETCH(double, drift);
    QFETCH(bool, accepted);
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    BSFactor window(51, nullptr);
    SOGRun *run = window.sogRun();
    QVERIFY(driver.attach(&window));
    QVERIFY(driver.loadRun(steadyRun(stw, sensorFactor, drift)));
    QVERIFY(driver.runTo(16));
    QVERIFY(run->acceptButton()->isEnabled());

    MessageBoxCatcher boxes;
    run->acceptButton()->click();
    QCOMPARE(boxes.boxes.size(), 1);
    if (accepted) {
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).size(), 2);
        return;
    }
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Error Port Sensor"));
    QVERIFY(boxes.boxes[0].text.startsWith(QStringLiteral(
        "Calculated Factors out of range, check sensor installation. Problem: Port Factor is calculated to be ")));
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    QVERIFY(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).isEmpty());
    if (sensorFactor == 0.0)
        QCOMPARE(run->valueLabel(3)->text(), QStringLiteral("Calculated factor for this sensor: - -"));
}

void tst_BSFactor::sensorHeardLate()
{
    // Sensor 52 is heard only from 5 s on: its window holds no zeros from
    // before, and accepting waits until it is full.
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    BSFactor window(51, 52, nullptr);
    SOGRun *run = window.sogRun();
    QVERIFY(driver.attach(&window));
    QVERIFY(driver.loadRun(QByteArrayLiteral(R"({"stepMs": 100, "sensors": {"wind": 1, "boatspeed": [51]},
        "legs": [{"duration": 40, "twd": 90, "tws": 8, "heading": 0, "stw": 5, "heel": 0,
                  "current": {"set": 0, "drift": 0.5}}]})")));
    const auto stepTo = [&](double seconds) {
        while (driver.time() < seconds - 1e-9) {
            if (driver.time() >= 5.0 - 1e-9) {
                m_pages.link().sim().run([](ServerBoxSim &sim) {
                    sim.bus()->setRawValue(52, 13, 5 * 1852.0 / 3600.0);
                    sim.bus()->publishRawValue(52, 13);
                });
            }
            if (!driver.step())
                return false;
        }
        return true;
    };
    QVERIFY(stepTo(19));
    QVERIFY(!run->acceptButton()->isEnabled());
    QCOMPARE(run->valueLabel(1)->text(),
             QStringLiteral("Raw Starboard Sensor Boatspeed (15 seconds average): 5.00kn"));
    QVERIFY(stepTo(21));
    QVERIFY(run->acceptButton()->isEnabled());
    QVERIFY(std::fabs(run->starboardFactor() - 1.1) < 0.001);
}

void tst_BSFactor::factorNotStored()
{
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    BSFactor window(51, nullptr);
    QVERIFY(driver.attach(&window));
    QVERIFY(driver.loadRun(steadyRun(5.0, 1.0, 0.5)));
    QVERIFY(driver.runTo(16));
    m_pages.link().failNext(QStringLiteral("writeSensorCorrection"), -1);
    MessageBoxCatcher boxes;
    window.sogRun()->acceptButton()->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Calibration Factors"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Factor NOT applied: the server does not hold the new factor."));
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
}

void tst_BSFactor::closedWithTimersDue()
{
    ManualCalibrationClock clock;
    auto window = std::make_unique<BSFactor>(51, 52, nullptr);
    QPointer<SOGRun> run = window->sogRun();
    clock.advance(250);
    window.reset();
    QVERIFY(run.isNull());
    clock.advance(1000); // nothing left to fire
}

void tst_BSFactor::distanceRun()
{
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    BSFactor window(51, 52, nullptr);
    DistanceRun *run = window.distanceRun();
    QVERIFY(driver.attach(&window));
    QVERIFY(driver.load(runFile("distance-run.json")));
    MessageBoxCatcher boxes;
    const auto logOf = [run](int side, int leg) {
        return run->runLabel(side, leg)->text().section(QLatin1Char(' '), 0, 0).toDouble();
    };

    // The sensors were silent on the way to mark 1: that time does not count.
    QVERIFY(driver.runTo(300));
    run->startButton()->click();
    QCOMPARE(run->startButton()->text(), QStringLiteral("End Run 1"));
    QVERIFY(!run->distanceBox()->isEnabled());
    QVERIFY(driver.runTo(660));
    run->startButton()->click();
    QCOMPARE(run->startButton()->text(), QStringLiteral("Start Run 2"));
    QVERIFY2(std::fabs(logOf(0, 0) - 0.45) < 0.003, qPrintable(run->runLabel(0, 0)->text()));
    QVERIFY(std::fabs(logOf(1, 0) - 0.45) < 0.003);

    // Ten seconds without a raw value in run 2: the run starts over.
    run->startButton()->click();
    QVERIFY(driver.runTo(780));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Error"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Port or Starboard log error, check sensors"));
    QCOMPARE(run->state(), 0);
    QCOMPARE(run->startButton()->text(), QStringLiteral("Start Run 1"));
    QVERIFY(run->runLabel(0, 0)->text().isEmpty());
    QVERIFY(run->distanceBox()->isEnabled());

    // Three clean runs.
    QVERIFY(driver.runTo(1020));
    for (double end : {1380.0, 1740.0, 2100.0}) {
        run->startButton()->click();
        QVERIFY(driver.runTo(end));
        run->startButton()->click();
    }
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(run->startButton()->text(), QStringLiteral("Run Finished"));
    QVERIFY(!run->startButton()->isEnabled());
    QVERIFY(run->acceptButton()->isEnabled());
    QCOMPARE(run->factorLabel(0)->text(), QStringLiteral("Calculated factor Port: 1.11"));
    QCOMPARE(run->factorLabel(1)->text(), QStringLiteral("Calculated factor Starboard: 1.11"));
    run->acceptButton()->click();
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes[1].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes[1].text, QStringLiteral("Factor for boatspeed sensor applied!"));
    for (const char *key : {"51:13", "52:13"}) {
        const json stored = correction(key);
        QVERIFY2(std::fabs(stored["k"].get<double>() - 1 / 0.9) < 0.01, stored.dump().c_str());
        QCOMPARE(stored["d"].get<double>(), 0.0);
    }
}

void tst_BSFactor::distanceRunProcedure()
{
    // No raw values at all: the log test fails the first run; the methods
    // keep their state while the other one is shown.
    ManualCalibrationClock clock;
    BSFactor window(53, nullptr);
    DistanceRun *run = window.distanceRun();
    QCOMPARE(run->skipButton()->text(), QStringLiteral("Cancel calibration run"));
    window.methodChoice()->setCurrentIndex(1);
    emit window.methodChoice()->activated(1);
    QCOMPARE(window.runs()->currentWidget(), run);
    run->startButton()->click();
    emit window.methodChoice()->activated(0);
    emit window.methodChoice()->activated(1);
    QCOMPARE(run->startButton()->text(), QStringLiteral("End Run 1"));
    clock.advance(60000);
    MessageBoxCatcher boxes;
    run->startButton()->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Port or Starboard log error, check sensors"));
    QCOMPARE(run->state(), 0);
    QVERIFY(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).isEmpty());
    // The second button during a run starts the procedure over.
    run->startButton()->click();
    run->skipButton()->click();
    QCOMPARE(run->startButton()->text(), QStringLiteral("Start Run 1"));
    QVERIFY(run->distanceBox()->isEnabled());
}

QTEST_MAIN(tst_BSFactor)
#include "tst_bsfactor.moc"
