/*
 * Tests the "depth" page against the simulated box: configuration 6 holds mode, sensors, draft and
 * alarm; configuration 1353 the aft sensor, rudder draft and aft alarm; sensor offsets live in
 * "corrections" under keys like "25:38" with k and d. The mode choice switches between a
 * single-sensor panel (0) and a port-starboard panel (1), and a switch refreshes the panel shown.
 * init seeds configuration 6 before each test, so tests without their own store see mode 0, sensor
 * 25, port 25, starboard 26, draft 2.1 and alarm 2.4. Tests drive widgets or keys, then check the
 * writes, the simulated config and a reopened page.
 */
#include "marovextestmain.h"
#include "boatstate.h"
#include "configcombobox2.h"
#include "depthcalibration.h"
#include "depthdualwidget.h"
#include "depthsinglewidget.h"
#include "installationpages.h"
#include "jsoncompare.h"
#include "pagefixture.h"
#include "sensorconfigcombobox2.h"
#include "testaddresses.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPixmap>
#include <QTest>

using nlohmann::json;

// The page "depth" opened by name against the simulated server box:
// configurations 6 and 1353 and the corrections (sensor, 38).
class tst_DepthCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void storedModeShowsItsPanel_data();
    void storedModeShowsItsPanel();
    void pickingModes();
    void draftFollowsToTheOtherPanel();
    void storedValuesAreClampedAndRounded();
    void aftSensorAlone();
    void editsWrite();
    void failedReadLeavesEditorsDisabled();
    void liveLines();
    void depthsFromTheBox();

private:
    DepthCalibration *open() { return m_pages.open<DepthCalibration>(QStringLiteral("depth")); }
    // Replaces the whole settings object of one configuration, so keys a test leaves out are
    // absent, not kept from init.
    void store(int configID, const json &settings);
    // Settings are keyed by the configuration number as a string, e.g. "6".
    json stored(int configID) { return m_pages.config("settings")[std::to_string(configID)]; }
    // A pick of the user: the next or previous entry by the keyboard.
    void pick(QComboBox *box, int index);

    PageFixture m_pages;
};

void tst_DepthCalibration::initTestCase()
{
    // Started once for all tests in this class.
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::DepthPage)));
    registerInstallationPages();
    // The page's drawing is among the program's resources.
    QVERIFY(!QPixmap(QStringLiteral(":depth")).isNull());
}

void tst_DepthCalibration::init()
{
    m_pages.link().reset();
    // Baseline for every test; tests that store their own configuration 6 replace it entirely.
    store(6, {{"mode", 0}, {"sensor", 25}, {"port", 25}, {"starboard", 26}, {"draft", 2.1}, {"alarm", 2.4}});
}

void tst_DepthCalibration::cleanupTestCase()
{
    m_pages.stop();
}

void tst_DepthCalibration::store(int configID, const json &settings)
{
    // The lambda copies configID and settings, so it owns its data whenever run executes it.
    m_pages.link().sim().run([configID, settings](ServerBoxSim &sim) {
        sim.rpc()->config()["settings"][std::to_string(configID)] = settings;
    });
}

void tst_DepthCalibration::pick(QComboBox *box, int index)
{
    // Focus makes the key presses reach the combo box as user input.
    box->setFocus();
    // Steps one entry per key press, so going from 0 to 2 passes through 1 and each step is a
    // separate pick; the index must be reachable or the loop does not end.
    while (box->currentIndex() != index)
        QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

void tst_DepthCalibration::storedModeShowsItsPanel_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("panel");
    QTest::newRow("0") << 0 << "Single or Aft Sensor Installation" << 0;
    // The combo's order differs from the mode numbers: item 1 is mode 2 (by heel) and item 2 is
    // mode 1 (by wind angle), as pickingModes shows.
    QTest::newRow("1") << 1 << "Port-Starboard Sensors switch by Wind Angle" << 1;
    QTest::newRow("2") << 2 << "Port-Starboard Sensors switch by Heel" << 1;
    // An unknown mode falls back to the single-sensor item and panel.
    QTest::newRow("7, unknown") << 7 << "Single or Aft Sensor Installation" << 0;
}

void tst_DepthCalibration::storedModeShowsItsPanel()
{
    QFETCH(int, mode);
    QFETCH(QString, item);
    QFETCH(int, panel);
    // Only mode and draft: the other keys from init are dropped.
    store(6, {{"mode", mode}, {"draft", 2.1}});
    auto *page = open();
    QVERIFY(page);
    QCOMPARE(page->modeChoice()->currentText(), item);
    QCOMPARE(page->shownPanel(), panel);
    QVERIFY(m_pages.settledWrites().isEmpty());
    // The shown fallback is not written back: stored mode 7 stays 7.
    QCOMPARE(stored(6)["mode"], json(mode));
}

