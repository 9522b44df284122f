/*
 * Tests the widget-based boatspeed calibration page and its panels against the simulated box
 * through PageFixture. The panels are single, SOG, multiple, and two dual panels for modes 1 and
 * 2. open sets the global feature list, opens the page, then drops the writes made while opening
 * and clears the dispatcher's call record, so tests count only what their own actions cause.
 * setConfig edits configuration 5's settings before opening, and a null value erases a key. Tests
 * drive combos, check boxes, spin boxes and buttons as a user would, then compare the widgets with
 * the box's settings and corrections. Corrections use keys such as "51:13", holding factor k and
 * offset d.
 */
#include "marovextestmain.h"
#include "bscalibration.h"

#include "bsfactor.h"
#include "busservice.h"
#include "configcombobox2.h"
#include "dualwidget.h"
#include "globalstate.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "multiplewidget.h"
#include "pagefixture.h"
#include "sensorconfigcombobox2.h"
#include "singlewidget.h"
#include "sogwidget.h"
#include "testaddresses.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

using nlohmann::json;

namespace {

// Feature that adds the two-sensor and multiple-sensor modes to the mode combo.
const QString Multiple = QStringLiteral("multiple-boatspeed-sensors");
// Feature that shows the 3-D correction button and check box on the single and dual panels.
const QString Correction3D = QStringLiteral("3d-boatspeed-correction");

} // namespace

// The page "boatspeed" and its installation panels against the simulated
// server box: what opening shows and never writes, and the one write of each
// edit, checked in the box's state.
class tst_BSCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void modeItems_data();
    void modeItems();
    void unofferedStoredMode();
    void openingWritesNothing();
    void liveValues();
    void failedAndEmptyConfiguration();

    void toggles_data();
    void toggles();
    void enable3DShownOnEveryPanel();
    void rawReading();
    void sensorChangeReloadsFactor();
    void factorStep();
    void typedFactorWrittenOnce();
    void limitRows_data();
    void limitRows();
    void storedLimitsShown();
    void gpsHidesSensor();
    void dualPanelsInStep();
    void calibrationRunOpensFactorWindow_data();
    void calibrationRunOpensFactorWindow();
    void correctionButtonsByFeature();
    void failedCorrectionReads();

private:
    // Both features are on unless a test passes its own list.
    BSCalibration *open(const QStringList &features = {Multiple, Correction3D});
    void setConfig(const json &changes);
    // value() yields null for a missing key, so a comparison fails instead of throwing.
    json correction(const char *key) { return m_pages.config("corrections").value(key, json()); }
    // Configuration 5 holds the boatspeed settings read here.
    json setting(const char *key) { return m_pages.config("settings")["5"].value(key, json()); }
    QStringList writes() { return m_pages.settledWrites(); }
    static void typeInto(QDoubleSpinBox *editor, const QString &text);

    PageFixture m_pages;
};

void tst_BSCalibration::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::BoatspeedPage)));
    // Set once for the whole run; liveValues and rawReading wait on the values the bus publishes.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(30); });
}

void tst_BSCalibration::init()
{
    // Any page from the previous test is closed before the link is reset.
    m_pages.closePage();
    m_pages.link().reset();
}

void tst_BSCalibration::cleanupTestCase()
{
    // Features are global and changed by every open, so they are reset once at the end.
    GlobalState::instance()->reset();
    m_pages.stop();
}

BSCalibration *tst_BSCalibration::open(const QStringList &features)
{
    GlobalState::instance()->setFeatures(features);
    auto *page = m_pages.open<BSCalibration>(QStringLiteral("boatspeed"));
    // Only what the user does from here on counts.
    m_pages.settledWrites();
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    return page;
}

void tst_BSCalibration::setConfig(const json &changes)
{
    m_pages.link().sim().run([changes](ServerBoxSim &sim) {
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // A null value removes the key, so the page sees it as never stored.
            if (it.value().is_null())
                sim.rpc()->config()["settings"]["5"].erase(it.key());
            else
                sim.rpc()->config()["settings"]["5"][it.key()] = it.value();
        }
    });
}

