#include "marovextestmain.h"
#include "configlink.h"
#include "configmanager.h"
#include "globalstate.h"
#include "jsonrpcservice.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "qmlserverwatch.h"
#include "rpcdispatcher.h"
#include "setuppagesservice.h"
#include "boatstate.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <memory>

using nlohmann::json;

// The menu levels and the top bar in the engine as the window sets them up,
// opened through the menu manager and clicked where the user would click,
// against the simulated server box.
class tst_MenuTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void shownEntries_data();
    void shownEntries();
    void unlockingShowsEntriesAtOnce();
    void clicks_data();
    void clicks();
    void dayNight();
    void presets();
    void renamePreset_data();
    void renamePreset();
    void topBar();
    void modeText_data();
    void modeText();
    void manOverboard_data();
    void manOverboard();
    // Last: stops the server box.
    void connectionLost();

private:
    // Builds the level afresh (features are read when rows are built).
    QQuickItem *openMenu(const QString &menu);
    QStringList visibleEntries() const;
    QStringList presetNames() const;
    QQuickItem *menuItem(const QString &name) const;
    QQuickItem *barItem(const QString &name) const;
    void click(QQuickWidget *widget, QQuickItem *item);
    void settle();
    json calls(const QString &method);

    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<QQuickWidget> m_bar;
    WebApiWatch m_webApi;
    QStringList m_allFeatures;
};

namespace {

// Along the visual tree: list delegates are no QObject children of their view.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

void collectEntries(QQuickItem *item, QList<QQuickItem *> &entries)
{
    if (!item)
        return;
    if (item->objectName().startsWith(QLatin1String("menuEntry_")))
        entries.append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectEntries(child, entries);
}

MenuManager *menus()
{
    return MenuManager::instance();
}

} // namespace

void tst_MenuTree::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_menutree"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.1"));
    TestServerBox::useTestPorts();
    initMarovexShellResources();
    registerMarovexQmlTypes();

    QVERIFY(m_sim.start(TestAddress::host(TestAddress::MenuTreeBox), TestServerBox::options()));
    QVERIFY(connectConfigLink(m_link, TestAddress::host(TestAddress::MenuTreeBox)));

    // Every widget page opens as a plain widget here.
    for (const auto &row : menus()->pageTable())
        menus()->registerPage(row.name, [](QWidget *stack) { return new QWidget(stack); });

    m_engine = std::make_unique<QQmlEngine>();
    m_stack = std::make_unique<QStackedWidget>();
    m_stack->addWidget(new QWidget); // the dashboard
    m_stack->resize(1100, 700);
    m_stack->show();
    m_stack->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_stack.get()));
    menus()->setPageStack(m_stack.get());
    menus()->setEngine(m_engine.get());

    m_bar = std::make_unique<QQuickWidget>(m_engine.get(), nullptr);
    m_bar->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_bar->resize(1100, 40);
    m_bar->setSource(QUrl(QStringLiteral("qrc:/TopElement.qml")));
    QVERIFY2(m_bar->rootObject(), qPrintable(m_bar->errors().isEmpty() ? QString() : m_bar->errors().first().toString()));
    m_bar->show();

    QVERIFY(m_webApi.start(m_engine.get()));

    const json features = m_sim.get<json>(
        [](ServerBoxSim &sim) { return sim.rpc()->config()["services"]["SupportedFeatures"]; });
    for (const auto &feature : features)
        m_allFeatures.append(QString::fromStdString(feature.get<std::string>()));
    QVERIFY(m_allFeatures.contains(QStringLiteral("polars")));
}

void tst_MenuTree::cleanupTestCase()
{
    menus()->reset();
    m_bar.reset();
    m_stack.reset();
    m_webApi.stop();
    m_engine.reset();
    m_link.reset();
}

void tst_MenuTree::init()
{
    menus()->closeAll();
    delete menus()->menuWidget();
    GlobalState::instance()->setPin(QString());
    GlobalState::instance()->setFeatures(m_allFeatures);
}

void tst_MenuTree::settle()
{
    QTRY_COMPARE(m_webApi.pending(), 0);
}

json tst_MenuTree::calls(const QString &method)
{
    return m_sim.get<json>([method](ServerBoxSim &sim) {
        json found = json::array();
        for (const auto &call : sim.rpc()->dispatcher()->calls()) {
            if (call.method == method)
                found.push_back(call.params);
        }
        return found;
    });
}

