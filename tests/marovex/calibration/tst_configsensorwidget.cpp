/*
 * Tests configSensorWidget, a row of a sensor choice, gain and offset editors and up to three
 * reading lines, against a simulated server box started by PageFixture. Code sent through the
 * fixture's link runs inside ServerBoxSim to seed corrections, sensors, scenarios and raw bus
 * values. The fixture also keeps the calls the row settles with the box, which the cases read back
 * as writes and stored configuration. One rawDataClient, made once for all cases, passes bus
 * values to every row; init resets the link before each case. Each case seeds the box, builds a
 * row with makeRow, then checks editor values and enabled state, reading-line text, the correction
 * writes and the config the server holds.
 */
#include "marovextestmain.h"
#include "configsensorwidget.h"

#include "boatstate.h"
#include "busservice.h"
#include "configdoublespinbox2.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "pagefixture.h"
#include "rawdataclient.h"
#include "sensorconfigcombobox2.h"
#include "testaddresses.h"
#include "unit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using nlohmann::json;

// The sensor correction row against the simulated server box: raw values
// from its message bus, corrections and sensor choices over the
// configuration link.
class tst_ConfigSensorWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void readingLines_data();
    void readingLines();
    void notSelected();
    void gainStepWritesThePair();
    void sensorSwitchDropsOldValues();
    void typedGain_data();
    void typedGain();
    void failedReadWritesNothing();
    void firstOffsetOnNullAnswer();
    void valueWithoutDefinition();

private:
    // Builds an unparented row for configuration valueId and raw id rawID on the shared client; a
    // unit of 0 gives no reading line for that slot.
    std::unique_ptr<configSensorWidget> makeRow(int valueId, int rawID, int unit1, int unit2 = 0,
                                                int unit3 = 0);
    void setRaw(int sensor, int rawId, double value);
    // True once the client has delivered a raw value of the sensor.
    bool rawArrives(int sensor);
    json correction(const char *key);
    // The settled writeSensorCorrection calls, in the order they were made.
    QVector<RpcDispatcher::Call> corrections()
    {
        return m_pages.settledCalls(QStringLiteral("writeSensorCorrection"));
    }

    PageFixture m_pages;
    std::unique_ptr<rawDataClient> m_client;
};

namespace {

// Expected reading text: raw and corrected values converted into the unit, each shown with two
// decimals and followed by the unit name.
QString line(double raw, double corrected, int unit)
{
    const QString name = QString::fromLatin1(Unit(unit).name());
    return QStringLiteral("Raw: %1 %2   with correction: %3 %2")
        .arg(QString::number(convertUnit(raw, std::uint8_t(unit)), 'f', 2), name,
             QString::number(convertUnit(corrected, std::uint8_t(unit)), 'f', 2));
}

QPushButton *upButton(QWidget *editor)
{
    // Finds the step-up button inside an editor by its object name; one click adds one step to the
    // value.
    return editor->findChild<QPushButton *>(QStringLiteral("upButton"));
}

} // namespace

void tst_ConfigSensorWidget::initTestCase()
{
    // A failure here stops every case, because no row can read from a box that did not start.
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::SensorCorrectionRow)));
    // One client for every case: a client takes a moment to stop.
    m_client = std::make_unique<rawDataClient>();
    // Sets the bus publish interval to 30 so that QTRY waits and rawArrives see new raw values
    // soon.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(30); });
}

void tst_ConfigSensorWidget::init()
{
    m_pages.link().reset();
}

void tst_ConfigSensorWidget::cleanupTestCase()
{
    m_client.reset();
    m_pages.stop();
}

std::unique_ptr<configSensorWidget> tst_ConfigSensorWidget::makeRow(int valueId, int rawID, int unit1,
                                                                    int unit2, int unit3)
{
    return std::make_unique<configSensorWidget>(valueId, rawID, nullptr, m_client.get(),
                                                QStringLiteral("Row"), unit1, unit2, unit3);
}

void tst_ConfigSensorWidget::setRaw(int sensor, int rawId, double value)
{
    // Captures by value because the lambda runs inside the simulator, not in this frame.
    m_pages.link().sim().run([=](ServerBoxSim &sim) { sim.bus()->setRawValue(sensor, rawId, value); });
}

