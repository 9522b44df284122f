/*
 * Tests the attitude calibration page against a simulated server box through PageFixture. init
 * resets the link and reseeds the box: configuration 7 is added to sensor 4's list, configuration
 * 7's settings are replaced, and heel and trim corrections are set for sensors 36 and 4, so every
 * test starts from the same state. Each test then opens the page fresh, drives its editors or
 * buttons and checks two things: what the widgets show, and what the box stored. settledWrites
 * counts the writes the page made, which is how tests prove that reading and showing alone never
 * write.
 */
#include "marovextestmain.h"
#include "attitudecalibration.h"
#include "globalstate.h"
#include "installationpages.h"
#include "jsoncompare.h"
#include "livelines.h"
#include "logcapture.h"
#include "pagefixture.h"
#include "sensorconfigcombobox2.h"
#include "testaddresses.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using nlohmann::json;

// The page "attitude" opened by name against the simulated server box:
// configurations 7, 10 and 16, the corrections (sensor, 22), (sensor, 23) and
// the heading sensor's (sensor, 17).
class tst_AttitudeCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openingWritesNothing();
    void sensorChangeShowsItsOffsets();
    void offsetsWrite();
    void headingOffset_data();
    void headingOffset();
    void storedAngles_data();
    void storedAngles();
    void motionCompensationRows_data();
    void motionCompensationRows();
    void failedReadLeavesEditorsDisabled();
    void liveLines();

private:
    // Looks the page up by its name "attitude" through the fixture and returns it already cast.
    AttitudeCalibration *open() { return m_pages.open<AttitudeCalibration>(QStringLiteral("attitude")); }
    // Replaces the configuration's whole settings object in the box, so any key not passed is gone
    // afterwards rather than kept.
    void store(int configID, const json &settings)
    {
        m_pages.link().sim().run([configID, settings](ServerBoxSim &sim) {
            sim.rpc()->config()["settings"][std::to_string(configID)] = settings;
        });
    }
    // Stores a correction under a key such as "36:22" with factor k pinned to 1.0, so only the
    // offset d varies; the page's heel and trim editors show that d.
    void correct(const char *key, double d)
    {
        m_pages.link().sim().run([key, d](ServerBoxSim &sim) {
            sim.rpc()->config()["corrections"][key] = {{"k", 1.0}, {"d", d}};
        });
    }
    // Reads one configuration's settings back from the box as it holds them now.
    json stored(int configID) { return m_pages.config("settings")[std::to_string(configID)]; }

    PageFixture m_pages;
};

void tst_AttitudeCalibration::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::AttitudePage)));
    registerInstallationPages();
}

void tst_AttitudeCalibration::init()
{
    // The link is reset before each test and the box state below is seeded again.
    m_pages.link().reset();
    // A second attitude sensor: the motion compass (4).
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // Adding 7 to sensor 4's configIDs makes sensor 4 a choice in configuration 7's sensor
        // combo, which sensorChangeShowsItsOffsets picks by findData(4).
        for (json &sensor : sim.rpc()->config()["sensors"]) {
            if (sensor["sensorId"] == 4)
                sensor["configIDs"].push_back(7);
        }
    });
    // Sensor 36, azimuth 4.5 and gyro delay 2 are the values openingWritesNothing expects to see.
    store(7, {{"sensor", 36}, {"azimuth", 4.5}, {"gyro_delay", 2}});
    // Per the expectations below, key 22 feeds the heel editor (36:22 shows 1.5) and key 23 the
    // trim editor (36:23 shows -0.5).
    correct("36:22", 1.5);
    correct("36:23", -0.5);
    correct("4:22", 2.5);
    correct("4:23", 0.7);
    // An empty feature list keeps the motion-compensation rows hidden unless a test turns them on.
    GlobalState::instance()->setFeatures({});
}

void tst_AttitudeCalibration::cleanupTestCase()
{
    m_pages.stop();
}