void tst_BSCalibration::typeInto(QDoubleSpinBox *editor, const QString &text)
{
    // The spin box's line edit receives the keys. QVERIFY leaves only this helper on failure.
    auto *field = editor->findChild<QLineEdit *>();
    QVERIFY(field);
    editor->setFocus();
    // Selecting all and deleting empties the field, so the typed text replaces the old value
    // instead of being appended to it.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    // Return ends the edit the way a user commits it.
    QTest::keyClick(field, Qt::Key_Return);
}

void tst_BSCalibration::modeItems_data()
{
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<QVector<int>>("modes");
    QTest::newRow("without the feature") << QStringList() << QVector<int> {0, 3};
    // With the feature the heel mode 2 comes before wind angle 1, and mode 4 is added at the end.
    QTest::newRow("with the feature") << QStringList {Multiple} << QVector<int> {0, 2, 1, 3, 4};
}

void tst_BSCalibration::modeItems()
{
    QFETCH(QStringList, features);
    QFETCH(QVector<int>, modes);
    const QMap<int, QString> texts = {{0, QStringLiteral("Single Sensor Installation")},
                                      {1, QStringLiteral("Port-Starboard Sensors switch by Wind Angle")},
                                      {2, QStringLiteral("Port-Starboard Sensors switch by Heel")},
                                      {3, QStringLiteral("Use GPS Speed over Ground as Boatspeed")},
                                      {4, QStringLiteral("Multiple Sensors")}};
    BSCalibration *page = open(features);
    QVERIFY(page);
    ConfigComboBox2 *combo = page->modeChoice();
    QCOMPARE(combo->count(), modes.size());
    for (int i = 0; i < modes.size(); ++i) {
        QCOMPARE(combo->itemData(i).toInt(), modes[i]);
        QCOMPARE(combo->itemText(i), texts.value(modes[i]));
    }
    // Every item, chosen as the user does, writes its mode and shows its panel.
    for (int i = modes.size() - 1; i >= 0; --i) {
        combo->setCurrentIndex(i);
        // activated is emitted as a user's choice would emit it, besides setting the index.
        emit combo->activated(i);
        QCOMPARE(page->panels()->currentIndex(), modes[i]);
        QCOMPARE(setting("mode"), json(modes[i]));
        QVERIFY(page->panels()->currentWidget()->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding);
    }
    QCOMPARE(writes().size(), modes.size());
    // Choosing the current item again writes nothing.
    combo->setCurrentIndex(0);
    // Index 0 is already current, so the count stays at n.
    QCOMPARE(writes().size(), modes.size());
    // Re-opened, the page shows the stored mode.
    page = open(features);
    QCOMPARE(page->modeChoice()->currentIndex(), 0);
    combo = page->modeChoice();
    // Setting the index alone, without activated, still stores the mode: the re-opened page shows
    // the last mode's panel.
    combo->setCurrentIndex(modes.size() - 1);
    page = open(features);
    QCOMPARE(page->panels()->currentIndex(), modes.last());
}

void tst_BSCalibration::unofferedStoredMode()
{
    // Mode 4 is not offered without the feature: the page falls back to the first item and single
    // panel and leaves the stored 4 as it is.
    setConfig({{"mode", 4}});
    BSCalibration *page = open({});
    QCOMPARE(page->modeChoice()->currentIndex(), 0);
    QCOMPARE(page->panels()->currentWidget(), page->singlePanel());
    QVERIFY(writes().isEmpty());
    QCOMPARE(setting("mode"), json(4));
}

