#include "marovextestmain.h"
#include "windmenu.h"

#include "configcombobox2.h"
#include "menufixture.h"
#include "testaddresses.h"
#include "valueselection.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray scenario = R"({"values": [],
    "dashboard": {"monitors": {"1": {"presets": {"1": [
            {"Element": "WindInstrument"},
            {"Element": "WindInstrument", "OPTTWA": true, "AWA": true},
            {"Element": "WindInstrument", "OPTTWA": true, "OPT_TWA": false}]}}}}})";

const char *const showKeys[] = {"AWA",      "TWA",          "OPT_TWA", "Hist_AWA", "Hist_TWA",
                                "Hist_OPT_TWA", "Text_AW", "Text_TW", "Text_OPT", "Windex"};

} // namespace

// The wind instrument's menu against the simulated server box.
class tst_WindMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void noKeysAllOff();
    void legacyOptimalPointer_data();
    void legacyOptimalPointer();
    void windexOneWrite();
    void checkBoxesWriteGlobals();
    void pickers_data();
    void pickers();
    void pickerCancelled();
    void pickerWritesItsOwnRow();

private:
    static void pick(ValueSelection *dialog, int row);

    MenuFixture m_box;
};

void tst_WindMenu::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::WindMenu));
}

void tst_WindMenu::init()
{
    QVERIFY(m_box.load(scenario));
}

void tst_WindMenu::pick(ValueSelection *dialog, int row)
{
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *values = dialog->findChild<QListWidget *>("valueList");
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualItemRect(values->item(row)).center());
}

void tst_WindMenu::noKeysAllOff()
{
    WindMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    for (const char *key : showKeys)
        QCOMPARE(menu.findChild<ConfigComboBox2 *>(key)->currentText(), "off");
    for (QCheckBox *check : menu.findChildren<QCheckBox *>())
        QVERIFY(!check->isChecked());
    QCOMPARE(menu.findChildren<QCheckBox *>().size(), 6);
    QCOMPARE(m_box.writes(), QStringList());
}

void tst_WindMenu::legacyOptimalPointer_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("shown");
    QTest::newRow("older key alone") << 2 << "on";
    QTest::newRow("the element's key first") << 3 << "off";
}

void tst_WindMenu::legacyOptimalPointer()
{
    QFETCH(int, element);
    QFETCH(QString, shown);
    WindMenu menu(1, 1, element, m_box.settings(1, 1, element));
    auto *box = menu.findChild<ConfigComboBox2 *>("OPT_TWA");
    QCOMPARE(box->currentText(), shown);
    box->setCurrentText(shown == "on" ? "off" : "on");
    QCOMPARE(m_box.writes(), QStringList {QStringLiteral("writeElementConfig 1/1/%1 OPT_TWA=%2")
                                              .arg(element)
                                              .arg(shown == "on" ? "false" : "true")});
}

void tst_WindMenu::windexOneWrite()
{
    WindMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    QSignalSpy changed(&menu, &WindMenu::SettingChanged);
    menu.findChild<ConfigComboBox2 *>("Windex")->setCurrentText("on");
    QCOMPARE(m_box.writes(), QStringList {"writeElementConfig 1/1/1 Windex=true"});
    QCOMPARE(changed.count(), 1);
}

void tst_WindMenu::checkBoxesWriteGlobals()
{
    {
        WindMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
        menu.findChild<QCheckBox *>("overwrite_aws")->setChecked(true);
        menu.findChild<QCheckBox *>("overwrite_awaraw")->setChecked(true);
        menu.findChild<QCheckBox *>("overwrite_awaraw")->setChecked(false);
    }
    QCOMPARE(m_box.writes(), (QStringList {"writeElementGlobal WindInstrument overwrite_aws=true",
                                           "writeElementGlobal WindInstrument overwrite_awaraw=true",
                                           "writeElementGlobal WindInstrument overwrite_awaraw=false"}));
    // Every wind instrument's next menu shows them.
    WindMenu other(1, 1, 2, m_box.settings(1, 1, 2));
    QVERIFY(other.findChild<QCheckBox *>("overwrite_aws")->isChecked());
    QVERIFY(!other.findChild<QCheckBox *>("overwrite_awaraw")->isChecked());
    QVERIFY(!other.findChild<QCheckBox *>("overwrite_tws")->isChecked());
}

void tst_WindMenu::pickers_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : {"overwrite_twa_id", "overwrite_tws_id", "overwrite_awa_id", "overwrite_aws_id",
                            "overwrite_opttwa_id", "overwrite_awaraw_id"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void tst_WindMenu::pickers()
{
    QFETCH(QString, key);
    // This row's stored value is in the group "Engine", the others' in none.
    m_box.link().sim().run([&](ServerBoxSim &sim) {
        sim.elementSettings()->writeElementGlobal(
            {{"element", "WindInstrument"}, {"name", key.toStdString()}, {"value", 1342}});
    });
    WindMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    menu.resize(500, 640);
    menu.findChild<QPushButton *>(key)->click();
    auto *dialog = menu.findChild<ValueSelection *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->height(), 640);
    QCOMPARE(dialog->findChild<QListWidget *>("groupList")->currentRow(), 4);
    pick(dialog, 0); // "House Battery", 135
    QTRY_COMPARE(m_box.writes(), QStringList {"writeElementGlobal WindInstrument " + key + "=135"});
}

void tst_WindMenu::pickerCancelled()
{
    WindMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    QSignalSpy changed(&menu, &WindMenu::SettingChanged);
    menu.findChild<QPushButton *>("overwrite_tws_id")->click();
    auto *dialog = menu.findChild<ValueSelection *>();
    QCOMPARE(dialog->findChild<QListWidget *>("groupList")->currentRow(), -1); // nothing stored
    buttonByText(dialog, "Cancel")->click();
    QTRY_VERIFY(!menu.findChild<ValueSelection *>());
    QCOMPARE(m_box.writes(), QStringList());
    QCOMPARE(changed.count(), 0);
}

void tst_WindMenu::pickerWritesItsOwnRow()
{
    m_box.link().sim().run([&](ServerBoxSim &sim) {
        sim.elementSettings()->writeElementGlobal(
            {{"element", "WindInstrument"}, {"name", "overwrite_tws_id"}, {"value", 1342}});
    });
    WindMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    menu.findChild<QPushButton *>("overwrite_tws_id")->click();
    auto *tws = menu.findChild<ValueSelection *>();
    // Another row's picker opened while the first is still open.
    menu.findChild<QPushButton *>("overwrite_awaraw_id")->click();
    pick(tws, 1); // "Engine Speed", 1342
    QTRY_COMPARE(m_box.writes(), QStringList {"writeElementGlobal WindInstrument overwrite_tws_id=1342"});
}

MAROVEX_TEST_MAIN(tst_WindMenu)
#include "tst_windmenu.moc"
