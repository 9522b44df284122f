/*
 * Tests the settings dialog's simulation combo and recording check box against the "services"
 * section of the simulator's config. setServices merges the given keys into that section and
 * clears the dispatcher's recorded calls, so each comparison sees only the calls made by the
 * dialog. The rows and tests show the two editors excluding each other: recording on disables the
 * combo, and a simulation mode other than off disables the check box. Ticking recording asks a
 * question answered through ModalAnswers, and unticking reads the options again before writing.
 * Each test opens its own dialog, which cleanup closes.
 */
#include "marovextestmain.h"
#include "rpcfaults.h"
#include "setuppagefixture.h"
#include "settingsdialog.h"
#include "testaddresses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

using json = nlohmann::json;

class tst_SettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.start(TestAddress::ServicesPage)); }
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.closePage(); }

    void opening_data();
    void opening();
    void choosingSimulation();
    void tickingRecording_data();
    void tickingRecording();
    void tickingAgainAfterNo();
    void untickingReloadsOptions();
    void failedReadLeavesEditorsOff();

private:
    void setServices(const json &services)
    {
        m_fixture.link().sim().run([&services](ServerBoxSim &sim) {
            // Key by key, so keys not given keep their earlier values; untickingReloadsOptions
            // relies on this to keep RawDataLogging true while changing only the options.
            for (auto it = services.begin(); it != services.end(); ++it)
                sim.rpc()->config()["services"][it.key()] = *it;
            // Drops the calls made while setting up, so only the dialog's calls are compared.
            sim.rpc()->dispatcher()->clearCalls();
        });
    }
    SettingsDialog *open() { return m_fixture.open<SettingsDialog>("networking"); }
    static QComboBox *combo(QWidget *page) { return page->findChild<QComboBox *>("comboBox_Simulation"); }
    static QCheckBox *check(QWidget *page) { return page->findChild<QCheckBox *>("checkBox_Recording"); }
    // Item texts in combo order.
    static QStringList items(QComboBox *box)
    {
        QStringList result;
        for (int i = 0; i < box->count(); ++i)
            result << box->itemText(i);
        return result;
    }

    SetupPageFixture m_fixture;
};

void tst_SettingsDialog::opening_data()
{
    QTest::addColumn<QByteArray>("services");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("checkEnabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("comboEnabled");

    // "off" is added in front when the options lack it, the options follow their keys 1 then 2,
    // and an empty mode shows "off" with recording switchable.
    QTest::newRow("options without off, empty mode")
        << QByteArray(R"({"SimulationOptions": {"2": "Regatta", "1": "Demo"}, "Simulation": ""})")
        << QStringList {"off", "Demo", "Regatta"} << "off" << true << false << true;
    // The check for "off" is case-sensitive, so "Off" counts as another option and "off" is still
    // added. Mode Demo disables the check box.
    QTest::newRow("an option differing only in case")
        << QByteArray(R"({"SimulationOptions": {"1": "Off", "2": "Demo"}, "Simulation": "Demo"})")
        << QStringList {"off", "Off", "Demo"} << "Demo" << false << false << true;
    // An "off" already among the options is neither moved nor repeated.
    QTest::newRow("off among the options keeps its place")
        << QByteArray(R"({"SimulationOptions": {"1": "Demo", "2": "off"}, "Simulation": "Demo"})")
        << QStringList {"Demo", "off"} << "Demo" << false << false << true;
    QTest::newRow("mode off leaves recording switchable")
        << QByteArray(R"({"SimulationOptions": {"1": "Demo"}, "Simulation": "off"})")
        << QStringList {"off", "Demo"} << "off" << true << false << true;
    // An unknown mode selects the first entry, yet the check box stays disabled, unlike an empty,
    // "off" or null mode.
    QTest::newRow("unknown mode: first entry")
        << QByteArray(R"({"SimulationOptions": {"1": "Demo"}, "Simulation": "Gone"})")
        << QStringList {"off", "Demo"} << "off" << false << false << true;
    // Recording on ticks the box and disables the combo; empty options leave only "off".
    QTest::newRow("recording on") << QByteArray(
        R"({"SimulationOptions": {}, "Simulation": "", "RawDataLogging": true})")
                                  << QStringList {"off"} << "off" << true << true << false;
    // Null values are handled as if absent: only "off", recording unticked and switchable, combo
    // enabled.
    QTest::newRow("nothing readable")
        << QByteArray(R"({"SimulationOptions": null, "Simulation": null, "RawDataLogging": null})")
        << QStringList {"off"} << "off" << true << false << true;
}

void tst_SettingsDialog::opening()
{
    QFETCH(QByteArray, services);
    setServices(json::parse(services.toStdString()));
    QWidget *page = open();
    QVERIFY(page);
    QCOMPARE(page->windowTitle(), QStringLiteral("Settings"));
    QFETCH(QStringList, items);
    QFETCH(QString, current);
    QFETCH(bool, checkEnabled);
    QFETCH(bool, checked);
    QFETCH(bool, comboEnabled);
    QCOMPARE(this->items(combo(page)), items);
    QCOMPARE(combo(page)->currentText(), current);
    QCOMPARE(check(page)->isEnabled(), checkEnabled);
    QCOMPARE(check(page)->isChecked(), checked);
    QCOMPARE(combo(page)->isEnabled(), comboEnabled);
    // Opening never writes, not even in the unknown-mode row, where the shown entry differs from
    // the stored mode.
    QCOMPARE(m_fixture.writes(), QStringList());
}

void tst_SettingsDialog::choosingSimulation()
{
    QWidget *page = open();
    QComboBox *box = combo(page);
    // "Demo sailing" comes from the default config that reset restores.
    box->setCurrentIndex(box->findText("Demo sailing"));
    QVERIFY(!check(page)->isEnabled());
    // The stored service value is JSON text, hence the quotes around the string.
    QCOMPARE(m_fixture.service("Simulation"), QStringLiteral("\"Demo sailing\""));
    box->setCurrentIndex(box->findText("off"));
    QVERIFY(check(page)->isEnabled());
    // One write per choice, in the order chosen.
    QCOMPARE(m_fixture.writes(),
             QStringList({R"(writeService {"name":"Simulation","value":"Demo sailing"})",
                          R"(writeService {"name":"Simulation","value":"off"})"}));

    // Reopened after choosing "off", recording can still be switched.
    m_fixture.closePage();
    // The new dialog reads the stored mode "off" again and enables recording from it.
    page = open();
    QVERIFY(check(page)->isEnabled());
}

void tst_SettingsDialog::tickingRecording_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("recording");
    // Only Yes starts recording; Escape counts as No.
    QTest::newRow("No") << int(ModalAnswers::No) << false;
    QTest::newRow("Escape") << int(ModalAnswers::Escape) << false;
    QTest::newRow("Yes") << int(ModalAnswers::Yes) << true;
}

