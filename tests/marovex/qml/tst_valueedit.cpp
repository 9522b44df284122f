/*
 * Runs the values page and the dashboard's value dialog in a QQmlEngine set up as the window sets
 * it up, against a simulated server box on a SimThread, and checks each edit in the box's state.
 * initTestCase starts the simulation, connects the config link, gives MenuManager the page stack
 * and engine, and waits until the data definitions are loaded; cleanupTestCase takes these down
 * again. openPage pushes the values page through MenuManager and returns its QML root. find,
 * click, changes, writes and settle act on items by object name and read back what the box stored.
 * No per-test init is defined, so the box keeps earlier tests' writes, and each test sets up only
 * what it reads.
 */
#include "marovextestmain.h"
#include "configlink.h"
#include "configmanager.h"
#include "globalstate.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "qmlserverwatch.h"
#include "quickitems.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "valueeditservice.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using nlohmann::json;

// The values page and the dashboard's value dialog in the engine as the
// window sets it up, driven by clicks against the simulated server box; each
// change is checked in the box's state.
class tst_ValueEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void nothingWrittenWithoutAValue();
    void editsAValue();
    void namesAValue();
    void dashboardDialog_data();
    void dashboardDialog();

private:
    QQuickItem *openPage();
    QQuickItem *find(const QString &name) const;
    void click(QQuickWidget *widget, QQuickItem *item, qreal atX = 0.5);
    void click(const QString &name, qreal atX = 0.5) { click(m_page, find(name), atX); }
    // The box's user changes for one value ID, or an empty object when it has none.
    json changes(int id);
    // Waits until no request is in flight: requests run in parallel, so two
    // writes of one member reach the box in order only one after the other.
    void settle();
    // Counts every call the box's dispatcher recorded whose method name starts with "write".
    int writes();

    // The simulated box on its own thread; run and get execute lambdas against it, and get returns
    // their result.
    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QStackedWidget> m_stack;
    // Set by openPage to the widget inside the stack's current scroll area; the stack owns it.
    QQuickWidget *m_page = nullptr;
    // Its pending() count of requests under way is what settle waits on.
    WebApiWatch m_webApi;
};

void tst_ValueEdit::initTestCase()
{
    // Points QStandardPaths at test locations so the runs' files stay apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_valueedit"));
    TestServerBox::useTestPorts();
    initMarovexShellResources();
    registerMarovexQmlTypes();

    // The box must be running before the config link below connects to the same address.
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::ValueEditBox), TestServerBox::options()));

    QVERIFY(connectConfigLink(m_link, TestAddress::host(TestAddress::ValueEditBox)));

    m_engine = std::make_unique<QQmlEngine>();
    m_stack = std::make_unique<QStackedWidget>();
    // Index 0 stands for the dashboard; dashboardDialog expects currentIndex 0 when a tap opens no
    // page.
    m_stack->addWidget(new QWidget); // the dashboard
    m_stack->resize(1100, 700);
    m_stack->show();
    // MenuManager pushes pages into this stack and builds them with this engine, which openPage
    // relies on.
    MenuManager::instance()->setPageStack(m_stack.get());
    MenuManager::instance()->setEngine(m_engine.get());

    // The definitions, as the dashboard loads them once the link is up.
    QQmlComponent loader(m_engine.get());
    // A throwaway component that calls reloadDataDefinitions on creation and exposes the number of
    // loaded value definitions as its count property.
    loader.setData("import QtQuick 2.15\nimport \"qrc:/\"\n"
                   "QtObject { property int count: Object.keys(DataManager.__valueConfig).length\n"
                   "Component.onCompleted: DataManager.reloadDataDefinitions() }",
                   QUrl(QStringLiteral("file:///reload.qml")));
    std::unique_ptr<QObject> reload(loader.create());
    QVERIFY2(reload, qPrintable(loader.errorString()));
    // Polls until the definitions have arrived from the box, since the reload answers
    // asynchronously.
    QTRY_VERIFY(reload->property("count").toInt() > 10);

    QVERIFY(m_webApi.start(m_engine.get()));
}

void tst_ValueEdit::settle()
{
    QTRY_COMPARE(m_webApi.pending(), 0);
}

void tst_ValueEdit::cleanupTestCase()
{
    // MenuManager is reset first because it holds the stack and engine; the stack, whose pages it
    // built on the engine, goes before the engine itself.
    MenuManager::instance()->reset();
    m_stack.reset();
    m_webApi.stop();
    m_engine.reset();
    m_link.reset();
}

