/*
 * Tests the display configuration window against the simulated server box held by the
 * ConfigWinFixture member, which every test shares. Before each test, init closes the window a
 * previous test left open and loads a fixed scenario of eight displays, so each test starts from
 * the same box state. A test opens a window for one serial and acts on it by tapping the preview,
 * clicking arrows and thumbnails, setting editor values or calling its slots directly. It then
 * checks what reached the box through the fixture's write log, call counts and stored records. The
 * two helpers in the anonymous namespace read the preview's draw mode and the thumbnails' names.
 */
#include "marovextestmain.h"
#include "configwin.h"

#include "abstractelement.h"
#include "backlightclient.h"
#include "configcombobox2.h"
#include "configspinbox2.h"
#include "configwinfixture.h"
#include "elementmenu.h"
#include "jsoncompare.h"
#include "layoutbutton.h"
#include "logcapture.h"
#include "maininstrumentview.h"
#include "quickitems.h"

#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>

namespace {

// Displays: VEK-1 (landscape, three presets), VEK-2 (portrait), VEK-3 (e-paper),
// Glassel-1L (virtual screen), VEK-5 (the e-paper's layout type on a colour
// display), VEK-6 (an unknown model), VEK-7 (no orientation), VEK-0 (no position).
const QByteArray scenario = R"({
    "values": [{"id": 103, "name": "Boat Speed", "value": 3.0},
               {"id": 111, "name": "Apparent Wind Speed", "value": 12.0}],
    "boatPresets": {"1": {"Name": "Harbour"}, "2": {"Name": "Race"}, "3": {"Name": "Night"}},
    "backlight": {"monitors": {"1": 1, "2": 1},
                  "positions": {"1": {"level": 8200, "target": 8200, "lux": 400},
                                "2": {"level": 8200, "target": 8200, "lux": 400}}},
    "dashboard": {
        "layouts": {
            "KR508L": {
                "+x": {"1": [0, 0, 1024, 768]},
                "-1": {"1": [0, 0, 1024, 768]},
                "0": {"1": [0, 0, 1024, 768]},
                "1": {"1": [0, 0, 512, 768], "2": [512, 0, 512, 768]},
                "10": {"1": [0, 0, 1024, 384], "2": [0, 384, 1024, 384]},
                "2": {"1": [0, 0, 1024, 768]},
                "3": {"1": [0, 0, 512, 384], "2": [512, 0, 512, 384], "3": [0, 384, 1024, 384]},
                "5": {"1": [0, 0, 0, 768], "2": [0, 0, 1024, 768]},
                "6": {"1": [0, 0, 10]},
                "7": {"1": [0, 0, 1024, 768]}
            },
            "KR508P": {"1": {"1": [0, 0, 768, 512], "2": [0, 512, 768, 512]}, "2": {"1": [0, 0, 768, 1024]}},
            "KR508": {"1": {"1": [0, 0, 1024, 768]}},
            "ZA36L": {
                "1": {"1": [0, 0, 100, 100], "2": [0, 0, 100, 100], "3": [0, 0, 100, 100], "4": [0, 0, 100, 100],
                      "5": [0, 0, 100, 100], "6": [0, 0, 100, 100], "7": [0, 0, 100, 100], "8": [0, 0, 100, 100],
                      "9": [0, 0, 100, 100], "10": [0, 0, 100, 100], "11": [0, 0, 100, 100]},
                "2": {"1": [0, 0, 100, 100], "2": [0, 0, 100, 100], "3": [0, 0, 100, 100], "4": [0, 0, 100, 100],
                      "5": [0, 0, 100, 100], "6": [0, 0, 100, 100], "7": [0, 0, 100, 100], "8": [0, 0, 100, 100],
                      "9": [0, 0, 100, 100], "10": [0, 0, 100, 100]},
                "3": {"1": [0, 0, 100, 161]},
                "4": {"1": [0, 0, 100, 160]},
                "5": {"1": [0, 0, 321, 100]},
                "6": {"1": [0, 0, 320, 100]}
            },
            "XY99L": {"1": {"1": [0, 0, 400, 300], "2": [400, 0, 400, 300]}}
        },
        "monitors": {
            "1": {"config": {"Preset": 1, "Preset1": {"Layout": 1}, "Preset2": {"Layout": 2}, "Preset3": {"Layout": 10},
                             "DayBackground": "white", "Frame": true, "TextSizeFactor": 1.0},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}, {"Element": "Gauge", "ValueID": 111}],
                              "2": [{"Element": "Value", "ValueID": 111}],
                              "3": [{"Element": "Value", "ValueID": 103}, {"Element": "Value", "ValueID": 111}]}},
            "2": {"config": {"Preset": 1, "Preset1": {"Layout": 1}},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}, {"Element": "Value", "ValueID": 111}]}},
            "3": {"config": {"Preset": 1, "Preset1": {"Layout": 2}, "DayBackground": "white"},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}]}},
            "4": {"config": {"Preset": 1, "Preset1": {"Layout": 1}, "DayBackground": "black"},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}, {"Element": "Value", "ValueID": 111}]}},
            "5": {"config": {"Preset": 1, "Preset1": {"Layout": 4}}, "presets": {"1": [{"Element": "Value"}]}},
            "6": {"config": {"Preset": 1, "Preset1": {"Layout": 1}},
                  "presets": {"1": [{"Element": "Value", "ValueID": 103}, {"Element": "Value", "ValueID": 111}]}},
            "7": {"config": {"Preset": 1, "Preset1": {"Layout": 1}}, "presets": {"1": [{"Element": "Value"}]}}
        },
        "instruments": {
            "VEK-1": {"Position": 1, "Location": "Mast <b>top</b>", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-2": {"Position": 2, "Location": "Helm", "Layout": "KR508", "Orientation": "Portrait", "Type": "PANOLA"},
            "VEK-3": {"Position": 3, "Location": "Chart table", "Layout": "ZA36", "Orientation": "Landscape", "Type": "MURO"},
            "Glassel-1L": {"Position": 4, "Location": "Saloon", "Layout": "KR508", "Orientation": "Landscape", "Type": ""},
            "VEK-5": {"Position": 5, "Location": "Bow", "Layout": "ZA36", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-6": {"Position": 6, "Location": "Odd", "Layout": "XY99", "Orientation": "Landscape", "Type": "PANOLA"},
            "VEK-7": {"Position": 7, "Location": "Flat", "Layout": "KR508", "Orientation": "", "Type": "PANOLA"},
            "VEK-0": {"Position": 0, "Location": "Spare", "Layout": "KR508", "Orientation": "Landscape", "Type": "PANOLA"}
        }
    }
})";