void tst_SettingsDialog::tickingRecording()
{
    QFETCH(int, answer);
    QFETCH(bool, recording);
    QWidget *page = open();
    ModalAnswers user({answer});
    // Clicks near the left edge at half height, inside the check box.
    QTest::mouseClick(check(page), Qt::LeftButton, {}, QPoint(5, check(page)->height() / 2));
    // The question is asked exactly once per tick.
    QCOMPARE(user.texts,
             QStringList {"Warning: This will delete previously recorded data!\n\nDo you want to continue?"});
    QCOMPARE(check(page)->isChecked(), recording);
    QCOMPARE(combo(page)->isEnabled(), !recording);
    QCOMPARE(m_fixture.service("RawDataLogging"), QString(recording ? "true" : "false"));
    const QStringList writes = m_fixture.writes();
    // Exactly one write follows every answer: true after Yes, false after No or Escape.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first(),
             QStringLiteral(R"(writeService {"name":"RawDataLogging","value":%1})")
                 .arg(recording ? "true" : "false"));
}

void tst_SettingsDialog::tickingAgainAfterNo()
{
    QWidget *page = open();
    QCheckBox *box = check(page);
    // The same question text is expected from both clicks below.
    const QString question
        = QStringLiteral("Warning: This will delete previously recorded data!\n\nDo you want to continue?");
    {
        // The block ends this ModalAnswers before the next one is made for the second click.
        ModalAnswers user({ModalAnswers::No});
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(user.texts, QStringList {question});
    }
    QVERIFY(!box->isChecked());
    // After No the box is unticked for real: the next tick asks again, and
    // Yes starts the recording.
    ModalAnswers user({ModalAnswers::Yes});
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QCOMPARE(user.texts, QStringList {question});
    QVERIFY(box->isChecked());
    QVERIFY(!combo(page)->isEnabled());
    // The declined tick wrote false before the accepted one wrote true.
    QCOMPARE(m_fixture.writes(),
             QStringList({R"(writeService {"name":"RawDataLogging","value":false})",
                          R"(writeService {"name":"RawDataLogging","value":true})"}));
    QCOMPARE(m_fixture.service("RawDataLogging"), QStringLiteral("true"));
}

void tst_SettingsDialog::untickingReloadsOptions()
{
    setServices({{"RawDataLogging", true}});
    QWidget *page = open();
    // Clears the calls the opening made, so the list below holds only the unticking's.
    m_fixture.clearCalls();
    QVERIFY(check(page)->isChecked());
    // The box offers an option meanwhile: unticking lists it at once.
    setServices({{"SimulationOptions", {{"1", "Demo sailing"}, {"3", "Harbour"}}}});
    QTest::mouseClick(check(page), Qt::LeftButton, {}, QPoint(5, check(page)->height() / 2));
    QVERIFY(!check(page)->isChecked());
    // The options were read again before the box was told; then the box
    // offered the recording, which the next opening shows.
    QStringList methods;
    for (const RpcDispatcher::Call &call : m_fixture.link().calls())
        methods << call.method;
    // Two reads, then the single write, in this order.
    QCOMPARE(methods, QStringList({"getService", "getService", "writeService"}));
    QVERIFY(combo(page)->isEnabled());
    // The newly read options are listed with "off" added in front, and the combo is enabled again.
    QCOMPARE(items(combo(page)), QStringList({"off", "Demo sailing", "Harbour"}));
    m_fixture.closePage();
    page = open();
    // A new dialog reads the options again and includes "Playback recording".
    QVERIFY(items(combo(page)).contains("Playback recording"));
}

// A read the server does not answer leaves both editors off, so that no
// step writes a guess over its state, and says why.
void tst_SettingsDialog::failedReadLeavesEditorsOff()
{
    setServices(json::parse(R"({"SimulationOptions": {"1": "Demo"}, "Simulation": "Demo", "RawDataLogging": false})"));
    // Every getService reply becomes an error object, so none of the values set above is read.
    RpcFaults::set(m_fixture.link().sim(), QStringLiteral("getService"), RpcFaults::errorObject(1));
    QWidget *page = open();
    QVERIFY(!combo(page)->isEnabled());
    QVERIFY(!check(page)->isEnabled());
    // The check box's tooltip gives the reason.
    QCOMPARE(check(page)->toolTip(), QStringLiteral("The settings could not be read from the server."));
    // Nothing is written when the read failed.
    QCOMPARE(m_fixture.writes(), QStringList());
}

MAROVEX_TEST_MAIN(tst_SettingsDialog)
#include "tst_settingsdialog.moc"