QQuickItem *tst_ValueEdit::openPage()
{
    // Closing all pages first means each call gets a freshly loaded page and not one left from an
    // earlier test.
    MenuManager::instance()->closeAll();
    MenuManager::instance()->pushPage(QStringLiteral("ValueEdit.qml"));
    auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
    m_page = area ? qobject_cast<QQuickWidget *>(area->widget()) : nullptr;
    // On a load failure the QML errors are logged and null is returned, which the callers'
    // QVERIFY(page) reports.
    if (!m_page || !m_page->rootObject()) {
        if (m_page)
            qWarning() << m_page->errors();
        return nullptr;
    }
    return m_page->rootObject();
}

namespace {

// Lets the dialog test search items that do not belong to m_page.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    return findQuickItem(item, name);
}

} // namespace

QQuickItem *tst_ValueEdit::find(const QString &name) const
{
    return findItem(m_page ? m_page->rootObject() : nullptr, name);
}

void tst_ValueEdit::click(QQuickWidget *widget, QQuickItem *item, qreal atX)
{
    QVERIFY2(item, "no such item");
    // atX is a fraction of the item's width at its vertical middle; the tests use 0.95 to step a
    // spin up and 0.05 to step it down.
    const QPointF point = item->mapToScene(QPointF(item->width() * atX, item->height() / 2));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point.toPoint());
}

json tst_ValueEdit::changes(int id)
{
    return m_sim.get<json>([id](ServerBoxSim &sim) {
        return sim.valueEdit()->userChanges().value(std::to_string(id), json::object());
    });
}

int tst_ValueEdit::writes()
{
    return m_sim.get<int>([](ServerBoxSim &sim) {
        int count = 0;
        for (const auto &call : sim.rpc()->dispatcher()->calls())
            count += call.method.startsWith(QLatin1String("write"));
        return count;
    });
}

void tst_ValueEdit::nothingWrittenWithoutAValue()
{
    QQuickItem *page = openPage();
    QVERIFY(page);
    QTRY_COMPARE(find(QStringLiteral("groupList"))->property("count").toInt(), 6);
    // Clears the recorded calls, so writes() counts only what this test causes.
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    QQuickItem *name = find(QStringLiteral("customNameInput"));
    // No value is selected yet, so finishing a name edit must not write, and the colour button
    // stays disabled.
    name->setProperty("text", QStringLiteral("Anything"));
    QMetaObject::invokeMethod(name, "finish");
    QVERIFY(!find(QStringLiteral("colorButton"))->isEnabled());
    // A click on a spin box writes nothing either.
    click(QStringLiteral("precisionSpin"), 0.95);
    // Nothing went out: no request waits and the box saw no write.
    settle();
    QCOMPARE(writes(), 0);
}