void tst_BSCalibration::openingWritesNothing()
{
    // Opened without open(), so any write made while opening would still be counted.
    setConfig({{"mode", 2}});
    GlobalState::instance()->setFeatures({Multiple, Correction3D});
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    auto *page = m_pages.open<BSCalibration>(QStringLiteral("boatspeed"));
    QVERIFY(page);
    // With both features, mode 2 is the combo's second item, index 1.
    QCOMPARE(page->modeChoice()->currentIndex(), 1);
    QCOMPARE(page->panels()->currentWidget(), page->dualPanel(2));
    // 1.04, 1.08, limit 14 and the picture's 140 pixel height come from the box's own state.
    QCOMPARE(page->dualPanel(2)->portFactor()->value(), 1.04);
    QCOMPARE(page->dualPanel(2)->starboardFactor()->value(), 1.08);
    QCOMPARE(page->multiplePanel()->limit2()->value(), 14.0);
    auto *picture = page->multiplePanel()->findChild<QLabel *>(QStringLiteral("picture"));
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).height(), 140);
    QVERIFY(writes().isEmpty());
}

void tst_BSCalibration::liveValues()
{
    BSCalibration *page = open();
    for (int id : {103, 104, 139, 1349})
        QTRY_VERIFY(!page->valueLabel(id)->text().isEmpty());
    // Heel with one decimal, the speeds with two.
    QVERIFY(QRegularExpression(QStringLiteral("\\d\\.\\d(?!\\d)")).match(page->valueLabel(139)->text()).hasMatch());
    for (int id : {103, 104, 1349})
        QVERIFY2(QRegularExpression(QStringLiteral("\\d\\.\\d\\d(?!\\d)")).match(page->valueLabel(id)->text()).hasMatch(),
                 qPrintable(page->valueLabel(id)->text()));

    QMap<int, QString> before;
    for (int id : {103, 104, 139, 1349})
        before.insert(id, page->valueLabel(id)->text());
    // Value 105 was never requested, so its answer must leave every label as it was.
    Response other;
    other.request = ValueRequest(105, 3);
    other.status = Response::Valid;
    other.value = 123.4;
    page->readData(other);
    for (int id : {103, 104, 139, 1349})
        QCOMPARE(page->valueLabel(id)->text(), before.value(id));
}

void tst_BSCalibration::failedAndEmptyConfiguration()
{
    {
        LogCapture log;
        // -1 keeps every configuration read failing until clearFaults at the end of this block.
        m_pages.link().failNext(QStringLiteral("getConfigSetting"), -1);
        // Stored mode 3 is never read, so the single panel is shown rather than the SOG panel.
        setConfig({{"mode", 3}});
        BSCalibration *page = open();
        QCOMPARE(page->panels()->currentWidget(), page->singlePanel());
        MultipleWidget *multiple = page->multiplePanel();
        for (QDoubleSpinBox *editor : {multiple->limit1(), multiple->limit2(), multiple->range1(), multiple->range2(),
                                       multiple->factorEditor(0)}) {
            QVERIFY(!editor->isEnabled());
            QCOMPARE(editor->text(), QStringLiteral("(not read from the server)"));
        }
        for (QCheckBox *box : {page->singlePanel()->enable3D(), multiple->enable3D(), page->sogPanel()->currentBox()})
            QVERIFY(!box->isEnabled());
        // Stepping a disabled editor writes nothing.
        multiple->limit1()->stepUp();
        QVERIFY(writes().isEmpty());
        QCOMPARE(log.startingWith(QStringLiteral("BSCalibration: boatspeed configuration not read")).size(), 1);
        m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearFaults(); });
    }
    // An empty configuration is an answer: its defaults apply.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->config()["settings"]["5"] = json::object(); });
    BSCalibration *page = open();
    QCOMPARE(page->panels()->currentWidget(), page->singlePanel());
    MultipleWidget *multiple = page->multiplePanel();
    for (QDoubleSpinBox *editor : {multiple->limit1(), multiple->limit2(), multiple->range1(), multiple->range2()}) {
        QVERIFY(editor->isEnabled());
        QCOMPARE(editor->value(), 0.0);
    }
    // No sensor is stored, so the multiple panel's factor stays disabled at 1.0 and no run can
    // start.
    QVERIFY(!multiple->factorEditor(0)->isEnabled());
    QCOMPARE(multiple->factorEditor(0)->value(), 1.0);
    QVERIFY(!page->singlePanel()->runButton()->isEnabled());
    QVERIFY(!page->singlePanel()->enable3D()->isChecked());
    // Limit 2 goes from 0 to 0.1 in one step, and that value is written.
    multiple->limit2()->stepUp();
    QCOMPARE(setting("limit2"), json(0.1));
}

