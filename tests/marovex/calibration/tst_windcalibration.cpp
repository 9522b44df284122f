/*
 * Tests the "wind" calibration page through PageFixture against the simulated server box, checking
 * both what the widgets show and what the page writes back. open() applies the feature list before
 * building the page, then clears the simulator's call record, so settledWrites and settledCalls
 * see only what happens after loading. Simulator state is changed inside sim().run lambdas, before
 * opening when the page must read it on load, or afterwards for raw values it polls. init() resets
 * the link and features per test. Table buttons only push a page name, since the menu base URL
 * points nowhere.
 */
#include "marovextestmain.h"
#include "busservice.h"
#include "globalstate.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "mhuoffsetwizard.h"
#include "pagefixture.h"
#include "sensorconfigcombobox2.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "windcalibration.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QTest>

using nlohmann::json;

// The page "wind" against the simulated server box. Its built-in state: the
// mast-head unit (sensor 1) as angle and speed sensor with the corrections
// {k 1, d 1} of raw id 31 and {k 1.05, d 0} of raw id 29, the mast rotation
// sensor 13 with {k 1, d -0.5} of raw id 24, mast height 21.5.
class tst_WindCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openingWritesNothing();
    void features_data();
    void features();
    void correctionWrites_data();
    void correctionWrites();
    void mastHeightWrites();
    void switchToggledTwice();
    void anotherAngleSensor();
    void rawTexts();
    void liveValues();
    void tableButtons_data();
    void tableButtons();
    void autoOffset();
    void failedReads_data();
    void failedReads();

private:
    WindCalibration *open(const QStringList &features = {});
    void setRaw(int sensor, int rawId, double value);
    // Collects the writeSensorCorrection calls once the fixture has settled; correctionWrites
    // counts one per editor step.
    QVector<RpcDispatcher::Call> corrections() { return m_pages.settledCalls(QStringLiteral("writeSensorCorrection")); }

    PageFixture m_pages;
};

void tst_WindCalibration::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::WindPage)));
    // Sets the simulated bus's publish interval once for all tests, so raw and live values keep
    // arriving while the QTRY checks wait.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(30); });
    // Table pages are not loaded here: only the name pushed counts.
    MenuManager::instance()->setBaseUrl(QStringLiteral("file:///nonexistent/"));
}

void tst_WindCalibration::init()
{
    // Clears the link's faults and recorded state, and the features, so that nothing from the
    // previous test carries over.
    m_pages.link().reset();
    GlobalState::instance()->setFeatures({});
}

void tst_WindCalibration::cleanupTestCase()
{
    GlobalState::instance()->setFeatures({});
    m_pages.stop();
}

WindCalibration *tst_WindCalibration::open(const QStringList &features)
{
    // Must come before opening, because the page decides what to show from the features while it
    // is built (see features).
    GlobalState::instance()->setFeatures(features);
    auto *page = m_pages.open<WindCalibration>(QStringLiteral("wind"));
    // Clearing after the page has loaded keeps its own reads out of the later call checks.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    return page;
}

void tst_WindCalibration::setRaw(int sensor, int rawId, double value)
{
    // Captures by value so that the lambda keeps its own copy of the three arguments.
    m_pages.link().sim().run([=](ServerBoxSim &sim) { sim.bus()->setRawValue(sensor, rawId, value); });
}

