/*
 * Tests the "telltales" page opened by name through PageFixture against the simulated server box.
 * init resets the link and adds twelve slot pairs to the default value catalogue, 1500 + 2i named
 * "Telltale n" and 1501 + 2i named "Telltale n State", so the page can name its slots. A sensor is
 * tied to a slot by a "sensor" setting in the slot's configuration. The tests cover which slot a
 * sensor finds on opening, the writes that move or clear it, the description writes to both value
 * names, limits read and written, live replies, the raw input reader, and a slot whose
 * configuration group differs from its value id.
 */
#include "marovextestmain.h"
#include "boatstate.h"
#include "busservice.h"
#include "installationpages.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "pagefixture.h"
#include "rawdatareader.h"
#include "sensorconfigcombobox2.h"
#include "telltalecalibration.h"
#include "testaddresses.h"
#include "valuecatalogueservice.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using nlohmann::json;

// The page "telltales" opened by name against the simulated server box: the
// slots' configurations 1500, 1502 ... 1522, the common settings of 1500, the
// slots' value names and the raw input 689 of the telltale sensors (38, 39).
class tst_TelltaleCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openingFindsTheSlot();
    void moveToAnotherSlot();
    void notAssigned();
    void descriptions_data();
    void descriptions();
    void storedLimits_data();
    void storedLimits();
    void limitEdits();
    void failedLimitsReadLeavesEditorsDisabled();
    void liveReplies();
    void rawInput();
    void slotConfigurationApartFromTheValue();

private:
    TelltaleCalibration *open() { return m_pages.open<TelltaleCalibration>(QStringLiteral("telltales")); }
    // Writes settings for one configuration id straight into the simulated server, bypassing the
    // page.
    void store(int configID, const json &settings)
    {
        m_pages.link().sim().run([configID, settings](ServerBoxSim &sim) {
            sim.rpc()->config()["settings"][std::to_string(configID)] = settings;
        });
    }
    // Reads one configuration's settings back from the server, as the page's writes left them.
    json stored(int configID) { return m_pages.config("settings")[std::to_string(configID)]; }
    // Selects by item data, the sensor id; findData gives -1 for an unknown id, which clears the
    // selection.
    void chooseSensor(TelltaleCalibration *page, int sensorId)
    {
        page->sensor()->setCurrentIndex(page->sensor()->findData(sensorId));
    }
    // The boat with the slot value 1504 in configuration group 99.
    void loadBoat(bool ownGroup);

    PageFixture m_pages;
};

void tst_TelltaleCalibration::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::TelltalePage)));
    // Registered once for the class, before any test opens a page.
    registerInstallationPages();
}

void tst_TelltaleCalibration::init()
{
    m_pages.link().reset();
    // The slots' values and states in the catalogue, so that they can be named.
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        const QByteArray text = ValueCatalogueService::defaultCatalogue();
        // With exceptions turned off, nlohmann returns a discarded value on a parse error instead
        // of throwing.
        json catalogue = json::parse(text.cbegin(), text.cend(), nullptr, false);
        // i = 0 adds 1500 "Telltale 1" and 1501 "Telltale 1 State"; i = 11 adds 1522 and 1523 for
        // Telltale 12.
        for (int i = 0; i < 12; ++i) {
            const std::string n = std::to_string(i + 1);
            catalogue["values"].push_back({{"id", 1500 + 2 * i}, {"name", "Telltale " + n}, {"groups", {"Spare"}}});
            catalogue["values"].push_back(
                {{"id", 1501 + 2 * i}, {"name", "Telltale " + n + " State"}, {"groups", {"Spare"}}});
        }
        sim.valueCatalogue()->setCatalogue(catalogue);
    });
}

void tst_TelltaleCalibration::cleanupTestCase()
{
    m_pages.stop();
}

