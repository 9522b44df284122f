/*
 * Drives the boatspeed factor window through whole calibration runs against a simulated server
 * box, and checks its buttons, labels, message boxes and the sensor corrections it writes. Each
 * case builds a ManualCalibrationClock and a RunDriver over the fixture's simulator, then attaches
 * the window. It loads a run script, either a file or JSON made by the helpers below, and advances
 * it to set times with runTo or step. MessageBoxCatcher records each box raised while it lives.
 * Written corrections are read back through the shared PageFixture, either from its "corrections"
 * config or from its settledCalls log.
 */
#include "marovextestmain.h"
#include "bsfactor.h"

#include "busservice.h"
#include "livevalueservice.h"
#include "distancerun.h"

#include "jsoncompare.h"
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
    // Resolves a run script by name in the directory fixed at build time by VELTORA_RUNS_DIR.
    return QDir(QStringLiteral(VELTORA_RUNS_DIR)).filePath(QLatin1String(name));
}

// A steady run of one sensor (51): speed through water, the factor on the
// sensor's raw speed and the current along the course.
QByteArray steadyRun(double stw, double sensorFactor, double drift, double seconds = 30)
{
    // A negative drift becomes set 180 with its absolute value, else set 0. With heading 0, set 0
    // adds the drift to speed over ground and set 180 takes it off, so stw 10 with drift -7 gives
    // 3 kn over ground. The sensor factor goes only into sensor 51's error entry.
    return QStringLiteral(R"({"stepMs": 100, "sensors": {"wind": 1, "boatspeed": [51]},
        "legs": [{"duration": %5, "twd": 90, "tws": 8, "heading": 0, "stw": %1, "heel": 0,
                  "current": {"set": %2, "drift": %3}, "errors": {"bs": {"51": %4}}}]})")
        .arg(stw)
        .arg(drift < 0 ? 180 : 0)
        .arg(std::fabs(drift))
        .arg(sensorFactor)
        .arg(seconds)
        .toUtf8();
}

// The two-sensor window for two sensors, else the one-sensor window.
std::unique_ptr<BSFactor> factorWindow(const QList<int> &sensors)
{
    return sensors.size() == 2 ? std::make_unique<BSFactor>(sensors[0], sensors[1], nullptr)
                               : std::make_unique<BSFactor>(sensors[0], nullptr);
}

// Three runs of 0.5 nm between the marks at 5 kn through still water, one
// raw value a second from each of the sensors; `lastSilence` seconds at the
// end of run 3 without one.
QByteArray markRuns(const QList<int> &sensors, int lastSilence)
{
    QStringList ids;
    for (int id : sensors)
        ids << QString::number(id);
    QString third = QStringLiteral(R"({"distance": 0.5, "heading": 90})");
    // At 5 kn a 0.5 nm run takes 0.1 h, that is 360 s. With a silence, the third run is split into
    // 360 - lastSilence seconds of sailing and lastSilence seconds of rawGap: 130 gives 230 s,
    // then 130 s.
    if (lastSilence > 0)
        third = QStringLiteral(R"({"duration": %1, "heading": 90}, {"duration": %2, "rawGap": true})")
                    .arg(360 - lastSilence)
                    .arg(lastSilence);
    // The runs alternate heading 90, 270, 90 and end at 360, 720 and 1080 s, the times
    // distanceRunEnds stops at.
    return QStringLiteral(R"({"stepMs": 1000, "sensors": {"wind": 1, "boatspeed": [%1]},
        "legs": [{"distance": 0.5, "twd": 0, "tws": 8, "heading": 90, "stw": 5, "heel": 0},
                 {"distance": 0.5, "heading": 270}, %2]})")
        .arg(ids.join(QLatin1Char(',')), third)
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
    void factorReadBack_data();
    void factorReadBack();
    void sogRepliesStop();
    void closedWithTimersDue();
    void distanceRun();
    void distanceRunProcedure();
    void distanceRunEnds_data();
    void distanceRunEnds();

private:
    // Reads one stored correction, such as "51:13", from the fixture's "corrections" config; a
    // missing key yields a null json.
    json correction(const char *key) { return m_pages.config("corrections").value(key, json()); }

    // Shared by every case: started once in initTestCase, reset per case in init and stopped in
    // cleanupTestCase.
    PageFixture m_pages;
};