void tst_WindCalibration::openingWritesNothing()
{
    GlobalState::instance()->setFeatures({QStringLiteral("3d-wind-correction")});
    // Unlike open(), this clears the calls before the page loads, so any write made during loading
    // would show up.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    auto *page = m_pages.open<WindCalibration>(QStringLiteral("wind"));
    QVERIFY(page);
    QVERIFY(m_pages.settledWrites().isEmpty());
    QCOMPARE(page->angleSensor()->sensorId(), 1);
    QCOMPARE(page->speedSensor()->sensorId(), 1);
    QCOMPARE(page->deckSensor()->sensorId(), 21);
    QCOMPARE(page->mastSensor()->sensorId(), 13);
    QCOMPARE(page->mountingOffset()->value(), 1.0);
    QCOMPARE(page->speedFactor()->value(), 1.05);
    QCOMPARE(page->mastOffset()->value(), -0.5);
    QCOMPARE(page->mastHeight()->value(), 21.5);
    QVERIFY(page->mountingOffset()->isEnabled());
    // Without keyboard tracking, a typed value is taken only when editing finishes, not on every
    // keystroke.
    QVERIFY(!page->mountingOffset()->keyboardTracking());
    QVERIFY(page->switchBox(QStringLiteral("twa_calibration"))->isChecked());
    QVERIFY(!page->switchBox(QStringLiteral("tws_calibration"))->isChecked());
    QVERIFY(page->switchBox(QStringLiteral("twd_filter"))->isChecked());
    QVERIFY(!page->switchBox(QStringLiteral("twd_cog"))->isChecked());
    QVERIFY(page->note()->isHidden());
    QVERIFY(page->autoOffsetButton()->isEnabled());
    // Twelve values every 200 ms, the first five with flag 1.
    QCOMPARE(page->findChild<QTimer *>()->interval(), 200);
    QVector<int> ids;
    QVector<int> flags;
    for (const ValueRequest &request : page->channel()->valueRequests()) {
        ids << request.dataId;
        flags << request.flag;
    }
    QCOMPARE(ids, (QVector<int> {113, 114, 111, 112, 141, 160, 161, 143, 144, 145, 146, 175}));
    // Twelve ids; only the first five (113, 114, 111, 112, 141) carry flag 1.
    QCOMPARE(flags, (QVector<int> {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_WindCalibration::features_data()
{
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<bool>("tables");
    QTest::addColumn<bool>("motion");
    QTest::newRow("none") << QStringList {} << false << false;
    QTest::newRow("3d") << QStringList {"3d-wind-correction"} << true << false;
    QTest::newRow("motion") << QStringList {"motion-compensation"} << false << true;
    QTest::newRow("both") << QStringList {"3d-wind-correction", "motion-compensation"} << true << true;
}

void tst_WindCalibration::features()
{
    QFETCH(QStringList, features);
    QFETCH(bool, tables);
    QFETCH(bool, motion);
    auto *page = open(features);
    QVERIFY(page);
    // isVisibleTo(page) checks visibility relative to the page, independent of whether the page
    // itself is on screen.
    QCOMPARE(page->twaButton()->isVisibleTo(page), tables);
    QCOMPARE(page->twsButton()->isVisibleTo(page), tables);
    QCOMPARE(page->switchBox(QStringLiteral("twa_calibration"))->isVisibleTo(page), tables);
    QCOMPARE(page->switchBox(QStringLiteral("tws_calibration"))->isVisibleTo(page), tables);
    QCOMPARE(page->switchBox(QStringLiteral("motion_correction"))->isVisibleTo(page), motion);
    QCOMPARE(page->mastHeight()->isVisibleTo(page), motion);
    for (const char *key : {"heel_correction", "twd_filter", "twd_cog"})
        QVERIFY(page->switchBox(QString::fromLatin1(key))->isVisibleTo(page));
    // Hidden keys are read all the same.
    QVERIFY(page->switchBox(QStringLiteral("twa_calibration"))->isChecked());
    QCOMPARE(page->mastHeight()->value(), 21.5);
}

void tst_WindCalibration::correctionWrites_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("d");
    // Keys are "sensor:rawId". One step of the offset moves d from 1.0 to 1.1, one step of the
    // factor moves k from 1.05 to 1.04, and two steps of the mast offset move d from -0.5 to -0.3.
    QTest::newRow("mounting offset 1.0 to 1.1") << "offset" << 1 << "1:31" << 1.0 << 1.1;
    QTest::newRow("speed factor down a step") << "factor" << -1 << "1:29" << 1.04 << 0.0;
    QTest::newRow("mast rotation up two steps") << "mast" << 2 << "13:24" << 1.0 << -0.3;
}

void tst_WindCalibration::correctionWrites()
{
    QFETCH(QString, editor);
    QFETCH(int, steps);
    QFETCH(QString, key);
    QFETCH(double, k);
    QFETCH(double, d);
    auto *page = open();
    QDoubleSpinBox *box = editor == QLatin1String("offset") ? page->mountingOffset()
        : editor == QLatin1String("factor")                ? page->speedFactor()
                                                            : page->mastOffset();
    for (int i = 0; i < std::abs(steps); ++i)
        box->stepBy(steps > 0 ? 1 : -1);
    const QVector<RpcDispatcher::Call> writes = corrections();
    // Each step is written on its own, so the write count equals the number of steps.
    QCOMPARE(writes.size(), std::abs(steps));
    const QStringList ids = key.split(QLatin1Char(':'));
    const json &last = writes.last().params;
    QCOMPARE(last["sensorID"], json(ids[0].toInt()));
    QCOMPARE(last["rawID"], json(ids[1].toInt()));
    // Type 1 is expected for all three editors.
    QCOMPARE(last["type"], json(1));
    QCOMPARE(last["correction"]["k"].get<double>(), k);
    // 1.0 is added on both sides because qFuzzyCompare cannot match against 0.0, which d is for
    // the factor row.
    QVERIFY(qFuzzyCompare(1.0 + last["correction"]["d"].get<double>(), 1.0 + d));
    const json stored = m_pages.config("corrections")[key.toStdString()];
    QVERIFY(qFuzzyCompare(stored["k"].get<double>(), k));
    QVERIFY(qFuzzyCompare(1.0 + stored["d"].get<double>(), 1.0 + d));

    // Read back on re-opening.
    page = m_pages.open<WindCalibration>(QStringLiteral("wind"));
    box = editor == QLatin1String("offset") ? page->mountingOffset()
        : editor == QLatin1String("factor") ? page->speedFactor()
                                            : page->mastOffset();
    QCOMPARE(box->value(), editor == QLatin1String("factor") ? k : d);
}

void tst_WindCalibration::mastHeightWrites()
{
    auto *page = open({QStringLiteral("motion-compensation")});
    page->mastHeight()->stepBy(1);
    const QVector<RpcDispatcher::Call> writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    QCOMPARE(writes.size(), 1);
    // 21.5 plus one step gives 22.0, written under config id 2 like the switches.
    QCOMPARE(writes.first().params, (json {{"configID", 2}, {"name", "mast_height"}, {"value", 22.0}}));
    QCOMPARE(m_pages.open<WindCalibration>(QStringLiteral("wind"))->mastHeight()->value(), 22.0);
}

void tst_WindCalibration::switchToggledTwice()
{
    // Stored false before opening so that the first click writes true and the second writes false.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->config()["settings"]["2"]["twd_filter"] = false; });
    auto *page = open();
    QCheckBox *box = page->switchBox(QStringLiteral("twd_filter"));
    QVERIFY(!box->isChecked());
    box->click();
    // The first click is already stored before the second one.
    QCOMPARE(m_pages.config("settings")["2"]["twd_filter"], json(true));
    box->click();
    const QVector<RpcDispatcher::Call> writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes[0].params, (json {{"configID", 2}, {"name", "twd_filter"}, {"value", true}}));
    QCOMPARE(writes[1].params, (json {{"configID", 2}, {"name", "twd_filter"}, {"value", false}}));
    QVERIFY(!m_pages.open<WindCalibration>(QStringLiteral("wind"))->switchBox(QStringLiteral("twd_filter"))->isChecked());
}

void tst_WindCalibration::anotherAngleSensor()
{
    // A stored offset outside -180..180 is wrapped, not clamped.
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // Sensor 21's offset is stored as 270, which must show as -90 (270 - 360).
        sim.rpc()->config()["corrections"]["21:31"] = json {{"k", 1.0}, {"d", 270.0}};
    });
    setRaw(1, 31, 20.0);
    auto *page = open();
    QTRY_VERIFY(!page->rawAngleText()->text().isEmpty());
    // The speed text is marked so that clearing it on a sensor change can be seen.
    page->rawSpeedText()->setText(QStringLiteral("old"));

    SensorConfigComboBox2 *choice = page->angleSensor();
    const int index = choice->findText(QStringLiteral("Wind Sensor Port"), Qt::MatchStartsWith);
    QVERIFY(index > 0);
    choice->setCurrentIndex(index);
    QCOMPARE(choice->sensorId(), 21);
    QCOMPARE(page->mountingOffset()->value(), -90.0);
    // Changing the sensor clears both raw texts until the new sensor reports.
    QVERIFY(page->rawAngleText()->text().isEmpty());
    QVERIFY(page->rawSpeedText()->text().isEmpty());
    // Only the choice was written.
    QCOMPARE(m_pages.settledWrites(), QStringList {QStringLiteral("writeConfigSetting")});
    QCOMPARE(m_pages.config("settings")["2"]["sensor_angle"], json(21));

    // The reader follows the new sensor; the corrected angle is wrapped too.
    setRaw(21, 31, 100.0);
    // 100 + (-90) = 10. Below, -100 + (-90) = -190 wraps by +360 to 170.
    QTRY_COMPARE(page->rawAngleText()->text(), QStringLiteral("Raw AWA: 100.0° \nwith correction offset: 10.0°"));
    setRaw(21, 31, -100.0);
    QTRY_COMPARE(page->rawAngleText()->text(),
                 QStringLiteral("Raw AWA: -100.0° \nwith correction offset: 170.0°"));
}

