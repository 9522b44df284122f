/*
 * Tests the display setup menu from start to finish against a simulated server box held in one
 * DisplayFixture. Before each test, init opens the pages and loads the scenario JSON. Each test
 * then pushes MenuDisplaySetup.qml through the MenuManager singleton and checks three things: the
 * rows drawn in the menu's QQuickWidget, the DisplaySetup model found in its QML tree, and the
 * pages the menu opens. The box, the menu manager, the global PIN and DisplaySetup's static user
 * font id are shared by all tests. The font tests therefore run last, and each test removes the
 * served font before it ends.
 */
#include "marovextestmain.h"
#include "displaysetup.h"

#include "backlightclient.h"
#include "configwin.h"
#include "displayfixture.h"
#include "elementmenu.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "maininstrumentview.h"
#include "mediaservice.h"
#include "quickitems.h"

#include <QFile>
#include <QFontDatabase>
#include <QLayout>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using nlohmann::json;

namespace {

// Listable: VEK-A (1), VEK-P (2, no orientation), VEK-B (3), VEK-D (6, sorts
// after VEK-C at the same position), Glassel-1L (7, a location with markup),
// VEK-E (8, e-paper). Not listable: VEK-N (no location), VEK-L (no layout),
// VEK-Z (position 0). Light at positions 1 and 2 above the day level, at 3
// below it.
const QByteArray scenario = R"({
    "values": [{"id": 103, "name": "Boat Speed", "value": 3.0}],
    "backlight": {"positions": {"1": {"level": 8200, "target": 8200, "lux": 400},
                                "2": {"level": 8200, "target": 8200, "lux": 400},
                                "3": {"level": 3000, "target": 3000, "lux": 5}}},
    "dashboard": {
        "layouts": {"KR508L": {"1": {"1": [0, 0, 1024, 768]}}, "ZA36L": {"1": {"1": [0, 0, 1280, 800]}}},
        "monitors": {
            "1": {"config": {"Preset": 1, "Preset1": {"Layout": 1}, "DayBackground": "white"},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}]}},
            "3": {"config": {"Preset": 1, "Preset1": {"Layout": 1}, "DayBackground": "white"},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}]}},
            "7": {"config": {"Preset": 1, "Preset1": {"Layout": 1}, "DayBackground": "black"},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}]}},
            "8": {"config": {"Preset": 1, "Preset1": {"Layout": 1}, "DayBackground": "white"},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}]}}
        },
        "instruments": {
            "VEK-B": {"Position": 3, "Location": "Bow", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-A": {"Position": 1, "Location": "Aft", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-N": {"Position": 4, "Location": "", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-L": {"Position": 5, "Location": "Lazarette", "Layout": "", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-Z": {"Position": 0, "Location": "Spare", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-D": {"Position": 6, "Location": "Cockpit starboard", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-C": {"Position": 6, "Location": "Cockpit port", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"},
            "Glassel-1L": {"Position": 7, "Location": "<b>Saloon</b>", "Layout": "KR508", "Orientation": "Landscape", "Type": ""},
            "VEK-E": {"Position": 8, "Location": "Chart", "Layout": "ZA36", "Orientation": "Landscape", "Type": "MURO"},
            "VEK-P": {"Position": 2, "Location": "Pit", "Layout": "KR508", "Type": "PANOLA"}
        }
    }
})";

// Nothing the menu can list.
const QByteArray unlistable = R"({
    "values": [],
    "dashboard": {"instruments": {
        "VEK-Z": {"Position": 0, "Location": "Spare", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"}
    }}
})";

