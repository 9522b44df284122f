#include "marovextestmain.h"
#include "jsoncompare.h"
#include "plotmenu.h"

#include "configcombobox2.h"
#include "configdoublespinbox2.h"
#include "menufixture.h"
#include "testaddresses.h"
#include "valueselection.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray scenario = R"({"values": [{"id": 103, "name": "Boat Speed", "value": 3.0}],
    "dashboard": {"valueConfig": {"103": {"Unit": 12}},
        "monitors": {"1": {"presets": {"1": [
            {"Element": "Plot2D", "ValueID": 103, "Autoscale": false, "manualMin": 9.0, "manualMax": 10.0,
             "Timespan": 300000}]}}}}})";

} // namespace

// The strip chart's menu against the simulated server box.
class tst_PlotMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void timespanRows_data();
    void timespanRows();
    void timespanWritesInteger();
    void autoscaleSwitch();
    void emptySettings();
    void rangesFollowWrittenLimits();
    void typedLimitWrittenOnce();
    void typedMinimumAboveMaximum();
    void picker();

private:
    std::unique_ptr<PlotMenu> menu();
    static ConfigDoubleSpinBox2 *editor(PlotMenu *menu, const char *key);
    static void click(ConfigDoubleSpinBox2 *editor, const char *button);
    // Types the text into the shown menu's editor of that key, without ending the edit.
    static QLineEdit *type(PlotMenu *menu, const char *key, const char *text);

    MenuFixture m_box;
};

void tst_PlotMenu::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::PlotMenu));
}

void tst_PlotMenu::init()
{
    QVERIFY(m_box.load(scenario));
}

std::unique_ptr<PlotMenu> tst_PlotMenu::menu()
{
    return std::make_unique<PlotMenu>(1, 1, 1, m_box.settings(1, 1, 1));
}

ConfigDoubleSpinBox2 *tst_PlotMenu::editor(PlotMenu *menu, const char *key)
{
    return menu->findChild<ConfigDoubleSpinBox2 *>(QLatin1String(key));
}

void tst_PlotMenu::click(ConfigDoubleSpinBox2 *editor, const char *button)
{
    editor->findChild<QPushButton *>(QLatin1String(button))->click();
}

QLineEdit *tst_PlotMenu::type(PlotMenu *menu, const char *key, const char *text)
{
    menu->show();
    if (!QTest::qWaitForWindowExposed(menu))
        qWarning("menu not exposed");
    auto *field = editor(menu, key)->findChild<QLineEdit *>();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    return field;
}

void tst_PlotMenu::timespanRows_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("29999") << QVariant(29999) << "30 sec";
    QTest::newRow("30000") << QVariant(30000) << "30 sec";
    QTest::newRow("90000") << QVariant(90000) << "1 min";
    QTest::newRow("21600000") << QVariant(21600000) << "6 hour";
    QTest::newRow("above the table") << QVariant(99999999) << "6 hour";
    QTest::newRow("missing") << QVariant() << "30 sec";
}

void tst_PlotMenu::timespanRows()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QVariantMap settings {{"Element", "Plot2D"}};
    if (stored.isValid())
        settings.insert("Timespan", stored);
    PlotMenu plot(1, 1, 1, settings);
    QCOMPARE(plot.findChild<ConfigComboBox2 *>("Timespan")->currentText(), shown);
    QCOMPARE(m_box.writes(), QStringList());
}

void tst_PlotMenu::timespanWritesInteger()
{
    auto plot = menu();
    QSignalSpy changed(plot.get(), &PlotMenu::SettingChanged);
    plot->findChild<ConfigComboBox2 *>("Timespan")->setCurrentIndex(7);
    QCOMPARE(m_box.writes(), QStringList {"writeElementConfig 1/1/1 Timespan=7200000"});
    QCOMPARE(m_box.stored(1, 1, 1)["Timespan"], nlohmann::json(7200000));
    QVERIFY(m_box.stored(1, 1, 1)["Timespan"].is_number_integer());
    QCOMPARE(changed.count(), 1);
    // An index outside the table writes nothing.
    plot->writeTimespan("Timespan", 10);
    plot->writeTimespan("Timespan", -1);
    QCOMPARE(m_box.writes().size(), 1);
}