void tst_WindCalibration::rawTexts()
{
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // With d -2.5, a raw angle of 10 gives a corrected 7.5.
        sim.rpc()->config()["corrections"]["1:31"] = json {{"k", 1.0}, {"d", -2.5}};
    });
    setRaw(1, 31, 10.0);
    // Shown as 10.00kn, i.e. read as m/s (5.1444444 × 3600 / 1852 ≈ 10.00). The stored factor 1.05
    // makes it 10.50kn.
    setRaw(1, 29, 5.1444444);
    auto *page = open();
    QTRY_COMPARE(page->rawAngleText()->text(), QStringLiteral("Raw AWA: 10.0° \nwith correction offset: 7.5°"));
    QTRY_COMPARE(page->rawSpeedText()->text(),
                 QStringLiteral("Raw AWS: 10.00kn \nwith correction factor: 10.50kn"));
    // The corrected figure follows the editor before the server applies it.
    page->mountingOffset()->setValue(-3.0);
    // The edited offset -3 gives 10 + (-3) = 7.0.
    QTRY_COMPARE(page->rawAngleText()->text(), QStringLiteral("Raw AWA: 10.0° \nwith correction offset: 7.0°"));
}

void tst_WindCalibration::liveValues()
{
    auto *page = open();
    QTRY_VERIFY(page->valueLabel(113)->text().startsWith(QStringLiteral("Calculated Wind Angle Apparent (AWA)")));
    QTRY_VERIFY(page->valueLabel(175)->text().startsWith(QStringLiteral("Gradient")));
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    // Live values sit in grid column 5: id 113 in row 2, id 143 in row 12, and the raw angle text
    // in row 0.
    QCOMPARE(grid->itemAtPosition(2, 5)->widget(), page->valueLabel(113));
    QCOMPARE(grid->itemAtPosition(12, 5)->widget(), page->valueLabel(143));
    QCOMPARE(grid->itemAtPosition(0, 5)->widget(), page->rawAngleText());
}