// Reads a whole file, normally a Qt resource path. It returns an empty QByteArray when the file
// cannot be opened, so callers must check isEmpty before serving the bytes.
QByteArray resource(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The display menu with its DisplaySetup in the program's engine, opened
// through the menu manager and clicked where the user would, against the
// simulated server box.
class tst_DisplayMenu : public QObject
{
    Q_OBJECT
private slots:
    // Runs once: the box is started here and stays up for every test, while init and cleanup only
    // open and close its pages.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listing();
    void unchangedAnswerPublishesNothing();
    void hiddenMenuAsksNothing();
    void handOver_data();
    void handOver();
    void failedCallKeepsList_data();
    void failedCallKeepsList();
    void clickOpensConfigWin();
    void backLine();
    void pressAndHoldOpensPreview();
    void previews_data();
    void previews();
    // Last: they leave a user font in the program.
    void fontFailures_data();
    void fontFailures();
    void userFont();

private:
    // Returns the root item of the menu just pushed. It returns null, after logging the QML errors
    // when the widget exists, so each test can QVERIFY it.
    QQuickItem *openMenu();
    // Looked up anew on every call from the current menu widget's root. It is null when no menu is
    // shown, so tests fetch it only while the menu is open.
    DisplaySetup *setup() const;
    QStringList lines() const;
    QString lineText(const QString &serial) const;
    // Finds any item in the current menu widget by its full object name, such as
    // "menuEntry_VEK-B".
    QQuickItem *line(const QString &name) const;
    // A null QByteArray removes the served font file, while any other value, even garbage, is
    // served as its content.
    void setFont(const QByteArray &data);

    // The single fixture for the whole test case. It wraps the simulated server box, its RPC link
    // with call counts and faults, and the page container the menu opens windows into.
    DisplayFixture m_box;
};

void tst_DisplayMenu::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_displaymenu"));
    // Fails the whole test case at once if the simulated box cannot be started at its test
    // address.
    QVERIFY(m_box.start(TestAddress::DisplayMenuBox));
    // Registers the buttonMMList page, which handOver expects to be opened when the menu hands
    // over.
    buttonMMList::registerPage();
}

void tst_DisplayMenu::cleanupTestCase()
{
    m_box.closePages();
    m_box.stop();
}

void tst_DisplayMenu::init()
{
    m_box.openPages();
    // Every test starts from the full scenario, so tests that load other data do not leak it into
    // the next test.
    QVERIFY(m_box.load(scenario, json::array()));
}

void tst_DisplayMenu::cleanup()
{
    m_box.closePages();
}

QQuickItem *tst_DisplayMenu::openMenu()
{
    MenuManager::instance()->pushMenu(QStringLiteral("MenuDisplaySetup.qml"));
    QQuickWidget *menu = MenuManager::instance()->menuWidget();
    // A missing root usually means the QML failed to load, which is why the widget's errors are
    // printed before returning null.
    if (!menu || !menu->rootObject()) {
        if (menu)
            qWarning() << menu->errors();
        return nullptr;
    }
    return menu->rootObject();
}

DisplaySetup *tst_DisplayMenu::setup() const
{
    QQuickWidget *menu = MenuManager::instance()->menuWidget();
    return menu && menu->rootObject() ? menu->rootObject()->findChild<DisplaySetup *>() : nullptr;
}

QQuickItem *tst_DisplayMenu::line(const QString &name) const
{
    return findQuickItem(MenuManager::instance()->menuWidget(), name);
}

// The menu's lines from top to bottom, by the serial of their object name.
QStringList tst_DisplayMenu::lines() const
{
    QQuickWidget *menu = MenuManager::instance()->menuWidget();
    // Only delegates already instantiated under the list's contentItem are seen. With seven short
    // rows, all of them are instantiated.
    QQuickItem *list = findQuickItem(menu, QStringLiteral("menuList"));
    QList<QQuickItem *> rows;
    if (list) {
        const auto contents = list->property("contentItem").value<QQuickItem *>()->childItems();
        for (QQuickItem *row : contents) {
            if (row->objectName().startsWith(QLatin1String("menuEntry_")))
                rows << row;
        }
    }
    // childItems() order is not the drawn order, so rows are sorted by y to read them top to
    // bottom.
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    QStringList names;
    for (QQuickItem *row : qAsConst(rows))
        names << row->objectName().mid(int(qstrlen("menuEntry_")));
    return names;
}

