/*
 * Loads the element selection QML page through the menu manager into a standalone quick widget and
 * checks its element list. The checks cover the order of the entries and that every icon loads
 * without file errors, the single entry left in muro mode and the click signal it emits, the arrow
 * buttons that move the list in steps of 200 pixels and stop at its ends, and the background and
 * border colours in day and night mode. One engine, set up once, serves every test; each test
 * opens a fresh view, which cleanup drops again.
 */
#include "marovextestmain.h"
#include "globalstate.h"
#include "logcapture.h"
#include "marovexdisplayresources.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "quickitems.h"
#include "menumanager.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The element type strip as the display configuration window makes it.
class tst_ElementSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void entriesInOrder();
    void muroModeOffersValues();
    void scrolling();
    void dayAndNight();

private:
    QQuickItem *open(bool muro = false);
    QQuickItem *find(const QString &name) const;
    void click(QQuickItem *item, qreal atX = 0.5);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWidget> m_view;
};

// Registers resources and QML types, then hands the menu manager the one engine that every later
// open() builds pages with.
void tst_ElementSelection::initTestCase()
{
    initMarovexShellResources();
    initMarovexDisplayResources();
    registerMarovexQmlTypes();
    m_engine = std::make_unique<QQmlEngine>();
    MenuManager::instance()->setEngine(m_engine.get());
}

void tst_ElementSelection::cleanup()
{
    // Dropping the view after each test keeps one test's page out of the next.
    m_view.reset();
}

// Creates the page afresh, sizes it to 600 by 100 so the list width is predictable, shows it and
// only then sets muroMode; when the QML fails to load it logs the errors and returns null, which
// callers catch with QVERIFY.
QQuickItem *tst_ElementSelection::open(bool muro)
{
    m_view.reset(MenuManager::instance()->createQmlPage(QStringLiteral("ElementSelection/ElementSelection.qml")));
    QQuickItem *root = m_view->rootObject();
    if (!root) {
        qWarning() << m_view->errors();
        return nullptr;
    }
    m_view->resize(600, 100);
    m_view->show();
    root->setProperty("muroMode", muro);
    return root;
}

QQuickItem *tst_ElementSelection::find(const QString &name) const
{
    return findQuickItem(m_view.get(), name);
}

void tst_ElementSelection::click(QQuickItem *item, qreal atX)
{
    clickQuickItem(m_view.get(), item, atX);
}

void tst_ElementSelection::entriesInOrder()
{
    LogCapture log;
    QQuickItem *root = open();
    QVERIFY(root);
    const QStringList expected{"Value", "WindInstrument", "Compass", "Plot2D", "Gauge", "BarGauge", "VBarGauge",
                               "SevenSegment", "WindProfile", "Telltale", "Video", "Picture", "AlarmList"};
    const QVariantList elements = root->property("elements").toList();
    QStringList names;
    for (const QVariant &entry : elements)
        names << entry.toMap().value(QStringLiteral("name")).toString();
    QCOMPARE(names, expected);
    QQuickItem *list = find(QStringLiteral("elementList"));
    QVERIFY(list);
    QVERIFY(list->property("clip").toBool());
    // The list fills the 600-pixel view less 2 × 50 and 2 × 2 pixels, so 600 - 100 - 4 = 496.
    QCOMPARE(list->width(), 600.0 - 2 * 50 - 2 * 2);
    // Every icon loads, from the first entry to the last.
    for (const QString &name : expected) {
        // Each index is scrolled to the start before its delegate is looked for, and QTRY_VERIFY
        // waits until the item named after the entry appears.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, expected.indexOf(name)), Q_ARG(int, 0));
        QTRY_VERIFY(find(name));
        // The icon is taken as the delegate's first child item.
        QQuickItem *icon = find(name)->childItems().value(0);
        QVERIFY(icon);
        QTRY_COMPARE(icon->property("status").toInt(), 1); // Image.Ready
    }
    // Any captured log line containing "Cannot open" fails the test.
    QCOMPARE(log.lines().filter(QStringLiteral("Cannot open")), QStringList());
}

void tst_ElementSelection::muroModeOffersValues()
{
    QQuickItem *root = open(true);
    QVERIFY(root);
    QSignalSpy chosen(root, SIGNAL(clicked(QString)));
    QTRY_VERIFY(find(QStringLiteral("Value")));
    QVERIFY(!find(QStringLiteral("Compass")));
    QCOMPARE(find(QStringLiteral("elementList"))->property("count").toInt(), 1);
    click(find(QStringLiteral("Value")));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("Value"));
}

void tst_ElementSelection::scrolling()
{
    QQuickItem *root = open();
    QVERIFY(root);
    QQuickItem *list = find(QStringLiteral("elementList"));
    // end is the largest contentX, reached when the last entry meets the right edge; it must
    // exceed 200 so that one full step fits before it.
    const qreal end = list->property("contentWidth").toReal() - list->width();
    QVERIFY(end > 200);
    // At the start a left click leaves contentX at 0.
    click(find(QStringLiteral("leftArrow")));
    QCOMPARE(list->property("contentX").toReal(), 0.0);
    click(find(QStringLiteral("rightArrow")));
    QCOMPARE(list->property("contentX").toReal(), 200.0);
    // Twenty steps of 200 would pass end, so contentX must stop exactly at end.
    for (int i = 0; i < 20; ++i)
        click(find(QStringLiteral("rightArrow")));
    QCOMPARE(list->property("contentX").toReal(), end);
    // From end, one left step moves back by a full 200.
    click(find(QStringLiteral("leftArrow")));
    QCOMPARE(list->property("contentX").toReal(), end - 200);
}

void tst_ElementSelection::dayAndNight()
{
    GlobalState *state = GlobalState::instance();
    // The global day mode is saved and put back after the loop, so later tests see it unchanged.
    const bool day = state->property("DayMode").toBool();
    for (bool mode : {true, false}) {
        state->setProperty("DayMode", mode);
        // The page is opened after DayMode is set: #111 with a grey border in day mode, black with
        // a white border at night.
        QQuickItem *root = open();
        QVERIFY(root);
        QCOMPARE(root->property("color").value<QColor>(), QColor(mode ? "#111" : "black"));
        QCOMPARE(root->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(mode ? "grey" : "white"));
    }
    state->setProperty("DayMode", day);
}

MAROVEX_TEST_MAIN(tst_ElementSelection)
#include "tst_elementselection.moc"
