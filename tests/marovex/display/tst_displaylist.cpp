/*
 * Qt Test cases for the display list page (buttonMMList) and its per-display tiles (buttonMM), run
 * against a simulated server box held in m_box. Before each test, init opens the box's pages and
 * loads the shared scenario and device list; a test may load another boat over it. After each
 * test, cleanup drops unused modal answers, closes the pages and restores the page's registration.
 * Tests either open the page through the menu manager with openPage or build single tiles inside a
 * holder widget. Results are read from the box's recorded calls, flattened by tileWrites, and from
 * its stored instrument records, while dialogs are answered by handlers queued before the action
 * that opens them.
 */
#include "marovextestmain.h"
#include "buttonmm.h"
#include "buttonmmlist.h"

#include "configcombobox2.h"
#include "displayfixture.h"
#include "elementmenu.h"
#include "jsoncompare.h"
#include "logcapture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>

using nlohmann::json;

namespace {

// Displays: VEK-1 (offline), VEK-2 (online), VEK-3 (an e-paper display,
// online), Glassel-1L (a virtual screen without position). Backlight groups:
// position 1 in group 3, 2 in group 2, 4 in group 5, 6 in group 9.
const QByteArray scenario = R"({
    "values": [],
    "backlight": {"monitors": {"1": 3, "2": 2, "4": 5, "6": 9}},
    "dashboard": {
        "instruments": {
            "VEK-1": {"Position": 1, "Location": "Mast", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-2": {"Position": 2, "Location": "Helm", "Layout": "KR508", "Orientation": "Portrait", "Type": "PANOLA"},
            "VEK-3": {"Position": 3, "Location": "", "Layout": "ZA36", "Orientation": "Landscape", "Type": "MURO"},
            "Glassel-1L": {"Position": 0, "Location": "", "Layout": "KR508", "Orientation": "Landscape", "Type": ""}
        }
    }
})";

// The device list's displays: VEK-2 and VEK-3 on line, VEK-9 and MU-1 not
// registered. The hosts are texts the page shows, never addresses it uses.
const json onlineDisplays = json::array({{{"Serial", "VEK-2"}, {"Type", "PANOLA"}, {"Host", "host-helm"}},
                                         {{"Serial", "VEK-3"}, {"Type", "MURO"}, {"Host", "host-chart"}},
                                         {{"Serial", "VEK-9"}, {"Type", "PANOLA2"}, {"Host", "host-nine"}},
                                         {{"Serial", "MU-1"}, {"Type", "MURO"}, {"Host", "host-paper"}}});

// A boat with only these displays registered (records of position 0 for
// virtual screens, positions from 1 for the others).
QByteArray boatWith(const QStringList &serials)
{
    // Each serial becomes a key of the instruments object, so a repeated serial replaces the
    // earlier record. Only non-virtual serials take and advance the position counter: {"VEK-1",
    // "Glassel-2L", "VEK-5"} gives VEK-1 position 1, Glassel-2L position 0 and VEK-5 position 2.
    // An empty list yields an empty instruments object.
    json instruments = json::object();
    int position = 1;
    for (const QString &serial : serials) {
        // A plain prefix test, so a bare "Glassel" with no number also counts as virtual and is
        // placed at 0.
        const bool isVirtual = serial.startsWith(QLatin1String("Glassel"));
        instruments[serial.toStdString()] = {{"Position", isVirtual ? 0 : position++},
                                             {"Location", ""},
                                             {"Layout", "KR508"},
                                             {"Orientation", "Landscape"},
                                             {"Type", ""}};
    }
    // Unlike the scenario, this boat carries no "backlight" section.
    return QByteArray::fromStdString(
        json {{"values", json::array()}, {"dashboard", {{"instruments", instruments}}}}.dump());
}

// Inclusive range of landscape virtual serials: glassels(2, 4) gives Glassel-2L, Glassel-3L and
// Glassel-4L; first greater than last gives an empty list.
QStringList glassels(int first, int last)
{
    QStringList serials;
    for (int n = first; n <= last; ++n)
        serials << QStringLiteral("Glassel-%1L").arg(n);
    return serials;
}

// Keeps the order of the tiles given, so comparing against page->tiles() checks the page's display
// order.
QStringList serials(const QList<buttonMM *> &tiles)
{
    QStringList result;
    for (const buttonMM *tile : tiles)
        result << tile->serial();
    return result;
}

// Finds a tile's child widget by object name anywhere in its child tree; a null tile or an unknown
// name gives nullptr rather than failing inside the lookup.
template<typename T> T *part(buttonMM *tile, const char *name)
{
    return tile ? tile->findChild<T *>(QLatin1String(name)) : nullptr;
}

} // namespace

// The display list page and its tiles against the simulated server box: the
// page opened through the menu manager, tiles clicked and edited, and what
// reaches the box.
class tst_DisplayList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void setupMode();
    void noInstruments();
    void tiles();
    void refreshEveryPeriod();
    void changedRecordKeepsTile();
    void samePositionInBuildOrder();
    void addNumbers_data();
    void addNumbers();
    void addLimit_data();
    void addLimit();
    void maximumInstruments();
    void twoQuickAdds();
    void tileConstruction_data();
    void tileConstruction();
    void tilePosition_data();
    void tilePosition();
    void typedPosition();
    void groupOutsideTheBox();
    void deleteButton();
    void deleteWarning_data();
    void deleteWarning();
    void serialClick();
    void badDeviceList();
    void pinSetup();

