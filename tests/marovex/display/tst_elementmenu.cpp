#include "elementmenu.h"

#include "configcombobox2.h"
#include "menufixture.h"
#include "testaddresses.h"

#include <QLayout>
#include <QtTest>

namespace {

const QByteArray scenario = R"({"values": [{"id": 103, "name": "Boat Speed", "value": 3.0}],
    "dashboard": {"monitors": {"2": {"presets": {"3": [
            {"Element": "Value", "ValueID": 103},
            {"Element": "SevenSegment", "ValueID": 103}]}}}}})";

} // namespace

// The element menu's widget menus: which menu a type gets and how its
// changes are passed on.
class tst_ElementMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void dispatch_data();
    void dispatch();
    void changePassedOn();

private:
    MenuFixture m_box;
};

void tst_ElementMenu::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::ElementMenuPanel));
}

void tst_ElementMenu::init()
{
    QVERIFY(m_box.load(scenario));
}

void tst_ElementMenu::dispatch_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("menu"); // empty: the empty panel

    QTest::newRow("Value") << "Value" << "ValueMenu";
    QTest::newRow("WindInstrument") << "WindInstrument" << "WindMenu";
    QTest::newRow("Plot2D") << "Plot2D" << "PlotMenu";
    QTest::newRow("Video") << "Video" << "VideoMenu";
    QTest::newRow("Picture") << "Picture" << "PictureMenu";
    QTest::newRow("SevenSegment") << "SevenSegment" << "ValueMenu";
    QTest::newRow("letter case") << "value" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("unknown") << "Barometer" << "";
}

void tst_ElementMenu::dispatch()
{
    QFETCH(QString, type);
    QFETCH(QString, menu);

    QWidget window;
    ElementMenu panel(type, 2, 3, 1, m_box.settings(2, 3, 1), &window);
    QSignalSpy changed(&panel, &ElementMenu::SettingsChanged);
    const QList<QWidget *> children = panel.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (menu.isEmpty()) {
        QVERIFY(children.isEmpty());
        QVERIFY(!panel.layout());
    } else {
        QCOMPARE(children.size(), 1);
        QCOMPARE(QString::fromLatin1(children.first()->metaObject()->className()), menu);
        QCOMPARE(panel.layout()->contentsMargins(), QMargins());
        QCOMPARE(panel.layout()->count(), 1);
    }
    QCOMPARE(m_box.writes(), QStringList());
    QCOMPARE(changed.count(), 0);
}

void tst_ElementMenu::changePassedOn()
{
    ElementMenu panel("SevenSegment", 2, 3, 2, m_box.settings(2, 3, 2));
    QSignalSpy changed(&panel, &ElementMenu::SettingsChanged);
    panel.findChild<ConfigComboBox2 *>("Inverted")->setCurrentText("on");
    QCOMPARE(m_box.writes(), QStringList {"writeElementConfig 2/3/2 Inverted=true"});
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(tst_ElementMenu)
#include "tst_elementmenu.moc"