QQuickItem *tst_MenuTree::openMenu(const QString &menu)
{
    menus()->closeAll();
    delete menus()->menuWidget();
    if (menu.isEmpty())
        menus()->openMenu();
    else
        menus()->pushMenu(menu);
    QQuickWidget *widget = menus()->menuWidget();
    if (!widget || !widget->rootObject()) {
        if (widget)
            qWarning() << widget->errors();
        return nullptr;
    }
    return widget->rootObject();
}

QStringList tst_MenuTree::visibleEntries() const
{
    QList<QQuickItem *> entries;
    collectEntries(menus()->menuWidget() ? menus()->menuWidget()->rootObject() : nullptr, entries);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](QQuickItem *e) { return !e->isVisible() || e->height() <= 0; }),
                  entries.end());
    std::sort(entries.begin(), entries.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    QStringList names;
    for (QQuickItem *entry : qAsConst(entries))
        names.append(entry->objectName().mid(int(qstrlen("menuEntry_"))));
    return names;
}

QQuickItem *tst_MenuTree::menuItem(const QString &name) const
{
    QQuickWidget *widget = menus()->menuWidget();
    return findItem(widget ? widget->rootObject() : nullptr, name);
}

QQuickItem *tst_MenuTree::barItem(const QString &name) const
{
    return findItem(m_bar->rootObject(), name);
}

void tst_MenuTree::click(QQuickWidget *widget, QQuickItem *item)
{
    QVERIFY2(widget && item, "no such item");
    const QPointF point = item->mapToScene(QPointF(item->width() * 0.5, item->height() / 2));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point.toPoint());
}

void tst_MenuTree::shownEntries_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("missingFeature");
    QTest::addColumn<QStringList>("entries");

    const QStringList top {"presets", "display", "calibration", "setup", "racing", "lock", "dayNight"};
    const QStringList setup {"back",        "ValueEdit.qml",    "UnitsPage.qml", "networking", "backlight",
                             "ScreenModePage.qml", "commissioning", "Backup.qml",  "update"};
    const QStringList calibration {"back", "depth", "heading", "attitude", "gps",
                                   "wind", "boatspeed", "sensors", "moreCalibr"};
    const QStringList others {"back",      "environment", "leeway", "loadcells",    "linearchan", "telltales",
                              "waypoints", "engine",      "extprocessor", "context", "alarms"};
    const QStringList commissioning {"back", "system", "diagnosis", "buttons", "VORNPage.qml"};
    const QStringList networking {"back", "iosetup/SerialPortsPage.qml", "iosetup/InputsPage.qml",
                                  "iosetup/MappingPage.qml", "iosetup/ModbusPage.qml", "networking"};
    const QStringList racing {"back", "racing", "polar"};
    const auto without = [](QStringList list, const QString &entry) {
        list.removeAll(entry);
        return list;
    };

    QTest::newRow("top, unlocked") << QString() << false << QString() << top;
    QTest::newRow("top, locked") << QString() << true << QString() << without(top, "calibration");
    QTest::newRow("top, no start timer") << QString() << false << "start-timer" << without(top, "racing");
    QTest::newRow("top, locked, no start timer")
        << QString() << true << "start-timer" << without(without(top, "racing"), "calibration");
    QTest::newRow("setup, unlocked") << "MenuSetup.qml" << false << QString() << setup;
    QTest::newRow("setup, locked") << "MenuSetup.qml" << true << QString() << QStringList {"back", "backlight"};
    QTest::newRow("calibration") << "MenuCalibration.qml" << false << QString() << calibration;
    QTest::newRow("calibration, locked") << "MenuCalibration.qml" << true << QString() << calibration;
    QTest::newRow("more calibration") << "MenuCalibOthers.qml" << false << QString() << others;
    QTest::newRow("more calibration, no load cells")
        << "MenuCalibOthers.qml" << true << "loadcells" << without(others, "loadcells");
    QTest::newRow("commissioning, locked") << "MenuCommisioning.qml" << true << QString() << commissioning;
    QTest::newRow("networking") << "MenuNetworking.qml" << false << QString() << networking;
    QTest::newRow("networking, no modbus")
        << "MenuNetworking.qml" << false << "modbus-input" << without(networking, "iosetup/ModbusPage.qml");
    QTest::newRow("racing, locked") << "MenuRacing.qml" << true << QString() << racing;
    QTest::newRow("racing, no polars") << "MenuRacing.qml" << false << "polars" << without(racing, "polar");
    QTest::newRow("racing, no start timer")
        << "MenuRacing.qml" << false << "start-timer" << without(racing, "racing");
}