bool tst_ConfigSensorWidget::rawArrives(int sensor)
{
    bool seen = false;
    // The lambda holds a reference to the local seen, so it is disconnected before returning; seen
    // sticks once any value of the sensor has come, whatever its raw id.
    const QMetaObject::Connection connection
        = connect(m_client.get(), qOverload<RawId, double>(&rawDataClient::newValue), this,
                  [&seen, sensor](RawId id, double) { seen = seen || id.sensorID == sensor; });
    // qWaitFor keeps processing events for up to 3000 ms, which is what lets the client deliver.
    const bool arrived = QTest::qWaitFor([&seen] { return seen; }, 3000);
    disconnect(connection);
    return arrived;
}

json tst_ConfigSensorWidget::correction(const char *key)
{
    const json corrections = m_pages.config("corrections");
    // A missing key gives a null json, so a comparison with an expected pair fails rather than
    // throwing.
    return corrections.value(key, json());
}

void tst_ConfigSensorWidget::readingLines_data()
{
    QTest::addColumn<QVector<int>>("units");
    QTest::newRow("degrees") << QVector<int> {3, 0, 0};
    QTest::newRow("Celsius and Fahrenheit") << QVector<int> {4, 5, 0};
    QTest::newRow("mBar, mmHg and psi") << QVector<int> {18, 20, 27};
}

void tst_ConfigSensorWidget::readingLines()
{
    QFETCH(QVector<int>, units);
    // The built-in box stores sensor 13 for the rudder angle (configuration 100).
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // Keys of the corrections map are sensor id and raw id joined by a colon.
        sim.rpc()->config()["corrections"]["13:20"] = json {{"k", 1.1}, {"d", -0.5}};
    });
    // With gain 1.1 and offset -0.5, raw 20 becomes 20 * 1.1 - 0.5 = 21.5, the value each line
    // must show.
    setRaw(13, 20, 20.0);
    const auto row = makeRow(100, 20, units[0], units[1], units[2]);
    QCOMPARE(row->sensorChoice()->sensorId(), 13);
    QCOMPARE(row->gainEditor()->value(), 1.1);
    QCOMPARE(row->offsetEditor()->value(), -0.5);
    QVERIFY(row->gainEditor()->isEnabled());

    // The reading lines sit in grid rows 3 + i, column 0 of their parent's layout.
    auto *grid = qobject_cast<QGridLayout *>(row->readingLine(0)->parentWidget()->layout());
    QVERIFY(grid);
    for (int i = 0; i < 3; ++i) {
        // A unit of 0 leaves the slot's line out of the grid and its row empty.
        if (units[i] == 0) {
            QCOMPARE(grid->indexOf(row->readingLine(i)), -1);
            QVERIFY(!grid->itemAtPosition(3 + i, 0));
            continue;
        }
        QCOMPARE(grid->itemAtPosition(3 + i, 0)->widget(), row->readingLine(i));
        QTRY_COMPARE(row->readingLine(i)->text(), line(20.0, 21.5, units[i]));
    }
    // Reading the correction and showing raw values writes nothing to the box.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_ConfigSensorWidget::notSelected()
{
    setRaw(13, 20, 20.0);
    const auto row = makeRow(100, 20, 3);
    QTRY_VERIFY(!row->readingLine(0)->text().isEmpty());

    // Index 0 is the NOT SELECTED entry.
    row->sensorChoice()->setCurrentIndex(0); // "NOT SELECTED"
    QCOMPARE(row->sensorChoice()->currentText(), QStringLiteral("NOT SELECTED"));
    QVERIFY(!row->gainEditor()->isEnabled());
    QVERIFY(!row->offsetEditor()->isEnabled());
    // With no sensor chosen the editors fall back to gain 1 and offset 0 and are disabled.
    QCOMPARE(row->gainEditor()->value(), 1.0);
    QCOMPARE(row->offsetEditor()->value(), 0.0);
    QCOMPARE(row->readingLine(0)->text(), QStringLiteral("(choose sensor)"));
    // The choice is stored by exactly one writeConfigSetting, which leaves setting 100 with no
    // sensor key.
    QVERIFY(m_pages.settledWrites() == QStringList {QStringLiteral("writeConfigSetting")});
    QVERIFY(!m_pages.config("settings")["100"].contains("sensor"));
    // Raw values go on arriving and change nothing.
    QVERIFY(rawArrives(13));
    QCOMPARE(row->readingLine(0)->text(), QStringLiteral("(choose sensor)"));
    QVERIFY(corrections().isEmpty());
}