// The mode the preview's elements are drawn in (the preview turns Day into
// Night on a day background that is not white).
int shownMode(ConfigWin *window)
{
    // Only the first placed element is read, and the checks assume every element of the preview
    // shares its mode.
    const QList<AbstractElement *> placed = window->preview()->placedElements();
    // Returns -1 when nothing is placed rather than reading from an empty list.
    return placed.isEmpty() ? -1 : placed.first()->background();
}

// The names keep the order of the list passed in, so a comparison checks both which thumbnails
// exist and the order they come in.
QStringList objectNames(const QList<LayoutButton *> &buttons)
{
    QStringList names;
    for (const LayoutButton *button : buttons)
        names << button->objectName();
    return names;
}

} // namespace

// The display configuration window against the simulated server box: taps on
// its preview, its arrows, thumbnails, editors and element type strip, and
// what reaches the box.
class tst_ConfigWin : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests and starts the simulated box that every test then reuses.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void mainRoad();
    void qmlPageRoad();
    void stripChangesType();
    // QtTest runs each function with a matching _data function once per row that function adds,
    // fetching that row's columns with QFETCH.
    void geometry_data();
    void geometry();
    void housing_data();
    void housing();
    void thumbnails();
    void ePaperThumbnails_data();
    void ePaperThumbnails();
    void currentThumbnailIsRed();
    void layoutButtonScaling();
    void layoutButtonSelection();
    void presetArrows_data();
    void presetArrows();
    void noPresets();
    void presetAndLayoutCloseMenu();
    void faces();
    void settingsRows_data();
    void settingsRows();
    void settingsWrites();
    void background_data();
    void background();
    void backlightFollowsLevel();
    void noInstrumentRecord();
    void failedMonitorConfig();
    void failedReloadKeepsPreset();
    void failedFirstReadDisablesEditors();
    void unknownModel();
    void loadsCoalesce();
    void plainTexts();
    void stripFailsToLoad();
    void renders();

private:
    // Clicks the centre of the placed element with that 1-based number, as a user's tap on the
    // preview would.
    void tap(ConfigWin *window, int elementNr);
    // Waits until the window has built a new element menu in place of `old`.
    bool waitForNewMenu(ConfigWin *window, ElementMenu *old);
    // findChild searches every descendant by object name and returns null when no widget with that
    // name and type exists.
    template<typename T>
    T *child(ConfigWin *window, const QString &name)
    {
        return window->findChild<T *>(name);
    }

    // Shared by all tests; init resets its scenario, and calls recorded by earlier steps stay
    // until clearCalls or load drops them.
    ConfigWinFixture m_box;
};

void tst_ConfigWin::initTestCase()
{
    // The names are set before the box starts, so anything started from here that reads them sees
    // these values.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_configwin"));
    // If the box fails to start, QtTest stops the whole run here.
    QVERIFY(m_box.start(TestAddress::ConfigWindowBox));
}

void tst_ConfigWin::cleanupTestCase()
{
    m_box.stop();
}

void tst_ConfigWin::init()
{
    // The window is closed before the scenario is replaced, so the last test's window cannot react
    // to the new box state.
    m_box.close();
    // A failed load in init fails the test that was about to run, and that test's body is skipped.
    QVERIFY(m_box.load(scenario));
}

void tst_ConfigWin::tap(ConfigWin *window, int elementNr)
{
    MainInstrumentView *view = window->preview();
    const QList<AbstractElement *> placed = view->placedElements();
    // A QVERIFY inside a helper returns only from the helper; the calling test records the failure
    // and keeps running.
    QVERIFY(elementNr >= 1 && elementNr <= placed.size());
    const QQuickItem *item = placed.at(elementNr - 1)->item();
    // The preview is a quick widget whose scene coordinates match its own widget coordinates.
    // Mapping the item's centre to the scene therefore gives the point to click on the view.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

bool tst_ConfigWin::waitForNewMenu(ConfigWin *window, ElementMenu *old)
{
    // QPointer turns null once the old menu is deleted, so the wait can tell when the
    // deleted-later menu is really gone.
    QPointer<ElementMenu> previous(old);
    // The old menu is deleted later: it goes once the event loop runs.
    return QTest::qWaitFor([&] { return !previous && window->elementMenu(); }, 5000);
}

void tst_ConfigWin::mainRoad()
{
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    QVERIFY(window->isAvailable());
    tap(window, 1);
    ElementMenu *menu = window->elementMenu();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("ElementMenu"));
    // The menu sits 15 px in from the right edge of a 1280 x 800 page: x = 1280 - 415 = 865 and
    // 865 + 400 = 1265. Its top is at 25 and its height is 800 - 40 = 760, so it ends 15 px above
    // the bottom.
    QCOMPARE(menu->geometry(), QRect(1280 - 415, 25, 400, 800 - 40));
    auto *inverted = menu->findChild<ConfigComboBox2 *>(QStringLiteral("Inverted"));
    QVERIFY(inverted);
    QCOMPARE(inverted->currentText(), QStringLiteral("off"));
    // Drops the calls the open and the tap made, so the counts below cover only the edit.
    m_box.clearCalls();

    // Index 0 of this combo box is "on", as the new menu shows below, so this turns the setting
    // from off to on.
    inverted->setCurrentIndex(0);
    QVERIFY(waitForNewMenu(window, menu));
    QCOMPARE(m_box.stored(1, 1, 1).value("Inverted", false), true);
    // Writing an element setting makes the window read the monitor configuration back exactly
    // once.
    QCOMPARE(m_box.callCount(QStringLiteral("getMonitorConfig")), 1);
    // The rebuild keeps element 1 selected, so the user stays on the element being edited.
    QCOMPARE(window->preview()->selected(), 1);
    // The preview's element shows the new setting through its bgdraw property.
    QCOMPARE(window->preview()->placedElements().first()->item()->property("bgdraw").toBool(), true);
    auto *shown = window->elementMenu()->findChild<ConfigComboBox2 *>(QStringLiteral("Inverted"));
    QVERIFY(shown);
    QCOMPARE(shown->currentText(), QStringLiteral("on"));
}

void tst_ConfigWin::qmlPageRoad()
{
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    tap(window, 2);
    ElementMenu *menu = window->elementMenu();
    QVERIFY(menu);
    // Element 2 is the Gauge of preset 1, and its settings come as a QML page inside the menu.
    auto *page = menu->findChild<QQuickWidget *>();
    QVERIFY(page);
    QQuickItem *field = findQuickItem(page, QStringLiteral("maximumValue"));
    QVERIFY(field);
    m_box.clearCalls();
    // Sets the text and then calls finish, the way the field commits an entry once editing ends.
    // The text alone does not write anything.
    field->setProperty("text", QStringLiteral("250"));
    QMetaObject::invokeMethod(field, "finish");
    QVERIFY(waitForNewMenu(window, menu));
    // The value reaches the stored record of monitor 1, preset 1, element 2 as the number 250.
    QCOMPARE(m_box.stored(1, 1, 2).value("maximumValue", 0), 250);
    QCOMPARE(window->preview()->placedElements().at(1)->item()->property("maximumValue").toDouble(), 250.0);
}