void tst_MenuTree::shownEntries()
{
    QFETCH(QString, menu);
    QFETCH(bool, locked);
    QFETCH(QString, missingFeature);
    QFETCH(QStringList, entries);

    QStringList features = m_allFeatures;
    features.removeAll(missingFeature);
    GlobalState::instance()->setFeatures(features);
    GlobalState::instance()->setPin(locked ? QStringLiteral("4711") : QString());
    QVERIFY(openMenu(menu));
    QCOMPARE(visibleEntries(), entries);
}

void tst_MenuTree::unlockingShowsEntriesAtOnce()
{
    GlobalState::instance()->setPin(QStringLiteral("4711"));
    QVERIFY(openMenu(QString()));
    QVERIFY(!visibleEntries().contains(QStringLiteral("calibration")));
    QCOMPARE(menuItem(QStringLiteral("menuEntry_lock"))->findChild<QQuickItem *>(QStringLiteral("label"))
                 ->property("text").toString(),
             QStringLiteral("Unlock"));
    GlobalState::instance()->setPin(QString());
    QVERIFY(visibleEntries().contains(QStringLiteral("calibration")));
    QCOMPARE(menuItem(QStringLiteral("menuEntry_lock"))->findChild<QQuickItem *>(QStringLiteral("label"))
                 ->property("text").toString(),
             QStringLiteral("Pin Lock"));

    GlobalState::instance()->setPin(QStringLiteral("4711"));
    QVERIFY(openMenu(QStringLiteral("MenuSetup.qml")));
    QCOMPARE(visibleEntries().size(), 2);
    GlobalState::instance()->setPin(QString());
    QCOMPARE(visibleEntries().size(), 9);
}

void tst_MenuTree::clicks_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("menusAfter");
    QTest::addColumn<QStringList>("pagesAfter");

    const QStringList none;
    QTest::newRow("top: presets") << QString() << "presets" << QStringList {"MenuPreset.qml"} << none;
    QTest::newRow("top: displays") << QString() << "display" << QStringList {"MenuDisplaySetup.qml"} << none;
    QTest::newRow("top: calibration") << QString() << "calibration" << QStringList {"MenuCalibration.qml"} << none;
    QTest::newRow("top: setup") << QString() << "setup" << QStringList {"MenuSetup.qml"} << none;
    QTest::newRow("top: racing") << QString() << "racing" << QStringList {"MenuRacing.qml"} << none;
    QTest::newRow("top: lock") << QString() << "lock" << none << QStringList {"lock"};
    QTest::newRow("setup: back") << "MenuSetup.qml" << "back" << none << none;
    QTest::newRow("setup: networking")
        << "MenuSetup.qml" << "networking" << QStringList {"MenuSetup.qml", "MenuNetworking.qml"} << none;
    QTest::newRow("setup: commissioning")
        << "MenuSetup.qml" << "commissioning" << QStringList {"MenuSetup.qml", "MenuCommisioning.qml"} << none;
    QTest::newRow("setup: backlight")
        << "MenuSetup.qml" << "backlight" << QStringList {"MenuSetup.qml"} << QStringList {"backlight"};
    QTest::newRow("setup: values")
        << "MenuSetup.qml" << "ValueEdit.qml" << QStringList {"MenuSetup.qml"} << QStringList {"ValueEdit.qml"};
    QTest::newRow("calibration: more")
        << "MenuCalibration.qml" << "moreCalibr" << QStringList {"MenuCalibration.qml", "MenuCalibOthers.qml"}
        << none;
    QTest::newRow("calibration: depth")
        << "MenuCalibration.qml" << "depth" << QStringList {"MenuCalibration.qml"} << QStringList {"depth"};
    QTest::newRow("more calibration: alarms")
        << "MenuCalibOthers.qml" << "alarms" << QStringList {"MenuCalibOthers.qml"} << QStringList {"alarms"};
    QTest::newRow("commissioning: display definition")
        << "MenuCommisioning.qml" << "system" << QStringList {"MenuCommisioning.qml"} << QStringList {"system"};
    QTest::newRow("networking: simulation")
        << "MenuNetworking.qml" << "networking" << QStringList {"MenuNetworking.qml"}
        << QStringList {"networking"};
    QTest::newRow("racing: start") << "MenuRacing.qml" << "racing" << QStringList {"MenuRacing.qml"}
                                   << QStringList {"racing"};
    QTest::newRow("racing: polars") << "MenuRacing.qml" << "polar" << QStringList {"MenuRacing.qml"}
                                    << QStringList {"polar"};
    QTest::newRow("racing: back") << "MenuRacing.qml" << "back" << none << none;
}