private:
    // The page "system" pushed as the menu manager builds it, after its
    // first refresh; `options` replaces the page's registration.
    buttonMMList *openPage(const buttonMMList::Options &options = {60000, 60000});
    // The writes received, as "method key=value" ("writeBacklightMonitorGroup
    // position=group").
    QStringList tileWrites();
    // Finds a tile by its object name, "tile_" plus the serial; gives nullptr once the tile is
    // gone or if it was never built.
    buttonMM *tile(buttonMMList *page, const QString &serial);

    // One box serves the whole run: started in initTestCase, stopped in cleanupTestCase and
    // reloaded before each test.
    DisplayFixture m_box;
};

void tst_DisplayList::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_displaylist"));
    // A failed start ends the run here, since Qt Test runs no test function after initTestCase
    // fails.
    QVERIFY(m_box.start(TestAddress::DisplayListBox));
}

void tst_DisplayList::cleanupTestCase()
{
    // Pages are closed before the box they talk to is stopped.
    m_box.closePages();
    m_box.stop();
}

// Every test starts from the scenario and onlineDisplays; a test that needs a different boat calls
// load again on top of this.
void tst_DisplayList::init()
{
    m_box.openPages();
    QVERIFY(m_box.load(scenario, onlineDisplays));
}

void tst_DisplayList::cleanup()
{
    // Drops modal handlers a test queued but never used, for example when it failed before its
    // dialog appeared, so they cannot answer a later test's dialogs.
    MenuFixture::dropAnswers();
    m_box.closePages();
    // Registers the page again without options, replacing any factory openPage installed, so its
    // periods do not carry into the next test.
    buttonMMList::registerPage();
}

// As the tests use them, the two options are the refresh period and the delay before delete
// buttons show, both in ms; the default 60000 keeps both out of a test's way. Calls are cleared
// before the push so the awaited getInstrumentData can only come from this page's first refresh.
// Returns nullptr when no page was pushed or no refresh arrives within 5000 ms, and every caller
// QVERIFYs the result.
buttonMMList *tst_DisplayList::openPage(const buttonMMList::Options &options)
{
    // options is captured by value because the registered factory stays with the menu manager
    // after this function returns.
    MenuManager::instance()->registerPage(QStringLiteral("system"), [options](QWidget *pageStack) {
        return new buttonMMList(pageStack, options);
    });
    m_box.clearCalls();
    MenuManager::instance()->pushPage(QStringLiteral("system"));
    auto *page = m_box.page<buttonMMList>();
    // The first refresh runs once control returns to the event loop.
    if (!page
        || !QTest::qWaitFor(
            [&] { return !m_box.link().calls(QStringLiteral("getInstrumentData")).isEmpty(); }, 5000))
        return nullptr;
    return page;
}

// Turns the recorded calls into one string each, in call order, keeping only data writes, group
// writes, deletions and registrations. Values are JSON-dumped, so strings keep their quotes: a
// Location write of "Mast" for VEK-1 reads writeInstrumentData VEK-1 Location="Mast". The runtime
// writes seen here carry no serial, which leaves two spaces, as in writeRuntimeData
// ScreenMode="setup". A missing monitorNr or group dumps as null.
QStringList tst_DisplayList::tileWrites()
{
    QStringList result;
    for (const RpcDispatcher::Call &call : m_box.link().calls()) {
        const json &p = call.params;
        if (call.method == QLatin1String("writeInstrumentData")
            || call.method == QLatin1String("writeRuntimeData")) {
            result << QStringLiteral("%1 %2 %3=%4")
                          .arg(call.method, QString::fromStdString(p.value("serial", std::string())),
                               QString::fromStdString(p.value("name", std::string())),
                               QString::fromStdString(p.value("value", json()).dump()));
        } else if (call.method == QLatin1String("writeBacklightMonitorGroup")) {
            result << QStringLiteral("%1 %2=%3")
                          .arg(call.method, QString::fromStdString(p.value("monitorNr", json()).dump()),
                               QString::fromStdString(p.value("group", json()).dump()));
        } else if (call.method == QLatin1String("deleteInstrument")
                   || call.method == QLatin1String("registerInstrument")) {
            result << call.method + QLatin1Char(' ')
                    + QString::fromStdString(p.value("serial", std::string()));
        }
    }
    return result;
}

buttonMM *tst_DisplayList::tile(buttonMMList *page, const QString &serial)
{
    return page->findChild<buttonMM *>(QStringLiteral("tile_") + serial);
}

void tst_DisplayList::setupMode()
{
    LogCapture log;
    buttonMMList::registerPage();
    // The box is in active mode before the page opens; pushing the page switches it to setup and
    // popping it switches back, each change also logged.
    QCOMPARE(m_box.screenMode(), QStringLiteral("active"));
    MenuManager::instance()->pushPage(QStringLiteral("system"));
    QVERIFY(m_box.page<buttonMMList>());
    QCOMPARE(m_box.screenMode(), QStringLiteral("setup"));
    QVERIFY(log.contains(QStringLiteral("Setup mode started.")));
    // The page's own refresh, every 2000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(m_box.link().calls(QStringLiteral("getInstrumentData")).size(), 2, 5000);

    MenuManager::instance()->popPage();
    QTRY_COMPARE(m_box.screenMode(), QStringLiteral("active"));
    QVERIFY(log.contains(QStringLiteral("Setup mode stopped.")));
    // Exactly two runtime writes over the whole test, setup then active; the page's refreshes add
    // no writes.
    QCOMPARE(
        tileWrites(),
        (QStringList {"writeRuntimeData  ScreenMode=\"setup\"", "writeRuntimeData  ScreenMode=\"active\""}));
}

