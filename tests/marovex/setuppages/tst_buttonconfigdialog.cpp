/*
 * Tests for the button actions setup page, run against a simulated server box through a shared
 * page fixture. The fixture connects once for the whole case and is reset before each test. Each
 * test opens a fresh dialog by page name and clears the recorded calls. It then drives the widgets
 * by object name and checks the config writes the dialog sent. Where it matters, it also reads the
 * button data stored in the simulator. Test data that a test changes inside the simulator is
 * undone by the reset in init.
 */
#include "marovextestmain.h"
#include "buttonconfigdialog.h"
#include "buttonservice.h"
#include "setuppagefixture.h"
#include "setuppagesservice.h"
#include "testaddresses.h"
#include "valueselection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using json = nlohmann::json;

// Each slot works on a dialog built by open(), which cleanup closes again, so no widget state
// carries from one test to the next.
class tst_ButtonConfigDialog : public QObject
{
    Q_OBJECT
private slots:
    // The fixture is started only once; if it cannot connect, QVERIFY ends the whole test case
    // before any test slot runs.
    void initTestCase() { QVERIFY(m_fixture.start(TestAddress::ButtonsPage)); }
    // Restores the simulator's button data, so edits made by one test (emptying all buttons,
    // setting a ValueID) do not leak into the next.
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.closePage(); }

    void form();
    void noButtons();
    void showing_data();
    void showing();
    void parameterWrites_data();
    void parameterWrites();
    void refusedTexts_data();
    void refusedTexts();
    void actionChangeShowsStoredField();
    void alarmContext();
    void valuePicker();
    void resets_data();
    void resets();
    void refreshShowsNewButton();

private:
    QWidget *open()
    {
        m_page = m_fixture.open<ButtonConfigDialog>("buttons");
        // Drops the calls made while the page loads, so writes() holds only what the test itself
        // triggers; a description written on selecting a button still counts.
        m_fixture.clearCalls();
        return m_page;
    }
    void select(const QString &id)
    {
        QComboBox *ids = child<QComboBox>("comboBox_ID");
        // findText matches the whole item text, so "B1" does not match "B10"; a missing id fails
        // with the id as the message.
        const int index = ids->findText(id);
        QVERIFY2(index >= 0, qPrintable(id));
        ids->setCurrentIndex(index);
    }
    template<typename T> T *child(const char *name) const
    {
        // findChild searches all descendants by object name and returns nullptr when no widget of
        // that type has the name.
        return m_page->findChild<T *>(QString::fromLatin1(name));
    }
    json button(const std::string &id)
    {
        // Runs on the simulator and copies out that button's JSON object; value() gives a null
        // json when the id is absent.
        return m_fixture.link().sim().get<json>(
            [&id](ServerBoxSim &sim) { return sim.buttons()->buttons().value(id, json()); });
    }
    void type(const QString &text)
    {
        QLineEdit *edit = child<QLineEdit>("lineEdit_pos");
        // Types key by key rather than calling setText, so every character passes the field's
        // input check; refusedTexts depends on this.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static QString writeText(const QString &id, const QString &key, const QString &value)
    {
        // The value is always quoted, so this only builds writes of string values; the boolean
        // AlarmState writes are spelled out in full.
        return QStringLiteral(R"(writeButtonConfig {"buttonID":"%1","name":"%2","value":"%3"})")
            .arg(id, key, value);
    }

    SetupPageFixture m_fixture;
    // A QPointer, so it turns null instead of dangling once the fixture closes the page.
    QPointer<QWidget> m_page;
};