void tst_MenuTree::clicks()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QStringList, menusAfter);
    QFETCH(QStringList, pagesAfter);

    QVERIFY(openMenu(menu));
    click(menus()->menuWidget(), menuItem(QStringLiteral("menuEntry_") + entry));
    QCOMPARE(menus()->menuNames(), menusAfter);
    QCOMPARE(menus()->pageNames(), pagesAfter);
    // A page closes the menu; a level keeps it open.
    QCOMPARE(menus()->hasMenu(), pagesAfter.isEmpty());
}

void tst_MenuTree::dayNight()
{
    const bool day = GlobalState::instance()->dayMode();
    menus()->pushPage(QStringLiteral("backlight"));
    menus()->openMenu();
    QQuickItem *entry = menuItem(QStringLiteral("menuEntry_dayNight"));
    QVERIFY(entry);
    const auto label = [this] {
        return menuItem(QStringLiteral("menuEntry_dayNight"))
            ->findChild<QQuickItem *>(QStringLiteral("label"))
            ->property("text")
            .toString();
    };
    QCOMPARE(label(), day ? QStringLiteral("Night mode") : QStringLiteral("Day mode"));
    // The top bar's logo is the product logo of the status screen, drawn dark
    // on the light day background.
    const auto logoShown = [this](bool dayMode) {
        QQuickItem *logo = barItem(QStringLiteral("logoButton"));
        const QUrl expected(dayMode ? QStringLiteral("qrc:/images/logo_day.png") : QStringLiteral("qrc:/images/logo.png"));
        if (logo->property("source").toUrl() != expected) {
            qWarning() << "logo" << logo->property("source") << "in place of" << expected;
            return false;
        }
        return logo->property("status").toInt() == 1; // Image.Ready
    };
    QTRY_VERIFY(logoShown(day));
    click(menus()->menuWidget(), entry);
    QTRY_COMPARE(GlobalState::instance()->dayMode(), !day);
    QTRY_VERIFY(logoShown(!day));
    QVERIFY(!menus()->hasMenu());
    QVERIFY(menus()->pageNames().isEmpty());
    QVERIFY(openMenu(QString()));
    QCOMPARE(label(), !day ? QStringLiteral("Night mode") : QStringLiteral("Day mode"));
    click(menus()->menuWidget(), menuItem(QStringLiteral("menuEntry_dayNight")));
    QTRY_COMPARE(GlobalState::instance()->dayMode(), day);
}

QStringList tst_MenuTree::presetNames() const
{
    QStringList names;
    QList<QQuickItem *> entries;
    collectEntries(menus()->menuWidget() ? menus()->menuWidget()->rootObject() : nullptr, entries);
    std::sort(entries.begin(), entries.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    for (QQuickItem *entry : qAsConst(entries)) {
        const auto texts = entry->childItems();
        names.append(texts.first()->property("text").toString());
    }
    return names;
}

void tst_MenuTree::presets()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.setupPages()->presets()["2"]["Name"] = "<b>Bay</b>";
        sim.setupPages()->setActivePreset(json {{"preset", 3}});
    });
    QQuickItem *root = openMenu(QStringLiteral("MenuPreset.qml"));
    QVERIFY(root);
    QQuickItem *list = findItem(root, QStringLiteral("menuList"));
    QTRY_COMPARE(list->property("currentIndex").toInt(), 3);
    QCOMPARE(presetNames(), (QStringList {"< Preset", "Harbour", "<b>Bay</b>", "Racing", "Night"}));
    // Names from the server are shown as they stand, never as markup.
    QCOMPARE(menuItem(QStringLiteral("menuEntry_preset2"))->childItems().first()->property("textFormat").toInt(),
             int(Qt::PlainText));

    click(menus()->menuWidget(), menuItem(QStringLiteral("menuEntry_preset1")));
    QCOMPARE(list->property("currentIndex").toInt(), 1);
    QTRY_COMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.setupPages()->activePreset(); }), 1);

    click(menus()->menuWidget(), menuItem(QStringLiteral("menuEntry_back")));
    QVERIFY(menus()->menuNames().isEmpty());
}