void tst_AttitudeCalibration::openingWritesNothing()
{
    auto *page = open();
    QCOMPARE(page->sensor()->sensorId(), 36);
    QCOMPARE(page->heel()->value(), 1.5);
    QCOMPARE(page->trim()->value(), -0.5);
    QCOMPARE(page->azimuth()->value(), 4.5);
    QCOMPARE(page->delay()->value(), 2);
    // Rate gyro 37 is not seeded by init; it comes from the box's own state.
    QCOMPARE(page->gyro()->sensorId(), 37);
    // Opening only reads, so no write may have settled.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_AttitudeCalibration::sensorChangeShowsItsOffsets()
{
    auto *page = open();
    // Picking sensor 4 switches the offset editors to that sensor's corrections, 2.5 and 0.7.
    page->sensor()->setCurrentIndex(page->sensor()->findData(4));
    QCOMPARE(page->heel()->value(), 2.5);
    QCOMPARE(page->trim()->value(), 0.7);
    // Only the choice itself was written.
    const auto writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    // The new offsets come from reads, so the single write is the sensor choice in configuration
    // 7.
    QCOMPARE(m_pages.settledWrites().size(), 1);
    QCOMPARE(writes.first().params, (json {{"configID", 7}, {"name", "sensor"}, {"value", 4}}));

    // With no sensor, the heel and trim editors are disabled and heel shows 0.0. Azimuth belongs
    // to the configuration, not the sensor, so it stays editable.
    page->sensor()->setCurrentIndex(0); // NOT SELECTED
    QVERIFY(!page->heel()->isEnabled());
    QVERIFY(!page->trim()->isEnabled());
    QCOMPARE(page->heel()->value(), 0.0);
    QVERIFY(page->azimuth()->isEnabled());
}

void tst_AttitudeCalibration::offsetsWrite()
{
    auto *page = open();
    // Each editor writes on its own change: heel and trim become the d of 36:22 and 36:23 with k
    // 1.0, while azimuth and delay go into configuration 7.
    page->heel()->setValue(-2.0);
    page->trim()->setValue(1.1);
    page->azimuth()->setValue(-12.5);
    page->delay()->setValue(7);
    const json corrections = m_pages.config("corrections");
    QCOMPARE(corrections["36:22"], (json {{"k", 1.0}, {"d", -2.0}}));
    QCOMPARE(corrections["36:23"], (json {{"k", 1.0}, {"d", 1.1}}));
    QCOMPARE(stored(7)["azimuth"], json(-12.5));
    QCOMPARE(stored(7)["gyro_delay"], json(7));
}

void tst_AttitudeCalibration::headingOffset_data()
{
    // The rows trace the button's cases. With no heading sensor, azimuth stays 4.5 and a note
    // explains why. Offset 3.5 becomes azimuth 3.5. Offset 350 wraps to 350 - 360 = -10. A failed
    // read keeps 4.5 and explains.
    QTest::addColumn<int>("headingSensor"); // 0: none chosen
    QTest::addColumn<double>("headingOffset");
    QTest::addColumn<bool>("failRead");
    QTest::addColumn<double>("azimuth"); // afterwards
    QTest::addColumn<bool>("explained");
    QTest::newRow("no heading sensor") << 0 << 0.0 << false << 4.5 << true;
    QTest::newRow("3.5") << 4 << 3.5 << false << 3.5 << false;
    QTest::newRow("350 is -10") << 4 << 350.0 << false << -10.0 << false;
    QTest::newRow("offset not read") << 4 << 3.5 << true << 4.5 << true;
}

void tst_AttitudeCalibration::headingOffset()
{
    QFETCH(int, headingSensor);
    QFETCH(double, headingOffset);
    QFETCH(bool, failRead);
    QFETCH(double, azimuth);
    QFETCH(bool, explained);
    // Configuration 10 holds the heading sensor; an empty object means none is chosen.
    store(10, headingSensor > 0 ? json {{"sensor", headingSensor}} : json::object());
    // 4:17 is the heading offset the button takes over when sensor 4 is the heading sensor.
    correct("4:17", headingOffset);
    auto *page = open();
    if (failRead) {
        // The fault is armed after opening, so only the button's read fails and not the reads made
        // while opening.
        m_pages.link().failNext(QStringLiteral("getSensorCorrection"), 1);
    }
    LogCapture log;
    page->headingOffsetButton()->click();
    QCOMPARE(page->azimuth()->value(), azimuth);
    QCOMPARE(stored(7)["azimuth"], json(azimuth));
    // Each row that keeps azimuth at 4.5 takes nothing over, so it writes nothing; any other row
    // writes azimuth exactly once.
    QCOMPARE(m_pages.settledWrites().size(), azimuth == 4.5 ? 0 : 1);
    QCOMPARE(page->azimuthNote()->text().isEmpty(), !explained);
    // Each explained case also logs exactly one line prefixed with the page's name.
    QCOMPARE(log.startingWith(QStringLiteral("AttitudeCalibration:")).size(), explained ? 1 : 0);
}

void tst_AttitudeCalibration::storedAngles_data()
{
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("gyroDelay");
    QTest::addColumn<double>("shownAzimuth");
    QTest::addColumn<int>("shownDelay");
    // Stored angles are shown wrapped into -180..180: 200 is shown as 200 - 360 = -160, and -190
    // as -190 + 360 = 170. A delay of 3.7 is shown as 3 and 30 is capped at 25, and showing these
    // changed values writes nothing.
    QTest::newRow("200 is -160, 3.7 cycles") << 200.0 << 3.7 << -160.0 << 3;
    QTest::newRow("-190 is 170") << -190.0 << 30.0 << 170.0 << 25;
}

void tst_AttitudeCalibration::storedAngles()
{
    QFETCH(double, azimuth);
    QFETCH(double, gyroDelay);
    QFETCH(double, shownAzimuth);
    QFETCH(int, shownDelay);
    store(7, {{"sensor", 36}, {"azimuth", azimuth}, {"gyro_delay", gyroDelay}});
    auto *page = open();
    QCOMPARE(page->azimuth()->value(), shownAzimuth);
    QCOMPARE(page->delay()->value(), shownDelay);
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_AttitudeCalibration::motionCompensationRows_data()
{
    QTest::addColumn<bool>("supported");
    QTest::newRow("supported") << true;
    QTest::newRow("not supported") << false;
}

void tst_AttitudeCalibration::motionCompensationRows()
{
    QFETCH(bool, supported);
    // Only this row turns on the feature that shows the gyro and delay rows.
    if (supported)
        GlobalState::instance()->setFeatures({QStringLiteral("motion-compensation")});
    auto *page = open();
    QCOMPARE(page->gyro()->isHidden(), !supported);
    QCOMPARE(page->delay()->isHidden(), !supported);
    // The hidden choice still shows the stored rate gyro.
    QCOMPARE(page->gyro()->sensorId(), 37);
    if (supported) {
        // Choosing no rate gyro removes the "sensor" key from configuration 16 rather than storing
        // 0.
        page->gyro()->setCurrentIndex(0);
        QVERIFY(!stored(16).contains("sensor"));
    }
}

void tst_AttitudeCalibration::failedReadLeavesEditorsDisabled()
{
    // Only the first correction read fails. That read is heel's, so heel alone is disabled, while
    // trim is read and shows -0.5.
    m_pages.link().failNext(QStringLiteral("getSensorCorrection"), 1);
    auto *page = open();
    QVERIFY(!page->heel()->isEnabled());
    // The disabled editor shows the message in place of a number.
    QCOMPARE(page->heel()->text(), QStringLiteral("not read from the server"));
    QVERIFY(page->trim()->isEnabled());
    QCOMPARE(page->trim()->value(), -0.5);
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_AttitudeCalibration::liveLines()
{
    auto *page = open();
    // Live values arrive asynchronously, hence the QTRY forms; ids 139, 1371 and 102 label Heel,
    // Pitch Rate and Turn rate.
    QTRY_VERIFY(page->live()->label(139)->text().startsWith(QStringLiteral("Heel")));
    QTRY_VERIFY(page->live()->label(1371)->text().startsWith(QStringLiteral("Pitch Rate")));
    QTRY_VERIFY(page->live()->label(102)->text().startsWith(QStringLiteral("Turn rate")));
    // A valid answer for value 101, which the page never asked for, must not land in any of its
    // labels.
    Response stranger;
    stranger.request = ValueRequest(101, 3, 1);
    stranger.status = Response::Valid;
    stranger.value = 77.0;
    page->readData(stranger);
    for (int id : {139, 140, 102, 1370, 1371})
        QVERIFY(!page->live()->label(id)->text().contains(QStringLiteral("77")));
}

MAROVEX_TEST_MAIN(tst_AttitudeCalibration)
#include "tst_attitudecalibration.moc"