void tst_ButtonConfigDialog::form()
{
    open();
    QCOMPARE(m_page->windowTitle(), QStringLiteral("Button actions"));
    {
        const ButtonConfigDialog standalone; // outside the scroll area: the form's own size
        // A dialog built on its own has no scroll area around it, so its size is the size of the
        // form itself.
        QCOMPARE(standalone.size(), QSize(665, 300));
    }
    // The standalone dialog may have made calls of its own; these are cleared so later checks see
    // none of them.
    m_fixture.clearCalls();
    QComboBox *actions = child<QComboBox>("comboBox_action");
    QStringList codes;
    for (int i = 0; i < actions->count(); ++i)
        codes << actions->itemData(i).toString();
    // The combo's item data carries the action codes in display order; the visible texts are
    // checked separately in showing().
    QCOMPARE(codes,
             QStringList({"none", "next-preset", "previous-preset", "toggle-standby", "toggle-sleep",
                          "raise-backlight", "lower-backlight", "trigger-mob", "reset-trip", "log-event",
                          "value-alarm", "general-alarm"}));
    QCOMPARE(child<QPushButton>("refreshButton")->text(), QStringLiteral(" Refresh List "));
    // Ids in text order; the hint only without buttons.
    QComboBox *ids = child<QComboBox>("comboBox_ID");
    // Ids sort as plain text, so the digit "1" comes before any id that starts with a letter.
    QCOMPARE(ids->itemText(0), QStringLiteral("1"));
    QCOMPARE(ids->itemText(ids->count() - 1), QStringLiteral("Modbus-7"));
    QVERIFY(child<QLabel>("label_5")->isHidden());
}

void tst_ButtonConfigDialog::noButtons()
{
    // Emptied before open(), so the dialog loads with no buttons at all.
    m_fixture.link().sim().run([](ServerBoxSim &sim) { sim.buttons()->buttons() = json::object(); });
    open();
    QCOMPARE(child<QComboBox>("comboBox_ID")->count(), 0);
    QVERIFY(!child<QLabel>("label_5")->isHidden());
    // With nothing to edit, the action combo is disabled and every parameter widget is hidden.
    QVERIFY(!child<QComboBox>("comboBox_action")->isEnabled());
    QVERIFY(child<QLabel>("label_4")->isHidden());
    QVERIFY(child<QLineEdit>("lineEdit_pos")->isHidden());
    QVERIFY(child<QPushButton>("pushButton")->isHidden());
    QVERIFY(child<QCheckBox>("checkBox")->isHidden());
}

void tst_ButtonConfigDialog::showing_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("heading"); // empty: hidden
    QTest::addColumn<QString>("field"); // null: hidden
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<int>("checkBox"); // -1: hidden
    QTest::addColumn<QString>("button"); // empty: hidden
    QTest::addColumn<QString>("written"); // the description written at once

    // The heading shared by the preset and sleep actions, whose field holds a list of screen
    // positions.
    const QString positions = "Positions (ex: 1,2,3)";
    QTest::newRow("no action") << "1"
                               << " --- "
                               << "" << QString() << "" << -1 << ""
                               << "";
    QTest::newRow("next preset") << "A1"
                                 << "Next preset" << positions << "1,2"
                                 << "all screens" << -1 << ""
                                 << "";
    QTest::newRow("next global preset") << "A2"
                                        << "Next preset" << positions << "3"
                                        << "all screens" << -1 << ""
                                        << "";
    QTest::newRow("previous global preset") << "B5"
                                            << "Previous preset" << positions << "1"
                                            << "all screens" << -1 << ""
                                            << "";
    // An empty string, not a null one: the field is shown but holds no positions, which means all
    // screens.
    QTest::newRow("sleep without positions") << "A5"
                                             << "Toggle sleep mode" << positions << ""
                                             << "all screens" << -1 << ""
                                             << "";
    QTest::newRow("raise backlight") << "A6"
                                     << "Raise backlight"
                                     << "Backlight Group (ex: 1)"
                                     << "2"
                                     << "1" << -1 << ""
                                     << "";
    QTest::newRow("man overboard") << "A8"
                                   << "Trigger Man Overboard"
                                   << "" << QString() << "" << -1 << ""
                                   << "";
    // B1 has no stored description, so the dialog fills in "Button B1" and writes it as soon as
    // the button is selected.
    QTest::newRow("log event without description") << "B1"
                                                   << "Log event"
                                                   << "Description"
                                                   << "Button B1"
                                                   << "" << -1 << ""
                                                   << "Button B1";
    // For the Modbus-7 id, the default description is the id itself, not "Button Modbus-7".
    QTest::newRow("Modbus log event") << "Modbus-7"
                                      << "Log event"
                                      << "Description"
                                      << "Modbus-7"
                                      << "" << -1 << ""
                                      << "Modbus-7";
    QTest::newRow("general alarm") << "B3"
                                   << "General alarm"
                                   << "Description"
                                   << "Fire in the engine room"
                                   << "" << -1 << ""
                                   << "";
    // A value alarm shows a checked box and a picker button named after the chosen value; it has
    // no text field.
    QTest::newRow("value alarm") << "B2"
                                 << "Alarm for value"
                                 << "Value" << QString() << "" << 1 << "House Battery"
                                 << "";
    // B4 keeps stored positions, but with no action set the field is hidden;
    // actionChangeShowsStoredField relies on this.
    QTest::newRow("none with positions") << "B4"
                                         << " --- "
                                         << "" << QString() << "" << -1 << ""
                                         << "";
}