void tst_WindCalibration::tableButtons_data()
{
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<QString>("twa");
    QTest::addColumn<QString>("tws");
    QTest::newRow("basic") << QStringList {"3d-wind-correction"} << "calibration/TWA3DTable.qml"
                           << "calibration/TWS3DTable.qml";
    QTest::newRow("advanced") << QStringList {"3d-wind-correction", "advanced-wind-correction"}
                              << "calibration/TWA3DTableAdv.qml" << "calibration/TWS3DTableAdv.qml";
}

void tst_WindCalibration::tableButtons()
{
    QFETCH(QStringList, features);
    QFETCH(QString, twa);
    QFETCH(QString, tws);
    auto *page = open(features);
    page->twaButton()->click();
    QCOMPARE(MenuManager::instance()->pageNames().constLast(), twa);
    // Opened again before the second button, so each click starts from a freshly opened page.
    page = open(features);
    page->twsButton()->click();
    QCOMPARE(MenuManager::instance()->pageNames().constLast(), tws);
    QVERIFY(m_pages.settledWrites().isEmpty());
    // Closes the page the last click pushed.
    m_pages.closePage();
}

void tst_WindCalibration::autoOffset()
{
    // The wizard for the chosen angle sensor replaces the page, under no name.
    auto *page = open();
    const int sensor = page->angleSensor()->sensorId();
    QCOMPARE(sensor, 1);
    const QPointer<WindCalibration> wind(page);
    page->autoOffsetButton()->click();
    auto *area = qobject_cast<QScrollArea *>(MenuManager::instance()->pageStack()->currentWidget());
    auto *wizard = area ? qobject_cast<MHUOffsetWizard *>(area->widget()) : nullptr;
    QVERIFY(wizard);
    QCOMPARE(wizard->sensorId(), sensor);
    // The wizard is the scroll area's widget, so its chain is viewport, scroll area, then the page
    // stack itself.
    QCOMPARE(wizard->parentWidget()->parentWidget()->parentWidget(), MenuManager::instance()->pageStack());
    QCOMPARE(MenuManager::instance()->pageNames().constLast(), QString());
    // QTRY because the replaced page is deleted later, through the event loop.
    QTRY_VERIFY(!wind);
    QVERIFY(m_pages.settledWrites().isEmpty());

    // No angle sensor: no wizard.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->config()["settings"]["2"].erase("sensor_angle"); });
    page = open();
    // Sensor id 0 stands for no chosen sensor, which disables both the wizard button and the
    // offset editor.
    QCOMPARE(page->angleSensor()->sensorId(), 0);
    QVERIFY(!page->autoOffsetButton()->isEnabled());
    QVERIFY(!page->mountingOffset()->isEnabled());
}

