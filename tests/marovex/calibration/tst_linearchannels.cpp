/*
 * Tests the linear channel page and its two-point wizard against a simulated box. Most tests open
 * the page with open() and change a combo box or text field. They then check the box's
 * configuration through settings(), mappings or corrections, along with the list of settled write
 * calls, which must stay empty when the page only reads. assign() seeds a channel assignment in
 * the box before the page opens, and init() starts every test from fresh() for the "LinearChannel"
 * group. The wizard tests either build LinearWizard directly, feeding raw readings with
 * newValueReceived() and stepping it with nextClicked(), or open it through the page's button.
 */
#include "marovextestmain.h"
#include "busservice.h"
#include "configcombobox2.h"
#include "jsoncompare.h"
#include "linearcalibration.h"
#include "linearwizard.h"
#include "sensorconfigcombobox2.h"
#include "tablefixture.h"
#include "testaddresses.h"
#include "unit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using nlohmann::json;

// The page "linearchan" and its wizard against the simulated box: assigning
// and releasing linear channels, uses of an input, description and unit, the
// remembered sensor and input, and gain and offset from two positions.
class tst_LinearChannels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openingWritesNothing();
    void assignAndRelease();
    void heelSensorReleasesTheChannel();
    void descriptionAndUnit();
    void settingsRestoredAfterTheTable();
    void rememberedChoices_data();
    void rememberedChoices();
    void wizard_data();
    void wizard();
    void wizardWithoutRawValues();
    void wizardThroughThePage();
    void wizardClosesWithThePage();

private:
    LinearCalibration *open() { return m_pages.open<LinearCalibration>(QStringLiteral("linearchan")); }
    // Returns null when the box holds no entry for configId, so a missing setting compares equal
    // to json().
    json settings(const char *configId) { return m_pages.config("settings").value(configId, json()); }
    void assign(int valueId, int sensor, int channel);

    TableFixture m_pages;
};

void tst_LinearChannels::initTestCase()
{
    // A QSettings built without arguments stores under the application name, so this keeps the
    // remembered choices apart from other tests.
    QCoreApplication::setApplicationName(QStringLiteral("tst_linearchannels"));
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::LinearPageBox)));
}

void tst_LinearChannels::init()
{
    QVERIFY(m_pages.fresh(QStringLiteral("LinearChannel")));
}

void tst_LinearChannels::cleanupTestCase()
{
    m_pages.stop();
}

void tst_LinearChannels::assign(int valueId, int sensor, int channel)
{
    m_pages.link().sim().run([=](ServerBoxSim &sim) {
        // The key is the value id as a string, the same form settings() reads back.
        sim.rpc()->config()["settings"][std::to_string(valueId)] = json {{"sensor", sensor}, {"channel", channel}};
    });
}