void tst_ConfigWin::stripChangesType()
{
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    QQuickItem *strip = window->elementStrip()->rootObject();
    QVERIFY(strip);
    QCOMPARE(strip->property("muroMode").toBool(), false);
    // 630 is the strip width on any page wider than 1024 px, as the geometry rows show.
    QCOMPARE(window->elementStrip()->width(), 630);

    // Without a selection the strip changes nothing.
    m_box.clearCalls();
    // Calls the strip's QML clicked signal directly, as tapping the Gauge tile would.
    QMetaObject::invokeMethod(strip, "clicked", Q_ARG(QString, QStringLiteral("Gauge")));
    QCOMPARE(m_box.displayWrites(), QStringList());

    tap(window, 1);
    ElementMenu *menu = window->elementMenu();
    QVERIFY(menu);
    QVERIFY(window->elementStrip()->isVisible());
    m_box.clearCalls();
    QMetaObject::invokeMethod(strip, "clicked", Q_ARG(QString, QStringLiteral("Gauge")));
    // The type change writes only the Element key of element 1.
    QCOMPARE(m_box.displayWrites(), QStringList {QStringLiteral("writeElementConfig 1 Element=\"Gauge\"")});
    QVERIFY(waitForNewMenu(window, menu));
    QCOMPARE(window->preview()->selected(), 1);
    QCOMPARE(QString::fromLatin1(window->preview()->placedElements().first()->metaObject()->className()),
             QStringLiteral("Gauge"));
    // Unlike a settings write, a type change does not read the monitor configuration again.
    QCOMPARE(m_box.callCount(QStringLiteral("getMonitorConfig")), 0);
    // The gauge page beside the gauge.
    auto *page = window->elementMenu()->findChild<QQuickWidget *>();
    QVERIFY(page);
    QVERIFY(findQuickItem(page, QStringLiteral("maximumValue")));
}

void tst_ConfigWin::geometry_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<int>("stripWidth");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<QSize>("thumbnail");

    // At exactly 1024 px wide the strip is 500 px; one pixel more gives 630. The preview and
    // thumbnail sizes match in both rows, so this step changes only the strip.
    QTest::newRow("1024 wide") << "VEK-1" << QSize(1024, 768) << 500 << QSize(389, 291) << QSize(81, 61);
    QTest::newRow("1025 wide") << "VEK-1" << QSize(1025, 768) << 630 << QSize(389, 291) << QSize(81, 61);
    QTest::newRow("KR508P 1280x800") << "VEK-2" << QSize(1280, 800) << 630 << QSize(312, 416) << QSize(75, 99);
    QTest::newRow("KR508L 1280x800") << "VEK-1" << QSize(1280, 800) << 630 << QSize(486, 364) << QSize(102, 77);
    QTest::newRow("ZA36L 1280x800") << "VEK-5" << QSize(1280, 800) << 630 << QSize(486, 303) << QSize(96, 60);
}

void tst_ConfigWin::geometry()
{
    QFETCH(QString, serial);
    QFETCH(QSize, page);
    QFETCH(int, stripWidth);
    QFETCH(QSize, preview);
    QFETCH(QSize, thumbnail);

    ConfigWin *window = m_box.open(serial, page);
    QCOMPARE(window->size(), page);
    // The strip is pinned 15 px from the left and 120 px above the bottom, 100 px high: on an 800
    // px page its top is at 680.
    QCOMPARE(window->elementStrip()->geometry(), QRect(15, page.height() - 120, stripWidth, 100));
    QCOMPARE(window->previewSize(), preview);
    QCOMPARE(window->preview()->size(), preview);
    QVERIFY(!window->layoutButtons().isEmpty());
    QCOMPARE(window->layoutButtons().first()->size(), thumbnail);

    auto *frame = child<QWidget>(window, QStringLiteral("settingsFrame"));
    // The int cast truncates: 0.6 * 1024 = 614.4 gives 614, and 0.6 * 1025 = 615.
    QCOMPARE(frame->width(), int(0.6 * page.width()));
    // The frame's bottom-right corner stays 11 px in from both page edges: (1269, 789) on a 1280 x
    // 800 page.
    QCOMPARE(frame->geometry().bottomRight(), QPoint(page.width() - 11, page.height() - 11));
    auto *panel = child<QWidget>(window, QStringLiteral("layoutPanel"));
    // The layout panel is right-aligned 20 px in from the page edge.
    QCOMPARE(panel->x(), page.width() - panel->width() - 20);
    // The panel is centred vertically and then lifted 40 px: a 200 px panel on an 800 px page gets
    // 400 - 100 - 40 = 260.
    QCOMPARE(panel->y(), page.height() / 2 - panel->height() / 2 - 40);
    // The hint label is fixed to the bottom-left, 80 px above the page's bottom edge.
    QCOMPARE(child<QLabel>(window, QStringLiteral("hint"))->geometry(), QRect(40, page.height() - 80, 450, 40));
}

void tst_ConfigWin::housing_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QSize>("housing");
    QTest::addColumn<QPoint>("panel");

    // Portrait: (1.1957 * 312 - 2) x (1.19713 * 416 - 3); landscape: (1.1957 *
    // 486 - 4) x (1.19713 * 364 - 2).
    QTest::newRow("P") << "VEK-2" << QSize(371, 495) << QPoint(60, 55);
    // The landscape picture sits further left and lower than the portrait one, as the panel
    // positions of the two rows give.
    QTest::newRow("L") << "VEK-1" << QSize(577, 433) << QPoint(15, 65);
}

void tst_ConfigWin::housing()
{
    QFETCH(QString, serial);
    QFETCH(QSize, housing);
    QFETCH(QPoint, panel);

    ConfigWin *window = m_box.open(serial);
    // The housing picture is scaled to the given size, and the label holding it takes exactly that
    // size.
    QCOMPARE(window->housing()->pixmap(Qt::ReturnByValue).size(), housing);
    QCOMPARE(window->housing()->size(), housing);
    QCOMPARE(child<QWidget>(window, QStringLiteral("previewPanel"))->pos(), panel);
    QVERIFY(window->preview()->isVisible());
    // The preview sits centred on the picture.
    const QRect previewRect = window->preview()->geometry();
    // The preview and the housing share one origin. The centres are allowed to differ by one pixel
    // because the halves of odd sizes round down.
    QVERIFY(qAbs(previewRect.center().x() - housing.width() / 2) <= 1);
    QVERIFY(qAbs(previewRect.center().y() - housing.height() / 2) <= 1);
}