void tst_BSCalibration::toggles_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("key");
    // Each row names a check box and the configuration 5 key it writes.
    QTest::newRow("predicted current") << QStringLiteral("sog") << QStringLiteral("sog_current");
    QTest::newRow("3-D on the single panel") << QStringLiteral("single") << QStringLiteral("3d_calibration");
    QTest::newRow("3-D on the heel panel") << QStringLiteral("dual") << QStringLiteral("3d_calibration");
    QTest::newRow("3-D on the multiple panel") << QStringLiteral("multiple") << QStringLiteral("3d_calibration");
    QTest::newRow("GPS for sensor 1") << QStringLiteral("gps1") << QStringLiteral("GPS1_Overwrite");
}

void tst_BSCalibration::toggles()
{
    QFETCH(QString, panel);
    QFETCH(QString, key);
    BSCalibration *page = open();
    const QMap<QString, QCheckBox *> boxes = {{QStringLiteral("sog"), page->sogPanel()->currentBox()},
                                              {QStringLiteral("single"), page->singlePanel()->enable3D()},
                                              {QStringLiteral("dual"), page->dualPanel(2)->enable3D()},
                                              {QStringLiteral("multiple"), page->multiplePanel()->enable3D()},
                                              {QStringLiteral("gps1"), page->multiplePanel()->gpsBox(0)}};
    QCheckBox *box = boxes.value(panel);
    // Only a stored true counts as ticked; a missing key reads null and counts as false.
    const bool stored = setting(key.toLatin1().constData()) == json(true);
    QCOMPARE(box->isChecked(), stored);
    // Two clicks give two writes and restore the stored value.
    box->click();
    QCOMPARE(setting(key.toLatin1().constData()), json(!stored));
    box->click();
    QCOMPARE(setting(key.toLatin1().constData()), json(stored));
    QCOMPARE(writes().size(), 2);
}

void tst_BSCalibration::enable3DShownOnEveryPanel()
{
    setConfig({{"mode", 0}, {"3d_calibration", false}});
    BSCalibration *page = open();
    ConfigComboBox2 *combo = page->modeChoice();
    // Selects a mode by its data, as a user's choice would, wherever it sits in the combo.
    const auto choose = [combo](int mode) {
        const int index = combo->findData(mode);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    const QMap<int, QCheckBox *> boxes = {{0, page->singlePanel()->enable3D()},
                                          {1, page->dualPanel(1)->enable3D()},
                                          {2, page->dualPanel(2)->enable3D()},
                                          {4, page->multiplePanel()->enable3D()}};
    boxes[0]->click();
    QCOMPARE(setting("3d_calibration"), json(true));
    // Every other panel shows it ticked when it comes up.
    for (int mode : {4, 2, 1}) {
        choose(mode);
        QVERIFY2(boxes[mode]->isChecked(), qPrintable(QString::number(mode)));
        QVERIFY(boxes[mode]->isEnabled());
    }
    boxes[1]->click();
    QCOMPARE(setting("3d_calibration"), json(false));
    for (int mode : {0, 4}) {
        choose(mode);
        QVERIFY2(!boxes[mode]->isChecked(), qPrintable(QString::number(mode)));
    }
    // Showing a panel writes nothing: one write per click.
    QCOMPARE(m_pages.settledCalls(QStringLiteral("writeConfigSetting")).size(), 2 + 5);
}

void tst_BSCalibration::rawReading()
{
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // 3.0866 m/s × 3600 / 1852 = 6.00 kn raw; times factor 1.05 it is 6.30 kn.
        sim.rpc()->config()["corrections"]["51:13"] = json {{"k", 1.05}, {"d", 0.0}};
        sim.bus()->setRawValue(51, 13, 3.0866);
    });
    BSCalibration *page = open();
    QLabel *reading = page->singlePanel()->readingLabel();
    const QString expected = QStringLiteral(" Raw boatspeed: 6.00kn\n with sensor factor: 6.30kn");
    QTRY_COMPARE(reading->text(), expected);
    // A new factor shows with the next raw value only.
    page->singlePanel()->factorEditor()->stepUp();
    QCOMPARE(reading->text(), expected);
    QTRY_COMPARE(reading->text(), QStringLiteral(" Raw boatspeed: 6.00kn\n with sensor factor: 6.36kn"));
}