void tst_LinearChannels::openingWritesNothing()
{
    LinearCalibration *page = open();
    QVERIFY(page);
    QCOMPARE(page->sensorChoice()->sensorId(), 30);
    QCOMPARE(page->inputChoice()->currentText(), QStringLiteral("Input 1"));
    QCOMPARE(page->useChoice()->currentText(), QStringLiteral("Linear Channel only"));
    // Seven uses and seventeen channel entries, with "Not assigned" as the current one.
    QCOMPARE(page->useChoice()->count(), 7);
    QCOMPARE(page->channelChoice()->currentText(), QStringLiteral("Not assigned"));
    QCOMPARE(page->channelChoice()->count(), 17);
    QVERIFY(!page->channelChoice()->isHidden());
    QVERIFY(!page->description()->isEnabled());
    QVERIFY(!page->unitChoice()->isEnabled());
    // Input 1 reads raw value 457; Input 2 reads 458.
    QCOMPARE(page->correctionRawId(), 457);
    QTRY_COMPARE(page->rawLine()->text(), QStringLiteral("Raw Input from Plexund: 1250.0"));
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_LinearChannels::assignAndRelease()
{
    LinearCalibration *page = open();
    QVERIFY(page);
    // Index 3 is "Linear Channel 3"; assigning it takes two writeConfigSetting calls and stores
    // sensor 30 with channel 1 under 252.
    page->channelChoice()->setCurrentIndex(3);
    QCOMPARE(m_pages.settledWrites(), (QStringList {"writeConfigSetting", "writeConfigSetting"}));
    QCOMPARE(settings("252"), (json {{"sensor", 30}, {"channel", 1}}));
    QCOMPARE(page->assignedValueId(), 252);
    QVERIFY(page->description()->isEnabled());
    QTRY_VERIFY(page->valueLine()->text().startsWith(QLatin1String("Linear Channel 3")));

    // Opened again, the page finds the assignment where it wrote it.
    page = open();
    QCOMPARE(page->channelChoice()->currentText(), QStringLiteral("Linear Channel 3"));
    QCOMPARE(page->description()->text(), QStringLiteral("Linear Channel 3"));

    // After the reset, assign re-seeds the assignment in the box, so the release acts on known
    // settings and the write list holds only the release's calls.
    m_pages.link().reset();
    assign(252, 30, 1);
    page->channelChoice()->setCurrentIndex(0);
    QCOMPARE(m_pages.settledWrites(), (QStringList {"writeConfigSetting", "writeConfigSetting"}));
    // The release leaves an empty object under 252, not a missing key.
    QCOMPARE(settings("252"), json::object());
    QVERIFY(!page->description()->isEnabled());
}

void tst_LinearChannels::heelSensorReleasesTheChannel()
{
    assign(252, 30, 1);
    LinearCalibration *page = open();
    QVERIFY(page);
    QCOMPARE(page->assignedValueId(), 252);
    // Choosing "Heel sensor" first maps input 457 of sensor 30 to value 22, then releases the
    // channel with two setting writes; the raw id used for corrections follows the mapping to 22.
    page->useChoice()->setCurrentIndex(page->useChoice()->findText(QStringLiteral("Heel sensor")));
    QCOMPARE(m_pages.settledWrites(),
             (QStringList {"writeSensorMapping", "writeConfigSetting", "writeConfigSetting"}));
    QCOMPARE(m_pages.config("mappings")["30:457"], json(22));
    QCOMPARE(settings("252"), json::object());
    QVERIFY(page->channelChoice()->isHidden());
    QVERIFY(page->description()->isHidden());
    QVERIFY(page->unitChoice()->isHidden());
    QVERIFY(!page->wizardButton()->isHidden());
    QCOMPARE(page->correctionRawId(), 22);

    // Opened again, the input shows its use; back to a linear channel the
    // mapping goes.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    page = open();
    QCOMPARE(page->useChoice()->currentText(), QStringLiteral("Heel sensor"));
    page->useChoice()->setCurrentIndex(0);
    // Going back to "Linear Channel only" needs a single mapping write, which removes "30:457" and
    // restores raw id 457.
    QCOMPARE(m_pages.settledWrites(), QStringList {"writeSensorMapping"});
    QVERIFY(!m_pages.config("mappings").contains("30:457"));
    QVERIFY(!page->channelChoice()->isHidden());
    QCOMPARE(page->correctionRawId(), 457);
}

void tst_LinearChannels::descriptionAndUnit()
{
    assign(255, 30, 1);
    LinearCalibration *page = open();
    QVERIFY(page);
    QCOMPARE(page->assignedValueId(), 255);
    page->description()->clear();
    // Two characters write nothing; the third sends one writeValueConfig with the whole text "For"
    // as the value's name.
    QTest::keyClicks(page->description(), QStringLiteral("Fo"));
    QVERIFY(m_pages.settledWrites().isEmpty());
    QTest::keyClicks(page->description(), QStringLiteral("r"));
    const auto writes = m_pages.settledCalls(QStringLiteral("writeValueConfig"));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().params, (json {{"valueID", 255}, {"name", "Name"}, {"value", "For"}}));

    // There are 51 units, each entry's text being the name Unit gives for its index, and index 35
    // is written as unit 35.
    QCOMPARE(page->unitChoice()->count(), 51);
    QCOMPARE(page->unitChoice()->itemText(50), QString::fromLatin1(Unit(50).name()));
    page->unitChoice()->setCurrentIndex(35);
    const auto units = m_pages.settledCalls(QStringLiteral("writeValueConfig"));
    QCOMPARE(units.last().params, (json {{"valueID", 255}, {"name", "Unit"}, {"value", 35}}));

    page = open();
    QCOMPARE(page->description()->text(), QStringLiteral("For"));
    QCOMPARE(page->unitChoice()->currentIndex(), 35);
}