QString tst_DisplayMenu::lineText(const QString &serial) const
{
    QQuickItem *row = line(QStringLiteral("menuEntry_") + serial);
    // The row's first child carries the text. A missing row yields an empty string, so a QCOMPARE
    // fails with a readable value instead of crashing.
    return row ? row->childItems().first()->property("text").toString() : QString();
}

void tst_DisplayMenu::setFont(const QByteArray &data)
{
    // The change is made inside the simulator's context. Later fetches of instrument.ttf then get
    // either the new bytes or no file at all.
    m_box.link().sim().run([&](ServerBoxSim &sim) {
        if (data.isNull())
            sim.media()->removeFile(QStringLiteral("instrument.ttf"));
        else
            sim.media()->setFile(QStringLiteral("instrument.ttf"), data);
    });
}

void tst_DisplayMenu::listing()
{
    QVERIFY(openMenu());
    // Seven rows: the back line plus six displays ordered by position. Of the two displays at
    // position 6, only VEK-D appears. The count 7 is reused by handOver and failedCallKeepsList.
    QCOMPARE(lines(), (QStringList {"back", "VEK-A", "VEK-P", "VEK-B", "VEK-D", "Glassel-1L", "VEK-E"}));
    QCOMPARE(lineText(QStringLiteral("back")), QStringLiteral("< Displays"));
    QCOMPARE(lineText(QStringLiteral("VEK-D")), QStringLiteral("Cockpit starboard"));
    // A location is shown as it stands.
    QCOMPARE(lineText(QStringLiteral("Glassel-1L")), QStringLiteral("<b>Saloon</b>"));
    // Plain text format keeps the "<b>" markup from being rendered as bold.
    QCOMPARE(
        line(QStringLiteral("menuEntry_Glassel-1L"))->childItems().first()->property("textFormat").toInt(),
        int(Qt::PlainText));
    // The model's list holds one map per display. The layout here is the bare "KR508", without the
    // orientation letter that previews append.
    const QVariantList list = setup()->displayList().toList();
    QCOMPARE(list.first().toMap(),
             (QVariantMap {{"position", 1},
                           {"serial", "VEK-A"},
                           {"name", "Aft"},
                           {"orientation", "Landscape"},
                           {"layout", "KR508"}}));
    // VEK-P has no Orientation key in the scenario, so its entry carries an empty string rather
    // than a default.
    QCOMPARE(list.at(1).toMap().value("orientation").toString(), QString());
    QVERIFY(MenuManager::instance()->hasMenu());
    // Listing alone opens no page.
    QVERIFY(MenuManager::instance()->pageNames().isEmpty());
}

void tst_DisplayMenu::unchangedAnswerPublishesNothing()
{
    QVERIFY(openMenu());
    QSignalSpy published(setup(), &DisplaySetup::displayListChanged);
    // The guarded pointer shows whether the row delegate is destroyed and recreated by a refresh.
    QPointer<QQuickItem> row = line(QStringLiteral("menuEntry_VEK-A"));
    QVERIFY(row);
    // The first renewal sets the baseline, so the spy then counts only changes caused by the
    // writes below.
    setup()->renewList();
    // A display the menu does not list changes: the list stays the same.
    ServerInterface::callServer("writeInstrumentData",
                                {{"serial", "VEK-Z"}, {"name", "Location"}, {"value", "Fore"}});
    setup()->renewList();
    // VEK-Z is not listed, so changing its location leaves the published list equal and emits
    // nothing.
    QCOMPARE(published.size(), 0);
    QVERIFY(row);

    ServerInterface::callServer("writeInstrumentData",
                                {{"serial", "VEK-A"}, {"name", "Location"}, {"value", "Stern"}});
    setup()->renewList();
    QCOMPARE(published.size(), 1);
    // QTRY because the row's text follows the model asynchronously after the one published change.
    QTRY_COMPARE(lineText(QStringLiteral("VEK-A")), QStringLiteral("Stern"));
}