void tst_BSFactor::initTestCase()
{
    // Every case depends on the fixture reaching this host, so a failed start stops the whole
    // test.
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::BoatspeedRuns)));
}

void tst_BSFactor::init()
{
    // Resets the fixture's link before each case, as several cases set faults or failures on it.
    m_pages.link().reset();
    // Live values answered again after a case that silenced them.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.liveValues()->setFault(LiveValueService::Fault()); });
}

void tst_BSFactor::cleanupTestCase()
{
    m_pages.stop();
}

void tst_BSFactor::freshWindow()
{
    // Built with no run attached: checks only the starting state, with the SOG method shown first
    // out of two and Accept off.
    BSFactor window(51, 52, nullptr);
    QCOMPARE(window.methodChoice()->currentText(), QStringLiteral("GPS Speed over Ground Calibration"));
    QCOMPARE(window.methodChoice()->count(), 2);
    QCOMPARE(window.runs()->currentWidget(), window.sogRun());
    QCOMPARE(window.sogRun()->acceptButton()->text(), QStringLiteral("Accept Factors"));
    QVERIFY(!window.sogRun()->acceptButton()->isEnabled());
    // The distance run page's picture label must carry a pixmap of 493 by 300.
    auto *picture = window.distanceRun()->findChild<QLabel *>(QStringLiteral("picture"));
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(493, 300));
    // With one sensor the button text is singular and the labels at index 1 and 4 are hidden.
    BSFactor single(51, nullptr);
    QCOMPARE(single.sogRun()->acceptButton()->text(), QStringLiteral("Accept Factor"));
    QVERIFY(single.sogRun()->valueLabel(1)->isHidden());
    QVERIFY(single.sogRun()->valueLabel(4)->isHidden());
}

void tst_BSFactor::sogRun_data()
{
    QTest::addColumn<QList<int>>("sensors");
    QTest::addColumn<double>("starboard");
    // Starboard factor expected in the two-sensor row. With one sensor the second read is again
    // "51:13", so it equals the port 1.10, that is 5.50 kn over ground divided by 5.00 kn raw.
    QTest::newRow("port and starboard") << QList<int> {51, 52} << 1.146;
    QTest::newRow("one sensor") << QList<int> {51} << 1.10;
}

void tst_BSFactor::sogRun()
{
    QFETCH(QList<int>, sensors);
    QFETCH(double, starboard);
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    const auto window = factorWindow(sensors);
    SOGRun *run = window->sogRun();
    QVERIFY(driver.attach(window.get()));
    QVERIFY(driver.load(runFile("sog-run.json")));

    // Not before the three windows are full.
    QVERIFY(driver.runTo(14.5));
    QVERIFY(!run->acceptButton()->isEnabled());
    // At 14.5 s the 15 s averages are not yet full; by 19.5 s they are, and the labels give 5.50 /
    // 5.00 = 1.10.
    QVERIFY(driver.runTo(19.5));
    QVERIFY(run->acceptButton()->isEnabled());
    QCOMPARE(run->valueLabel(0)->text(), QStringLiteral("Raw Sensor Boatspeed (15 seconds average): 5.00kn"));
    QCOMPARE(run->valueLabel(2)->text(), QStringLiteral("GPS Speed over Ground (15 seconds average): 5.50kn"));
    QCOMPARE(run->valueLabel(3)->text(), QStringLiteral("Calculated factor for this sensor: 1.10"));
    // The GPS dropout starts the SOG window over.
    QVERIFY(driver.runTo(22.0));
    QVERIFY(!run->acceptButton()->isEnabled());
    // Still off at 37 s and on by 39 s: after the dropout the SOG average needs a full 15 s again,
    // not just a fresh sample.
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
    // The port correction must hold k within 0.001 of 1.10 and d exactly 0.
    const json port = correction("51:13");
    QVERIFY2(std::fabs(port["k"].get<double>() - 1.10) < 0.001, port.dump().c_str());
    QCOMPARE(port["d"].get<double>(), 0.0);
    const json other = correction(sensors.size() == 2 ? "52:13" : "51:13");
    QVERIFY2(std::fabs(other["k"].get<double>() - starboard) < 0.001, other.dump().c_str());
    // Two writes in both rows, even with one sensor.
    QCOMPARE(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).size(), 2);
}