void tst_ConfigSensorWidget::gainStepWritesThePair()
{
    // The boom (configuration 107, sensor 13) has no stored correction.
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        sim.rpc()->config()["corrections"]["13:137"] = json {{"k", 1.0}, {"d", -0.4}};
    });
    setRaw(13, 137, 10.0);
    const auto row = makeRow(107, 137, 3);
    // Gain 1.0 and offset -0.4 turn raw 10 into 9.6.
    QTRY_COMPARE(row->readingLine(0)->text(), line(10.0, 9.6, 3));

    // One step raises the gain from 1.0 to 1.01.
    QTest::mouseClick(upButton(row->gainEditor()), Qt::LeftButton);
    QCOMPARE(row->gainEditor()->value(), 1.01);
    const QVector<RpcDispatcher::Call> writes = corrections();
    QCOMPARE(writes.size(), 1);
    // The write sends gain and offset together, with type 1, and the server stores the same pair.
    QCOMPARE(
        writes.first().params,
        (json {{"sensorID", 13}, {"rawID", 137}, {"type", 1}, {"correction", {{"k", 1.01}, {"d", -0.4}}}}));
    QCOMPARE(correction("13:137"), (json {{"k", 1.01}, {"d", -0.4}}));
    // The next raw value previews the new gain.
    setRaw(13, 137, 20.0);
    // 20 * 1.01 - 0.4 = 19.8.
    QTRY_COMPARE(row->readingLine(0)->text(), line(20.0, 20.0 * 1.01 - 0.4, 3));
}

void tst_ConfigSensorWidget::sensorSwitchDropsOldValues()
{
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // Adds sensor 19, linked to configuration 100, so the row lists it as a choice.
        sim.rpc()->config()["sensors"].push_back({{"sensorId", 19},
                                                  {"name", "Second Rudder Sensor"},
                                                  {"snr", "RUD-24-00002"},
                                                  {"active", true},
                                                  {"configIDs", {100}},
                                                  {"values", json::array()}});
    });
    setRaw(13, 20, 20.0);
    const auto row = makeRow(100, 20, 3);
    QTRY_VERIFY(!row->readingLine(0)->text().isEmpty());

    const int second = row->sensorChoice()->findText(QStringLiteral("Second Rudder Sensor"));
    // Greater than 0 because index 0 is NOT SELECTED.
    QVERIFY(second > 0);
    row->sensorChoice()->setCurrentIndex(second);
    // Switching sensors clears the line until a value of the new sensor comes in.
    QCOMPARE(row->readingLine(0)->text(), QString());
    // Values of sensor 13 still arrive and are ignored.
    QVERIFY(rawArrives(13));
    QCOMPARE(row->readingLine(0)->text(), QString());

    setRaw(19, 20, 5.0);
    // No correction is seeded for 19:20, and raw 5.0 is shown as 5.0 after correction as well.
    QTRY_COMPARE(row->readingLine(0)->text(), line(5.0, 5.0, 3));
}

void tst_ConfigSensorWidget::typedGain_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored"); // the gain the server holds afterwards
    QTest::addColumn<QString>("shown");
    // Empty, non-numeric, lone-minus and out-of-range input leave the stored gain 1.1; shown is
    // the exact field text after Return.
    QTest::newRow("empty") << "" << 1.1 << "1.10 ";
    QTest::newRow("letters") << "abc" << 1.1 << "1.10 ";
    QTest::newRow("a minus alone") << "-" << 1.1 << "1.10 ";
    QTest::newRow("above the range") << "60" << 1.1 << "1.10 ";
    QTest::newRow("a gain") << "0.98" << 0.98 << "0.98";
}

void tst_ConfigSensorWidget::typedGain()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        sim.rpc()->config()["corrections"]["13:20"] = json {{"k", 1.1}, {"d", -0.5}};
    });
    const auto row = makeRow(100, 20, 3);
    auto *field = row->gainEditor()->findChild<QLineEdit *>();
    QVERIFY(field);

    // Selecting all and deleting empties the field before the new text is typed.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QVERIFY(corrections().isEmpty()); // nothing while typing
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), shown);

    const QVector<RpcDispatcher::Call> writes = corrections();
    // Exactly one write happens, and only when the entered gain differs from the stored 1.1.
    QCOMPARE(writes.size(), stored == 1.1 ? 0 : 1);
    QCOMPARE(correction("13:20"), (json {{"k", stored}, {"d", -0.5}}));
    // Typing that ends again enters nothing new.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(corrections().size(), writes.size());
}