// Hidden by the menu manager, the menu stops its refresh; shown again, it
// reads the list at once and refreshes it again.
void tst_DisplayMenu::hiddenMenuAsksNothing()
{
    QVERIFY(openMenu());
    QPointer<DisplaySetup> model = setup();
    QVERIFY(model);
    QTRY_VERIFY(model->isActive());
    // Counts the getInstrumentData calls the box has received since the last clearCalls.
    const auto asked = [this] { return m_box.callCount(QStringLiteral("getInstrumentData")); };
    m_box.clearCalls();
    // At least one call within two refresh periods shows the periodic refresh is running.
    QVERIFY(QTest::qWaitFor([&] { return asked() > 0; }, 2 * DisplaySetup::RefreshMs));

    // Closing hides the menu without destroying it: the model pointer is checked later and must
    // still be valid.
    MenuManager::instance()->closeMenu();
    QTRY_VERIFY(!model->isActive());
    m_box.clearCalls();
    // Every listed display goes meanwhile: nothing hands over to another page.
    QVERIFY(m_box.load(unlistable, json::array()));
    // Ten seconds with no call shows the hidden menu neither refreshes nor notices that the list
    // became empty.
    QVERIFY(!QTest::qWaitFor([&] { return asked() > 0; }, 10000));
    QCOMPARE(MenuManager::instance()->pageNames(), QStringList());
    QVERIFY(model);

    QVERIFY(m_box.load(scenario, json::array()));
    MenuManager::instance()->openMenu();
    // Reopening shows the same DisplaySetup object, not a new one.
    QCOMPARE(setup(), model.data());
    QTRY_VERIFY(model->isActive());
    // Exactly one call right after showing is the immediate read. The next wait then proves the
    // periodic refresh resumed.
    QCOMPARE(asked(), 1);
    QVERIFY(QTest::qWaitFor([&] { return asked() > 1; }, 2 * DisplaySetup::RefreshMs));
}

void tst_DisplayMenu::handOver_data()
{
    QTest::addColumn<bool>("firstAnswer");
    QTest::addColumn<bool>("locked");
    QTest::newRow("emptied, unlocked") << false << false;
    QTest::newRow("emptied, locked") << false << true;
    QTest::newRow("first answer empty, unlocked") << true << false;
    QTest::newRow("first answer empty, locked") << true << true;
}

// Nothing to list, from the first answer on (which is published all the same,
// so the menu does not stay open without a line) or once every listed display
// is gone: unlocked, the menu hands over to the display list; locked, the
// display list is not for the user and the menu only closes.
void tst_DisplayMenu::handOver()
{
    QFETCH(bool, firstAnswer);
    QFETCH(bool, locked);

    // A non-empty PIN makes the system locked, and an empty one leaves it unlocked.
    const QString pin = locked ? QStringLiteral("4711") : QString();
    LogCapture log;
    // In the first-answer rows the data has no dashboard at all from the start, and the PIN comes
    // with the load. In the other rows the scenario from init stays and only the PIN is set.
    if (firstAnswer)
        QVERIFY(m_box.load(R"({"values": []})", json::array(), 3, pin));
    else
        GlobalState::instance()->setPin(pin);
    QVERIFY(openMenu());
    // The list is valid even when empty, which shows the first answer was published.
    QVERIFY(setup()->displayList().isValid());
    if (!firstAnswer) {
        QCOMPARE(lines().size(), 7);
        // Replaces the data with unlistable, then forces a refresh rather than waiting for the
        // timer.
        QVERIFY(m_box.load(unlistable, json::array(), 3, pin));
        setup()->renewList();
    }
    // In all four rows the menu closes, and no menu remains on the stack.
    QTRY_VERIFY(!MenuManager::instance()->hasMenu());
    QVERIFY(MenuManager::instance()->menuNames().isEmpty());
    if (locked) {
        QVERIFY(MenuManager::instance()->pageNames().isEmpty());
        // Locked: no page opens, and the reason is logged exactly once.
        QCOMPARE(log.startingWith(QStringLiteral("Displays: no display to list")).size(), 1);
    } else {
        // Unlocked: the menu hands over to the "system" page, which is the registered
        // buttonMMList.
        QCOMPARE(MenuManager::instance()->pageNames(), QStringList {"system"});
        QVERIFY(m_box.page<buttonMMList>());
    }
}

