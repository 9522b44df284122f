/*
 * Tests the "context" calibration page against the simulated box's "contexts" configuration. Each
 * test seeds that object (or keeps the built-in one after the reset in init), opens the page by
 * name and reads its grid back cell by cell. The page lists one row per preset, ordered by preset
 * and keyed by it in rows(). Edits are checked as writeContextConfig notifications, as values in
 * the simulated config, and again on a freshly opened page.
 */
#include "marovextestmain.h"
#include "configcombobox2.h"
#include "contextcalibration.h"
#include "jsoncompare.h"
#include "pagefixture.h"
#include "testaddresses.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using nlohmann::json;

// The page "context" opened by name against the simulated server box's
// context configuration.
class tst_ContextCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void rowsByPreset();
    void defaultLimits();
    void enabledWrites();
    void limitWrites();
    void samePresetReplacesTheRow();
    void failedReadListsNothing();

private:
    // Replaces the whole "contexts" object, so the page sees only the contexts a test passes;
    // tests that skip this see the built-in contexts restored by the reset.
    void setContexts(const json &contexts);
    // Every call opens the page again, and the new page reads the configuration afresh; the tests
    // use that to check that a write was stored.
    ContextCalibration *open() { return m_pages.open<ContextCalibration>(QStringLiteral("context")); }
    // The texts of the widgets in a grid row, by column.
    static QStringList rowTexts(ContextCalibration *page, int gridRow);

    PageFixture m_pages;
};

void tst_ContextCalibration::initTestCase()
{
    // Started once for the whole class; every test shares this fixture and its simulated box.
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::ContextPage)));
}

void tst_ContextCalibration::init()
{
    // Each test starts from the link's reset state, so configuration and recorded calls from
    // earlier tests do not carry over.
    m_pages.link().reset();
}

void tst_ContextCalibration::cleanupTestCase()
{
    m_pages.stop();
}

void tst_ContextCalibration::setContexts(const json &contexts)
{
    m_pages.link().sim().run([&contexts](ServerBoxSim &sim) { sim.rpc()->config()["contexts"] = contexts; });
}

QStringList tst_ContextCalibration::rowTexts(ContextCalibration *page, int gridRow)
{
    // Relies on the page's layout being a QGridLayout; qobject_cast gives a null pointer
    // otherwise, and grid is dereferenced below.
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    QStringList texts;
    // Four columns, as the expectations show: name label, enabled choice, limit caption and limit
    // editor, e.g. "Downwind", "Disabled", "TWA limit for switching", "130°".
    for (int column = 0; column < 4; ++column) {
        QLayoutItem *item = grid->itemAtPosition(gridRow, column);
        // A cell with no item (a row without a limit, or a row past the last one) has no widget
        // and falls through to an empty string.
        QWidget *widget = item ? item->widget() : nullptr;
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        else if (auto *box = qobject_cast<QComboBox *>(widget))
            texts << box->currentText();
        else if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget))
            texts << spin->text();
        else
            texts << QString();
    }
    return texts;
}