void tst_BSCalibration::sensorChangeReloadsFactor()
{
    BSCalibration *page = open();
    SingleWidget *single = page->singlePanel();
    QTRY_VERIFY(!single->readingLabel()->text().isEmpty());
    // Sensor 52's factor, 1.08, is loaded at once, while its reading stays empty until a raw value
    // arrives; the only write is the sensor choice.
    single->sensorChoice()->setCurrentIndex(single->sensorChoice()->findData(52));
    QVERIFY(single->readingLabel()->text().isEmpty());
    QCOMPARE(single->factorEditor()->value(), 1.08);
    QCOMPARE(setting("sensor"), json(52));
    QCOMPARE(writes(), QStringList {QStringLiteral("writeConfigSetting")});
    // No sensor: nothing to edit, no run.
    single->sensorChoice()->setCurrentIndex(0);
    QVERIFY(!single->factorEditor()->isEnabled());
    QCOMPARE(single->factorEditor()->value(), 1.0);
    QVERIFY(!single->runButton()->isEnabled());
}

void tst_BSCalibration::factorStep()
{
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // A nonzero offset is stored to show that a factor step writes d back as 0.0.
        sim.rpc()->config()["corrections"]["51:13"] = json {{"k", 1.05}, {"d", 0.3}};
    });
    BSCalibration *page = open();
    page->singlePanel()->factorEditor()->stepUp();
    // One step raises k by 0.01, from 1.05 to 1.06.
    QCOMPARE(correction("51:13"), (json {{"k", 1.06}, {"d", 0.0}}));
    // The refused ends of the range.
    QDoubleSpinBox *editor = page->singlePanel()->factorEditor();
    QCOMPARE(editor->minimum(), 0.1);
    QCOMPARE(editor->maximum(), 5.0);
    // Re-opened, the page shows what the box holds.
    page = open();
    QCOMPARE(page->singlePanel()->factorEditor()->value(), 1.06);
}

void tst_BSCalibration::typedFactorWrittenOnce()
{
    BSCalibration *page = open();
    // Shown so the typed keys reach the field.
    page->show();
    typeInto(page->singlePanel()->factorEditor(), QStringLiteral("1.05"));
    // Typing four characters and Return ends in exactly one correction write.
    QCOMPARE(m_pages.settledCalls(QStringLiteral("writeSensorCorrection")).size(), 1);
    QCOMPARE(correction("51:13"), (json {{"k", 1.05}, {"d", 0.0}}));
}

void tst_BSCalibration::limitRows_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("written");
    // A limit past the other limit is held at it: 12 stops at limit 2's 10, and 6 stops at limit
    // 1's 8.
    QTest::newRow("limit 1 above limit 2")
        << QStringLiteral("limit1") << QByteArray(R"({"limit1": 8.0, "limit2": 10.0})") << QStringLiteral("12")
        << QStringLiteral("limit1") << 10.0;
    QTest::newRow("limit 2 below limit 1")
        << QStringLiteral("limit2") << QByteArray(R"({"limit1": 8.0, "limit2": 10.0})") << QStringLiteral("6")
        << QStringLiteral("limit2") << 8.0;
    QTest::newRow("limit 1 in range") << QStringLiteral("limit1") << QByteArray(R"({"limit1": 8.0, "limit2": 10.0})")
                                      << QStringLiteral("9.5") << QStringLiteral("limit1") << 9.5;
    QTest::newRow("range 1") << QStringLiteral("range1") << QByteArray(R"({"range1": 0.5})") << QStringLiteral("1.2")
                             << QStringLiteral("range1") << 1.2;
    QTest::newRow("range 2") << QStringLiteral("range2") << QByteArray(R"({"range2": 0.5})")
                             << QStringLiteral("1.5") << QStringLiteral("range2") << 1.5;
}