void tst_DisplayMenu::failedCallKeepsList_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("result");
    // The three rows are: an error object, an answer without a result, and a result that is a JSON
    // array instead of a map.
    QTest::newRow("error") << int(RpcDispatcher::Fault::ErrorObject) << QString();
    QTest::newRow("no result") << int(RpcDispatcher::Fault::NoResult) << QString();
    QTest::newRow("a list") << int(RpcDispatcher::Fault::Result) << "[1, 2]";
}

// A refresh whose call fails (the link busy with a page's exchange, or gone)
// or answers no map keeps the list: it does not send the user to the display
// list.
void tst_DisplayMenu::failedCallKeepsList()
{
    QFETCH(int, kind);
    QFETCH(QString, result);

    QVERIFY(openMenu());
    QSignalSpy published(setup(), &DisplaySetup::displayListChanged);
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::Kind(kind);
    // An empty result string means the fault carries no result payload.
    if (!result.isEmpty())
        fault.result = json::parse(result.toStdString());
    // The fault applies only to getInstrumentData, so other calls on the link keep working.
    m_box.link().setFault(QStringLiteral("getInstrumentData"), fault);
    LogCapture log;
    setup()->renewList();
    QCOMPARE(published.size(), 0);
    // The seven rows from the scenario survive the failed refresh untouched.
    QCOMPARE(lines().size(), 7);
    QVERIFY(MenuManager::instance()->hasMenu());
    QCOMPARE(log.startingWith(QStringLiteral("DisplaySetup: no display map")).size(), 1);
}

void tst_DisplayMenu::clickOpensConfigWin()
{
    QVERIFY(openMenu());
    // Clicking VEK-B opens its configuration window for monitor 3, its position. The menu closes,
    // and the page stack holds one unnamed page.
    clickQuickItem(MenuManager::instance()->menuWidget(), line(QStringLiteral("menuEntry_VEK-B")));
    auto *window = m_box.page<ConfigWin>();
    QVERIFY(window);
    QCOMPARE(MenuManager::instance()->pageNames(), QStringList {QString()});
    QVERIFY(!MenuManager::instance()->hasMenu());
    QVERIFY(window->isAvailable());
    QCOMPARE(window->monitorNr(), 3);
    // "DejaVuSans" is the family used while no user font is served; the served font in userFont
    // reports "DejaVu Sans".
    QCOMPARE(window->preview()->fontFamily(), QStringLiteral("DejaVuSans"));
    // The window fills the fixture's page container.
    QCOMPARE(window->size(), m_box.pages()->size());
}

void tst_DisplayMenu::backLine()
{
    QVERIFY(openMenu());
    // The back line leaves this submenu for the top-level menu, which stays shown.
    clickQuickItem(MenuManager::instance()->menuWidget(), line(QStringLiteral("menuEntry_back")));
    QVERIFY(MenuManager::instance()->menuNames().isEmpty());
    QVERIFY(MenuManager::instance()->hasMenu());
    QCOMPARE(MenuManager::instance()->menuWidget()->source().toString(),
             QStringLiteral("qrc:/menu/MenuTopLevel.qml"));
}