void tst_DisplayList::noInstruments()
{
    // An empty boat and an empty device list leave no tiles, so the page shows its label at a
    // fixed size and place and hides the help label.
    QVERIFY(m_box.load(boatWith({}), json::array()));
    buttonMMList *page = openPage();
    QVERIFY(page);
    auto *label = page->findChild<QLabel *>(QStringLiteral("noInstruments"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("No instruments found."));
    QVERIFY(label->isVisible());
    QCOMPARE(label->geometry().size(), QSize(300, 50));
    QCOMPARE(label->y(), 350);
    QVERIFY(!page->findChild<QLabel *>(QStringLiteral("help"))->isVisible());
    // Renewing again with nothing changed must not add a second label.
    page->renewList();
    QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("noInstruments")).size(), 1);

    // A display appears: the label goes, the help comes back below the tile.
    ServerInterface::callServer("registerInstrument",
                                {{"serial", "Glassel-1P"}, {"layoutType", "KR508"}, {"orientation", "P"}});
    // The display was registered directly on the box, so only this renewal brings it onto the
    // page.
    page->renewList();
    QVERIFY(!page->findChild<QLabel *>(QStringLiteral("noInstruments")));
    QCOMPARE(serials(page->tiles()), QStringList {"Glassel-1P"});
    QVERIFY(page->findChild<QLabel *>(QStringLiteral("help"))->isVisible());
}

// Position order, position-0 tiles first: registered displays by serial, then
// the displays the box sees but has not registered, in list order.
void tst_DisplayList::tiles()
{
    buttonMMList *page = openPage();
    QVERIFY(page);
    // VEK-2 and VEK-3 are registered and also in the device list; they sort by position, not among
    // the unregistered VEK-9 and MU-1.
    QCOMPARE(serials(page->tiles()),
             (QStringList {"Glassel-1L", "VEK-9", "MU-1", "VEK-1", "VEK-2", "VEK-3"}));

    struct Expected
    {
        const char *serial;
        const char *text;
        int position;
        const char *group; // the group box's text, empty when it shows none
        bool groupEnabled;
        const char *name;
        bool nameEnabled;
    };
    // VEK-1 is missing from the device list and so reads Offline. The unregistered VEK-9 and MU-1
    // sit at 0 with names shown as a locked "not set". Groups follow the backlight map (position 1
    // in group 3, 2 in group 2); VEK-9 shows Group 1, while the MURO displays VEK-3 and MU-1 and
    // the virtual Glassel-1L show an empty, disabled group box.
    const Expected expected[] = {
        {"Glassel-1L", "Glassel-1L", 0, "", false, "", true},
        {"VEK-9", "VEK-9 / host-nine", 0, "Group 1", true, "not set", false},
        {"MU-1", "MU-1 / host-paper", 0, "", false, "not set", false},
        {"VEK-1", "VEK-1 / Offline", 1, "Group 3", true, "Mast", true},
        {"VEK-2", "VEK-2 / host-helm", 2, "Group 2", true, "Helm", true},
        {"VEK-3", "VEK-3 / host-chart", 3, "", false, "", true},
    };
    for (const Expected &e : expected) {
        buttonMM *row = tile(page, QLatin1String(e.serial));
        QVERIFY2(row, e.serial);
        QCOMPARE(part<QPushButton>(row, "serial")->text(), QLatin1String(e.text));
        QCOMPARE(part<QSpinBox>(row, "position")->value(), e.position);
        QCOMPARE(part<ConfigComboBox2>(row, "group")->currentText(), QLatin1String(e.group));
        QCOMPARE(part<ConfigComboBox2>(row, "group")->isEnabled(), e.groupEnabled);
        QCOMPARE(part<QLineEdit>(row, "name")->text(), QLatin1String(e.name));
        QCOMPARE(part<QLineEdit>(row, "name")->isEnabled(), e.nameEnabled);
    }
    // One virtual screen of ten: adding is open.
    QVERIFY(page->findChild<QPushButton *>(QStringLiteral("addLandscape"))->isEnabled());
    // addPortrait sits 116 px from the page's right edge and 55 px from its bottom, 105 by 40 px
    // in size.
    QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("addPortrait"))->geometry(),
             QRect(page->width() - 116, page->height() - 55, 105, 40));
    // Opening the page writes only the setup mode; building the tiles writes nothing.
    QCOMPARE(tileWrites(), QStringList {"writeRuntimeData  ScreenMode=\"setup\""});
}

void tst_DisplayList::refreshEveryPeriod()
{
    // A 100 ms refresh period: the new registration shows up without any renewList call.
    buttonMMList *page = openPage({100, 60000});
    QVERIFY(page);
    ServerInterface::callServer("registerInstrument",
                                {{"serial", "Glassel-4L"}, {"layoutType", "KR508"}, {"orientation", "L"}});
    QTRY_VERIFY(tile(page, QStringLiteral("Glassel-4L")));
}