void tst_TelltaleCalibration::loadBoat(bool ownGroup)
{
    m_pages.link().sim().run([ownGroup](ServerBoxSim &sim) {
        // Copies the default boat scenario and, only when ownGroup is set, gives value 1504
        // configuration group 99; otherwise the scenario loads unchanged.
        QJsonObject scenario = QJsonDocument::fromJson(BoatState::defaultScenario()).object();
        QJsonArray values = scenario.value(QLatin1String("values")).toArray();
        for (int i = 0; i < values.size(); ++i) {
            QJsonObject value = values.at(i).toObject();
            if (value.value(QLatin1String("id")).toInt() == 1504 && ownGroup) {
                value.insert(QStringLiteral("configGroup"), 99);
                values.replace(i, value);
            }
        }
        scenario.insert(QStringLiteral("values"), values);
        sim.boat()->loadScenario(QJsonDocument(scenario).toJson());
    });
    // The link reloads its definitions after the scenario changes, and the test fails if the
    // reload does not succeed.
    QVERIFY(m_pages.link().loadDefinitions());
}

void tst_TelltaleCalibration::openingFindsTheSlot()
{
    auto *page = open();
    // The first sensor offered (38) holds slot 1.
    QCOMPARE(page->sensor()->sensorId(), 38);
    // Slot 1 is value 1500.
    QCOMPARE(page->dataId(), 1500);
    QCOMPARE(page->slotChoice()->currentText(), QStringLiteral("Telltale 1"));
    QCOMPARE(page->description()->text(), QStringLiteral("Telltale 1"));
    QVERIFY(page->description()->isEnabled());
    // With nothing stored, the limits show 15, 30 and 100, the same as the "none" row of
    // storedLimits.
    QCOMPARE(page->duration()->value(), 15);
    QCOMPARE(page->furled()->value(), 30.0);
    QCOMPARE(page->laminar()->value(), 100.0);
    // Opening only reads; nothing is written.
    QVERIFY(m_pages.settledWrites().isEmpty());

    // Sensor 39 finds value 1504, Telltale 3 (1500 + 2 × 2).
    chooseSensor(page, 39);
    QCOMPARE(page->dataId(), 1504);
    QCOMPARE(page->slotChoice()->currentText(), QStringLiteral("Telltale 3"));
    QVERIFY(m_pages.settledWrites().isEmpty()); // a choice of an empty key
}

void tst_TelltaleCalibration::moveToAnotherSlot()
{
    auto *page = open();
    chooseSensor(page, 39);
    // Index 5 is Telltale 5, value 1508, because index 0 is the unassigned entry used in
    // notAssigned.
    page->slotChoice()->setCurrentIndex(5); // Telltale 5
    const auto writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    // A move writes twice, in order: null on the old slot 1504, then 39 on 1508.
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes.at(0).params, (json {{"configID", 1504}, {"name", "sensor"}, {"value", nullptr}}));
    QCOMPARE(writes.at(1).params, (json {{"configID", 1508}, {"name", "sensor"}, {"value", 39}}));
    // The null write removes the key instead of storing null.
    QVERIFY(!stored(1504).contains("sensor"));
    QCOMPARE(stored(1508)["sensor"], json(39));
    QCOMPARE(page->dataId(), 1508);
    QCOMPARE(page->description()->text(), QStringLiteral("Telltale 5"));

    // Reopened, sensor 39 finds Telltale 5 from the stored setting.
    page = open();
    chooseSensor(page, 39);
    QCOMPARE(page->slotChoice()->currentText(), QStringLiteral("Telltale 5"));
}

void tst_TelltaleCalibration::notAssigned()
{
    auto *page = open();
    // Index 0 unassigns: slot 1500's sensor is cleared, the description is disabled and dataId
    // becomes 0.
    page->slotChoice()->setCurrentIndex(0);
    auto writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().params, (json {{"configID", 1500}, {"name", "sensor"}, {"value", nullptr}}));
    QVERIFY(!page->description()->isEnabled());
    QCOMPARE(page->dataId(), 0);

    // From "Not assigned" a pick clears nothing.
    page->slotChoice()->setCurrentIndex(2);
    writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes.last().params, (json {{"configID", 1502}, {"name", "sensor"}, {"value", 38}}));
    QVERIFY(page->description()->isEnabled());
}