void tst_DepthCalibration::pickingModes()
{
    auto *page = open();
    // Item 1 writes mode 2 and shows the port-starboard panel.
    pick(page->modeChoice(), 1); // by heel
    QCOMPARE(page->shownPanel(), 1);
    auto writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.last().params, (json {{"configID", 6}, {"name", "mode"}, {"value", 2}}));

    // Between the two port-starboard modes: the mode alone, no refresh.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    pick(page->modeChoice(), 2); // by wind angle
    QCOMPARE(page->shownPanel(), 1);
    writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.last().params["value"], json(1));
    QVERIFY(m_pages.settledCalls(QStringLiteral("getSensorCorrection")).isEmpty());
    // Between the two port-starboard modes nothing is read again: no correction and no setting
    // reads.
    QCOMPARE(m_pages.settledCalls(QStringLiteral("getConfigSetting")).size(), 0);
    QCOMPARE(stored(6)["mode"], json(1));

    // A fresh page maps stored mode 1 back to item 2.
    QCOMPARE(open()->modeChoice()->currentIndex(), 2);
}

void tst_DepthCalibration::draftFollowsToTheOtherPanel()
{
    auto *page = open();
    // A draft edit is written at once.
    page->singlePanel()->draft()->setValue(3.3);
    QCOMPARE(stored(6)["draft"], json(3.3));
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    // Switching to the port-starboard panel refreshes it from the box, so it shows the draft 3.3
    // just written and the alarm 2.4 from init.
    pick(page->modeChoice(), 1);
    QCOMPARE(page->dualPanel()->draft()->value(), 3.3);
    QCOMPARE(page->dualPanel()->alarm()->value(), 2.4);
    // The refresh of the shown panel wrote nothing; only the mode was written.
    QCOMPARE(m_pages.settledWrites(), QStringList {QStringLiteral("writeConfigSetting")});
}

void tst_DepthCalibration::storedValuesAreClampedAndRounded()
{
    // Draft 150 lies above the editor's range and alarm 0.125 has more decimals than shown.
    store(6, {{"mode", 0}, {"sensor", 25}, {"draft", 150}, {"alarm", 0.125}});
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // Sensor 25's stored correction, so the single panel finds an offset to show.
        sim.rpc()->config()["corrections"]["25:38"] = {{"k", 1.0}, {"d", 0.125}};
    });
    auto *page = open();
    // Clamped to the maximum 100, and d 0.125 shown rounded to two decimals, 0.13.
    QCOMPARE(page->singlePanel()->draft()->value(), 100.0);
    QCOMPARE(page->singlePanel()->offset()->value(), 0.13);
    QVERIFY(page->singlePanel()->offset()->isEnabled());
    QVERIFY(m_pages.settledWrites().isEmpty());
    // Neither clamping nor rounding is written back: stored draft stays 150.
    QCOMPARE(stored(6)["draft"], json(150));
}

void tst_DepthCalibration::aftSensorAlone()
{
    // Configuration 6 holds no sensor, so the main sensor shows 0 and its offset is disabled; the
    // aft sensor 27 comes from configuration 1353.
    store(6, {{"mode", 0}});
    store(1353, {{"sensor", 27}, {"rudder_draft", 1.8}, {"alarm", 1.2}});
    auto *page = open();
    DepthSingleWidget *single = page->singlePanel();
    QCOMPARE(single->sensor()->sensorId(), 0);
    QVERIFY(!single->offset()->isEnabled());
    QCOMPARE(single->aftSensor()->sensorId(), 27);
    QVERIFY(single->aftOffset()->isEnabled());
    QCOMPARE(single->rudderDraft()->value(), 1.8);
    QCOMPARE(single->aftAlarm()->value(), 1.2);

    // The aft offset writes sensor 27's correction, k 1.0 and d 0.35.
    single->aftOffset()->setValue(0.35);
    const auto corrections = m_pages.settledCalls(QStringLiteral("writeSensorCorrection"));
    QCOMPARE(corrections.size(), 1);
    QCOMPARE(corrections.first().params, (json {{"sensorID", 27},
                                                {"rawID", 38},
                                                {"type", 1},
                                                {"correction", {{"k", 1.0}, {"d", 0.35}}}}));
    // The main sensor's offset without a sensor: nothing to write to.
    single->offset()->setValue(0.5);
    // Still one correction write: the disabled main offset sent nothing.
    QCOMPARE(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).size(), 1);
    // A reopened page reads the aft correction back.
    QCOMPARE(open()->singlePanel()->aftOffset()->value(), 0.35);
}