void tst_DisplayMenu::pressAndHoldOpensPreview()
{
    QVERIFY(openMenu());
    QQuickWidget *menu = MenuManager::instance()->menuWidget();
    QQuickItem *row = line(QStringLiteral("menuEntry_Glassel-1L"));
    QVERIFY(row);
    // The row's centre in scene coordinates is used, since the mouse events go to the widget
    // hosting the scene.
    const QPoint point = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mousePress(menu, Qt::LeftButton, Qt::NoModifier, point);
    // The press is held until the preview page appears, and only then released, so the hold is
    // judged by time rather than by the release.
    QTRY_VERIFY(m_box.page<QWidget>() && m_box.page<QWidget>()->objectName() == QLatin1String("preview"));
    QTest::mouseRelease(menu, Qt::LeftButton, Qt::NoModifier, point);
    auto *view = m_box.page<QWidget>()->findChild<MainInstrumentView *>();
    QVERIFY(view);
    // The layout type is the scenario's "KR508" plus "L" for Landscape.
    QCOMPARE(view->layoutType(), QStringLiteral("KR508L"));
    // Monitor 7 has a black day background, so the preview draws in Night.
    QCOMPARE(view->background(), int(Night));
    QCOMPARE(MenuManager::instance()->pageNames(), QStringList {QString()});
}

// monitorTapped for any serial: the layout type, the display number of the
// monitor configuration read and the mode the view draws in.
void tst_DisplayMenu::previews_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("layoutType");
    QTest::addColumn<int>("monitorNr");
    QTest::addColumn<int>("background");
    QTest::addColumn<bool>("followsLight");

    // VEK-E is of type MURO. It draws in MonoDay and gets no backlight client.
    QTest::newRow("e-paper, white") << "VEK-E"
                                    << "ZA36L" << 8 << int(MonoDay) << false;
    QTest::newRow("virtual, black") << "Glassel-1L"
                                    << "KR508L" << 7 << int(Night) << false;
    // VEK-A's light at position 1 is above the day level, giving Day. VEK-B's light at position 3
    // is below it, giving Night.
    QTest::newRow("hardware in daylight") << "VEK-A"
                                          << "KR508L" << 1 << int(Day) << true;
    QTest::newRow("hardware in the dark") << "VEK-B"
                                          << "KR508L" << 3 << int(Night) << true;
    // Position 0 is not listed but can still be previewed. It reads monitor 1's configuration, and
    // its backlight client reports position 1.
    QTest::newRow("position 0") << "VEK-Z"
                                << "KR508L" << 1 << int(Day) << true;
    // Without an orientation, the layout type stays the bare "KR508".
    QTest::newRow("no orientation") << "VEK-P"
                                    << "KR508" << 2 << int(Day) << true;
    // Display 1's configuration, with a white day background.
    QTest::newRow("unknown serial") << "Glassel-9P"
                                    << "" << 1 << int(Day) << false;
}

void tst_DisplayMenu::previews()
{
    QFETCH(QString, serial);
    QFETCH(QString, layoutType);
    QFETCH(int, monitorNr);
    QFETCH(int, background);
    QFETCH(bool, followsLight);

    QVERIFY(openMenu());
    LogCapture log;
    // Cleared so the first getMonitorConfig call recorded is the one this tap causes.
    m_box.clearCalls();
    setup()->monitorTapped(serial);
    QVERIFY(log.contains(QStringLiteral("Opening full screen instrument: ") + serial));
    QWidget *container = m_box.page<QWidget>();
    QVERIFY(container);
    QCOMPARE(container->objectName(), QStringLiteral("preview"));
    // The preview container has no margins and the view no minimum size, so the instrument fills
    // the page.
    QCOMPARE(container->layout()->contentsMargins(), QMargins());
    auto *view = container->findChild<MainInstrumentView *>();
    QVERIFY(view);
    QCOMPARE(view->minimumSize(), QSize(0, 0));
    QCOMPARE(view->layoutType(), layoutType);
    QCOMPARE(view->background(), background);
    const auto reads = m_box.link().calls(QStringLiteral("getMonitorConfig"));
    QVERIFY(!reads.isEmpty());
    // The configuration is read with exactly the layout type and monitor number given by the row.
    QCOMPARE(reads.first().params,
             (json {{"layoutType", layoutType.toStdString()}, {"monitorNr", monitorNr}}));
    auto *light = view->findChild<backlightclient *>();
    // A backlight client exists only in rows that follow the light. Its position is the monitor
    // number that was read.
    QCOMPARE(light != nullptr, followsLight);
    if (light)
        QCOMPARE(light->position(), monitorNr);
    QCOMPARE(MenuManager::instance()->pageNames(), QStringList {QString()});
}