void tst_ValueEdit::editsAValue()
{
    // Presets value 103's filter by feeding a raw JSON-RPC request to the box's dispatcher, before
    // the page reads it.
    m_sim.run([](ServerBoxSim &sim) {
        json params = {{"valueID", 103}, {"filter", 0.2}};
        sim.rpc()->dispatcher()->process(json {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "writeValueFilter"},
                                               {"params", params}}.dump().c_str());
    });
    QQuickItem *page = openPage();
    QVERIFY(page);
    QTRY_COMPARE(find(QStringLiteral("groupList"))->property("count").toInt(), 6);
    click(QStringLiteral("group_Performance"));
    QTRY_COMPARE(page->property("selectedGroupName").toString(), QStringLiteral("Performance"));
    QTRY_VERIFY(find(QStringLiteral("value_Boat Speed")));
    click(QStringLiteral("value_Boat Speed"));
    QTRY_COMPARE(page->property("selectedValueID").toInt(), 103);
    QTRY_COMPARE(find(QStringLiteral("factoryName"))->property("text").toString(), QStringLiteral("Boat Speed"));
    QCOMPARE(find(QStringLiteral("description"))->property("text").toString(), QStringLiteral("Boat Speed"));
    QCOMPARE(find(QStringLiteral("typeName"))->property("text").toString(), QStringLiteral("Speed"));

    QQuickItem *unit = find(QStringLiteral("unitSpin"));
    QQuickItem *filter = find(QStringLiteral("filterSpin"));
    // No user change of the unit: "Global"; the stored alpha 0.2 is "5s".
    QTRY_COMPARE(unit->property("index").toInt(), 0);
    QTRY_COMPARE(filter->property("index").toInt(), 6);
    QCOMPARE(find(QStringLiteral("precisionSpin"))->property("value").toInt(), 2);
    QCOMPARE(find(QStringLiteral("leadingDigitsSpin"))->property("value").toInt(), 0);

    // Unit: up twice to the third unit, then back to "Global" (null).
    click(QStringLiteral("unitSpin"), 0.95);
    // Waits between the two steps, so the two writes to the same member reach the box in order.
    settle();
    click(QStringLiteral("unitSpin"), 0.95);
    QTRY_COMPARE(changes(103).value("Unit", json()), json(17));
    // Two steps down return to index 0; with no other user change kept, the box then holds no
    // "Unit" key at all.
    click(QStringLiteral("unitSpin"), 0.05);
    settle();
    click(QStringLiteral("unitSpin"), 0.05);
    QCOMPARE(unit->property("index").toInt(), 0);
    QTRY_VERIFY(!changes(103).contains("Unit"));

    // Leading digits: two writes, in flight together, so they reach the box
    // in either order. Precision: one.
    click(QStringLiteral("leadingDigitsSpin"), 0.95);
    QTRY_COMPARE(changes(103).value("LeadingZero", json()), json(true));
    QTRY_COMPARE(changes(103).value("LeadingDigits", json()), json(1));
    click(QStringLiteral("precisionSpin"), 0.05);
    QTRY_COMPARE(changes(103).value("TrailingDigits", json()), json(1));
    // The page's own copy of the value's config is updated too, not only the box's.
    QCOMPARE(page->property("selectedvalueConfig").value<QJSValue>().property("TrailingDigits").toInt(), 1);

    // Colour: kept as "#rrggbb" text.
    QObject *dialog = page->findChild<QObject *>(QStringLiteral("colorDialog"));
    QVERIFY(dialog);
    QVERIFY(find(QStringLiteral("colorButton"))->isEnabled());
    // Sets the colour and emits the dialog's accepted signal directly, without going through the
    // dialog's controls; 0x12, 0xab and 0x34 give "#12ab34".
    dialog->setProperty("color", QColor(0x12, 0xab, 0x34));
    QMetaObject::invokeMethod(dialog, "accepted");
    QTRY_COMPARE(changes(103).value("Color", json()), json("#12ab34"));

    // Filter: one step up is "6s".
    click(QStringLiteral("filterSpin"), 0.95);
    // 0.2 = 1/5 and 0.1667 ≈ 1/6; a 1e-9 tolerance means the stored value is 0.1667 itself, so the
    // written alpha is rounded to four decimals.
    QTRY_VERIFY(std::abs(m_sim.get<double>([](ServerBoxSim &sim) {
                    return sim.valueEdit()->filters().value("103", 0.0);
                }) - 0.1667) < 1e-9);

    // An alpha that is no period selects none.
    m_sim.run([](ServerBoxSim &sim) {
        json params = {{"valueID", 103}, {"filter", 0.77}};
        sim.rpc()->dispatcher()->process(json {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "writeValueFilter"},
                                               {"params", params}}.dump().c_str());
    });
    page = openPage();
    QTRY_COMPARE(find(QStringLiteral("groupList"))->property("count").toInt(), 6);
    click(QStringLiteral("group_Performance"));
    QTRY_VERIFY(find(QStringLiteral("value_Boat Speed")));
    click(QStringLiteral("value_Boat Speed"));
    QTRY_COMPARE(page->property("selectedValueID").toInt(), 103);
    // The spin offers 14 periods here whether or not any of them matches.
    QTRY_COMPARE(find(QStringLiteral("filterSpin"))->property("_count").toInt(), 14);
    // The spin shows no period before the box answers too: only once its
    // answer is in does the index say anything, and no answer is left to
    // arrive in the next test.
    settle();
    QCOMPARE(find(QStringLiteral("filterSpin"))->property("index").toInt(), -1);
}

void tst_ValueEdit::namesAValue()
{
    LogCapture log;
    QQuickItem *page = openPage();
    QTRY_COMPARE(find(QStringLiteral("groupList"))->property("count").toInt(), 6);
    click(QStringLiteral("group_Performance"));
    QTRY_VERIFY(find(QStringLiteral("value_Target Boat Speed")));
    click(QStringLiteral("value_Target Boat Speed"));
    QTRY_COMPARE(page->property("selectedValueID").toInt(), 128);
    // Exactly one "User changes:" line shows that selecting the value read its changes once.
    QTRY_VERIFY(log.startingWith(QStringLiteral("User changes: ")).size() == 1);

    QQuickItem *name = find(QStringLiteral("customNameInput"));
    QObject *clash = page->findChild<QObject *>(QStringLiteral("nameClash"));
    QVERIFY(clash);

    // Another value's name: refused.
    name->setProperty("text", QStringLiteral("Heading"));
    QMetaObject::invokeMethod(name, "finish");
    QTRY_VERIFY(clash->property("visible").toBool());
    QMetaObject::invokeMethod(clash, "close");
    // Its own name: no clash.
    name->setProperty("text", QStringLiteral("Target Boat Speed"));
    QMetaObject::invokeMethod(name, "finish");
    // Giving the factory name back is logged as a write, yet the box keeps no "Name" entry for it.
    QTRY_VERIFY(log.contains(QStringLiteral("writeValueConfig: value Name value: Target Boat Speed")));
    QVERIFY(!clash->property("visible").toBool());
    QVERIFY(!changes(128).contains("Name"));

    // A new name: written, and the group lists it.
    name->setProperty("text", QStringLiteral("Polar Speed"));
    QMetaObject::invokeMethod(name, "finish");
    // The new name is stored, the group list gets a row under it, and the preview title follows.
    QTRY_COMPARE(changes(128).value("Name", json()), json("Polar Speed"));
    QTRY_VERIFY(find(QStringLiteral("value_Polar Speed")));
    QCOMPARE(find(QStringLiteral("preview"))->findChild<QQuickItem *>(QStringLiteral("title"))->property("text"),
             QVariant(QStringLiteral("Polar Speed")));

    // Emptied: the factory name again.
    name->setProperty("text", QString());
    QMetaObject::invokeMethod(name, "finish");
    QTRY_VERIFY(!changes(128).contains("Name"));
    QTRY_VERIFY(find(QStringLiteral("value_Target Boat Speed")));
}