void tst_TelltaleCalibration::descriptions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("writes");
    // Descriptions are written only from 3 characters on, so clearing the field and typing "J" and
    // "Ji" write nothing.
    QTest::newRow("2 characters") << "Ji" << 0;
    QTest::newRow("3 characters") << "Jib" << 2;
    // Typing 10 characters writes at lengths 3 to 10: eight texts with two writes each, 16, and
    // the markup is stored as typed.
    QTest::newRow("plain text") << "<b>Jib</b>" << 16;
}

void tst_TelltaleCalibration::descriptions()
{
    QFETCH(QString, typed);
    QFETCH(int, writes);
    auto *page = open();
    page->description()->clear(); // down to nothing: nothing written
    QTest::keyClicks(page->description(), typed);
    const auto calls = m_pages.settledCalls(QStringLiteral("writeValueConfig"));
    QCOMPARE(calls.size(), writes);
    if (writes == 0)
        return;
    const std::string text = typed.toStdString();
    // The last two writes carry the full text: Name of value 1500, and Name of value 1501 with "
    // State" appended.
    QCOMPARE(calls.at(writes - 2).params, (json {{"valueID", 1500}, {"name", "Name"}, {"value", text}}));
    QCOMPARE(calls.at(writes - 1).params,
             (json {{"valueID", 1501}, {"name", "Name"}, {"value", text + " State"}}));
    // A reopened page shows the stored name.
    QCOMPARE(open()->description()->text(), typed);
}

void tst_TelltaleCalibration::storedLimits_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("duration");
    QTest::addColumn<double>("furled");
    QTest::addColumn<double>("laminar");
    // Stored values are shown where the editors allow them: duration 7 and furled 12 as stored,
    // laminar 250 as 200.
    QTest::newRow("off the step") << QByteArray(R"({"duration":7,"furled_limit":12,"laminar_limit":250})") << 7
                                  << 12.0 << 200.0;
    // Values below the ranges show as each editor's minimum: 5, 10 and 50.
    QTest::newRow("below the ranges") << QByteArray(R"({"duration":1,"furled_limit":5,"laminar_limit":20})")
                                      << 5 << 10.0 << 50.0;
    // The integer duration drops the fraction of 20.9 and shows 20, furled 35.6 shows as 35.0, and
    // the missing laminar limit shows 100.
    QTest::newRow("fractions") << QByteArray(R"({"duration":20.9,"furled_limit":35.6})") << 20 << 35.0 << 100.0;
    // Missing keys show 15, 30 and 100.
    QTest::newRow("none") << QByteArray(R"({})") << 15 << 30.0 << 100.0;
}

void tst_TelltaleCalibration::storedLimits()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, duration);
    QFETCH(double, furled);
    QFETCH(double, laminar);
    json limits = json::parse(settings.toStdString());
    // Keeps sensor 38 on slot 1500 so the page opens on the stored limits.
    limits["sensor"] = 38;
    store(1500, limits);
    auto *page = open();
    QCOMPARE(page->duration()->value(), duration);
    QCOMPARE(page->furled()->value(), furled);
    QCOMPARE(page->laminar()->value(), laminar);
    QVERIFY(m_pages.settledWrites().isEmpty());
    // Limits shown changed must not be written back: the stored settings stay exactly as given.
    QCOMPARE(stored(1500), limits);
}

void tst_TelltaleCalibration::limitEdits()
{
    auto *page = open();
    // Each change is written at once into configuration 1500's settings next to the sensor: the
    // duration as an integer, the limits as decimals.
    page->duration()->setValue(20);
    page->furled()->setValue(40);
    page->laminar()->setValue(150);
    QCOMPARE(stored(1500), (json {{"sensor", 38}, {"duration", 20}, {"furled_limit", 40.0}, {"laminar_limit", 150.0}}));
    page = open();
    QCOMPARE(page->duration()->value(), 20);
    QCOMPARE(page->laminar()->value(), 150.0);
}