void tst_DisplayList::changedRecordKeepsTile()
{
    buttonMMList *page = openPage();
    QVERIFY(page);
    // Both record changes are made on the box after the page has built its VEK-2 tile.
    ServerInterface::callServer("writeInstrumentData",
                                {{"serial", "VEK-2"}, {"name", "Location"}, {"value", "Wheel"}});
    ServerInterface::callServer("writeInstrumentData",
                                {{"serial", "VEK-2"}, {"name", "Position"}, {"value", 5}});
    QPointer<buttonMM> old = tile(page, QStringLiteral("VEK-2"));
    // renewList keeps the existing tile object for a known serial and does not refresh its fields,
    // so the name still reads Helm and no second tile_VEK-2 appears.
    page->renewList();
    QCOMPARE(tile(page, QStringLiteral("VEK-2")), old.data());
    QCOMPARE(part<QLineEdit>(old, "name")->text(), QStringLiteral("Helm"));
    QCOMPARE(page->findChildren<buttonMM *>(QStringLiteral("tile_VEK-2")).size(), 1);

    // Only a page built afresh reads the changed record: name Wheel, and position 5, now the
    // largest, puts VEK-2 last.
    m_box.closePages();
    m_box.openPages();
    page = openPage();
    QVERIFY(page);
    QCOMPARE(part<QLineEdit>(tile(page, QStringLiteral("VEK-2")), "name")->text(), QStringLiteral("Wheel"));
    QCOMPARE(serials(page->tiles()).last(), QStringLiteral("VEK-2"));
}

// Equal positions: in the order the tiles were built, the tiles of earlier
// refreshes before new ones.
void tst_DisplayList::samePositionInBuildOrder()
{
    // Moves VEK-3 to position 2, tying it with VEK-2, which still comes first. mid(3) skips the
    // three position-0 tiles Glassel-1L, VEK-9 and MU-1.
    ServerInterface::callServer("writeInstrumentData",
                                {{"serial", "VEK-3"}, {"name", "Position"}, {"value", 2}});
    buttonMMList *page = openPage();
    QVERIFY(page);
    QCOMPARE(serials(page->tiles()).mid(3), (QStringList {"VEK-1", "VEK-2", "VEK-3"}));

    ServerInterface::callServer("registerInstrument",
                                {{"serial", "VEK-0"}, {"layoutType", "KR508"}, {"orientation", "L"}});
    ServerInterface::callServer("writeInstrumentData",
                                {{"serial", "VEK-0"}, {"name", "Position"}, {"value", 2}});
    // VEK-0, also at position 2, is built in this later refresh, so it follows VEK-3 although its
    // serial sorts first.
    page->renewList();
    QCOMPARE(serials(page->tiles()).mid(3), (QStringList {"VEK-1", "VEK-2", "VEK-3", "VEK-0"}));
}

void tst_DisplayList::addNumbers_data()
{
    // The expected serial takes the smallest number no registered Glassel-<n> screen uses,
    // whatever its orientation letter, then L or P by the button. With 1L and 3P taken, the next
    // is 2 in either orientation; with 2L to 10L taken, it is 1. VEK-1 and a bare Glassel hold no
    // number, so 1 is free.
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("added");

    QTest::newRow("none") << QStringList() << true << "Glassel-1L";
    QTest::newRow("1L and 3P, landscape") << QStringList {"Glassel-1L", "Glassel-3P"} << true << "Glassel-2L";
    QTest::newRow("1L and 3P, portrait") << QStringList {"Glassel-1L", "Glassel-3P"} << false << "Glassel-2P";
    QTest::newRow("2L to 10L") << glassels(2, 10) << true << "Glassel-1L";
    QTest::newRow("hardware serials do not count")
        << QStringList {"VEK-1", "Glassel"} << false << "Glassel-1P";
}