void tst_ConfigWin::thumbnails()
{
    // Collects the log lines written while it exists, so the layout-number message below can be
    // counted.
    LogCapture log;
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    // "Layout10" sorts before "Layout2"; keys without a layout number are left
    // out; "Layout6" has a three-item entry and ends the walk before "Layout7".
    const QList<LayoutButton *> buttons = window->layoutButtons();
    QCOMPARE(objectNames(buttons), (QStringList {"layout1", "layout10", "layout2", "layout3", "layout5"}));
    auto *grid = qobject_cast<QGridLayout *>(child<QWidget>(window, QStringLiteral("layoutPanel"))->layout());
    QVERIFY(grid);
    // The grid holds four thumbnails per row: the fifth starts row 1 at column 0.
    const QList<QPoint> cells {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}};
    for (int i = 0; i < buttons.size(); ++i) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(buttons.at(i)), &row, &column, &rows, &columns);
        QCOMPARE(QPoint(row, column), cells.at(i));
    }
    // A rectangle without width is not drawn.
    QCOMPARE(buttons.at(4)->scaledRects().size(), 1);
    // Only the scenario's "0" layout key is reported with this message, and it is reported exactly
    // once.
    QVERIFY(log.lines().filter(QStringLiteral("\"Layout0\" has no layout number")).size() == 1);

    // A thumbnail writes its layout for the current preset.
    m_box.clearCalls();
    // newLayout reports the layout the window has just applied.
    QSignalSpy layouts(window, &ConfigWin::newLayout);
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    // "1=10" is preset 1 taking layout 10: the second thumbnail is layout 10 because "10" sorts
    // before "2".
    QCOMPARE(m_box.displayWrites(), QStringList {QStringLiteral("writeMonitorLayout 1=10")});
    QCOMPARE(layouts.takeFirst().at(0).toInt(), 10);
    // Layout 10 has two rectangles, so the preview now places two elements.
    QCOMPARE(window->preview()->placedElements().size(), 2);
    QCOMPARE(m_box.monitorConfig(1)["Preset1"], nlohmann::json({{"Layout", 10}}));
    // Selection moves to the clicked thumbnail and leaves the one for the old layout.
    QVERIFY(buttons.at(1)->isSelected());
    QVERIFY(!buttons.at(0)->isSelected());
}

void tst_ConfigWin::ePaperThumbnails_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("layouts");

    // 11 entries, 100 x 161 and 321 x 100 are more than an e-paper display shows.
    QTest::newRow("e-paper") << "VEK-3" << QStringList {"layout2", "layout4", "layout6"};
    // The ZA36L layouts put each bound just past its limit: 11 entries against 10, a height of 161
    // against 160, and a width of 321 against 320. The e-paper display therefore keeps 2, 4 and 6,
    // while the colour display on the same layout type keeps all six.
    QTest::newRow("colour") << "VEK-5"
                            << QStringList {"layout1", "layout2", "layout3", "layout4", "layout5", "layout6"};
}

void tst_ConfigWin::ePaperThumbnails()
{
    QFETCH(QString, serial);
    QFETCH(QStringList, layouts);
    ConfigWin *window = m_box.open(serial);
    QCOMPARE(objectNames(window->layoutButtons()), layouts);
    // The e-paper display offers values only.
    QCOMPARE(window->elementStrip()->rootObject()->property("muroMode").toBool(), serial == "VEK-3");
}

void tst_ConfigWin::currentThumbnailIsRed()
{
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    const QList<LayoutButton *> buttons = window->layoutButtons();
    // Samples the left border column at half height, where a thumbnail's frame colour shows.
    auto edge = [](LayoutButton *button) {
        return button->grab().toImage().pixelColor(0, button->height() / 2);
    };
    // The first thumbnail is layout 1, the current layout of preset 1, so it is framed in red. The
    // others use the palette's window text colour.
    QCOMPARE(edge(buttons.at(0)), QColor(255, 0, 0));
    QCOMPARE(edge(buttons.at(1)), QApplication::palette().color(QPalette::WindowText));
}

