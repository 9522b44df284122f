/*
 * Tests the polar-table picker page against a simulated box. Each test stores a table map in the
 * simulator, opens the page through the fixture, and then inspects the combo box, the label and
 * the calls the fixture recorded. initTestCase starts the fixture once. init resets it before
 * every test and cleanup closes the page, so each test opens its own page over fresh simulator
 * state. The tests cover how tables fill the combo, the single setActivePolarTable write each pick
 * sends, and what the page shows when the dispatcher faults a method.
 */
#include "marovextestmain.h"
#include "polarwidget.h"
#include "setuppagefixture.h"
#include "setuppagesservice.h"
#include "testaddresses.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

using json = nlohmann::json;

class tst_PolarWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.start(TestAddress::PolarPage)); }
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.closePage(); }

    void opening_data();
    void opening();
    void picking();
    void failingReplies();

private:
    void setTables(const json &tables)
    {
        // Assigns the whole map rather than merging into it, so no table from an earlier call
        // remains.
        m_fixture.link().sim().run(
            [&tables](ServerBoxSim &sim) { sim.setupPages()->polarTables() = tables; });
    }
    QWidget *open()
    {
        QWidget *page = m_fixture.open<PolarWidget>("polar");
        return page;
    }
    // findChild returns the first match, so these helpers rely on the page holding one combo box
    // and one label.
    static QComboBox *combo(QWidget *page) { return page->findChild<QComboBox *>(); }
    static QString label(QWidget *page) { return page->findChild<QLabel *>()->text(); }
    // Reads the box-side state, not the widget: the sailId of the first table with a nonzero
    // "active", 0 if that table has no sailId, or -1 if none is active.
    int activeOnBox()
    {
        return m_fixture.link().sim().get<int>([](ServerBoxSim &sim) {
            for (const json &table : sim.setupPages()->polarTables()) {
                // A missing "active" key counts as inactive.
                if (table.value("active", 0) != 0)
                    return table.value("sailId", 0);
            }
            return -1;
        });
    }

    SetupPageFixture m_fixture;
};

// Each row gives the table map, the expected item texts, their item data and the expected current
// index (-1 for an empty combo).
void tst_PolarWidget::opening_data()
{
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("ids");
    QTest::addColumn<int>("current");

    QTest::newRow("no tables") << QByteArray("{}") << QStringList() << QVariantList() << -1;
    QTest::newRow("the active table is current")
        << QByteArray(R"({"1": {"sailId": 1, "name": "Main", "active": 0},
                          "2": {"sailId": 7, "name": "Genoa", "active": 1}})")
        << QStringList {"Main", "Genoa"} << QVariantList {1, 7} << 1;
    // With no table active, index 0 is current; "a"/sailId 1 is listed before "b"/sailId 2.
    QTest::newRow("none active: the first")
        << QByteArray(R"({"b": {"sailId": 2, "name": "Two"}, "a": {"sailId": 1, "name": "One"}})")
        << QStringList {"One", "Two"} << QVariantList {1, 2} << 0;
    // A missing sailId yields data 0 and a missing name yields empty text. The non-object entry 17
    // still becomes an item with both defaults, and the first record, being active, is current.
    QTest::newRow("records without id or name")
        << QByteArray(R"({"1": {"name": "No id", "active": 1}, "2": {"sailId": 4}, "3": 17})")
        << QStringList {"No id", "", ""} << QVariantList {0, 4, 0} << 0;
}

void tst_PolarWidget::opening()
{
    QFETCH(QByteArray, tables);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, ids);
    QFETCH(int, current);
    setTables(json::parse(tables.toStdString()));
    QWidget *page = open();
    QVERIFY(page);
    QComboBox *box = combo(page);
    QStringList shown;
    QVariantList data;
    for (int i = 0; i < box->count(); ++i) {
        shown << box->itemText(i);
        data << box->itemData(i);
    }
    QCOMPARE(shown, names);
    QCOMPARE(data, ids);
    QCOMPARE(box->currentIndex(), current);
    // The combo is disabled exactly when there is nothing to pick.
    QCOMPARE(box->isEnabled(), !names.isEmpty());
    // Only the label's first line is compared.
    QCOMPARE(label(page).section('\n', 0, 0),
             names.isEmpty() ? QStringLiteral("No Polar configuration available.")
                             : QStringLiteral("Select Polar configuration."));
    // Opening must not write, even though filling the combo changes its current index.
    QCOMPARE(m_fixture.writes(), QStringList());
}

void tst_PolarWidget::picking()
{
    setTables(json::parse(R"({"1": {"sailId": 1, "name": "Main", "active": 0},
                              "2": {"sailId": 7, "name": "Genoa", "active": 1},
                              "3": {"name": "Spare"}})"));
    QWidget *page = open();
    QComboBox *box = combo(page);
    // The first table can be picked at once.
    box->setCurrentIndex(0);
    // Index 1 (Genoa) was current, so picking index 0 is a change and sends sailID 1 at once; the
    // box then marks it active.
    QCOMPARE(m_fixture.writes(), QStringList {R"(setActivePolarTable {"sailID":1})"});
    QCOMPARE(activeOnBox(), 1);
    m_fixture.clearCalls();
    box->setCurrentIndex(2);
    // "Spare" has no sailId, so its item data 0 is what gets sent.
    QCOMPARE(m_fixture.writes(), QStringList {R"(setActivePolarTable {"sailID":0})"});
    // Refilling sends nothing.
    m_fixture.clearCalls();
    static_cast<PolarWidget *>(page)->getItems();
    // Refilling the combo through getItems must not be taken for a user pick.
    QCOMPARE(m_fixture.writes(), QStringList());
}

void tst_PolarWidget::failingReplies()
{
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::ErrorObject;
    // Every setActivePolarTable reply becomes an error object, while getPolarTables still answers.
    m_fixture.link().setFault("setActivePolarTable", fault);
    QWidget *page = open();
    QComboBox *box = combo(page);
    QCOMPARE(box->currentText(), QStringLiteral("Main and genoa"));
    box->setCurrentIndex(2);
    QCOMPARE(box->currentText(), QStringLiteral("Gennaker"));
    // The failed reply does not undo the pick: the combo keeps "Gennaker" and exactly one write
    // went out.
    QCOMPARE(m_fixture.writes().size(), 1);
    QCOMPARE(activeOnBox(), 2);

    // Closed first so that the next open builds a new page that reads the tables again.
    m_fixture.closePage();
    m_fixture.link().setFault("getPolarTables", fault);
    page = open();
    // With the table read faulted, the page shows no items, a disabled combo and the
    // no-configuration text.
    QCOMPARE(combo(page)->count(), 0);
    QVERIFY(!combo(page)->isEnabled());
    QVERIFY(label(page).startsWith("No Polar configuration available."));
}

MAROVEX_TEST_MAIN(tst_PolarWidget)
#include "tst_polarwidget.moc"