void tst_BSFactor::sogRange_data()
{
    QTest::addColumn<double>("stw");
    QTest::addColumn<double>("sensorFactor");
    QTest::addColumn<double>("drift");
    QTest::addColumn<bool>("accepted");
    // Each row name is the factor produced, speed over ground divided by raw speed. 2 + 3.98 =
    // 5.98 over 2 gives 2.99, and 10 - 7 = 3 over 10 gives 0.3; both are accepted. 3.01 and 0.29,
    // just outside them, are refused. A sensor factor of -1 or 0 makes the raw speed negative or
    // zero, and that is refused too.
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
    // 16 s of 100 ms steps fills the 15 s windows, so Accept is on in every row.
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
    // A refusal is one Critical box offering only Cancel, and nothing is written.
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Error Port Sensor"));
    QVERIFY(boxes.boxes[0].text.startsWith(QStringLiteral(
        "Calculated Factors out of range, check sensor installation. Problem: Port Factor is calculated to be ")));
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    QVERIFY(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).isEmpty());
    // A zero raw speed leaves no factor to show, so the label reads "- -".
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
    // Steps the run itself so that, from 5 s on, sensor 52's raw value is set and published before
    // every step. 5 kn is 5 * 1852 / 3600, about 2.572 m/s. The 1e-9 margins keep floating-point
    // step times from falling just short of a bound.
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
    // At 19 s sensor 52 has only 14 s of data, so Accept stays off although its average already
    // reads 5.00.
    QVERIFY(stepTo(19));
    QVERIFY(!run->acceptButton()->isEnabled());
    QCOMPARE(run->valueLabel(1)->text(),
             QStringLiteral("Raw Starboard Sensor Boatspeed (15 seconds average): 5.00kn"));
    // By 21 s sensor 52 has 16 s of data. Its factor is 5.5 / 5.0 = 1.1, because the run's 0.5 kn
    // drift lifts speed over ground to 5.5.
    QVERIFY(stepTo(21));
    QVERIFY(run->acceptButton()->isEnabled());
    QVERIFY(std::fabs(run->starboardFactor() - 1.1) < 0.001);
}

void tst_BSFactor::factorReadBack_data()
{
    QTest::addColumn<bool>("lost"); // the writes get lost, else the box stores single precision
    QTest::addColumn<bool>("applied");
    QTest::newRow("writes lost") << true << false;
    // What the box answers differs from the double written in the eighth
    // digit: that is the factor applied.
    QTest::newRow("stored as float") << false << true;
}

void tst_BSFactor::factorReadBack()
{
    QFETCH(bool, lost);
    QFETCH(bool, applied);
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    BSFactor window(51, nullptr);
    QVERIFY(driver.attach(&window));
    QVERIFY(driver.loadRun(steadyRun(5.0, 1.0, 0.5)));
    QVERIFY(driver.runTo(16));
    if (lost) {
        // Makes writeSensorCorrection fail, so the read-back cannot find the new factor.
        m_pages.link().failNext(QStringLiteral("writeSensorCorrection"), -1);
    } else {
        // Answers getSensorCorrection with the factor cut to float. The QVERIFY makes sure the two
        // values really differ, so the row shows that a single-precision answer still counts as
        // applied.
        const double factor = window.sogRun()->portFactor();
        const float stored = float(factor);
        QVERIFY(double(stored) != factor);
        RpcDispatcher::Fault fault;
        fault.kind = RpcDispatcher::Fault::Result;
        fault.result = json {{"k", stored}, {"d", 0.0f}};
        m_pages.link().setFault(QStringLiteral("getSensorCorrection"), fault);
    }
    MessageBoxCatcher boxes;
    window.sogRun()->acceptButton()->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Calibration Factors"));
    if (applied) {
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Factor for boatspeed sensor applied!"));
        return;
    }
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    // A factor that cannot be read back is reported as not applied, with only Cancel offered.
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Factor NOT applied: the server does not hold the new factor."));
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
}