void tst_ConfigWin::layoutButtonScaling()
{
    // The arguments are the rectangles, the layout number, the layout type and the thumbnail's
    // width and height.
    LayoutButton za36({QRect(100, 50, 300, 250)}, 1, QStringLiteral("ZA36L"), 96, 60);
    QCOMPARE(za36.size(), QSize(96, 60));
    QCOMPARE(za36.scaledRects(), QList<QRect> {QRect(7, 3, 22, 18)});

    // A model without a size: the layout's own extent fills the thumbnail.
    LayoutButton unknown({QRect(0, 0, 400, 300), QRect(400, 0, 400, 300)}, 1, QStringLiteral("XY99L"), 80, 30);
    QCOMPARE(unknown.scaledRects(), (QList<QRect> {QRect(0, 0, 40, 30), QRect(40, 0, 40, 30)}));
    // A zero or negative size is clamped to 1 x 1, and with no rectangles there is nothing to
    // scale.
    LayoutButton nothing({}, 1, QStringLiteral("XY99L"), 0, -5);
    QCOMPARE(nothing.size(), QSize(1, 1));
    QVERIFY(nothing.scaledRects().isEmpty());

    QSignalSpy clicked(&za36, &LayoutButton::clicked);
    // A press of any mouse button, here the right one, is enough to emit clicked with the button's
    // layout number.
    QTest::mousePress(&za36, Qt::RightButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
}

void tst_ConfigWin::layoutButtonSelection()
{
    LayoutButton a({}, 3, QStringLiteral("KR508L"), 10, 10);
    LayoutButton b({}, 3, QStringLiteral("KR508L"), 10, 10);
    LayoutButton c({}, 4, QStringLiteral("KR508L"), 10, 10);
    // Every button compares the given layout with its own number, so both buttons for layout 3
    // turn selected together.
    for (LayoutButton *button : {&a, &b, &c})
        button->selectLayout(3);
    QVERIFY(a.isSelected() && b.isSelected() && !c.isSelected());
    for (LayoutButton *button : {&a, &b, &c})
        button->selectLayout(9);
    QVERIFY(!a.isSelected() && !b.isSelected() && !c.isSelected());
}

void tst_ConfigWin::presetArrows_data()
{
    QTest::addColumn<QByteArray>("presets");
    QTest::addColumn<QString>("clicks"); // "L" and "R"
    QTest::addColumn<QList<int>>("written");

    const QByteArray three = R"({"1": {"Name": "A"}, "2": {"Name": "B"}, "3": {"Name": "C"}})";
    const QByteArray sparse = R"({"1": {"Name": "A"}, "3": {"Name": "C"}})";
    // From preset 1, left wraps to the highest preset, 3, and then counts down.
    QTest::newRow("three, left wraps") << three << "LLL" << QList<int> {3, 2, 1};
    QTest::newRow("three, right wraps") << three << "RRR" << QList<int> {2, 3, 1};
    // Preset 2 is missing, so the arrows step between existing presets only: right from 1 goes to
    // 3, then wraps to 1.
    QTest::newRow("sparse, right") << sparse << "RR" << QList<int> {3, 1};
    QTest::newRow("sparse, left") << sparse << "LL" << QList<int> {3, 1};
}

void tst_ConfigWin::presetArrows()
{
    QFETCH(QByteArray, presets);
    QFETCH(QString, clicks);
    QFETCH(QList<int>, written);

    QByteArray withPresets = scenario;
    // The search text must match the scenario's text exactly. Otherwise replace changes nothing
    // and the rows run with the default presets.
    withPresets.replace(R"("boatPresets": {"1": {"Name": "Harbour"}, "2": {"Name": "Race"}, "3": {"Name": "Night"}})",
                        "\"boatPresets\": " + presets);
    QVERIFY(m_box.load(withPresets));
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    // Parses the row's presets so each expected name can be looked up by preset number.
    const QVariantMap table = QJsonDocument::fromJson(presets).toVariant().toMap();
    auto *name = child<QLabel>(window, QStringLiteral("presetName"));
    // Monitor 1 starts on preset 1, which every row names "A".
    QCOMPARE(name->text(), QStringLiteral("A"));
    m_box.clearCalls();
    QStringList expected;
    for (int i = 0; i < clicks.size(); ++i) {
        const QString arrow = clicks.at(i) == QLatin1Char('L') ? QStringLiteral("leftArrow") : QStringLiteral("rightArrow");
        QTest::mouseClick(child<QPushButton>(window, arrow), Qt::LeftButton);
        const int preset = written.at(i);
        expected << QStringLiteral("writeMonitorConfig Preset=%1").arg(preset);
        // The current preset, the name label and the stored configuration all follow each click
        // before the next click is made.
        QCOMPARE(window->currentPreset(), preset);
        QCOMPARE(name->text(), table.value(QString::number(preset)).toMap().value("Name").toString());
        QCOMPARE(m_box.monitorConfig(1)["Preset"], nlohmann::json(preset));
    }
    QCOMPARE(m_box.displayWrites(), expected);
}

void tst_ConfigWin::noPresets()
{
    RpcDispatcher::Fault empty;
    // A Result fault makes the box answer getPresetConfig with this empty object instead of the
    // scenario's presets.
    empty.kind = RpcDispatcher::Fault::Result;
    empty.result = nlohmann::json::object();
    m_box.link().setFault(QStringLiteral("getPresetConfig"), empty);
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    // With no presets the name reads "Unknown" and both arrows are disabled.
    QCOMPARE(child<QLabel>(window, QStringLiteral("presetName"))->text(), QStringLiteral("Unknown"));
    m_box.clearCalls();
    for (const char *arrow : {"leftArrow", "rightArrow"}) {
        auto *button = child<QPushButton>(window, QLatin1String(arrow));
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Calling the slots directly bypasses the disabled buttons, so this checks that the slots
    // themselves write nothing without presets.
    window->PresetLeftClicked();
    window->PresetRightClicked();
    QCOMPARE(m_box.displayWrites(), QStringList());
}

void tst_ConfigWin::presetAndLayoutCloseMenu()
{
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    // Both actions run on the same window, so the preset action leaves preset 2 current and the
    // layout action then writes "2=3".
    for (const char *action : {"preset", "layout"}) {
        tap(window, 1);
        QPointer<ElementMenu> menu = window->elementMenu();
        QVERIFY(menu);
        m_box.clearCalls();
        if (qstrcmp(action, "preset") == 0) {
            QTest::mouseClick(child<QPushButton>(window, QStringLiteral("rightArrow")), Qt::LeftButton);
            QCOMPARE(m_box.displayWrites(), QStringList {QStringLiteral("writeMonitorConfig Preset=2")});
        } else {
            QTest::mouseClick(child<LayoutButton>(window, QStringLiteral("layout3")), Qt::LeftButton);
            QCOMPARE(m_box.displayWrites(), QStringList {QStringLiteral("writeMonitorLayout 2=3")});
        }
        // Changing the preset or the layout clears the selection at once.
        QCOMPARE(window->preview()->selected(), 0);
        QVERIFY(!window->elementMenu());
        // The menu is dropped from the window at once but deleted later, so QTRY waits for the
        // event loop to delete it.
        QTRY_VERIFY(!menu);
        QVERIFY(child<QWidget>(window, QStringLiteral("layoutPanel"))->isVisible());
        QVERIFY(!window->elementStrip()->isVisible());
    }
}

void tst_ConfigWin::faces()
{
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    const QStringList panels {"layoutPanel", "hint", "settingsFrame"};
    auto panelsShown = [&](bool shown) {
        for (const QString &name : panels) {
            if (child<QWidget>(window, name)->isVisible() != shown)
                return false;
        }
        // The display-wide panels and the element strip are never shown together: the strip must
        // be in the opposite state.
        return window->elementStrip()->isVisible() != shown;
    };
    QVERIFY(panelsShown(true));
    QVERIFY(!window->elementMenu());

    tap(window, 1);
    QVERIFY(panelsShown(false));
    QPointer<ElementMenu> menu = window->elementMenu();
    QVERIFY(menu && menu->isVisible());

    // Another element: the old menu goes later, a new one comes at once.
    tap(window, 2);
    // Tapping another element puts a new menu in place at once, while the old one is only deleted
    // later.
    QVERIFY(window->elementMenu() && window->elementMenu() != menu);
    QVERIFY(menu); // not deleted at once
    QTRY_VERIFY(!menu);
    menu = window->elementMenu();

    // The selected element tapped again: the display-wide panels come back.
    tap(window, 2);
    QVERIFY(panelsShown(true));
    QVERIFY(!window->elementMenu());
    QTRY_VERIFY(!menu);
}

void tst_ConfigWin::settingsRows_data()
{
    QTest::addColumn<QString>("config"); // JSON of the monitor's configuration
    QTest::addColumn<QStringList>("shown"); // ContextSwitch, Frame, DayBackground
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("mode"); // of the virtual screen's preview

    // Missing keys fall back to disabled, show, white and a 100 percent text size.
    QTest::newRow("missing keys") << "{}" << QStringList {"disabled", "show", "white"} << 100 << int(Day);
    QTest::newRow("set") << R"({"ContextSwitch": true, "Frame": false, "DayBackground": "black", "TextSizeFactor": 1.15})"
                         << QStringList {"enabled", "hide", "black"} << 114 << int(Night);
    // "White" with a capital letter does not count as white: the editor shows black and the
    // preview draws in Night. A factor of 0 or less shows 100.
    QTest::newRow("White") << R"({"DayBackground": "White", "TextSizeFactor": 0})"
                           << QStringList {"disabled", "show", "black"} << 100 << int(Night);
    QTest::newRow("night colour") << R"({"DayBackground": "#c0c0c0", "TextSizeFactor": -2})"
                                  << QStringList {"disabled", "show", "black"} << 100 << int(Night);
    // An empty day background is white in the editor and in the preview.
    QTest::newRow("empty, outside the range") << R"({"DayBackground": "", "TextSizeFactor": 3.5})"
                                              << QStringList {"disabled", "show", "white"} << 350 << int(Day);
}

void tst_ConfigWin::settingsRows()
{
    QFETCH(QString, config);
    QFETCH(QStringList, shown);
    QFETCH(int, percent);
    QFETCH(int, mode);

    QByteArray withConfig = scenario;
    // Monitor 4 is the Glassel-1L virtual screen. Only its config object is swapped for the row's
    // JSON, and its presets stay.
    withConfig.replace(R"("4": {"config": {"Preset": 1, "Preset1": {"Layout": 1}, "DayBackground": "black"},)",
                       R"("4": {"config": )" + config.toUtf8() + ",");
    QVERIFY(m_box.load(withConfig));
    ConfigWin *window = m_box.open(QStringLiteral("Glassel-1L"));
    QCOMPARE(child<ConfigComboBox2>(window, QStringLiteral("ContextSwitch"))->currentText(), shown.at(0));
    QCOMPARE(child<ConfigComboBox2>(window, QStringLiteral("Frame"))->currentText(), shown.at(1));
    QCOMPARE(child<ConfigComboBox2>(window, QStringLiteral("DayBackground"))->currentText(), shown.at(2));
    QCOMPARE(child<ConfigSpinBox2>(window, QStringLiteral("TextSizeFactor"))->value(), percent);
    QCOMPARE(shownMode(window), mode);
    // Filling the editors from the loaded settings must not write those values back to the box.
    QCOMPARE(m_box.displayWrites(), QStringList());

    // A second load writes nothing either.
    QSignalSpy loaded(window, &ConfigWin::newLayout);
    window->reloadConfig();
    QVERIFY(loaded.wait());
    QCOMPARE(m_box.displayWrites(), QStringList());
}

void tst_ConfigWin::settingsWrites()
{
    ConfigWin *window = m_box.open(QStringLiteral("Glassel-1L"));
    m_box.clearCalls();

    // The spin box counts percent: 110 is written as the factor 1.1.
    child<ConfigSpinBox2>(window, QStringLiteral("TextSizeFactor"))->setValue(110);
    child<ConfigComboBox2>(window, QStringLiteral("Frame"))->setCurrentIndex(1);
    child<ConfigComboBox2>(window, QStringLiteral("ContextSwitch"))->setCurrentIndex(0);
    child<ConfigComboBox2>(window, QStringLiteral("DayBackground"))->setCurrentIndex(0);
    // Frame index 1 writes false, ContextSwitch index 0 writes true and DayBackground index 0
    // writes "white".
    QCOMPARE(m_box.displayWrites(), (QStringList {"writeMonitorConfig TextSizeFactor=1.1", "writeMonitorConfig Frame=false",
                                           "writeMonitorConfig ContextSwitch=true",
                                           "writeMonitorConfig DayBackground=\"white\""}));
    // Each write rebuilt the preview from the window's copy.
    QCOMPARE(m_box.callCount(QStringLiteral("getMonitorConfig")), 0);
    // Four editor writes give four getView calls, one for each preview rebuild.
    QCOMPARE(m_box.callCount(QStringLiteral("getView")), 4);
    QCOMPARE(window->displaySettings().value("TextSizeFactor").toDouble(), 1.1);
    QCOMPARE(window->displaySettings().value("Frame").toBool(), false);
    QCOMPARE(window->preview()->rootObject()->property("frame").toBool(), false);
    // The white day background the last write chose draws the preview in Day.
    QCOMPARE(shownMode(window), int(Day));
    const nlohmann::json stored = m_box.monitorConfig(4);
    QCOMPARE(stored["TextSizeFactor"].get<double>(), 1.1);
    QCOMPARE(stored["DayBackground"], nlohmann::json("white"));
}

void tst_ConfigWin::background_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("client");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("white");
    QTest::addColumn<int>("black");

    // The virtual screen has a backlight client. It loads in Night because monitor 4's stored day
    // background is black.
    QTest::newRow("virtual screen") << "Glassel-1L" << true << int(Night) << int(Day) << int(Night);
    // The e-paper display has no backlight client and draws in the mono modes.
    QTest::newRow("e-paper") << "VEK-3" << false << int(MonoDay) << int(MonoDay) << int(MonoNight);
}

void tst_ConfigWin::background()
{
    QFETCH(QString, serial);
    QFETCH(bool, client);
    QFETCH(int, loaded);
    QFETCH(int, white);
    QFETCH(int, black);

    ConfigWin *window = m_box.open(serial);
    QCOMPARE(window->backlight() != nullptr, client);
    QCOMPARE(shownMode(window), loaded);
    auto *day = child<ConfigComboBox2>(window, QStringLiteral("DayBackground"));
    // Moves away from index 0 first, because setting the index a combo box already has does not
    // emit a change. The switch to 0 below must be a real change.
    day->setCurrentIndex(day->currentIndex() == 0 ? 1 : 0);
    day->setCurrentIndex(0);
    QCOMPARE(shownMode(window), white);
    day->setCurrentIndex(1);
    QCOMPARE(shownMode(window), black);
    // A virtual screen's backlight client never reads a level.
    if (client)
        QCOMPARE(window->backlight()->position(), 0);
}

void tst_ConfigWin::backlightFollowsLevel()
{
    // Builds one backlight record with equal level and target.
    auto level = [](int value) { return QJsonObject {{"level", value}, {"target", value}, {"lux", 100}}; };
    // The levels position 1 reports in turn. The preview goes from Night to Day and back to Night,
    // ending on 7200.
    m_box.scriptLevels(1, {level(7400), level(7600), level(7400), level(7200)});
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    QVERIFY(window->backlight());
    QCOMPARE(window->backlight()->position(), 1);
    QCOMPARE(shownMode(window), int(Night)); // 7400 changes nothing yet
    // Each change waits for the next reading the client takes, so the wait allows up to 5000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(shownMode(window), int(Day), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(shownMode(window), int(Night), 5000);
    QCOMPARE(window->backlight()->level(), 7200);

    // A black day background keeps the preview at night whatever the light.
    m_box.scriptLevels(1, {level(7200), level(8000)});
    // Index 1 is the black day background.
    child<ConfigComboBox2>(window, QStringLiteral("DayBackground"))->setCurrentIndex(1);
    // The preview's own background follows the light to Day, while its elements stay drawn in
    // Night.
    QTRY_COMPARE_WITH_TIMEOUT(window->preview()->background(), int(Day), 5000);
    QCOMPARE(shownMode(window), int(Night));
}

void tst_ConfigWin::noInstrumentRecord()
{
    // VEK-0 has position 0 and VEK-404 is not in the scenario; neither can be configured.
    for (const QString &serial : {QStringLiteral("VEK-0"), QStringLiteral("VEK-404")}) {
        LogCapture log;
        ConfigWin *window = m_box.open(serial);
        QVERIFY(!window->isAvailable());
        QCOMPARE(child<QLabel>(window, QStringLiteral("hint"))->text(), QStringLiteral("Display not available"));
        // An unavailable display loads no view at all.
        QCOMPARE(m_box.callCount(QStringLiteral("getView")), 0);
        QVERIFY(!window->preview()->isVisible());
        QVERIFY(window->layoutButtons().isEmpty());
        m_box.clearCalls();
        QTest::mouseClick(child<QPushButton>(window, QStringLiteral("rightArrow")), Qt::LeftButton);
        window->ChangePreset(2);
        window->changeLayout(2);
        window->writeSetting(QStringLiteral("Frame"), false);
        child<ConfigSpinBox2>(window, QStringLiteral("TextSizeFactor"))->setValue(150);
        window->reloadConfig();
        // Lets any queued load or write run before the counts, so a deferred call would show up.
        QTest::qWait(0);
        QCOMPARE(m_box.displayWrites(), QStringList());
        QCOMPARE(m_box.callCount(QStringLiteral("getMonitorConfig")), 0);
    }
}

void tst_ConfigWin::failedMonitorConfig()
{
    m_box.link().failNext(QStringLiteral("getMonitorConfig"), -1);
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    QCOMPARE(child<ConfigComboBox2>(window, QStringLiteral("ContextSwitch"))->currentText(), QStringLiteral("disabled"));
    QCOMPARE(child<ConfigComboBox2>(window, QStringLiteral("DayBackground"))->currentText(), QStringLiteral("white"));
    QCOMPARE(child<ConfigComboBox2>(window, QStringLiteral("Frame"))->currentText(), QStringLiteral("show"));
    QCOMPARE(child<ConfigSpinBox2>(window, QStringLiteral("TextSizeFactor"))->value(), 100);
    // Without a read the window falls back to preset 1.
    QCOMPARE(window->currentPreset(), 1);
    QCOMPARE(m_box.displayWrites(), QStringList());
}

// A failed reload keeps the preset the window shows, so the next tap edits
// the element of that preset.
void tst_ConfigWin::failedReloadKeepsPreset()
{
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("rightArrow")), Qt::LeftButton);
    QCOMPARE(window->currentPreset(), 2);
    LogCapture log;
    // Only the next getMonitorConfig fails, and the window already holds the settings of its first
    // read.
    m_box.link().failNext(QStringLiteral("getMonitorConfig"), 1);
    m_box.clearCalls();
    window->reloadConfig();
    QTRY_VERIFY(log.contains(
        QStringLiteral("ConfigWin: reading the settings of display 1 failed - the last ones read stay")));
    QCOMPARE(m_box.callCount(QStringLiteral("getMonitorConfig")), 1);
    QCOMPARE(window->currentPreset(), 2);
    QCOMPARE(child<QLabel>(window, QStringLiteral("presetName"))->text(), QStringLiteral("Race"));
    tap(window, 1);
    const auto asked = m_box.link().calls(QStringLiteral("getElementConfig"));
    QCOMPARE(asked.size(), 1);
    // The tap asks for the element of preset 2, the preset the window still shows.
    QCOMPARE(asked.first().params.value("presetNr", 0), 2);
    QCOMPARE(m_box.displayWrites(), QStringList());
}