void tst_BSCalibration::limitRows()
{
    QFETCH(QString, editor);
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(double, written);
    setConfig(json::parse(stored.constData()));
    BSCalibration *page = open();
    page->show();
    auto *field = page->multiplePanel()->findChild<QDoubleSpinBox *>(editor);
    QVERIFY(field);
    typeInto(field, typed);
    QCOMPARE(m_pages.settledCalls(QStringLiteral("writeConfigSetting")).size(), 1);
    QCOMPARE(setting(key.toLatin1().constData()), json(written));
    // The editor shows what the box holds, now and when re-opened.
    QCOMPARE(field->value(), written);
    page = open();
    QCOMPARE(page->multiplePanel()->findChild<QDoubleSpinBox *>(editor)->value(), written);
}

void tst_BSCalibration::storedLimitsShown()
{
    // Out-of-range stored values are shown clamped: limit 1 of 150 as 50, range 2 of 3 as 2. A
    // missing range 1 shows 0, and none of this is written back.
    setConfig({{"limit1", 150.0}, {"range2", 3.0}, {"range1", nullptr}});
    BSCalibration *page = open();
    QCOMPARE(page->multiplePanel()->limit1()->value(), 50.0);
    QCOMPARE(page->multiplePanel()->range2()->value(), 2.0);
    QCOMPARE(page->multiplePanel()->range1()->value(), 0.0);
    QVERIFY(writes().isEmpty());
}

void tst_BSCalibration::gpsHidesSensor()
{
    BSCalibration *page = open();
    MultipleWidget *multiple = page->multiplePanel();
    // With both features, mode 4 is the fifth item, index 4.
    page->modeChoice()->setCurrentIndex(4);
    emit page->modeChoice()->activated(4);
    // The box stores sensor 3 as replaced by GPS.
    QVERIFY(multiple->gpsBox(2)->isChecked());
    QVERIFY(multiple->sensorChoice(2)->isHidden());
    QVERIFY(!multiple->sensorChoice(1)->isHidden());
    // Ticking GPS for sensor 2 hides its choice, label and factor, but keeps the stored sensor2 of
    // 52.
    multiple->gpsBox(1)->click();
    QCOMPARE(setting("GPS2_Overwrite"), json(true));
    for (QWidget *widget : std::initializer_list<QWidget *> {multiple->sensorChoice(1), multiple->factorLabel(1),
                                                              multiple->factorEditor(1)})
        QVERIFY(widget->isHidden());
    QCOMPARE(setting("sensor2"), json(52));
    multiple->gpsBox(1)->click();
    QCOMPARE(setting("GPS2_Overwrite"), json(false));
    QVERIFY(!multiple->sensorChoice(1)->isHidden());
    QVERIFY(!multiple->factorEditor(1)->isHidden());
}

void tst_BSCalibration::dualPanelsInStep()
{
    BSCalibration *page = open();
    DualWidget *wind = page->dualPanel(1);
    DualWidget *heel = page->dualPanel(2);
    SensorConfigComboBox2 *port = wind->portChoice();
    // Both dual panels share the port sensor: a choice on the wind-angle panel appears on the heel
    // panel, with 52's factor 1.08, after one write.
    port->setCurrentIndex(port->findData(52));
    QCOMPARE(setting("port"), json(52));
    QCOMPARE(heel->portChoice()->sensorId(), 52);
    QCOMPARE(heel->portChoice()->currentIndex(), port->currentIndex());
    QCOMPARE(heel->portFactor()->value(), 1.08);
    QCOMPARE(writes(), QStringList {QStringLiteral("writeConfigSetting")});
    // A factor edit on the other panel goes to the new sensor.
    heel->portFactor()->stepUp();
    QCOMPARE(correction("52:13"), (json {{"k", 1.09}, {"d", 0.0}}));
    QCOMPARE(correction("51:13"), (json {{"k", 1.04}, {"d", 0.0}}));
    // One side without a sensor: that side edits, no run.
    heel->starboardChoice()->setCurrentIndex(0);
    QCOMPARE(wind->starboardChoice()->sensorId(), 0);
    QVERIFY(!wind->runButton()->isEnabled());
    QVERIFY(!heel->runButton()->isEnabled());
    QVERIFY(heel->portFactor()->isEnabled());
}