void tst_BSFactor::sogRepliesStop()
{
    // The box stops answering for the live values while the sensor's raw
    // speed goes on: the SOG window grows stale and Accept goes off.
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    BSFactor window(51, nullptr);
    SOGRun *run = window.sogRun();
    QVERIFY(driver.attach(&window));
    QVERIFY(driver.loadRun(steadyRun(5.0, 1.0, 0.5, 40)));
    QVERIFY(driver.runTo(16));
    QVERIFY(run->acceptButton()->isEnabled());
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        LiveValueService::Fault silence;
        silence.kind = LiveValueService::Fault::Silence;
        sim.liveValues()->setFault(silence);
    });
    // The silenced service sends no replies, so the driver is told not to expect any while it
    // steps.
    driver.setRepliesExpected(false);
    QVERIFY(driver.runTo(30));
    QVERIFY(run->acceptButton()->isEnabled()); // 14 s old: still within the window's span
    // Silenced at 16 s, the last SOG sample passes the window's 15 s span between 30 and 32 s.
    QVERIFY(driver.runTo(32));
    QVERIFY(!run->acceptButton()->isEnabled());
    QCOMPARE(run->valueLabel(3)->text(), QStringLiteral("Calculated factor for this sensor: - -"));
    // Calling writeFactors directly, past the disabled button, still writes nothing once the
    // factor is gone.
    run->writeFactors();
    QVERIFY(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).isEmpty());
}

void tst_BSFactor::closedWithTimersDue()
{
    ManualCalibrationClock clock;
    auto window = std::make_unique<BSFactor>(51, 52, nullptr);
    QPointer<SOGRun> run = window->sogRun();
    // Moves the clock 250 ms with no run attached, then destroys the window while its timers are
    // still pending on this clock. The QPointer shows that the SOG page went with it.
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
    // Reads a run label's log distance as the first space-separated word of its text, for side 0
    // or 1 and the given leg.
    const auto logOf = [run](int side, int leg) {
        return run->runLabel(side, leg)->text().section(QLatin1Char(' '), 0, 0).toDouble();
    };

    // The sensors were silent on the way to mark 1: that time does not count.
    QVERIFY(driver.runTo(300));
    // Run 1 starts only at 300 s, after the silent approach; starting it locks the distance box.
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
    // The gap resets the whole procedure: state 0, run 1 again, labels cleared and distance
    // editable.
    QCOMPARE(run->state(), 0);
    QCOMPARE(run->startButton()->text(), QStringLiteral("Start Run 1"));
    QVERIFY(run->runLabel(0, 0)->text().isEmpty());
    QVERIFY(run->distanceBox()->isEnabled());

    // Three clean runs.
    QVERIFY(driver.runTo(1020));
    // Three 360 s runs from 1020 s, ending at 1380, 1740 and 2100 s; the box count staying at 1
    // shows that none of them raised an error.
    for (double end : {1380.0, 1740.0, 2100.0}) {
        run->startButton()->click();
        QVERIFY(driver.runTo(end));
        run->startButton()->click();
    }
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(run->startButton()->text(), QStringLiteral("Run Finished"));
    QVERIFY(!run->startButton()->isEnabled());
    QVERIFY(run->acceptButton()->isEnabled());
    // 1.11 is 1/0.9 to two places, the same value each stored k is checked against to within 0.01.
    QCOMPARE(run->factorLabel(0)->text(), QStringLiteral("Calculated factor Port: 1.11"));
    QCOMPARE(run->factorLabel(1)->text(), QStringLiteral("Calculated factor Starboard: 1.11"));
    run->acceptButton()->click();
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes[1].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes[1].text, QStringLiteral("Factor for boatspeed sensor applied!"));
    // Each of the two sensors gets its own correction.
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
    // No run is attached, so sensor 53 never sends a raw value.
    BSFactor window(53, nullptr);
    DistanceRun *run = window.distanceRun();
    QCOMPARE(run->skipButton()->text(), QStringLiteral("Cancel calibration run"));
    // QComboBox emits activated only on a user's choice, so the test sets the index and emits the
    // signal itself to switch pages.
    window.methodChoice()->setCurrentIndex(1);
    emit window.methodChoice()->activated(1);
    QCOMPARE(window.runs()->currentWidget(), run);
    run->startButton()->click();
    // Switching to SOG and back keeps run 1 going.
    emit window.methodChoice()->activated(0);
    emit window.methodChoice()->activated(1);
    QCOMPARE(run->startButton()->text(), QStringLiteral("End Run 1"));
    // 60 s pass with no raw value, so ending run 1 fails the log check.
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