void tst_WindCalibration::failedReads_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("settings") << "getConfigSetting";
    QTest::newRow("corrections") << "getSensorCorrection";
}

void tst_WindCalibration::failedReads()
{
    QFETCH(QString, method);
    // Only the next call of the given method fails, so the other reads during loading succeed.
    m_pages.link().failNext(method, -1);
    auto *page = open({QStringLiteral("3d-wind-correction"), QStringLiteral("motion-compensation")});
    QVERIFY(page);
    // Any failed read shows the note.
    QVERIFY(!page->note()->isHidden());
    if (method == QLatin1String("getConfigSetting")) {
        QVERIFY(!page->mastHeight()->isEnabled());
        for (const char *key : {"twa_calibration", "tws_calibration", "heel_correction", "twd_filter", "twd_cog",
                                "motion_correction"})
            QVERIFY(!page->switchBox(QString::fromLatin1(key))->isEnabled());
        // Even a change from code reaches nothing.
        page->mastHeight()->setValue(0.5);
        page->switchBox(QStringLiteral("twd_cog"))->setChecked(true);
    } else {
        // When only the corrections fail, the mast height, which comes from the settings, stays
        // usable.
        QVERIFY(page->mastHeight()->isEnabled());
        for (QDoubleSpinBox *box : {page->mountingOffset(), page->speedFactor(), page->mastOffset()}) {
            QVERIFY(!box->isEnabled());
            // The correction editors are disabled and, even when set from code, write nothing.
            box->setValue(2.0);
        }
    }
    // Neither branch may produce a write.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

MAROVEX_TEST_MAIN(tst_WindCalibration)
#include "tst_windcalibration.moc"