void tst_ButtonConfigDialog::showing()
{
    QFETCH(QString, id);
    QFETCH(QString, action);
    QFETCH(QString, heading);
    QFETCH(QString, field);
    QFETCH(QString, placeholder);
    QFETCH(int, checkBox);
    QFETCH(QString, button);
    QFETCH(QString, written);
    open();
    select(id);
    QCOMPARE(child<QComboBox>("comboBox_action")->currentText(), action);
    QLabel *label = child<QLabel>("label_4");
    QCOMPARE(label->isHidden(), heading.isEmpty());
    if (!heading.isEmpty())
        QCOMPARE(label->text(), heading);
    QLineEdit *edit = child<QLineEdit>("lineEdit_pos");
    // A null field means the edit is hidden, while an empty one means it is shown and empty, so
    // isNull is used here, not isEmpty.
    QCOMPARE(edit->isHidden(), field.isNull());
    if (!field.isNull()) {
        QCOMPARE(edit->text(), field);
        QCOMPARE(edit->placeholderText(), placeholder);
    }
    QCheckBox *check = child<QCheckBox>("checkBox");
    QCOMPARE(check->isHidden(), checkBox < 0);
    if (checkBox >= 0)
        QCOMPARE(check->isChecked(), checkBox == 1);
    QPushButton *picker = child<QPushButton>("pushButton");
    QCOMPARE(picker->isHidden(), button.isEmpty());
    if (!button.isEmpty())
        QCOMPARE(picker->text(), button);
    // Only rows with a default description expect a write; every other selection must write
    // nothing.
    QCOMPARE(m_fixture.writes(),
             written.isEmpty() ? QStringList() : QStringList {writeText(id, "Description", written)});
}

void tst_ButtonConfigDialog::parameterWrites_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Spaces at both ends are trimmed; the space after the comma is kept.
    QTest::newRow("positions trimmed") << "A1"
                                       << "  1, 2 "
                                       << "Positions"
                                       << "1, 2";
    QTest::newRow("positions empty: all screens") << "A1"
                                                  << ""
                                                  << "Positions"
                                                  << "";
    // An empty group is not written as empty: the dialog writes 1 in its place.
    QTest::newRow("group cleared") << "A6"
                                   << ""
                                   << "Group"
                                   << "1";
    QTest::newRow("group trimmed") << "A7"
                                   << " 4 "
                                   << "Group"
                                   << "4";
    QTest::newRow("description") << "B3"
                                 << " Bilge alarm "
                                 << "Description"
                                 << "Bilge alarm";
}

