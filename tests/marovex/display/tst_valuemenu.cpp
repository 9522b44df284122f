#include "marovextestmain.h"
#include "valuemenu.h"

#include "configcombobox2.h"
#include "menufixture.h"
#include "testaddresses.h"

#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray scenario = R"({"values": [{"id": 103, "name": "Boat Speed", "value": 3.0},
                                           {"id": 113, "name": "True Wind Speed", "value": 9.0}],
    "dashboard": {"valueConfig": {"103": {"Color": "#00ff00"}},
        "monitors": {"1": {"presets": {"1": [
            {"Element": "Value", "ValueID": 103, "Inverted": false},
            {"Element": "SevenSegment", "ValueID": 113, "NoDescription": true},
            {"Element": "Value", "Name": "<img src=x>"}]}}}}})";

} // namespace

// The value and seven-segment elements' menu against the simulated server box.
class tst_ValueMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void boxes_data();
    void boxes();
    void globalShownAgain();
    void colour_data();
    void colour();
    void withoutValue();

private:
    MenuFixture m_box;
};

void tst_ValueMenu::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::ValueMenu));
}

void tst_ValueMenu::init()
{
    QVERIFY(m_box.load(scenario));
}

void tst_ValueMenu::boxes_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("write");

    QTest::newRow("invert") << 1 << "Inverted" << "off" << "on" << "writeElementConfig 1/1/1 Inverted=true";
    QTest::newRow("description hidden") << 1 << "NoDescription" << "show" << "hide"
                                        << "writeElementConfig 1/1/1 NoDescription=true";
    QTest::newRow("description shown") << 2 << "NoDescription" << "hide" << "show"
                                        << "writeElementConfig 1/1/2 NoDescription=false";
    QTest::newRow("indicator of every value element") << 1 << "AngleIndicator" << "off" << "on"
                                                       << "writeElementGlobal Value AngleIndicator=true";
    QTest::newRow("indicator from a seven-segment element") << 2 << "AngleIndicator" << "off" << "on"
                                                            << "writeElementGlobal Value AngleIndicator=true";
}

void tst_ValueMenu::boxes()
{
    QFETCH(int, element);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(QString, choice);
    QFETCH(QString, write);

    ValueMenu menu(1, 1, element, m_box.settings(1, 1, element));
    QSignalSpy changed(&menu, &ValueMenu::SettingChanged);
    auto *box = menu.findChild<ConfigComboBox2 *>(key);
    QCOMPARE(box->currentText(), shown);
    QCOMPARE(m_box.writes(), QStringList());
    box->setCurrentText(choice);
    QCOMPARE(m_box.writes(), QStringList {write});
    QCOMPARE(changed.count(), 1);
    // Choosing the current item again writes nothing.
    box->setCurrentText(choice);
    QCOMPARE(m_box.writes().size(), 1);
}

void tst_ValueMenu::globalShownAgain()
{
    {
        ValueMenu menu(1, 1, 2, m_box.settings(1, 1, 2));
        menu.findChild<ConfigComboBox2 *>("AngleIndicator")->setCurrentText("on");
    }
    ValueMenu rebuilt(1, 1, 1, m_box.settings(1, 1, 1));
    QCOMPARE(rebuilt.findChild<ConfigComboBox2 *>("AngleIndicator")->currentText(), "on");
}

void tst_ValueMenu::colour_data()
{
    QTest::addColumn<QColor>("picked"); // invalid: cancelled
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("pure red") << QColor(Qt::red) << QStringList {"writeValueConfig 103 Color=\"#ff0000\""};
    QTest::newRow("the held colour") << QColor("#00ff00") << QStringList();
    QTest::newRow("cancelled") << QColor() << QStringList();
}

void tst_ValueMenu::colour()
{
    QFETCH(QColor, picked);
    QFETCH(QStringList, writes);

    ValueMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    QSignalSpy changed(&menu, &ValueMenu::SettingChanged);
    QColor initial;
    MenuFixture::answerModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        QVERIFY(dialog);
        initial = dialog->currentColor();
        if (picked.isValid()) {
            dialog->setCurrentColor(picked);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    menu.findChild<QPushButton *>("Change Color")->click();
    QCOMPARE(initial, QColor("#00ff00"));
    QCOMPARE(m_box.writes(), writes);
    QCOMPARE(changed.count(), writes.size());
    if (!writes.isEmpty())
        QCOMPARE(m_box.settings(1, 1, 1).value("Color").toString(), "#ff0000");
}

void tst_ValueMenu::withoutValue()
{
    ValueMenu menu(1, 1, 3, m_box.settings(1, 1, 3));
    QVERIFY(!menu.findChild<QPushButton *>("Change Color")->isEnabled());
    menu.openColorSelection();
    menu.writeID("Color", "#ff0000");
    QCOMPARE(m_box.writes(), QStringList());
    auto *name = menu.findChild<QLabel *>("Name");
    QCOMPARE(name->text(), "<img src=x>");
    QCOMPARE(name->textFormat(), Qt::PlainText);
}

MAROVEX_TEST_MAIN(tst_ValueMenu)
#include "tst_valuemenu.moc"