void tst_BSFactor::distanceRunEnds_data()
{
    QTest::addColumn<QList<int>>("sensors");
    QTest::addColumn<int>("lastSilence"); // seconds without raw values at the end of run 3
    QTest::addColumn<double>("distance");
    QTest::addColumn<QString>("title"); // of the box after "End Run 3", empty: the factors are shown
    QTest::addColumn<QString>("text");

    const QString gap = QStringLiteral("Port or Starboard log error, check sensors");
    // 130 s of silence is far beyond the 10 s gap that makes a run fail.
    QTest::newRow("both sensors silent for the last 130 s")
        << QList<int> {51, 52} << 130 << 0.5 << QStringLiteral("Error") << gap;
    QTest::newRow("one sensor with data") << QList<int> {51} << 0 << 0.5 << QString() << QString();
    QTest::newRow("factor out of range")
        << QList<int> {51, 52} << 0 << 0.1 << QStringLiteral("Error Port Sensor")
        << QStringLiteral("Calculated Factors out of range, check sensor installation and Calibration Run "
                          "Distance.Problem: Port Factor is calculated to be 0.2");
}

void tst_BSFactor::distanceRunEnds()
{
    QFETCH(QList<int>, sensors);
    QFETCH(int, lastSilence);
    QFETCH(double, distance);
    QFETCH(QString, title);
    QFETCH(QString, text);
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    const auto window = factorWindow(sensors);
    DistanceRun *run = window->distanceRun();
    QVERIFY(driver.attach(window.get()));
    QVERIFY(driver.loadRun(markRuns(sensors, lastSilence)));
    // The factor is this distance divided by the logged distance: 0.5 / 0.5 gives 1.00, and 0.1 /
    // 0.5 gives the 0.2 of the out-of-range row.
    run->distanceBox()->setValue(distance);
    MessageBoxCatcher boxes;
    // The run ends match the 360 s leg times from markRuns.
    for (double end : {360.0, 720.0, 1080.0}) {
        run->startButton()->click();
        QVERIFY(driver.runTo(end));
        run->startButton()->click();
    }
    if (!title.isEmpty()) {
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.boxes[0].title, title);
        QVERIFY2(boxes.boxes[0].text.startsWith(text), qPrintable(boxes.boxes[0].text));
        QCOMPARE(run->state(), 0);
        QVERIFY(!run->acceptButton()->isEnabled());
        // Calling writeFactors directly after a failed procedure must write nothing.
        run->writeFactors();
        QVERIFY(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).isEmpty());
        return;
    }
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(run->startButton()->text(), QStringLiteral("Run Finished"));
    QCOMPARE(run->factorLabel(0)->text(), QStringLiteral("Calculated factor Port: 1.00"));
    run->acceptButton()->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Factor for boatspeed sensor applied!"));
    const QVector<RpcDispatcher::Call> writes = m_pages.settledCalls(QStringLiteral("writeSensorCorrection"));
    QCOMPARE(writes.size(), 2);
    // With one sensor both writes go to sensor 51 and carry the same k.
    for (const RpcDispatcher::Call &call : writes) {
        QCOMPARE(call.params["sensorID"], json(51));
        QCOMPARE(call.params["correction"]["k"], writes[0].params["correction"]["k"]);
    }
    const json stored = correction("51:13");
    QVERIFY2(std::fabs(stored["k"].get<double>() - 1.0) < 0.01, stored.dump().c_str());
    QCOMPARE(stored["d"].get<double>(), 0.0);
}

// Expands to the runner's main for this class; the moc include below supplies the meta-object code
// for the Q_OBJECT class defined in this .cpp.
MAROVEX_TEST_MAIN(tst_BSFactor)
#include "tst_bsfactor.moc"