void tst_DisplayList::addNumbers()
{
    QFETCH(QStringList, registered);
    QFETCH(bool, landscape);
    QFETCH(QString, added);

    // Model code 3 allows ten virtual screens, so no row meets the limit; the device list is
    // empty.
    QVERIFY(m_box.load(boatWith(registered), json::array(), 3));
    buttonMMList *page = openPage();
    QVERIFY(page);
    QCOMPARE(page->maxVirtualScreens(), 10);
    // Clears the refresh calls so the click's registerInstrument is the only one counted.
    m_box.clearCalls();
    auto *button = page->findChild<QPushButton *>(landscape ? QStringLiteral("addLandscape")
                                                            : QStringLiteral("addPortrait"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    const auto calls = m_box.link().calls(QStringLiteral("registerInstrument"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().params,
             (json {{"serial", added.toStdString()},
                    {"layoutType", "KR508"},
                    {"orientation", landscape ? "L" : "P"}}));
    // The new record is already on the box when the click returns, before any refresh.
    QVERIFY(m_box.instruments().contains(added.toStdString()));
    // The page shows the new screen at once.
    QTRY_VERIFY(tile(page, added));
}

// Model code 1 allows three virtual screens, 2 five, 3 and more ten: at the
// limit the add buttons are off, and a deletion opens them again.
void tst_DisplayList::addLimit_data()
{
    QTest::addColumn<int>("modelCode");
    QTest::addColumn<int>("maximum");

    // Model code 0 gets the same three screens as model code 1.
    QTest::newRow("model code 0") << 0 << 3;
    QTest::newRow("model code 1") << 1 << 3;
    QTest::newRow("model code 2") << 2 << 5;
    QTest::newRow("model code 3") << 3 << 10;
}

void tst_DisplayList::addLimit()
{
    QFETCH(int, modelCode);
    QFETCH(int, maximum);

    // Fills the boat exactly to the limit, Glassel-1L up to Glassel-<maximum>L.
    QVERIFY(m_box.load(boatWith(glassels(1, maximum)), json::array(), modelCode));
    LogCapture log;
    buttonMMList *page = openPage();
    QVERIFY(page);
    QCOMPARE(page->maxVirtualScreens(), maximum);
    auto *landscape = page->findChild<QPushButton *>(QStringLiteral("addLandscape"));
    auto *portrait = page->findChild<QPushButton *>(QStringLiteral("addPortrait"));
    QVERIFY(!landscape->isEnabled());
    QVERIFY(!portrait->isEnabled());
    // Called directly, past the disabled buttons; the page's own check logs and registers nothing.
    page->createInstrument(true);
    QVERIFY(log.contains(QStringLiteral("Maximum number of PadInstruments reached")));
    QVERIFY(m_box.link().calls(QStringLiteral("registerInstrument")).isEmpty());

    // The last screen deleted from its tile.
    QPointer<buttonMM> last = tile(page, QStringLiteral("Glassel-%1L").arg(maximum));
    QVERIFY(last);
    // Queued before deleteInstrument, which opens the confirmation dialog; the handler answers
    // Yes.
    MenuFixture::answerModal([](QWidget *box) {
        QTest::mouseClick(static_cast<QMessageBox *>(box)->button(QMessageBox::Yes), Qt::LeftButton);
    });
    last->deleteInstrument();
    // The QPointer turns null once the deleted tile is destroyed.
    QTRY_VERIFY(!last);
    // The add buttons come back only with the renewal.
    page->renewList();
    QVERIFY(landscape->isEnabled());
    QVERIFY(portrait->isEnabled());
    QTest::mouseClick(portrait, Qt::LeftButton);
    // The freed number is reused: with model code 2, Glassel-5L is deleted and the portrait add
    // registers Glassel-5P.
    QVERIFY(m_box.instruments().contains(QStringLiteral("Glassel-%1P").arg(maximum).toStdString()));
}

void tst_DisplayList::maximumInstruments()
{
    // 34 hardware serials, VEK-101 to VEK-134, at positions 1 to 34, more than the 32 tiles one
    // refresh builds.
    QStringList displays;
    for (int n = 1; n <= 34; ++n)
        displays << QStringLiteral("VEK-%1").arg(100 + n);
    QVERIFY(m_box.load(boatWith(displays), json::array()));
    LogCapture log;
    buttonMMList *page = openPage();
    QVERIFY(page);
    // One refresh builds at most 32 tiles.
    QCOMPARE(page->tiles().size(), 32);
    page->createLandscapeInstrument();
    QVERIFY(log.contains(QStringLiteral("Maximum number of Instruments reached")));
    QVERIFY(m_box.link().calls(QStringLiteral("registerInstrument")).isEmpty());

    // 31 registered: the 32nd may be added.
    QVERIFY(m_box.load(boatWith(displays.mid(0, 31)), json::array()));
    // The page is not renewed after this reload and still holds 32 tiles, yet with 31 records on
    // the box the add goes through.
    page->createLandscapeInstrument();
    QCOMPARE(m_box.link().calls(QStringLiteral("registerInstrument")).size(), 1);
}

// Two adds before a refresh: each reads the registered screens afresh, so the
// second takes the next number.
void tst_DisplayList::twoQuickAdds()
{
    // One screen, Glassel-1L, so the first add takes number 2.
    QVERIFY(m_box.load(boatWith({"Glassel-1L"}), json::array()));
    buttonMMList *page = openPage();
    QVERIFY(page);
    m_box.clearCalls();
    page->createLandscapeInstrument();
    // The portrait add right after takes 3, with no refresh in between.
    page->createPortraitInstrument();
    QStringList registered;
    for (const RpcDispatcher::Call &call : m_box.link().calls(QStringLiteral("registerInstrument")))
        registered << QString::fromStdString(call.params.value("serial", std::string()));
    QCOMPARE(registered, (QStringList {"Glassel-2L", "Glassel-3P"}));
    QVERIFY(m_box.instruments().contains("Glassel-3P"));
}

void tst_DisplayList::tileConstruction_data()
{
    // The first five columns feed buttonMM's constructor (record, button text, virtual flag,
    // group); the rest say what the tile shows. A hardware display at position 0 hides its stored
    // Location behind a locked "not set"; a virtual one keeps it editable and shows no group.
    // Group -1 (the e-paper row) gives an empty, disabled group box, and group 9 reads as Group 1.
    QTest::addColumn<QVariantMap>("instrument");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isVirtual");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("groupText");
    QTest::addColumn<bool>("groupEnabled");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nameEnabled");

    QTest::newRow("hardware at 0") << QVariantMap {{"Position", 0}, {"Location", "Bow"}} << "VEK-1 / Offline"
                                   << false << 1 << 0 << "Group 1" << true << "not set" << false;
    QTest::newRow("virtual at 0") << QVariantMap {{"Position", 0}, {"Location", "Saloon"}} << "Glassel-1L"
                                  << true << 1 << 0 << "" << false << "Saloon" << true;
    // An empty record reads as position 0 with an empty name.
    QTest::newRow("virtual without name")
        << QVariantMap() << "Glassel-1L" << true << 1 << 0 << "" << false << "" << true;
    QTest::newRow("e-paper") << QVariantMap {{"Position", 3}, {"Type", "MURO"}} << "VEK-3 / Offline" << false
                             << -1 << 3 << "" << false << "" << true;
    QTest::newRow("group 4") << QVariantMap {{"Position", 2}, {"Location", "Helm"}} << "VEK-2 / host" << false
                             << 4 << 2 << "Group 4" << true << "Helm" << true;
    QTest::newRow("group 9 reads as 1") << QVariantMap {{"Position", 6}} << "VEK-2 / host" << false << 9 << 6
                                        << "Group 1" << true << "" << true;
}

void tst_DisplayList::tileConstruction()
{
    QFETCH(QVariantMap, instrument);
    QFETCH(QString, text);
    QFETCH(bool, isVirtual);
    QFETCH(int, group);
    QFETCH(int, position);
    QFETCH(QString, groupText);
    QFETCH(bool, groupEnabled);
    QFETCH(QString, name);
    QFETCH(bool, nameEnabled);

    m_box.clearCalls();
    QWidget holder;
    // Every row uses serial VEK-1; the button shows the text column, whatever the serial.
    buttonMM row(QStringLiteral("VEK-1"), instrument, text, isVirtual, group, &holder);
    QCOMPARE(part<QSpinBox>(&row, "position")->value(), position);
    // Positions run up to 32 and wrap around at the ends.
    QCOMPARE(part<QSpinBox>(&row, "position")->maximum(), 32);
    QVERIFY(part<QSpinBox>(&row, "position")->wrapping());
    QCOMPARE(part<QPushButton>(&row, "serial")->text(), text);
    QCOMPARE(part<QPushButton>(&row, "serial")->size(), QSize(360, 36));
    QCOMPARE(part<ConfigComboBox2>(&row, "group")->currentText(), groupText);
    // The group box holds six entries whatever the group passed in.
    QCOMPARE(part<ConfigComboBox2>(&row, "group")->count(), 6);
    QCOMPARE(part<ConfigComboBox2>(&row, "group")->isEnabled(), groupEnabled);
    QCOMPARE(part<QLineEdit>(&row, "name")->text(), name);
    QCOMPARE(part<QLineEdit>(&row, "name")->isEnabled(), nameEnabled);
    QCOMPARE(part<QLineEdit>(&row, "name")->maxLength(), 20);
    QCOMPARE(part<QLineEdit>(&row, "name")->placeholderText(), QStringLiteral("set name"));
    // Construction writes nothing.
    QVERIFY(m_box.link().calls().isEmpty());
}

// The position box of a tile of VEK-1 changed; the box's groups: position 4
// in group 5, 6 in group 9.
void tst_DisplayList::tilePosition_data()
{
    // Each row builds a VEK-1 tile at position `from` with group and Location, sets the position
    // box to `to`, and expects the listed writes in order plus the name box's resulting state.
    QTest::addColumn<bool>("isVirtual");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nameEnabled");

    // Location values are JSON strings, hence the quotes around them in the expected writes.
    const QString position = QStringLiteral("writeInstrumentData VEK-1 Position=%1");
    const QString location = QStringLiteral("writeInstrumentData VEK-1 Location=\"%1\"");
    // An empty name on a hardware display becomes "Instrument 4", written after the position and
    // the box's group for position 4 (group 5); a virtual screen gets "Screen 2" and no group
    // write.
    QTest::newRow("hardware 0 to 4") << false << 0 << 1 << "" << 4
                                     << QStringList {position.arg(4), "writeBacklightMonitorGroup 4=5",
                                                     location.arg("Instrument 4")}
                                     << "Instrument 4" << true;
    QTest::newRow("virtual 0 to 2") << true << 0 << 1 << "" << 2
                                    << QStringList {position.arg(2), location.arg("Screen 2")} << "Screen 2"
                                    << true;
    QTest::newRow("own name survives")
        << false << 3 << 2 << "Mast" << 4 << QStringList {position.arg(4), "writeBacklightMonitorGroup 4=5"}
        << "Mast" << true;
    // A generated name that matches the old position follows the new one, while an own name such
    // as Mast is never rewritten.
    QTest::newRow("Instrument 3 becomes Instrument 5")
        << false << 3 << 1 << "Instrument 3" << 5
        << QStringList {position.arg(5), location.arg("Instrument 5")} << "Instrument 5" << true;
    QTest::newRow("Screen 3 becomes Screen 5")
        << true << 3 << 1 << "Screen 3" << 5 << QStringList {position.arg(5), location.arg("Screen 5")}
        << "Screen 5" << true;
    // Moving to 0 keeps the name, writes only the position and locks the name box.
    QTest::newRow("back to 0 keeps the name")
        << false << 3 << 1 << "Instrument 3" << 0 << QStringList {position.arg(0)} << "Instrument 3" << false;
    // Position 6 is in group 9 on the box, outside what the tile lists, so no group is written.
    QTest::newRow("group 9 writes nothing")
        << false << 3 << 1 << "Mast" << 6 << QStringList {position.arg(6)} << "Mast" << true;
    // "not set" stands for the stored name; the name comes back unwritten.
    QTest::newRow("stored name at 0 kept")
        << false << 0 << 1 << "Mast" << 4 << QStringList {position.arg(4), "writeBacklightMonitorGroup 4=5"}
        << "Mast" << true;
    // Position 0 is no display: no group is read or written for it.
    QTest::newRow("to 0 from another group")
        << false << 4 << 2 << "Mast" << 0 << QStringList {position.arg(0)} << "Mast" << false;
}

void tst_DisplayList::tilePosition()
{
    QFETCH(bool, isVirtual);
    QFETCH(int, from);
    QFETCH(int, group);
    QFETCH(QString, location);
    QFETCH(int, to);
    QFETCH(QStringList, writes);
    QFETCH(QString, name);
    QFETCH(bool, nameEnabled);

    QWidget holder;
    buttonMM row(QStringLiteral("VEK-1"), {{"Position", from}, {"Location", location}},
                 isVirtual ? QStringLiteral("Glassel-1L") : QStringLiteral("VEK-1 / Offline"), isVirtual,
                 group, &holder);
    m_box.clearCalls();
    // setValue writes at once, unlike typed input, which waits for the editing to end.
    part<QSpinBox>(&row, "position")->setValue(to);
    QCOMPARE(tileWrites(), writes);
    QCOMPARE(row.position(), to);
    QCOMPARE(part<QLineEdit>(&row, "name")->text(), name);
    QCOMPARE(part<QLineEdit>(&row, "name")->isEnabled(), nameEnabled);
    // The group box asks the box for the new position's group only when it
    // shows one and the position is a display's.
    QCOMPARE(m_box.link().calls(QStringLiteral("getBacklightMonitorConfig")).size(),
             isVirtual || to == 0 ? 0 : 1);
    // The scenario's VEK-1 record on the box now holds the new position, so the writes reached the
    // box.
    const json record = m_box.instruments()["VEK-1"];
    QCOMPARE(record["Position"], json(to));
}

// A typed position is written once, when the editing ends.
void tst_DisplayList::typedPosition()
{
    QWidget holder;
    buttonMM row(QStringLiteral("VEK-1"), {{"Position", 3}, {"Location", "Mast"}},
                 QStringLiteral("VEK-1 / Offline"), false, 1, &holder);
    // Shown and exposed so the spin box can take keyboard focus.
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    auto *box = part<QSpinBox>(&row, "position");
    box->setFocus();
    // Selecting all lets "12" replace the 3 instead of being appended to it.
    box->selectAll();
    m_box.clearCalls();
    QTest::keyClicks(box, QStringLiteral("12"));
    // Nothing is written while the digits are typed.
    QCOMPARE(tileWrites(), QStringList());
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(tileWrites(), QStringList {"writeInstrumentData VEK-1 Position=12"});
    QCOMPARE(row.position(), 12);
    // The arrows still write at once.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(tileWrites(),
             QStringList({"writeInstrumentData VEK-1 Position=12", "writeInstrumentData VEK-1 Position=13"}));
}

// A group the box cannot show is never written.
void tst_DisplayList::groupOutsideTheBox()
{
    QWidget holder;
    buttonMM row(QStringLiteral("VEK-2"), {{"Position", 2}}, QStringLiteral("VEK-2 / host"), false, 2,
                 &holder);
    m_box.clearCalls();
    LogCapture log;
    // -1 and 6 fall outside the six entries: each is refused with a log line and nothing is
    // written.
    row.GroupChanged(-1);
    row.GroupChanged(6);
    QVERIFY(tileWrites().isEmpty());
    QCOMPARE(log.startingWith(QStringLiteral("buttonMM: no backlight group")).size(), 2);
    // A display without position has no group to write.
    m_box.clearCalls();
    buttonMM unplaced(QStringLiteral("VEK-1"), {{"Position", 0}}, QStringLiteral("VEK-1 / host"), false, 1,
                      &holder);
    // A tile at position 0 refuses any group and logs that its serial has no position.
    part<ConfigComboBox2>(&unplaced, "group")->setCurrentIndex(3);
    QVERIFY(tileWrites().isEmpty());
    QCOMPARE(log.startingWith(QStringLiteral("buttonMM: VEK-1 has no position")).size(), 1);
    // Index 5, the last of the six, writes group 6 for the tile's position 2, and readGroup then
    // reports 6.
    part<ConfigComboBox2>(&row, "group")->setCurrentIndex(5);
    QCOMPARE(tileWrites(), QStringList {"writeBacklightMonitorGroup 2=6"});
    QCOMPARE(row.readGroup(), 6);
}

// The delete button of virtual screens and of displays the box does not see
// comes after the delay; an online hardware display never has one.
void tst_DisplayList::deleteButton()
{
    QWidget holder;
    const QVariantMap none;
    // The last constructor argument is the delete delay in ms; `standard` is built with the
    // default.
    buttonMM offline(QStringLiteral("VEK-1"), none, QStringLiteral("VEK-1 / Offline"), false, 1, &holder,
                     200);
    buttonMM virtualScreen(QStringLiteral("Glassel-1L"), none, QStringLiteral("Glassel-1L"), true, 1, &holder,
                           200);
    buttonMM other(QStringLiteral("MU-1"), none, QStringLiteral("MU-1 / host"), false, -1, &holder, 200);
    buttonMM online(QStringLiteral("VEK-2"), none, QStringLiteral("VEK-2 / host"), false, 1, &holder, 200);
    buttonMM standard(QStringLiteral("VEK-4"), none, QStringLiteral("VEK-4 / Offline"), false, 1, &holder);
    holder.show();
    // Right after show, every delete button is still hidden.
    for (buttonMM *row : {&offline, &virtualScreen, &other, &online, &standard})
        QVERIFY(part<QPushButton>(row, "delete")->isHidden());
    // Each wait ends as soon as its button shows, about 200 ms in, so the 4500 ms tile checked
    // below is still hidden.
    QTRY_VERIFY(!part<QPushButton>(&offline, "delete")->isHidden());
    QTRY_VERIFY(!part<QPushButton>(&virtualScreen, "delete")->isHidden());
    QTRY_VERIFY(!part<QPushButton>(&other, "delete")->isHidden());
    // Checked only after the waits above, so VEK-2 has had the full delay and still shows no
    // button.
    QVERIFY(part<QPushButton>(&online, "delete")->isHidden());
    // The program's own delay is 4500 ms.
    QVERIFY(part<QPushButton>(&standard, "delete")->isHidden());
    QCOMPARE(part<QPushButton>(&offline, "delete")->size(), QSize(35, 35));
    // The project's drawing ":waste".
    QVERIFY(!part<QPushButton>(&offline, "delete")->icon().pixmap(35, 35).isNull());
}

void tst_DisplayList::deleteWarning_data()
{
    QTest::addColumn<int>("answer");
    // -1 stands for closing the dialog with Escape rather than with a button.
    QTest::newRow("no") << int(QMessageBox::No);
    QTest::newRow("escape") << -1;
    QTest::newRow("yes") << int(QMessageBox::Yes);
}

void tst_DisplayList::deleteWarning()
{
    QFETCH(int, answer);

    // Refresh kept out of the way; delete buttons show after 50 ms, and VEK-1, offline in the
    // scenario, gets one.
    buttonMMList *page = openPage({60000, 50});
    QVERIFY(page);
    QPointer<buttonMM> row = tile(page, QStringLiteral("VEK-1"));
    QVERIFY(row);
    QTRY_VERIFY(!part<QPushButton>(row, "delete")->isHidden());
    m_box.clearCalls();
    QString title;
    QString text;
    // The handler records what the dialog shows, then answers it.
    MenuFixture::answerModal([&](QWidget *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        title = box->windowTitle();
        text = box->text();
        if (answer < 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(QMessageBox::StandardButton(answer)), Qt::LeftButton);
    });
    // The dialog is modal, so the handler has run by the time the click returns, and title and
    // text are filled.
    QTest::mouseClick(part<QPushButton>(row, "delete"), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Deleting screens"));
    QCOMPARE(text,
             QStringLiteral("Warning: This will delete all presets you modified for this screen!\n\n"
                            "Do you want to continue?"));
    // No and Escape both cancel: no call is made, and the tile and the record stay.
    if (answer != QMessageBox::Yes) {
        QVERIFY(tileWrites().isEmpty());
        QVERIFY(row);
        QVERIFY(m_box.instruments().contains("VEK-1"));
        return;
    }
    QCOMPARE(tileWrites(), QStringList {"deleteInstrument VEK-1"});
    QVERIFY(!m_box.instruments().contains("VEK-1"));
    // The tile goes away after the deletion, and renewList does not rebuild it because the record
    // is gone.
    QTRY_VERIFY(!row);
    page->renewList();
    QVERIFY(!serials(page->tiles()).contains(QStringLiteral("VEK-1")));
}

void tst_DisplayList::serialClick()
{
    QWidget holder;
    buttonMM row(QStringLiteral("VEK-2"), {{"Position", 7}}, QStringLiteral("VEK-2 / host"), false, 1,
                 &holder);
    // nclick(int) carries the tile's position, 7 here, when the serial button is clicked.
    QSignalSpy clicked(&row, qOverload<int>(&buttonMM::nclick));
    QTest::mouseClick(part<QPushButton>(&row, "serial"), Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toInt(), 7);
}

// Devices without a serial and repeated serials of the device list build no tile.
void tst_DisplayList::badDeviceList()
{
    // The device list holds a bare number, an entry without Serial and VEK-7 twice. Only one VEK-7
    // tile is built, with the first entry's host; the number and the serial-less entry log one
    // line each.
    QVERIFY(m_box.load(boatWith({}),
                       json::array({json(5),
                                    {{"Type", "PANOLA"}},
                                    {{"Serial", "VEK-7"}, {"Host", "h"}},
                                    {{"Serial", "VEK-7"}, {"Host", "h2"}}})));
    LogCapture log;
    buttonMMList *page = openPage();
    QVERIFY(page);
    QCOMPARE(serials(page->tiles()), QStringList {"VEK-7"});
    QCOMPARE(part<QPushButton>(page->tiles().first(), "serial")->text(), QStringLiteral("VEK-7 / h"));
    QCOMPARE(
        log.startingWith(QStringLiteral("buttonMMList: a display of the device list without serial")).size(),
        2);
}

void tst_DisplayList::pinSetup()
{
    buttonMMList *page = openPage();
    QVERIFY(page);
    QString shown;
    bool ownWindow = false;
    MenuFixture::answerModal([&](QWidget *dialog) {
        shown = QLatin1String(dialog->metaObject()->className());
        // The PIN setup dialog opens with no parent widget, as its own window; the handler closes
        // it.
        ownWindow = !dialog->parentWidget();
        dialog->close();
    });
    page->openPINSetup();
    QCOMPARE(shown, QStringLiteral("PINSetup"));
    QVERIFY(ownWindow);
}

MAROVEX_TEST_MAIN(tst_DisplayList)
#include "tst_displaylist.moc"