void tst_ButtonConfigDialog::parameterWrites()
{
    QFETCH(QString, id);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, value);
    open();
    select(id);
    // Cleared again after select(), so any description written on selecting the button is left out
    // and only the typed parameter counts.
    m_fixture.clearCalls();
    type(typed);
    // Return commits the text; typing alone does not produce the write.
    QTest::keyClick(child<QLineEdit>("lineEdit_pos"), Qt::Key_Return);
    QCOMPARE(m_fixture.writes(), QStringList {writeText(id, key, value)});
    // The "?" default makes a missing key fail the comparison instead of matching an empty value.
    QCOMPARE(QString::fromStdString(button(id.toStdString()).value(key.toStdString(), "?")), value);
}

void tst_ButtonConfigDialog::refusedTexts_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Only digits, commas and spaces pass: ';', 'a' and '.' are dropped, so "2.3" becomes "23".
    QTest::newRow("positions: letters and other signs") << "A1"
                                                        << "1;a, 2.3"
                                                        << "1, 23";
    // Both 0 and 7 fall outside the range and are dropped, leaving only the space that was typed
    // between them.
    QTest::newRow("group: outside 1 to 6") << "A6"
                                           << "0 7"
                                           << " ";
    // The group takes a single digit, so the 5 after the 3 is refused.
    QTest::newRow("group: one number") << "A6"
                                       << "35"
                                       << "3";
    QTest::newRow("description takes any text") << "B3"
                                                << "Pump 2; aft"
                                                << "Pump 2; aft";
}

void tst_ButtonConfigDialog::refusedTexts()
{
    QFETCH(QString, id);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    open();
    select(id);
    type(typed);
    QCOMPARE(child<QLineEdit>("lineEdit_pos")->text(), kept);
}

void tst_ButtonConfigDialog::actionChangeShowsStoredField()
{
    open();
    select("B4");
    // Under no action, B4's stored positions stay hidden.
    QVERIFY(child<QLineEdit>("lineEdit_pos")->isHidden());
    QComboBox *actions = child<QComboBox>("comboBox_action");
    actions->setCurrentIndex(actions->findData("next-preset"));
    // Changing the action writes only the new Action; the stored positions are shown but not
    // written again.
    QCOMPARE(m_fixture.writes(), QStringList {writeText("B4", "Action", "next-preset")});
    QVERIFY(!child<QLineEdit>("lineEdit_pos")->isHidden());
    QCOMPARE(child<QLineEdit>("lineEdit_pos")->text(), QStringLiteral("4"));
    QCOMPARE(QString::fromStdString(button("B4").value("Action", "")), QStringLiteral("next-preset"));
}

void tst_ButtonConfigDialog::alarmContext()
{
    open();
    select("B2");
    QCheckBox *check = child<QCheckBox>("checkBox");
    // B2 starts checked, so the first click writes false and the second writes true.
    check->click();
    check->click();
    QCOMPARE(m_fixture.writes(),
             QStringList({R"(writeButtonConfig {"buttonID":"B2","name":"AlarmState","value":false})",
                          R"(writeButtonConfig {"buttonID":"B2","name":"AlarmState","value":true})"}));
    // The simulator keeps the last value written, so the button ends with its alarm state set
    // again.
    QCOMPARE(button("B2").value("AlarmState", false), true);
}

void tst_ButtonConfigDialog::valuePicker()
{
    // A ValueID of "0" means no value has been chosen, so the button shows the generic "Select
    // Value" text.
    m_fixture.link().sim().run([](ServerBoxSim &sim) { sim.buttons()->buttons()["B2"]["ValueID"] = "0"; });
    open();
    select("B2");
    QPushButton *pick = child<QPushButton>("pushButton");
    QCOMPARE(pick->text(), QStringLiteral("Select Value"));
    pick->click();
    // The picker is created as a child of the page; the QPointer turns null once it is deleted.
    QPointer<ValueSelection> picker = m_page->findChild<ValueSelection *>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    auto *groups = picker->findChild<QListWidget *>("groupList");
    auto *values = picker->findChild<QListWidget *>("valueList");
    // Clicks the centre of the item's rect on the viewport, the way a user would; QVERIFY2 here
    // returns only from the lambda.
    const auto click = [](QListWidget *list, const QString &text) {
        const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(text));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    };
    click(groups, "Electrics");
    // The value list fills only after a group is picked, and not at once, so the test waits for
    // the item.
    QTRY_VERIFY(!values->findItems("House Battery", Qt::MatchExactly).isEmpty());
    click(values, "House Battery");
    QTRY_VERIFY(!picker);
    // Filtered, because the picker's reads are recorded too; only one config write may be made,
    // holding the simulator's id for the chosen value.
    QCOMPARE(m_fixture.writes().filter("writeButtonConfig"), QStringList {writeText("B2", "ValueID", "135")});
    QCOMPARE(button("B2").value("ValueID", ""), "135");
    QCOMPARE(pick->text(), QStringLiteral("House Battery"));
}