void tst_ContextCalibration::rowsByPreset()
{
    // Presets 0, 1 and 2 and a context with no preset get no row; Downwind has no "Enabled" and
    // should show Disabled; the HTML-like name tests plain-text display.
    setContexts({{"Default", {{"Preset", 1}, {"Enabled", true}}},
                 {"MOB", {{"Preset", 2}, {"Enabled", true}}},
                 {"Upwind", {{"Preset", 4}, {"Enabled", true}, {"Limit", 60}}},
                 {"Downwind", {{"Preset", 3}, {"Limit", 130}}},
                 {"Reaching", {{"Preset", 0}, {"Enabled", true}}},
                 {"Racing <b>start</b>", {{"Preset", 6}, {"Enabled", true}}},
                 {"Unset", {{"Enabled", true}}}});
    auto *page = open();
    QVERIFY(page);
    // Rows come in preset order, 3, 4 and 6, at grid rows 1 to 3; the spin box text includes its
    // degree suffix.
    QCOMPARE(rowTexts(page, 1), (QStringList {"Downwind", "Disabled", "TWA limit for switching", "130°"}));
    QCOMPARE(rowTexts(page, 2), (QStringList {"Upwind", "Enabled", "TWA limit for switching", "60°"}));
    QCOMPARE(rowTexts(page, 3), (QStringList {"Racing <b>start</b>", "Enabled", QString(), QString()}));
    // Four empty cells: there is no fourth row.
    QCOMPARE(rowTexts(page, 4), (QStringList {QString(), QString(), QString(), QString()}));
    // Only three of the seven contexts were listed, and rows() is keyed by preset, hence value(6)
    // below.
    QCOMPARE(page->rows().size(), 3);
    // Plain text keeps "<b>" literal, matching the name read from row 3.
    QCOMPARE(page->rows().value(6).nameLabel->textFormat(), Qt::PlainText);
    // Opening must not write anything back to the box.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_ContextCalibration::defaultLimits()
{
    // Neither context stores a Limit, so the page falls back to its defaults.
    setContexts({{"Upwind", {{"Preset", 4}}}, {"Downwind", {{"Preset", 3}}}});
    auto *page = open();
    // Defaults are 70° upwind and 120° downwind, inside ranges 40–85 and 95–140.
    QCOMPARE(page->upwindLimit()->value(), 70.0);
    QCOMPARE(page->downwindLimit()->value(), 120.0);
    QCOMPARE(page->upwindLimit()->minimum(), 40.0);
    QCOMPARE(page->upwindLimit()->maximum(), 85.0);
    QCOMPARE(page->downwindLimit()->minimum(), 95.0);
    QCOMPARE(page->downwindLimit()->maximum(), 140.0);
    // The defaults are shown but never written on opening.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_ContextCalibration::enabledWrites()
{
    // No setContexts here: the built-in contexts include Upwind at preset 4.
    auto *page = open(); // the built-in contexts
    ConfigComboBox2 *upwind = page->rows().value(4).choice;
    QCOMPARE(upwind->key(), QStringLiteral("Upwind"));
    QCOMPARE(upwind->currentText(), QStringLiteral("Enabled"));

    // Index 1 is "Disabled", index 0 "Enabled"; a change is written at once.
    upwind->setCurrentIndex(1);
    QVector<RpcDispatcher::Call> writes = m_pages.settledCalls(QStringLiteral("writeContextConfig"));
    QCOMPARE(writes.size(), 1);
    // Sent as a notification, not a call expecting a reply.
    QVERIFY(writes.last().notification);
    QCOMPARE(writes.last().params, (json {{"context", "Upwind"}, {"name", "Enabled"}, {"value", false}}));
    QCOMPARE(m_pages.config("contexts")["Upwind"]["Enabled"], json(false));
    // A fresh page reads the stored false back as "Disabled".
    QCOMPARE(open()->rows().value(4).choice->currentText(), QStringLiteral("Disabled"));

    open()->rows().value(4).choice->setCurrentIndex(0);
    writes = m_pages.settledCalls(QStringLiteral("writeContextConfig"));
    QCOMPARE(writes.last().params, (json {{"context", "Upwind"}, {"name", "Enabled"}, {"value", true}}));
    QCOMPARE(m_pages.config("contexts")["Upwind"]["Enabled"], json(true));
}

void tst_ContextCalibration::limitWrites()
{
    setContexts({{"Upwind", {{"Preset", 4}}}, {"Downwind", {{"Preset", 3}, {"Limit", 120}}}});
    auto *page = open();
    // One step up from the unstored default 70 gives 75, written as a double.
    QTest::keyClick(page->upwindLimit(), Qt::Key_Up);
    QVector<RpcDispatcher::Call> writes = m_pages.settledCalls(QStringLiteral("writeContextConfig"));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.last().params, (json {{"context", "Upwind"}, {"name", "Limit"}, {"value", 75.0}}));

    // A typed limit is written once, when the typing ends.
    QLineEdit *field = page->downwindLimit()->findChild<QLineEdit *>();
    // Replaces the whole text so the typed "135" is the new value.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("135"));
    // Still one write: typing alone sends nothing until Return.
    QCOMPARE(m_pages.settledCalls(QStringLiteral("writeContextConfig")).size(), 1);
    QTest::keyClick(field, Qt::Key_Return);
    writes = m_pages.settledCalls(QStringLiteral("writeContextConfig"));
    // Calls accumulate since the reset, so the upwind write still counts: two in total.
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes.last().params, (json {{"context", "Downwind"}, {"name", "Limit"}, {"value", 135.0}}));

    // A reopened page shows both written limits.
    page = open();
    QCOMPARE(page->upwindLimit()->value(), 75.0);
    QCOMPARE(page->downwindLimit()->value(), 135.0);
}

void tst_ContextCalibration::samePresetReplacesTheRow()
{
    // Names come in alphabetical order: "Upwind" replaces "Cruising".
    setContexts(
        {{"Cruising", {{"Preset", 4}, {"Enabled", true}}}, {"Upwind", {{"Preset", 4}, {"Enabled", true}}}});
    // nlohmann::json keeps object keys sorted, so "Upwind" is read after "Cruising" and its row
    // takes preset 4, showing the default 70° limit.
    auto *page = open();
    QCOMPARE(rowTexts(page, 1), (QStringList {"Upwind", "Enabled", "TWA limit for switching", "70°"}));
    for (const QLabel *label : page->findChildren<QLabel *>())
        QVERIFY(label->text() != QLatin1String("Cruising"));
    // No combo box is left over from the replaced row.
    for (const ConfigComboBox2 *box : page->findChildren<ConfigComboBox2 *>())
        QCOMPARE(box->key(), QStringLiteral("Upwind"));
    // The unlisted downwind editor is the page's, out of sight.
    QCOMPARE(page->downwindLimit()->parent(), page);
    // With no Downwind row the editor exists anyway, parented to the page but hidden.
    QVERIFY(page->downwindLimit()->isHidden());
}

void tst_ContextCalibration::failedReadListsNothing()
{
    // The next getContextConfig read fails.
    m_pages.link().failNext(QStringLiteral("getContextConfig"), -1);
    auto *page = open();
    // A failed read lists no rows and writes nothing.
    QVERIFY(page->rows().isEmpty());
    QCOMPARE(page->layout()->count(), 2); // the help text and the spacer
    QVERIFY(m_pages.settledWrites().isEmpty());
}

MAROVEX_TEST_MAIN(tst_ContextCalibration)
#include "tst_contextcalibration.moc"