void tst_MenuTree::renamePreset_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("sent"); // empty: null
    QTest::addColumn<QString>("shown");

    QTest::newRow("a name") << "Heavy weather" << "Heavy weather" << "Heavy weather";
    QTest::newRow("empty") << "" << QString() << "Cruising";
    QTest::newRow("blanks only") << "   " << QString() << "Cruising";
}

void tst_MenuTree::renamePreset()
{
    QFETCH(QString, entered);
    QFETCH(QString, sent);
    QFETCH(QString, shown);

    m_sim.run([](ServerBoxSim &sim) {
        sim.setupPages()->presets()["2"]["Name"] = "Old name";
        sim.rpc()->dispatcher()->clearCalls();
    });
    QVERIFY(openMenu(QStringLiteral("MenuPreset.qml")));
    QTRY_COMPARE(presetNames().value(2), QStringLiteral("Old name"));
    settle();
    QQuickItem *entry = menuItem(QStringLiteral("menuEntry_preset2"));
    const QPoint point = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
    QTest::mousePress(menus()->menuWidget(), Qt::LeftButton, Qt::NoModifier, point);
    QQuickItem *editor = findItem(entry, QStringLiteral("nameEditor"));
    QTRY_VERIFY(editor->isVisible());
    QTest::mouseRelease(menus()->menuWidget(), Qt::LeftButton, Qt::NoModifier, point);
    QVERIFY(editor->hasFocus());
    editor->setProperty("text", entered);
    // What Return or leaving the field does.
    QVERIFY(QMetaObject::invokeMethod(editor, "editingFinished"));
    QVERIFY(!editor->isVisible());

    QTRY_COMPARE(calls(QStringLiteral("writePresetConfig")).size(), std::size_t(1));
    const json params = calls(QStringLiteral("writePresetConfig")).at(0);
    QCOMPARE(params.value("preset", 0), 2);
    QCOMPARE(QString::fromStdString(params.value("name", "")), QStringLiteral("Name"));
    if (sent.isNull())
        QVERIFY(params.at("value").is_null());
    else
        QCOMPARE(QString::fromStdString(params.at("value").get<std::string>()), sent);
    // The list is loaded again once the server answered.
    QTRY_COMPARE(calls(QStringLiteral("getPresetConfig")).size(), std::size_t(2));
    QTRY_COMPARE(presetNames().value(2), shown);
}

void tst_MenuTree::topBar()
{
    QQuickItem *back = barItem(QStringLiteral("backButton"));
    QQuickItem *menuButton = barItem(QStringLiteral("menuButton"));
    QQuickItem *image = barItem(QStringLiteral("menuImage"));
    QVERIFY(back && menuButton && image);
    QTRY_VERIFY(menuButton->isVisible());
    QTRY_VERIFY(!back->isVisible());
    QVERIFY(image->property("source").toString().contains(QLatin1String("menu")));

    click(m_bar.get(), menuButton);
    QVERIFY(menus()->hasMenu());
    QTRY_VERIFY(image->property("source").toString().contains(QLatin1String("cross")));
    click(m_bar.get(), menuButton);
    QVERIFY(!menus()->hasMenu());

    menus()->pushPage(QStringLiteral("backlight"));
    QTRY_COMPARE(back->opacity(), 1.0);
    click(m_bar.get(), back);
    QVERIFY(menus()->pageNames().isEmpty());
    QTRY_VERIFY(!back->isVisible());

    // The logo closes pages and menu.
    menus()->pushPage(QStringLiteral("backlight"));
    menus()->pushMenu(QStringLiteral("MenuSetup.qml"));
    QVERIFY(menus()->hasMenu());
    click(m_bar.get(), barItem(QStringLiteral("logoButton")));
    QVERIFY(!menus()->hasMenu());
    QVERIFY(menus()->pageNames().isEmpty());
    QVERIFY(menus()->menuNames().isEmpty());
}