// A window whose first read failed shows defaults: nothing of it may be edited
// (a step of the text size would write 110 over the stored factor) until a
// reload reads the display's settings.
void tst_ConfigWin::failedFirstReadDisablesEditors()
{
    m_box.link().failNext(QStringLiteral("getMonitorConfig"), 1);
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1")); // reads at once
    QCOMPARE(m_box.callCount(QStringLiteral("getMonitorConfig")), 1);
    QVERIFY(!child<QWidget>(window, QStringLiteral("settingsFrame"))->isEnabled());
    QVERIFY(!child<QWidget>(window, QStringLiteral("layoutPanel"))->isEnabled());
    auto *textSize = child<ConfigSpinBox2>(window, QStringLiteral("TextSizeFactor"));
    QVERIFY(textSize);
    const QList<QPushButton *> steps = textSize->findChildren<QPushButton *>();
    QVERIFY(!steps.isEmpty());
    // Clicks each step button inside the spin box; a disabled editor must not write.
    for (QPushButton *step : steps)
        QTest::mouseClick(step, Qt::LeftButton);
    // The preset shown is no more than the default: stepping from it would
    // write another display's preset, a tap would edit an element of a
    // preset the display does not show.
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("rightArrow")), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("leftArrow")), Qt::LeftButton);
    if (!window->preview()->placedElements().isEmpty())
        tap(window, 1);
    // Emits the preview's selection signal directly, so the window's guard is tested even if the
    // tap above placed nothing.
    emit window->preview()->SelectionChanged(1);
    // Calls the type change directly, which bypasses the hidden strip.
    window->ChangeElement(QStringLiteral("Wind"));
    QVERIFY(!window->elementMenu());
    QVERIFY(!window->elementStrip()->isVisible());
    QCOMPARE(m_box.callCount(QStringLiteral("getElementConfig")), 0);
    QCOMPARE(m_box.displayWrites(), QStringList());
    // The user is told why the page does not answer.
    auto *hint = child<QLabel>(window, QStringLiteral("hint"));
    QCOMPARE(hint->text(), QStringLiteral("Display settings could not be read"));
    QVERIFY(hint->isVisible());

    // This reload reads the settings successfully, which re-enables the editors and restores the
    // normal hint.
    window->reloadConfig();
    QTRY_VERIFY(child<QWidget>(window, QStringLiteral("settingsFrame"))->isEnabled());
    QVERIFY(child<QWidget>(window, QStringLiteral("layoutPanel"))->isEnabled());
    QVERIFY(child<QPushButton>(window, QStringLiteral("rightArrow"))->isEnabled());
    QCOMPARE(hint->text(), QStringLiteral("Click on element to configure..."));
    tap(window, 1);
    QVERIFY(window->elementMenu());
}

