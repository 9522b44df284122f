#include "marovextestmain.h"
#include "elementmenu.h"

#include "configcombobox2.h"
#include "httpservice.h"
#include "logcapture.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menufixture.h"
#include "menumanager.h"
#include "qmlserverwatch.h"
#include "quickitems.h"
#include "testaddresses.h"

#include <QLayout>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QByteArray scenario = R"({"values": [{"id": 103, "name": "Boat Speed", "value": 3.0}],
    "dashboard": {"monitors": {"2": {"presets": {"3": [
            {"Element": "Value", "ValueID": 103},
            {"Element": "SevenSegment", "ValueID": 103},
            {"Element": "Compass", "turnBarOn": false, "Text_String": false, "Text_HDG": true}]}}}}})";

// The page of the program's engine inside the panel, null for a widget menu.
QQuickWidget *qmlPage(ElementMenu &panel)
{
    return panel.findChild<QQuickWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// The element menu: which menu a type gets, how a settings page of the
// program's engine is given the element, and how changes are passed on.
class tst_ElementMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dispatch_data();
    void dispatch();
    void changePassedOn();
    void pageGivenAddressThenSettings();
    void brokenPage_data();
    void brokenPage();
    void qmlChangePassedOn();
    void qmlUnansweredChanges_data();
    void qmlUnansweredChanges();

private:
    MenuFixture m_box;
    std::unique_ptr<QQmlEngine> m_engine;
    QmlServerWatch m_watch;
};

void tst_ElementMenu::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("veltora.com"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_elementmenu"));
    QVERIFY(m_box.start(TestAddress::ElementMenuPanel));
    initMarovexShellResources();
    registerMarovexQmlTypes();
    m_engine = std::make_unique<QQmlEngine>();
    MenuManager::instance()->setEngine(m_engine.get());
    QVERIFY(m_watch.start(m_engine.get()));
    QTRY_VERIFY(m_watch.connected());
}

void tst_ElementMenu::cleanupTestCase()
{
    MenuManager::instance()->reset();
    m_watch.stop();
    m_engine.reset();
}

void tst_ElementMenu::cleanup()
{
    MenuManager::instance()->setBaseUrl(QStringLiteral("qrc:/"));
    m_box.link().sim().run([](ServerBoxSim &sim) {
        sim.rpc()->setHoldHttpAnswers(false);
        sim.http()->releaseHeld();
    });
    QTRY_COMPARE(m_watch.pending(), 0);
}

void tst_ElementMenu::init()
{
    QVERIFY(m_box.load(scenario));
}

void tst_ElementMenu::dispatch_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("menu"); // class or page document; empty: the empty panel

    QTest::newRow("Value") << "Value" << "ValueMenu";
    QTest::newRow("WindInstrument") << "WindInstrument" << "WindMenu";
    QTest::newRow("Plot2D") << "Plot2D" << "PlotMenu";
    QTest::newRow("Video") << "Video" << "VideoMenu";
    QTest::newRow("Picture") << "Picture" << "PictureMenu";
    QTest::newRow("SevenSegment") << "SevenSegment" << "ValueMenu";
    QTest::newRow("Compass") << "Compass" << "qrc:/elementmenu/CompassMenu.qml";
    QTest::newRow("Gauge") << "Gauge" << "qrc:/elementmenu/GaugeMenu.qml";
    QTest::newRow("BarGauge") << "BarGauge" << "qrc:/elementmenu/BarGaugeMenu.qml";
    QTest::newRow("VBarGauge") << "VBarGauge" << "qrc:/elementmenu/BarGaugeMenu.qml";
    QTest::newRow("WindProfile") << "WindProfile" << "qrc:/elementmenu/WindProfileMenu.qml";
    QTest::newRow("AlarmList") << "AlarmList" << "qrc:/elementmenu/AlarmListMenu.qml";
    QTest::newRow("Telltale") << "Telltale" << "qrc:/elementmenu/TelltaleMenu.qml";
    QTest::newRow("letter case of a page") << "compass" << "";
    QTest::newRow("letter case") << "value" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("unknown") << "Barometer" << "";
}

void tst_ElementMenu::dispatch()
{
    QFETCH(QString, type);
    QFETCH(QString, menu);

    QWidget window;
    const QVariantMap settings = m_box.settings(2, 3, 1);
    LogCapture log;
    ElementMenu panel(type, 2, 3, 1, settings, &window);
    QSignalSpy changed(&panel, &ElementMenu::SettingsChanged);
    const QList<QWidget *> children = panel.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (menu.isEmpty()) {
        QVERIFY(children.isEmpty());
        QVERIFY(!panel.layout());
    } else {
        QCOMPARE(children.size(), 1);
        if (QQuickWidget *page = qmlPage(panel)) {
            QCOMPARE(page->source().toString(), menu);
            QQuickItem *root = page->rootObject();
            QVERIFY(root);
            QCOMPARE(root->property("position").toInt(), 2);
            QCOMPARE(root->property("presetNr").toInt(), 3);
            QCOMPARE(root->property("elementNr").toInt(), 1);
            QCOMPARE(root->property("config").toMap(), settings);
        } else {
            QCOMPARE(QString::fromLatin1(children.first()->metaObject()->className()), menu);
        }
        QCOMPARE(panel.layout()->contentsMargins(), QMargins());
        QCOMPARE(panel.layout()->count(), 1);
    }
    QCOMPARE(log.warnings(), QStringList());
    QCOMPARE(m_watch.pending(), 0);
    QCoreApplication::processEvents();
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

// The page sees its address before its settings, so that what it does with
// new settings already knows the element.
void tst_ElementMenu::pageGivenAddressThenSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elementmenu")));
    QFile recorder(dir.filePath(QStringLiteral("elementmenu/GaugeMenu.qml")));
    QVERIFY(recorder.open(QIODevice::WriteOnly));
    recorder.write(R"(import QtQuick 2.15
Item {
    property int position: -1
    property int presetNr: -1
    property int elementNr: -1
    property var config
    property var order: []
    signal settingsChanged
    onPositionChanged: order = order.concat(["position"])
    onPresetNrChanged: order = order.concat(["presetNr"])
    onElementNrChanged: order = order.concat(["elementNr"])
    onConfigChanged: order = order.concat(["config " + position + "/" + presetNr + "/" + elementNr])
})");
    recorder.close();
    MenuManager::instance()->setBaseUrl(QUrl::fromLocalFile(dir.path()).toString() + QLatin1Char('/'));

    ElementMenu panel(QStringLiteral("Gauge"), 2, 3, 1, {{"Element", "Gauge"}});
    QQuickWidget *page = qmlPage(panel);
    QVERIFY(page);
    QCOMPARE(page->rootObject()->property("order").toStringList(),
             (QStringList{"position", "presetNr", "elementNr", "config 2/3/1"}));
}