void tst_LinearChannels::settingsRestoredAfterTheTable()
{
    LinearCalibration *page = open();
    QVERIFY(page);
    page->inputChoice()->setCurrentIndex(1);
    QCOMPARE(page->correctionRawId(), 458);
    // The table button replaces the page with the table view; processing deferred deletes lets the
    // old page go before the table is inspected.
    QTest::mouseClick(page->tableButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TableDriver table(m_pages.qmlPage());
    QVERIFY(table.root());
    QCOMPARE(table.root()->property("rawID").toInt(), 458);
    // No channel is assigned on this input, so the table gets data id 0.
    QCOMPARE(table.root()->property("dataID").toInt(), 0);
    QCOMPARE(table.root()->property("sensorName").toString(), QStringLiteral("Plexund Bow - Input 2"));
    QTRY_VERIFY(table.editor()->property("tableRead").toBool());
    QCOMPARE(table.points(), (QStringList {"0:0", "5000:5000"}));

    // Coming back builds the page again, and it restores sensor 30 and Input 2 from what it
    // remembered, writing nothing.
    page = m_pages.back<LinearCalibration>();
    QVERIFY(page);
    QCOMPARE(page->sensorChoice()->sensorId(), 30);
    QCOMPARE(page->inputChoice()->currentText(), QStringLiteral("Input 2"));
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_LinearChannels::rememberedChoices_data()
{
    QTest::addColumn<int>("lastSensor");
    QTest::addColumn<int>("lastChannel");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<int>("input");

    // lastChannel counts inputs from 1, so 2 selects index 1, while 3 (past the inputs) and 0 both
    // fall back to index 0.
    QTest::newRow("input 2") << 30 << 2 << 30 << 1;
    QTest::newRow("input out of range") << 30 << 3 << 30 << 0;
    QTest::newRow("input 0") << 30 << 0 << 30 << 0;
    // Sensor 99 is not in the list, so no sensor is selected (index -1, id 0), and the input, use,
    // wizard and channel controls are disabled or hidden.
    QTest::newRow("sensor no longer offered") << 99 << 2 << 0 << 1;
}

void tst_LinearChannels::rememberedChoices()
{
    QFETCH(int, lastSensor);
    QFETCH(int, lastChannel);
    QFETCH(int, sensor);
    QFETCH(int, input);

    QSettings settings;
    settings.setValue(QStringLiteral("LinearChannel/lastSensor"), lastSensor);
    settings.setValue(QStringLiteral("LinearChannel/lastChannel"), lastChannel);
    LinearCalibration *page = open();
    QVERIFY(page);
    QCOMPARE(page->sensorChoice()->sensorId(), sensor);
    QCOMPARE(page->inputChoice()->currentIndex(), input);
    if (sensor == 0) {
        QCOMPARE(page->sensorChoice()->currentIndex(), -1);
        QVERIFY(!page->inputChoice()->isEnabled());
        QVERIFY(!page->useChoice()->isEnabled());
        QVERIFY(page->wizardButton()->isHidden());
        QVERIFY(page->channelChoice()->isHidden());
    }
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_LinearChannels::wizard_data()
{
    QTest::addColumn<double>("rA");
    QTest::addColumn<double>("vA");
    QTest::addColumn<double>("rB");
    QTest::addColumn<double>("vB");
    QTest::addColumn<bool>("written");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("d");

    // Gain is the value difference over the raw difference, and offset is a value minus gain times
    // its raw: (100 - 0) / (3000 - 1000) = 0.05 and 0 - 0.05 * 1000 = -50; swapped positions give
    // the same, since 100 - 0.05 * 3000 = -50.
    QTest::newRow("two positions") << 1000.0 << 0.0 << 3000.0 << 100.0 << true << 0.05 << -50.0;
    QTest::newRow("swapped") << 3000.0 << 100.0 << 1000.0 << 0.0 << true << 0.05 << -50.0;
    // A raw difference of 10 is refused and nothing is written, while 10.5 is accepted: 105 / 10.5
    // = 10 and 0 - 10 * 1000 = -10000.
    QTest::newRow("moved 10") << 1000.0 << 0.0 << 1010.0 << 100.0 << false << 0.0 << 0.0;
    QTest::newRow("moved 10.5") << 1000.0 << 0.0 << 1010.5 << 105.0 << true << 10.0 << -10000.0;
}

void tst_LinearChannels::wizard()
{
    QFETCH(double, rA);
    QFETCH(double, vA);
    QFETCH(double, rB);
    QFETCH(double, vB);
    QFETCH(bool, written);
    QFETCH(double, k);
    QFETCH(double, d);

    // Built with no parent and no page; at step 0 the value editor is hidden until the first Next.
    LinearWizard wizard(nullptr, 30, 458, nullptr);
    QSignalSpy changed(&wizard, &LinearWizard::ParametersChanged);
    QVERIFY(wizard.valueEditor()->isHidden());
    wizard.nextClicked();
    QCOMPARE(wizard.step(), 1);
    wizard.newValueReceived(rA);
    QCOMPARE(wizard.rawLine()->text(), QStringLiteral("Raw Input from Plexund: ") + QString::number(rA, 'f', 3));
    wizard.valueEditor()->setValue(vA);
    wizard.nextClicked();
    wizard.newValueReceived(rB);
    wizard.valueEditor()->setValue(vB);
    // Readings after "Next" do not count.
    wizard.nextClicked();
    // Arrives after the last Next and must not change the stored result.
    wizard.newValueReceived(rB + 500);
    QCOMPARE(wizard.nextButton()->text(), QStringLiteral("Restart"));
    // ParametersChanged fires once, and only when gain and offset were stored.
    QCOMPARE(changed.size(), written ? 1 : 0);
    if (written) {
        QCOMPARE(wizard.instruction()->text(), QStringLiteral("Gain and Offset sucessfully stored."));
        // Corrections are keyed "sensor:raw id", here sensor 30 and input 458.
        const json stored = m_pages.config("corrections")["30:458"];
        QVERIFY(std::abs(stored["k"].get<double>() - k) < 1e-9);
        QVERIFY(std::abs(stored["d"].get<double>() - d) < 1e-6);
    } else {
        QVERIFY(wizard.instruction()->text().startsWith(QLatin1String("Problem occured")));
        QVERIFY(m_pages.settledWrites().isEmpty());
    }
    // Pressing Restart returns the wizard to step 0, with the editor hidden again.
    wizard.nextClicked();
    QCOMPARE(wizard.step(), 0);
    QCOMPARE(wizard.nextButton()->text(), QStringLiteral("Next"));
    QVERIFY(wizard.valueEditor()->isHidden());
}

void tst_LinearChannels::wizardWithoutRawValues()
{
    // Runs first with no reading at all, then with a reading only at the second position; both end
    // in the no-raw-value message with nothing written.
    for (bool secondOnly : {false, true}) {
        LinearWizard wizard(nullptr, 30, 458, nullptr);
        wizard.nextClicked();
        wizard.nextClicked();
        if (secondOnly)
            wizard.newValueReceived(3000);
        wizard.nextClicked();
        QVERIFY(wizard.instruction()->text().startsWith(QLatin1String("No raw value received")));
        QCOMPARE(wizard.nextButton()->text(), QStringLiteral("Restart"));
    }
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_LinearChannels::wizardThroughThePage()
{
    LinearCalibration *page = open();
    QVERIFY(page);
    QTest::mouseClick(page->wizardButton(), Qt::LeftButton);
    // The wizard is a top-level window with no parent, so Qt's parent-child ownership does not
    // delete it along with the page.
    QPointer<LinearWizard> wizard = page->wizard();
    QVERIFY(wizard);
    QVERIFY(!wizard->parent());
    wizard->nextClicked();
    QTRY_COMPARE(wizard->rawLine()->text(), QStringLiteral("Raw Input from Plexund: 1250.000"));
    wizard->nextClicked();
    // The second position's reading comes from the simulated bus. The first value stays at the
    // editor's start, which these results make 0: (100 - 0) / (3250 - 1250) = 0.05 and 0 - 0.05 *
    // 1250 = -62.5.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setRawValue(30, 457, 3250.0); });
    QTRY_COMPARE(wizard->rawLine()->text(), QStringLiteral("Raw Input from Plexund: 3250.000"));
    wizard->valueEditor()->setValue(100);
    wizard->nextClicked();
    const json stored = m_pages.config("corrections")["30:457"];
    QCOMPARE(stored["k"].get<double>(), 0.05);
    QCOMPARE(stored["d"].get<double>(), -62.5);
    // Closing leads to deletion once deferred deletes run, which the QPointer shows by becoming
    // null.
    wizard->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!wizard);
}

void tst_LinearChannels::wizardClosesWithThePage()
{
    LinearCalibration *page = open();
    QVERIFY(page);
    QTest::mouseClick(page->wizardButton(), Qt::LeftButton);
    QPointer<LinearWizard> wizard = page->wizard();
    QVERIFY(wizard);
    QVERIFY(!wizard->parent());
    wizard->nextClicked();
    // Waits for a first reading, so the wizard is in use when its page closes.
    QTRY_VERIFY(wizard->rawLine()->text().endsWith(QLatin1String(".000")));
    // The wizard was opened by the page: it closes with it.
    m_pages.closePage();
    // At this point the wizard may already be deleted or only hidden; after deferred deletes it
    // must be gone.
    QVERIFY(!wizard || wizard->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!wizard);
}

MAROVEX_TEST_MAIN(tst_LinearChannels)
#include "tst_linearchannels.moc"