void tst_ButtonConfigDialog::resets_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("writes");
    // Answering No to the confirmation must leave the server untouched.
    QTest::newRow("alarms, No") << "resetButton" << int(ModalAnswers::No) << QStringList();
    QTest::newRow("alarms, Yes") << "resetButton" << int(ModalAnswers::Yes)
                                 << QStringList({"resetValueAlarm null",
                                                 R"(writeRuntimeData {"name":"AlarmState","value":{}})"});
    QTest::newRow("modes, No") << "modeButton" << int(ModalAnswers::No) << QStringList();
    QTest::newRow("modes, Yes") << "modeButton" << int(ModalAnswers::Yes)
                                << QStringList({R"(writeRuntimeData {"name":"ForceStandby","value":{}})",
                                                R"(writeRuntimeData {"name":"ForceSleep","value":{}})"});
}

void tst_ButtonConfigDialog::resets()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(QStringList, writes);
    open();
    // Gives the modal question its prepared answer and records the title of every question shown;
    // exactly one question is expected.
    ModalAnswers user({answer});
    QTest::mouseClick(child<QPushButton>(qPrintable(button)), Qt::LeftButton);
    QCOMPARE(user.titles.size(), 1);
    QCOMPARE(m_fixture.writes(), writes);
    const bool reset = !writes.isEmpty();
    const auto state = m_fixture.link().sim().get<QString>([](ServerBoxSim &sim) {
        // Dumps [valueAlarmActive, ForceStandby, ForceSleep] as one JSON array so both reset kinds
        // can be checked on a single string.
        return QString::fromStdString(json {sim.setupPages()->valueAlarmActive(),
                                            sim.setupPages()->runtimeData("ForceStandby"),
                                            sim.setupPages()->runtimeData("ForceSleep")}
                                          .dump());
    });
    if (button == "resetButton")
        QCOMPARE(state.startsWith("[false"), reset);
    else
        QCOMPARE(state.endsWith(",{},{}]"), reset);
}

void tst_ButtonConfigDialog::refreshShowsNewButton()
{
    open();
    QComboBox *ids = child<QComboBox>("comboBox_ID");
    QCOMPARE(ids->findText("C1"), -1);
    m_fixture.link().sim().run([](ServerBoxSim &sim) {
        // Added to the simulator after the dialog has loaded, so only a refresh can bring C1 into
        // the list.
        sim.buttons()->setButtonConfig("C1", {{"Action", "trigger-mob"}});
    });
    QTest::mouseClick(child<QPushButton>("refreshButton"), Qt::LeftButton);
    QVERIFY(ids->findText("C1") >= 0);
    // Refreshing rebuilds the id list and selects the first entry, whatever was selected before.
    QCOMPARE(ids->currentIndex(), 0);
    // A refresh only reads; it must not write anything, such as a default description.
    QCOMPARE(m_fixture.writes(), QStringList());
}

// The test class is declared in this .cpp, so moc output for its Q_OBJECT is included here at the
// end.
MAROVEX_TEST_MAIN(tst_ButtonConfigDialog)
#include "tst_buttonconfigdialog.moc"