void tst_TelltaleCalibration::failedLimitsReadLeavesEditorsDisabled()
{
    auto *page = open();
    // Only the next getConfigSetting call fails, and refreshLimits makes that call.
    m_pages.link().failNext(QStringLiteral("getConfigSetting"), 1);
    page->refreshLimits();
    // All three editors are disabled and show the failure text instead of a value.
    for (QAbstractSpinBox *box : {static_cast<QAbstractSpinBox *>(page->duration()),
                                  static_cast<QAbstractSpinBox *>(page->furled()),
                                  static_cast<QAbstractSpinBox *>(page->laminar())}) {
        QVERIFY(!box->isEnabled());
        QCOMPARE(box->text(), QStringLiteral("not read from the server"));
    }
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_TelltaleCalibration::liveReplies()
{
    auto *page = open();
    // Waits until the value line names slot 1 from the catalogue.
    QTRY_VERIFY(page->valueLine()->text().startsWith(QStringLiteral("Telltale 1")));
    Response state;
    // A reply for 1501, slot 1's state value, with a valid status.
    state.request = ValueRequest(1501, 51, 1);
    state.status = Response::Valid;
    state.value = 2.0;
    page->readData(state);
    QVERIFY(page->stateLine()->text().startsWith(QStringLiteral("State")));
    // The state is shown as text, not as the number 2.0.
    QVERIFY(!page->stateLine()->text().contains(QStringLiteral("2.0")));
    const QString shown = page->stateLine()->text();
    const QString value = page->valueLine()->text();
    Response other = state;
    // Replies for 1503 and 1502 belong to Telltale 2, not to slot 1, and must leave both lines
    // unchanged.
    other.request = ValueRequest(1503, 51, 1);
    other.value = 0.0;
    page->readData(other);
    other.request = ValueRequest(1502, 0, 1);
    page->readData(other);
    QCOMPARE(page->stateLine()->text(), shown);
    QCOMPARE(page->valueLine()->text(), value);
}

void tst_TelltaleCalibration::rawInput()
{
    // Publishing is switched on only for this test and set back to 0 at the end, so the later
    // tests run without it.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(30); });
    auto *page = open();
    // The reader follows sensor 38 and its raw input 689.
    QCOMPARE(page->reader()->sensorID(), 38);
    QCOMPARE(page->reader()->rawID(), 689);
    // Waits for the published raw value to reach the line.
    QTRY_COMPARE(page->rawLine()->text(), QStringLiteral("Raw Input from Telltale: 0.4"));
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(0); });
}

void tst_TelltaleCalibration::slotConfigurationApartFromTheValue()
{
    loadBoat(true);
    // After loadBoat(true), slotConfig maps value 1504 to its configuration group 99.
    QCOMPARE(TelltaleCalibration::slotConfig(1504), 99);
    // The sensor is stored under 99, not 1504, so only a page that reads the group finds sensor 39
    // on value 1504.
    store(1504, json::object());
    store(99, {{"sensor", 39}});
    auto *page = open();
    chooseSensor(page, 39);
    // Read where it is written.
    QCOMPARE(page->dataId(), 1504);
    // Index 4 is Telltale 4, value 1506: the clear goes to configuration 99, where the sensor was
    // read, and the set to 1506, which keeps its own id.
    page->slotChoice()->setCurrentIndex(4);
    const auto writes = m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    QCOMPARE(writes.first().params, (json {{"configID", 99}, {"name", "sensor"}, {"value", nullptr}}));
    QVERIFY(!stored(99).contains("sensor"));
    QCOMPARE(stored(1506)["sensor"], json(39));
    // Loads the unchanged scenario again, so group 99 does not carry over into later tests.
    loadBoat(false);
}

MAROVEX_TEST_MAIN(tst_TelltaleCalibration)
#include "tst_telltalecalibration.moc"