void tst_DisplayMenu::fontFailures_data()
{
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QString>("logLine");

    // The null row removes the file, so the server has nothing to serve. The other row serves
    // bytes that are no font.
    QTest::newRow("404") << QByteArray() << "DisplaySetup: no user font on the server";
    QTest::newRow("garbage") << QByteArray("this is no font at all") << "Error while loading user font";
}

void tst_DisplayMenu::fontFailures()
{
    QFETCH(QByteArray, served);
    QFETCH(QString, logLine);

    setFont(served);
    LogCapture log;
    QVERIFY(openMenu());
    QTRY_VERIFY(log.contains(logLine));
    // After either failure the family stays the fallback, and no application font id is kept (-1).
    QCOMPARE(setup()->fontFamily(), QStringLiteral("DejaVuSans"));
    QCOMPARE(DisplaySetup::userFontId(), -1);
    // Removes the served font so the next test starts with none.
    setFont(QByteArray());
}

// A served font is the family of the windows opened after it loaded; each
// opening of the menu fetches it again, but the same font is added once, and
// a new one replaces it.
void tst_DisplayMenu::userFont()
{
    // Reads a bundled font file and serves it as instrument.ttf.
    const QByteArray bold = resource(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
    QVERIFY(!bold.isEmpty());
    setFont(bold);
    LogCapture log;
    QVERIFY(openMenu());
    // QTRY because the font is fetched after the menu opens.
    QTRY_COMPARE(setup()->fontFamily(), QStringLiteral("DejaVu Sans"));
    QVERIFY(log.contains(QStringLiteral("User font family loaded from server: DejaVu Sans")));
    const int id = DisplaySetup::userFontId();
    QVERIFY(id >= 0);
    clickQuickItem(MenuManager::instance()->menuWidget(), line(QStringLiteral("menuEntry_VEK-A")));
    QVERIFY(m_box.page<ConfigWin>());
    QCOMPARE(m_box.page<ConfigWin>()->preview()->fontFamily(), QStringLiteral("DejaVu Sans"));

    // Two full reopen cycles each fetch the font again. The unchanged id shows the same bytes are
    // not added to the font database a second time.
    for (int opening = 0; opening < 2; ++opening) {
        m_box.closePages();
        m_box.openPages();
        log.clear();
        QVERIFY(openMenu());
        QTRY_VERIFY(log.contains(QStringLiteral("User font family loaded from server: DejaVu Sans")));
        QCOMPARE(DisplaySetup::userFontId(), id);
    }

    // A different font file is served, so the next opening must replace the one added before.
    setFont(resource(QStringLiteral(":/fonts/DejaVuSans.ttf")));
    m_box.closePages();
    m_box.openPages();
    log.clear();
    QVERIFY(openMenu());
    QTRY_VERIFY(log.contains(QStringLiteral("User font family loaded from server: DejaVu Sans")));
    QVERIFY(DisplaySetup::userFontId() != id);
    // The old id no longer has any family, showing the previous font was removed from the
    // application font database.
    QVERIFY(QFontDatabase::applicationFontFamilies(id).isEmpty());
    // Stops serving the font, but the last font added stays in the program, as the comment on the
    // slots warns.
    setFont(QByteArray());
}

MAROVEX_TEST_MAIN(tst_DisplayMenu)
#include "tst_displaymenu.moc"