void tst_PlotMenu::autoscaleSwitch()
{
    auto plot = menu();
    auto *autoscale = plot->findChild<ConfigComboBox2 *>("Autoscale");
    QCOMPARE(autoscale->currentText(), "off");
    QVERIFY(editor(plot.get(), "manualMin")->isEnabled());
    autoscale->setCurrentIndex(0);
    QVERIFY(!editor(plot.get(), "manualMin")->isEnabled());
    QVERIFY(!editor(plot.get(), "manualMax")->isEnabled());
    autoscale->setCurrentIndex(1);
    QVERIFY(editor(plot.get(), "manualMax")->isEnabled());
    QCOMPARE(m_box.writes(), (QStringList {"writeElementConfig 1/1/1 Autoscale=true",
                                           "writeElementConfig 1/1/1 Autoscale=false"}));
    QVERIFY(m_box.stored(1, 1, 1)["Autoscale"].is_boolean());
}

void tst_PlotMenu::emptySettings()
{
    PlotMenu plot(1, 1, 1, {});
    QCOMPARE(plot.findChild<ConfigComboBox2 *>("Autoscale")->currentText(), "off");
    QCOMPARE(editor(&plot, "manualMin")->findChild<QLineEdit *>()->text(), "0.00 ");
    QCOMPARE(plot.findChild<QLabel *>("Name")->text(), QString());
    // With unit and name from the value's configuration.
    auto withUnit = menu();
    QCOMPARE(editor(withUnit.get(), "manualMax")->findChild<QLineEdit *>()->text(), "10.00 kn");
    QCOMPARE(withUnit->findChild<QLabel *>("Name")->text(), "Boat Speed");
    QCOMPARE(withUnit->findChild<QLabel *>("Name")->textFormat(), Qt::PlainText);
}

void tst_PlotMenu::rangesFollowWrittenLimits()
{
    auto plot = menu();
    ConfigDoubleSpinBox2 *min = editor(plot.get(), "manualMin");
    ConfigDoubleSpinBox2 *max = editor(plot.get(), "manualMax");
    click(min, "upButton"); // 10.00: the maximum
    click(min, "upButton"); // beyond it: refused
    click(max, "upButton"); // 11.00
    click(min, "upButton"); // now 11.00 is in range
    QCOMPARE(m_box.writes(), (QStringList {"writeElementConfig 1/1/1 manualMin=10.0",
                                           "writeElementConfig 1/1/1 manualMax=11.0",
                                           "writeElementConfig 1/1/1 manualMin=11.0"}));
    QVERIFY(m_box.stored(1, 1, 1)["manualMin"].is_number_float());
}

void tst_PlotMenu::typedLimitWrittenOnce()
{
    auto plot = menu();
    QLineEdit *field = type(plot.get(), "manualMax", "12");
    QCOMPARE(m_box.writes(), QStringList());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(m_box.writes(), QStringList {"writeElementConfig 1/1/1 manualMax=12.0"});
    // Leaving the field afterwards writes nothing more.
    plot->findChild<QPushButton *>("Select Value")->setFocus();
    QCOMPARE(m_box.writes().size(), 1);
}

void tst_PlotMenu::typedMinimumAboveMaximum()
{
    auto plot = menu();
    QLineEdit *field = type(plot.get(), "manualMin", "20");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(m_box.writes(), QStringList());
    QCOMPARE(m_box.stored(1, 1, 1)["manualMin"], nlohmann::json(9.0));
}

void tst_PlotMenu::picker()
{
    auto plot = menu();
    plot->resize(600, 700);
    plot->findChild<QPushButton *>("Select Value")->click();
    auto *dialog = plot->findChild<ValueSelection *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->height(), 700);
    buttonByText(dialog, "Cancel")->click();
    QTRY_VERIFY(!plot->findChild<ValueSelection *>());
    QCOMPARE(m_box.writes(), QStringList());

    plot->findChild<QPushButton *>("Select Value")->click();
    dialog = plot->findChild<ValueSelection *>();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *values = dialog->findChild<QListWidget *>("valueList");
    QCOMPARE(values->item(0)->text(), "Boat Speed"); // preselected at the held value
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualItemRect(values->item(1)).center());
    QTRY_COMPARE(m_box.writes().size(), 1);
    QVERIFY(m_box.writes().first().startsWith("writeElementConfig 1/1/1 ValueID="));
    QVERIFY(m_box.stored(1, 1, 1)["ValueID"].is_number_integer());
    QVERIFY(m_box.stored(1, 1, 1)["ValueID"] != nlohmann::json(103));
}

MAROVEX_TEST_MAIN(tst_PlotMenu)
#include "tst_plotmenu.moc"