void tst_ConfigWin::unknownModel()
{
    LogCapture log;
    ConfigWin *window = m_box.open(QStringLiteral("VEK-6"));
    // The unknown model is logged under its full layout type: the layout name and the
    // orientation's letter.
    QVERIFY(log.contains(QStringLiteral("Unsupported LayoutType \"XY99L\"")));
    QCOMPARE(window->previewSize(), QSize(486, 416));
    const QList<LayoutButton *> buttons = window->layoutButtons();
    QCOMPARE(buttons.size(), 1);
    // The thumbnail gets the same size as the KR508P thumbnail in geometry_data.
    QCOMPARE(buttons.first()->size(), QSize(75, 99));
    // Each axis is scaled on its own. 400 * 75 / 800 = 37.5 gives 37, while the height of 300
    // fills all 99 px.
    QCOMPARE(buttons.first()->scaledRects(), (QList<QRect> {QRect(0, 0, 37, 99), QRect(37, 0, 37, 99)}));

    // No orientation: no letter, no housing picture.
    window = m_box.open(QStringLiteral("VEK-7"));
    // An empty orientation adds no letter, so the layout type stays "KR508". Monitor 7's layout 1
    // in that type has one rectangle, so one element is placed.
    QCOMPARE(window->layoutType(), QStringLiteral("KR508"));
    QVERIFY(window->housing()->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(window->preview()->placedElements().size(), 1);
}

void tst_ConfigWin::loadsCoalesce()
{
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    m_box.clearCalls();
    QSignalSpy loaded(window, &ConfigWin::newLayout);
    window->reloadConfig();
    window->reloadConfig();
    window->reloadConfig();
    // Three reloads asked in a row give one load and one getMonitorConfig.
    QVERIFY(loaded.wait());
    // Runs the event loop once more so that a late second load would be counted.
    QTest::qWait(0);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(m_box.callCount(QStringLiteral("getMonitorConfig")), 1);

    // A load asked for while one runs (here from its own selection report)
    // runs once after it.
    tap(window, 1);
    m_box.clearCalls();
    loaded.clear();
    bool once = true;
    // The selection report comes during a load. Asking for a reload from it, and spinning the
    // event loop right away, tries to start a second load inside the first.
    connect(window->preview(), &MainInstrumentView::SelectionChanged, window, [&] {
        if (once) {
            once = false;
            window->reloadConfig();
            QCoreApplication::processEvents();
        }
    });
    window->reloadConfig();
    // The nested request runs exactly once after the first load: two loads, and no third.
    QTRY_COMPARE(loaded.size(), 2);
    QTest::qWait(0);
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(m_box.callCount(QStringLiteral("getMonitorConfig")), 2);
}

void tst_ConfigWin::plainTexts()
{
    QByteArray named = scenario;
    // Puts markup into preset 1's name, next to the markup the scenario already has in VEK-1's
    // location.
    named.replace(R"("1": {"Name": "Harbour"})", R"("1": {"Name": "<i>Harbour</i>"})");
    QVERIFY(m_box.load(named));
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    auto *title = child<QLabel>(window, QStringLiteral("title"));
    QCOMPARE(title->text(), QStringLiteral("Mast <b>top</b>"));
    // Both labels show the text as given, so the tags appear literally instead of being rendered.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    auto *preset = child<QLabel>(window, QStringLiteral("presetName"));
    QCOMPARE(preset->text(), QStringLiteral("<i>Harbour</i>"));
    QCOMPARE(preset->textFormat(), Qt::PlainText);
}

void tst_ConfigWin::stripFailsToLoad()
{
    LogCapture log;
    // Points QML loading at a folder that does not exist only while the window opens, so the strip
    // fails to load. The good URL is restored right after, for the element menus and later tests.
    MenuManager::instance()->setBaseUrl(QStringLiteral("qrc:/nowhere/"));
    ConfigWin *window = m_box.open(QStringLiteral("VEK-1"));
    MenuManager::instance()->setBaseUrl(QStringLiteral("qrc:/"));
    QVERIFY(!window->elementStrip()->rootObject());
    QCOMPARE(log.startingWith(QStringLiteral("ConfigWin: the element type strip did not load")).size(), 1);
    tap(window, 1);
    // The window still works without the strip: a tap builds a menu, and ChangeElement changes the
    // type directly.
    QVERIFY(window->elementMenu());
    window->ChangeElement(QStringLiteral("Gauge"));
    QCOMPARE(m_box.stored(1, 1, 1).value("Element", std::string()), std::string("Gauge"));
}

// Each display of the default boat, with nothing and with its first element
// selected, drawn to "configwin-renders/<serial>[-selected].png" beside the
// test program for a person to look at.
void tst_ConfigWin::renders()
{
    QVERIFY(m_box.load(BoatState::defaultScenario()));
    const QVariantMap displays = ServerInterface::callServer("getInstrumentData", {}).toMap();
    // The default boat has four displays, and each must open as available.
    QCOMPARE(displays.size(), 4);
    QDir folder(QCoreApplication::applicationDirPath());
    QVERIFY(folder.mkpath(QStringLiteral("configwin-renders")));
    QVERIFY(folder.cd(QStringLiteral("configwin-renders")));
    // keys() gives the serials in sorted order, so the files are written in a fixed order.
    for (const QString &serial : displays.keys()) {
        ConfigWin *window = m_box.open(serial);
        QVERIFY2(window->isAvailable(), qPrintable(serial));
        QVERIFY(!window->preview()->placedElements().isEmpty());
        QVERIFY(!window->layoutButtons().isEmpty());
        // The unselected picture is saved before the tap, and the picture with the first element
        // selected after it.
        QVERIFY(window->grab().save(folder.filePath(serial + QStringLiteral(".png"))));
        tap(window, 1);
        QVERIFY(window->elementMenu());
        QVERIFY(window->grab().save(folder.filePath(serial + QStringLiteral("-selected.png"))));
    }
}

MAROVEX_TEST_MAIN(tst_ConfigWin)
#include "tst_configwin.moc"