void tst_ConfigSensorWidget::failedReadWritesNothing()
{
    LogCapture log;
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        sim.rpc()->config()["corrections"]["13:20"] = json {{"k", 1.1}, {"d", -0.5}};
    });
    // The next getSensorCorrection fails with code -1, so the row never learns the stored pair.
    m_pages.link().failNext(QStringLiteral("getSensorCorrection"), -1);
    setRaw(13, 20, 20.0);
    const auto row = makeRow(100, 20, 3);
    QCOMPARE(row->sensorChoice()->sensorId(), 13);
    QVERIFY(!row->gainEditor()->isEnabled());
    QVERIFY(!row->offsetEditor()->isEnabled());
    QCOMPARE(row->readingLine(0)->text(), QStringLiteral("(correction not read)"));

    // Neither a click on the disabled editor nor a direct updateLinear call may write a correction
    // that was never read.
    QTest::mouseClick(upButton(row->gainEditor()), Qt::LeftButton);
    row->updateLinear(QString(), QString()); // however a write is asked for
    QVERIFY(rawArrives(13));
    QCOMPARE(row->readingLine(0)->text(), QStringLiteral("(correction not read)"));
    QVERIFY(corrections().isEmpty());
    QCOMPARE(correction("13:20"), (json {{"k", 1.1}, {"d", -0.5}}));
    // The failed read is logged exactly once.
    QCOMPARE(
        log.startingWith(QStringLiteral("configSensorWidget: correction of sensor 13 raw id 20 not read"))
            .size(),
        1);
}

void tst_ConfigSensorWidget::firstOffsetOnNullAnswer()
{
    // A box that answers null for a sensor without a stored correction: that
    // is nothing stored yet, so the row starts from gain 1 and offset 0.
    struct NullScenario
    {
        SimThread &sim;
        void load(bool nullAnswers)
        {
            sim.run([nullAnswers](ServerBoxSim &box) {
                QJsonObject scenario = QJsonDocument::fromJson(BoatState::defaultScenario()).object();
                if (nullAnswers)
                    scenario.insert(QStringLiteral("noCorrectionAnswersNull"), true);
                box.boat()->loadScenario(QJsonDocument(scenario).toJson());
            });
        }
        ~NullScenario() { load(false); }
    } box {m_pages.link().sim()};
    box.load(true);
    // A direct call confirms that the box now answers null for 13:137.
    QVERIFY(ServerInterface::callServer("getSensorCorrection", {{"sensorID", 13}, {"rawID", 137}}).isNull());

    setRaw(13, 137, 10.0);
    const auto row = makeRow(107, 137, 3);
    QVERIFY(row->offsetEditor()->isEnabled());
    QVERIFY(row->gainEditor()->isEnabled());
    QCOMPARE(row->offsetEditor()->value(), 0.0);
    QCOMPARE(row->gainEditor()->value(), 1.0);
    QTRY_COMPARE(row->readingLine(0)->text(), line(10.0, 10.0, 3));
    // One offset step from 0 gives 0.1, and the write still carries gain 1.0 next to it.
    QTest::mouseClick(upButton(row->offsetEditor()), Qt::LeftButton);
    const QVector<RpcDispatcher::Call> writes = corrections();
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().params["correction"], (json {{"k", 1.0}, {"d", 0.1}}));
    QCOMPARE(correction("13:137"), (json {{"k", 1.0}, {"d", 0.1}}));
}

void tst_ConfigSensorWidget::valueWithoutDefinition()
{
    // Configuration 9999 has no definition, so the row builds no choice, no tabs and no layout,
    // and asks the box nothing.
    const auto row = makeRow(9999, 20, 3);
    QVERIFY(!row->sensorChoice());
    QCOMPARE(row->findChild<QTabWidget *>()->count(), 0);
    QVERIFY(!row->layout());
    QVERIFY(m_pages.settledCalls(QStringLiteral("getSensorChoices")).isEmpty());
    QVERIFY(m_pages.settledCalls(QStringLiteral("getSensorCorrection")).isEmpty());
}

MAROVEX_TEST_MAIN(tst_ConfigSensorWidget)
#include "tst_configsensorwidget.moc"