void tst_ValueEdit::dashboardDialog_data()
{
    QTest::addColumn<QString>("tap");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("page"); // opened by the tap
    QTest::addColumn<bool>("locked");

    // Every row starts with valueID2 at 7: a picked value stores 103, while cancel and value setup
    // leave 7. Only the unlocked value setup row opens the valueEdit page.
    QTest::newRow("a value") << QStringLiteral("value_103") << 103 << QString() << false;
    QTest::newRow("cancel") << QStringLiteral("cancel") << 7 << QString() << false;
    QTest::newRow("value setup") << QStringLiteral("valueSetup") << 7 << QStringLiteral("valueEdit") << false;
    // The values page is for the unlocked program: not offered, and a tap
    // where it stood only closes the dialog.
    QTest::newRow("value setup, locked") << QStringLiteral("valueSetup") << 7 << QString() << true;
    QTest::newRow("a value, locked") << QStringLiteral("value_103") << 103 << QString() << true;
}

void tst_ValueEdit::dashboardDialog()
{
    QFETCH(QString, tap);
    QFETCH(int, stored);
    QFETCH(QString, page);
    QFETCH(bool, locked);
    MenuManager::instance()->closeAll();
    // A non-empty PIN locks the program; the scope guard clears it whatever the row's outcome, so
    // later rows and tests run unlocked.
    GlobalState::instance()->setPin(locked ? QStringLiteral("4711") : QString());
    const auto unlock = qScopeGuard([] { GlobalState::instance()->setPin(QString()); });
    // Preset so that "stored" 7 means the dialog left the setting unchanged.
    QSettings().setValue(QStringLiteral("valueID2"), 7);
    QQuickWidget view(m_engine.get(), nullptr);
    view.resize(1000, 600);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(TEST_QML_DIR "/DialogHost.qml")));
    if (view.status() != QQuickWidget::Ready)
        qWarning() << view.errors();
    QCOMPARE(view.status(), QQuickWidget::Ready);
    QObject *root = view.rootObject();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QObject *loader = root->findChild<QObject *>(QStringLiteral("loader"));
    QQuickItem *dialog = loader->property("item").value<QQuickItem *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->width(), 400.0);
    // Centred in the 1000 wide view, a 400 wide dialog would sit at 300; the expected x is 100
    // less, 200.
    QCOMPARE(dialog->x(), (1000 - 400) / 2 - 100.0);
    QTRY_VERIFY(findItem(dialog, tap));
    QQuickItem *target = findItem(dialog, tap);
    QVERIFY(target);
    QCOMPARE(findItem(dialog, QStringLiteral("valueSetup"))->isVisible(), !locked);
    // Cancel and value setup share the footer, clicked at a quarter and at three quarters of its
    // width; in the locked row the hidden setup entry is not there to hit, so the click only
    // closes the dialog.
    if (tap == QLatin1String("cancel") || tap == QLatin1String("valueSetup"))
        click(&view, findItem(dialog, QStringLiteral("footerArea")), tap == QLatin1String("cancel") ? 0.25 : 0.75);
    else
        QMetaObject::invokeMethod(target, "clicked"); // the row's tap
    // The dialog counts as closed once its loader's source is emptied.
    QTRY_COMPARE(loader->property("source").toUrl(), QUrl());
    QCOMPARE(QSettings().value(QStringLiteral("valueID2")).toInt(), stored);
    if (page.isEmpty()) {
        QCOMPARE(m_stack->currentIndex(), 0); // no page opened
    } else {
        auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
        QVERIFY(area);
        auto *opened = qobject_cast<QQuickWidget *>(area->widget());
        QVERIFY(opened && opened->rootObject());
        // The opened page is identified by its root object's name, which must match the row's
        // "page".
        QCOMPARE(opened->rootObject()->objectName(), page);
    }
}

MAROVEX_TEST_MAIN(tst_ValueEdit)
#include "tst_valueedit.moc"