void tst_DepthCalibration::editsWrite()
{
    auto *page = open();
    DepthSingleWidget *single = page->singlePanel();
    // Alarm goes to configuration 6; rudder draft and aft alarm go to configuration 1353 under
    // "rudder_draft" and "alarm".
    single->alarm()->setValue(3.0);
    single->rudderDraft()->setValue(2.2);
    single->aftAlarm()->setValue(1.4);
    single->offset()->setValue(0.4);
    pick(page->modeChoice(), 1);
    DepthDualWidget *dual = page->dualPanel();
    QCOMPARE(dual->portSensor()->sensorId(), 25);
    // Port sensor 25 is the single panel's sensor, so its offset shows the 0.4 written there.
    QCOMPARE(dual->portOffset()->value(), 0.4); // the same transducer
    dual->starboardOffset()->setValue(0.45);
    QCOMPARE(stored(6)["alarm"], json(3.0));
    QCOMPARE(stored(1353)["rudder_draft"], json(2.2));
    QCOMPARE(stored(1353)["alarm"], json(1.4));
    const json corrections = m_pages.config("corrections");
    // Each offset lands under its own sensor's key: 25 for the single/port sensor, 26 for
    // starboard.
    QCOMPARE(corrections["25:38"], (json {{"k", 1.0}, {"d", 0.4}}));
    QCOMPARE(corrections["26:38"], (json {{"k", 1.0}, {"d", 0.45}}));
}

void tst_DepthCalibration::failedReadLeavesEditorsDisabled()
{
    // The mode, the depth sensor and the single panel's configuration 6 are not read.
    m_pages.link().failNext(QStringLiteral("getConfigSetting"), 3);
    auto *page = open();
    QDoubleSpinBox *draft = page->singlePanel()->draft();
    QVERIFY(!draft->isEnabled());
    QCOMPARE(draft->text(), QStringLiteral("not read from the server"));
    QVERIFY(!page->singlePanel()->alarm()->isEnabled());
    // Configuration 1353 was still read, so the rudder draft stays editable.
    QVERIFY(page->singlePanel()->rudderDraft()->isEnabled());
    // Key press on a disabled editor: no write, stored draft stays 2.1.
    QTest::keyClick(draft, Qt::Key_Up); // disabled: the user cannot change it
    QVERIFY(m_pages.settledWrites().isEmpty());
    QCOMPARE(stored(6)["draft"], json(2.1));

    // Read on the next refresh: editable again.
    pick(page->modeChoice(), 1);
    pick(page->modeChoice(), 0);
    QVERIFY(draft->isEnabled());
    QCOMPARE(draft->value(), 2.1);
}

void tst_DepthCalibration::liveLines()
{
    auto *page = open();
    // Live values arrive asynchronously, hence QTRY.
    QTRY_VERIFY(page->liveLine(2)->text().startsWith(QStringLiteral("Depth below Aft:\n")));
    QTRY_VERIFY(page->liveLine(0)->text().startsWith(QStringLiteral("Depth below Surface:\n")));
    const QString before = page->liveLine(1)->text();
    Response stranger;
    stranger.request = ValueRequest(103, 1, 1);
    stranger.status = Response::Valid;
    stranger.value = 5.0;
    page->readData(stranger);
    for (int line = 0; line < 4; ++line)
        QVERIFY(!page->liveLine(line)->text().contains(QStringLiteral("5.00")) || line == 1);
    QCOMPARE(page->liveLine(1)->text(), before);
}

void tst_DepthCalibration::depthsFromTheBox()
{
    // The box works the keel and rudder depths out from the sounders' depths
    // and the drafts stored here: the page shows the four side by side.
    store(1353, {{"sensor", 27}, {"rudder_draft", 1.8}});
    // Sets the raw depths the box works from: 12.5 and 11.9.
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        sim.boat()->setValue(106, 12.5);
        sim.boat()->setValue(1353, 11.9);
    });
    auto *page = open();
    QTRY_COMPARE(page->liveLine(0)->text(), QStringLiteral("Depth below Surface:\n12.50m"));
    // Keel depth 12.50 − draft 2.1 = 10.40.
    QTRY_COMPARE(page->liveLine(1)->text(), QStringLiteral("Depth below Keel:\n10.40m"));
    QTRY_COMPARE(page->liveLine(2)->text(), QStringLiteral("Depth below Aft:\n11.90m"));
    // Rudder depth 11.90 − rudder draft 1.8 = 10.10.
    QTRY_COMPARE(page->liveLine(3)->text(), QStringLiteral("Depth below Rudder:\n10.10m"));

    // A draft typed on the page: the keel's depth follows.
    QDoubleSpinBox *draft = page->singlePanel()->draft();
    // With a draft of 0 the keel depth equals the surface depth, 12.50; only the draft is written.
    draft->setValue(0.0);
    QCOMPARE(m_pages.settledWrites(), QStringList {"writeConfigSetting"});
    QCOMPARE(stored(6)["draft"], json(0.0));
    QTRY_COMPARE(page->liveLine(1)->text(), QStringLiteral("Depth below Keel:\n12.50m"));
}

MAROVEX_TEST_MAIN(tst_DepthCalibration)
#include "tst_depthcalibration.moc"