void tst_ElementMenu::brokenPage_data()
{
    QTest::addColumn<QByteArray>("document"); // empty: no document at all
    QTest::newRow("syntax error") << QByteArray("import QtQuick 2.15\nRectangle {\n");
    QTest::newRow("unknown type") << QByteArray("import QtQuick 2.15\nNoSuchPage {}\n");
    QTest::newRow("missing") << QByteArray();
}

// A page that does not load gives the empty panel and says why.
void tst_ElementMenu::brokenPage()
{
    QFETCH(QByteArray, document);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elementmenu")));
    if (!document.isEmpty()) {
        QFile file(dir.filePath(QStringLiteral("elementmenu/CompassMenu.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
    }
    MenuManager::instance()->setBaseUrl(QUrl::fromLocalFile(dir.path()).toString() + QLatin1Char('/'));

    LogCapture log;
    ElementMenu panel(QStringLiteral("Compass"), 2, 3, 3, m_box.settings(2, 3, 3));
    QVERIFY(panel.findChildren<QWidget *>().isEmpty());
    QVERIFY(!panel.layout());
    const QStringList lines
        = log.startingWith(QStringLiteral("ElementMenu: the settings page elementmenu/CompassMenu.qml did not load: "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("CompassMenu.qml:")), qPrintable(lines.first()));
    QCOMPARE(m_watch.pending(), 0);
}

// A page's change is passed on once the box has answered it, and the next
// panel of the element starts from what the box now holds.
void tst_ElementMenu::qmlChangePassedOn()
{
    auto panel = std::make_unique<ElementMenu>(QStringLiteral("Compass"), 2, 3, 3, m_box.settings(2, 3, 3));
    panel->resize(600, 500);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QSignalSpy changed(panel.get(), &ElementMenu::SettingsChanged);
    QQuickWidget *page = qmlPage(*panel);
    QVERIFY(page);
    clickQuickItem(page, findQuickItem(page, QStringLiteral("turnBarOn")));
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait(5000));
    QCOMPARE(m_box.writes(), QStringList{"writeElementConfig 2/3/3 turnBarOn=true"});
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);

    panel = std::make_unique<ElementMenu>(QStringLiteral("Compass"), 2, 3, 3, m_box.settings(2, 3, 3));
    page = qmlPage(*panel);
    QVERIFY(page);
    QVERIFY(findQuickItem(page, QStringLiteral("turnBarOn"))->property("checked").toBool());
}

void tst_ElementMenu::qmlUnansweredChanges_data()
{
    QTest::addColumn<bool>("silent"); // else the box refuses the writes
    QTest::newRow("error answer") << false;
    QTest::newRow("silent box") << true;
}

// Changes the box refuses or never answers rebuild nothing. They go to the
// box one after the other, each once the one before has ended.
void tst_ElementMenu::qmlUnansweredChanges()
{
    QFETCH(bool, silent);
    if (silent) {
        m_box.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->setHoldHttpAnswers(true); });
    } else {
        m_box.link().failNext(QStringLiteral("writeElementConfig"), -1);
    }
    ElementMenu panel(QStringLiteral("Compass"), 2, 3, 3, m_box.settings(2, 3, 3));
    panel.resize(600, 500);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy changed(&panel, &ElementMenu::SettingsChanged);
    QQuickWidget *page = qmlPage(panel);
    QVERIFY(page);
    for (const char *box : {"turnBarOn", "Text_String", "Text_HDG"})
        clickQuickItem(page, findQuickItem(page, QLatin1String(box)));
    QCOMPARE(m_watch.pending(), 1);
    QCOMPARE(m_watch.waiting(), 2);
    // A silent box: each write gives up after its time-out.
    QTRY_VERIFY_WITH_TIMEOUT(m_watch.pending() == 0 && m_watch.waiting() == 0, 10000);
    QCoreApplication::processEvents();
    const QStringList written = m_box.writes();
    QCOMPARE(written.size(), 3);
    const char *order[] = {"turnBarOn=", "Text_String=", "Text_HDG="};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(written.at(i).startsWith(QStringLiteral("writeElementConfig 2/3/3 ") + QLatin1String(order[i])),
                 qPrintable(written.join(QLatin1String(", "))));
    QCOMPARE(changed.count(), 0);
}

MAROVEX_TEST_MAIN(tst_ElementMenu)
#include "tst_elementmenu.moc"