void tst_MenuTree::modeText_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("development");
    QTest::addColumn<QString>("simulation");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << false << false << "Demo sailing" << "Demo sailing";
    QTest::newRow("demo") << true << false << "" << "DEMO  ";
    QTest::newRow("development") << false << true << "Regatta start" << "DEVELOPMENT  Regatta start";
    QTest::newRow("both") << true << true << "off" << "DEMO  DEVELOPMENT  off";
}

void tst_MenuTree::modeText()
{
    QFETCH(bool, demo);
    QFETCH(bool, development);
    QFETCH(QString, simulation);
    QFETCH(QString, text);

    GlobalState::instance()->setDemoMode(demo);
    GlobalState::instance()->setDevMode(development);
    const std::string value = simulation.toStdString();
    m_sim.run([value](ServerBoxSim &sim) { sim.rpc()->config()["services"]["Simulation"] = value; });
    QTRY_COMPARE_WITH_TIMEOUT(barItem(QStringLiteral("modeText"))->property("text").toString(), text, 6000);
    GlobalState::instance()->setDemoMode(false);
    GlobalState::instance()->setDevMode(false);
}

void tst_MenuTree::manOverboard_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("yes") << "mobYes" << true;
    QTest::newRow("no") << "mobNo" << false;
}

void tst_MenuTree::manOverboard()
{
    QFETCH(QString, answer);
    QFETCH(bool, cleared);

    // DataManager reads the live values only while something asks for them.
    QQmlComponent poll(m_engine.get());
    poll.setData("import QtQuick 2.15\nimport \"qrc:/\"\n"
                 "Timer { interval: 100; repeat: true; running: true\n"
                 "onTriggered: WebAPI.request(\"getLiveData\", null, DataManager.refreshData) }",
                 QUrl(QStringLiteral("file:///poll.qml")));
    std::unique_ptr<QObject> poller(poll.create());
    QVERIFY(poller);

    QQuickItem *button = barItem(QStringLiteral("mobButton"));
    QVERIFY(button);
    m_sim.run([](ServerBoxSim &sim) {
        sim.boat()->setValue(1360, 54.35);
        sim.boat()->setValue(1361, 10.15);
    });
    QTRY_VERIFY(button->isVisible());
    click(m_bar.get(), button);
    QQuickWidget *popUp = menus()->popUpWidget();
    QVERIFY(popUp && popUp->rootObject());
    click(popUp, findItem(popUp->rootObject(), answer));
    QTRY_VERIFY(!menus()->popUpWidget());
    const auto shown = [this] {
        return m_sim.get<bool>([](ServerBoxSim &sim) { return sim.boat()->value(1360).status != 0; });
    };
    if (cleared) {
        QTRY_VERIFY(!shown());
        QVERIFY(!m_sim.get<bool>([](ServerBoxSim &sim) { return sim.boat()->value(1361).status != 0; }));
        QTRY_VERIFY(!button->isVisible());
    } else {
        QVERIFY(shown());
        QVERIFY(button->isVisible());
    }
    m_sim.run([](ServerBoxSim &sim) {
        sim.boat()->setValue(1360, 0.0, 0);
        sim.boat()->setValue(1361, 0.0, 0);
    });
    QTRY_VERIFY(!button->isVisible());
}

void tst_MenuTree::connectionLost()
{
    QQuickItem *back = barItem(QStringLiteral("backButton"));
    QQuickItem *menuButton = barItem(QStringLiteral("menuButton"));
    menus()->pushPage(QStringLiteral("backlight"));
    menus()->openMenu();
    QTRY_COMPARE(back->opacity(), 1.0);
    QVERIFY(menus()->hasMenu());

    m_sim.run([](ServerBoxSim &sim) { sim.stop(); });
    QTRY_VERIFY_WITH_TIMEOUT(!menuButton->isVisible(), 20000);
    QVERIFY(!menus()->hasMenu());
    QTRY_VERIFY(!back->isVisible());
    QCOMPARE(barItem(QStringLiteral("modeText"))->property("text").toString(), QStringLiteral("NOT CONNECTED"));
}

MAROVEX_TEST_MAIN(tst_MenuTree)
#include "tst_menutree.moc"