void tst_BSCalibration::calibrationRunOpensFactorWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("sensors");
    QTest::newRow("single sensor") << 0 << QList<int> {51};
    QTest::newRow("port and starboard") << 1 << QList<int> {51, 52};
}

void tst_BSCalibration::calibrationRunOpensFactorWindow()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, sensors);
    // A QPointer, since a run deletes the page.
    QPointer<BSCalibration> page = open();
    QPushButton *run = mode == 0 ? page->singlePanel()->runButton() : page->dualPanel(mode)->runButton();
    QVERIFY(run->isEnabled());
    run->click();
    // Deferred deletes are flushed so the page's deletion has happened before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(page.isNull());
    // The factor window sits in a scroll area as the page stack's current widget.
    auto *area = qobject_cast<QScrollArea *>(MenuManager::instance()->pageStack()->currentWidget());
    QVERIFY(area);
    auto *window = dynamic_cast<BSFactor *>(area->widget());
    QVERIFY(window);
    // The single panel passes its one sensor; the port-starboard panel passes port then starboard.
    QCOMPARE(window->sensors(), sensors);
    QCOMPARE(window->methodChoice()->currentText(), QStringLiteral("GPS Speed over Ground Calibration"));
}

void tst_BSCalibration::correctionButtonsByFeature()
{
    for (const bool supported : {false, true}) {
        BSCalibration *page = open(supported ? QStringList {Correction3D} : QStringList());
        for (int mode : {0, 2, 4}) {
            page->panels()->setCurrentIndex(mode);
            QWidget *shown = page->panels()->currentWidget();
            auto *button = shown->findChild<QPushButton *>(QStringLiteral("correction3D"));
            auto *box = shown->findChild<QCheckBox *>(QStringLiteral("enable3D"));
            // The 3-D controls show on modes 0 and 2 only with the feature; the multiple panel
            // always shows them.
            const bool visible = supported || mode == 4;
            QCOMPARE(!button->isHidden(), visible);
            QCOMPARE(!box->isHidden(), visible);
        }
    }
    // Switching panels and features leaves the box's stored 3-D flag untouched.
    QCOMPARE(setting("3d_calibration"), json(true));
}

void tst_BSCalibration::failedCorrectionReads()
{
    LogCapture log;
    // -1 fails every correction read, so every factor editor is disabled.
    m_pages.link().failNext(QStringLiteral("getSensorCorrection"), -1);
    BSCalibration *page = open();
    const QList<QDoubleSpinBox *> editors = {page->singlePanel()->factorEditor(), page->dualPanel(1)->portFactor(),
                                             page->dualPanel(2)->starboardFactor(),
                                             page->multiplePanel()->factorEditor(0)};
    for (QDoubleSpinBox *editor : editors) {
        QVERIFY(!editor->isEnabled());
        QCOMPARE(editor->text(), QStringLiteral("(not read from the server)"));
        // A step is asked for on each disabled editor, and none may write.
        editor->stepUp(); // however a step is asked for
    }
    QVERIFY(writes().isEmpty());
    QCOMPARE(correction("51:13"), (json {{"k", 1.04}, {"d", 0.0}}));
    // The single panel logs which sensor's factor could not be read.
    QVERIFY(!log.startingWith(QStringLiteral("SingleWidget: factor of sensor 51 not read from the server")).isEmpty());
}

MAROVEX_TEST_MAIN(tst_BSCalibration)
#include "tst_bscalibration.moc"
