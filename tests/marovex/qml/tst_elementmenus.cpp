/*
 * Tests the element settings pages as the element menu builds them, against a simulated server
 * box. Each test opens one page through MenuManager::createQmlPage at position 1, preset 1,
 * element 2 with a given config, clicks or types into it, then compares the box's recorded write
 * calls, rendered by writes(), with what the row expects. initTestCase starts the box, the config
 * link, the engine and m_watch; init waits until no request is pending and clears the recorded
 * calls, so a test sees only its own writes. holdHttp makes the box hold its answers, so the tests
 * can check queueing, time-outs and late answers. QtTest runs the slots in declaration order,
 * which keeps noConnection, the one that stops the box, last.
 */
#include "marovextestmain.h"
#include "boatstate.h"
#include "configlink.h"
#include "configmanager.h"
#include "elementsettingsservice.h"
#include "httpservice.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "quickitems.h"
#include "menumanager.h"
#include "qmlserverwatch.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QApplication>
#include <QColorDialog>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The element settings pages in the program's engine, set up as the element
// menu sets them up, driven by clicks against the simulated server box.
class tst_ElementMenus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void configWritesNothing_data();
    void configWritesNothing();
    void compassWrites_data();
    void compassWrites();
    void compassModeUnknownShowsPirates();
    void windProfileSpan_data();
    void windProfileSpan();
    void numberFields_data();
    void numberFields();
    void valueDescription();
    void telltale();
    void barColours_data();
    void barColours();
    void compassPick_data();
    void compassPick();
    void checkBoxWrites_data();
    void checkBoxWrites();
    void telltalePicks_data();
    void telltalePicks();
    void destroyedPageIgnoresAnswer();
    void errorAnswerEmitsNothing();
    void firstAnswerHeld();
    void silentServer();
    // Stops the box: the last test.
    void noConnection();

private:
    // Replaces the page opened before; returns null when the QML failed to load.
    QQuickItem *open(const QString &page, const QVariantMap &config);
    QQuickItem *find(const QString &name) const;
    void click(QQuickItem *item, qreal atX = 0.5);
    QStringList writes();
    // Nothing went out: no request waits and the box has no write.
    void expectNoWrite();
    // The page's one write once it says its settings changed; none when empty.
    void expectWrite(QSignalSpy &changed, const QString &written);
    // The box holds its HTTP answers back; release sends those held.
    void holdHttp(bool hold, bool release);

    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<QQmlEngine> m_engine;
    // The one open page; replacing or resetting it deletes the old one.
    std::unique_ptr<QQuickWidget> m_view;
    // Tracks the engine's requests: pending counts the one in flight, waiting those queued behind
    // it.
    QmlServerWatch m_watch;
};

void tst_ElementMenus::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Names set before anything reads settings; with test mode on, they point at test locations.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_elementmenus"));
    TestServerBox::useTestPorts();
    initMarovexShellResources();
    registerMarovexQmlTypes();
    // A failure in initTestCase skips every test, since none can run without the box.
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::QmlElementMenuBox), TestServerBox::options()));

    QVERIFY(connectConfigLink(m_link, TestAddress::host(TestAddress::QmlElementMenuBox)));

    m_engine = std::make_unique<QQmlEngine>();
    // open builds every page with this engine.
    MenuManager::instance()->setEngine(m_engine.get());

    QVERIFY(m_watch.start(m_engine.get()));
    // Polls for QtTest's default timeout of five seconds.
    QTRY_VERIFY(m_watch.connected());
}

void tst_ElementMenus::cleanupTestCase()
{
    // The page goes before MenuManager is reset and before the engine it was built with; the
    // watch, started on the engine, stops before the engine is deleted.
    m_view.reset();
    MenuManager::instance()->reset();
    m_watch.stop();
    m_engine.reset();
    m_link.reset();
}

void tst_ElementMenus::init()
{
    // A request left by the previous test must finish first, or its write could land in this
    // test's calls after they were cleared.
    QTRY_COMPARE(m_watch.pending(), 0);
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
}

QQuickItem *tst_ElementMenus::open(const QString &page, const QVariantMap &config)
{
    // unique_ptr::reset stores the new page and then deletes the old one.
    m_view.reset(MenuManager::instance()->createQmlPage(QStringLiteral("elementmenu/") + page));
    QQuickItem *root = m_view->rootObject();
    if (!root) {
        qWarning() << m_view->errors();
        return nullptr;
    }
    // Shown at a size so the items get geometry; clicks at a fraction of an item's width depend on
    // it.
    m_view->resize(600, 500);
    m_view->show();
    // Together these give the 1/1/2 seen in the expected writes; errorAnswerEmitsNothing changes
    // presetNr to 0 and gets 1/0/2.
    root->setProperty("position", 1);
    root->setProperty("presetNr", 1);
    root->setProperty("elementNr", 2);
    // An empty map leaves the page's declared defaults, which configWritesNothing checks.
    if (!config.isEmpty())
        root->setProperty("config", config);
    return root;
}

// Along the window's items, so that open pop-ups are searched too.
QQuickItem *tst_ElementMenus::find(const QString &name) const
{
    return findQuickItem(m_view ? m_view->quickWindow()->contentItem() : nullptr, name);
}

void tst_ElementMenus::holdHttp(bool hold, bool release)
{
    // hold turns holding on or off; turning it off still keeps the answers held so far until
    // release sends them, as firstAnswerHeld uses in two steps.
    m_sim.run([hold, release](ServerBoxSim &sim) {
        sim.rpc()->setHoldHttpAnswers(hold);
        if (release)
            sim.http()->releaseHeld();
    });
}

void tst_ElementMenus::click(QQuickItem *item, qreal atX)
{
    clickQuickItem(m_view.get(), item, atX);
}

// The writes received, as "method name=value".
QStringList tst_ElementMenus::writes()
{
    // Every call the box recorded since init or the last clearCalls.
    const auto calls = m_sim.get<QVector<RpcDispatcher::Call>>([](ServerBoxSim &sim) {
        return sim.rpc()->dispatcher()->calls();
    });
    QStringList result;
    for (const RpcDispatcher::Call &call : calls) {
        // Reads and any other method not starting with "write" are left out.
        if (!call.method.startsWith(QLatin1String("write")))
            continue;
        // The "element" param when present, as in "writeElementGlobal Compass ...", else
        // monitorNr/presetNr/elementNr with -9 for any missing number.
        QString where = call.params.contains("element")
                            ? QString::fromStdString(call.params["element"].get<std::string>())
                            : QStringLiteral("%1/%2/%3")
                                  .arg(call.params.value("monitorNr", -9))
                                  .arg(call.params.value("presetNr", -9))
                                  .arg(call.params.value("elementNr", -9));
        // The value is dumped as JSON, so strings keep their quotes: monitor 1, preset 1, element
        // 2, name Mode, value "modern" gives writeElementConfig 1/1/2 Mode="modern".
        result << QStringLiteral("%1 %2 %3=%4")
                      .arg(call.method, where, QString::fromStdString(call.params.value("name", std::string())),
                           QString::fromStdString(call.params.value("value", nlohmann::json()).dump()));
    }
    return result;
}

void tst_ElementMenus::expectNoWrite()
{
    // Processes the posted events, so a request a change would send has been sent or queued before
    // the counts are read.
    QTest::qWait(0);
    QCOMPARE(m_watch.pending(), 0);
    QCOMPARE(writes(), QStringList());
}

void tst_ElementMenus::expectWrite(QSignalSpy &changed, const QString &written)
{
    if (written.isEmpty()) {
        expectNoWrite();
    } else {
        // Waits up to 5000 ms for the report, then exactly that one write must be on the box.
        QVERIFY(changed.wait(5000));
        QCOMPARE(writes(), QStringList{written});
    }
}

void tst_ElementMenus::configWritesNothing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("declared");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("heading");
    // Each row gives a key, its declared default before any config is set, and another value to
    // store later.
    QTest::newRow("compass") << "CompassMenu.qml" << "turnBarRes" << QVariant("FULL") << QVariant("ONETENTH")
                             << "Compass Settings";
    QTest::newRow("gauge") << "GaugeMenu.qml" << "minimumDisplayAngle" << QVariant(-135) << QVariant(-90)
                           << "Gauge Settings";
    QTest::newRow("bar gauge") << "BarGaugeMenu.qml" << "upperLimitColor" << QVariant("orange")
                               << QVariant("#123456") << "Bar Gauge Settings";
    QTest::newRow("wind profile") << "WindProfileMenu.qml" << "Timespan" << QVariant(60000) << QVariant(90000)
                                  << "Wind Profile Settings";
    QTest::newRow("telltale") << "TelltaleMenu.qml" << "StbID" << QVariant(0) << QVariant(1503)
                              << "Telltale Settings";
    QTest::newRow("alarm list") << "AlarmListMenu.qml" << "Text_String" << QVariant(false) << QVariant(true)
                                << "Alarm Settings";
}

// Declared defaults stand until the settings come; setting them, once or
// again, writes nothing.
void tst_ElementMenus::configWritesNothing()
{
    QFETCH(QString, page);
    QFETCH(QString, key);
    QFETCH(QVariant, declared);
    QFETCH(QVariant, stored);
    QFETCH(QString, heading);
    // No config given, so the declared defaults must still stand.
    QQuickItem *root = open(page, {});
    QVERIFY(root);
    QCOMPARE(find(QStringLiteral("heading"))->property("text").toString(), heading);
    if (page == QLatin1String("AlarmListMenu.qml")) // the heading over an empty box
        QVERIFY(find(QStringLiteral("controls"))->childItems().isEmpty());
    QCOMPARE(root->property("elementNr").toInt(), 2);
    QCOMPARE(root->property("config").toMap().value(key), declared);
    // Set twice with the same map: neither the first nor the repeated set may write anything.
    root->setProperty("config", QVariantMap{{key, stored}});
    root->setProperty("config", QVariantMap{{key, stored}});
    QCOMPARE(root->property("config").toMap().value(key), stored);
    expectNoWrite();
}

void tst_ElementMenus::compassWrites_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<qreal>("atX");
    QTest::addColumn<QString>("written");
    // A spin box clicked at 0.05 hits its left end and steps down, at 0.95 its right end and steps
    // up; 0.5 is the middle of a check box.
    QTest::newRow("style down") << "Mode" << 0.05 << "writeElementConfig 1/1/2 Mode=\"modern\"";
    QTest::newRow("pointer up") << "Needle" << 0.95 << "writeElementConfig 1/1/2 Needle=\"dynamic\"";
    QTest::newRow("heading number") << "Text_HDG" << 0.5 << "writeElementConfig 1/1/2 Text_HDG=false";
    QTest::newRow("heading text") << "Text_String" << 0.5 << "writeElementConfig 1/1/2 Text_String=true";
    QTest::newRow("turn bar") << "turnBarOn" << 0.5 << "writeElementConfig 1/1/2 turnBarOn=true";
    QTest::newRow("turn bar x 10") << "turnBarRes" << 0.5 << "writeElementConfig 1/1/2 turnBarRes=\"ONETENTH\"";
    // overwrite_hdg applies to every compass, so it goes to writeElementGlobal for "Compass"
    // instead of element 1/1/2.
    QTest::newRow("alt hdg") << "overwrite_hdg" << 0.5 << "writeElementGlobal Compass overwrite_hdg=true";
}

void tst_ElementMenus::compassWrites()
{
    QFETCH(QString, control);
    QFETCH(qreal, atX);
    QFETCH(QString, written);
    QQuickItem *root = open(QStringLiteral("CompassMenu.qml"),
                            {{"Name", "Heading"}, {"ValueID", 10}, {"Mode", "pirates"}, {"Needle", "static"},
                             {"Text_HDG", true}, {"Text_String", false}, {"overwrite_hdg", false},
                             {"turnBarOn", false}, {"turnBarRes", "FULL"}});
    QVERIFY(root);
    // Hidden while overwrite_hdg is false; compassPick shows it with overwrite_hdg true.
    QVERIFY(!find(QStringLiteral("valueButton"))->isVisible());
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    click(find(control), atX);
    QVERIFY(changed.wait(5000));
    QCOMPARE(writes(), QStringList{written});
    // Exactly one report for one click.
    QCOMPARE(changed.count(), 1);
}

void tst_ElementMenus::compassModeUnknownShowsPirates()
{
    // "--" is no mode the page knows; it must show index 1 and write nothing until clicked.
    QQuickItem *root = open(QStringLiteral("CompassMenu.qml"), {{"Mode", "--"}, {"overwrite_hdg", true}});
    QVERIFY(root);
    QQuickItem *mode = find(QStringLiteral("Mode"));
    QCOMPARE(mode->property("index").toInt(), 1);
    QVERIFY(find(QStringLiteral("valueButton"))->isVisible());
    QCOMPARE(writes(), QStringList());
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    // Stepping down from the shown index 1 gives "modern", the same as the "style down" row of
    // compassWrites from "pirates".
    click(mode, 0.05);
    QVERIFY(changed.wait(5000));
    QCOMPARE(writes(), QStringList{"writeElementConfig 1/1/2 Mode=\"modern\""});
}

void tst_ElementMenus::windProfileSpan_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qreal>("atX");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    // 90000 ms shows as "1 min" and steps to 120000 up or 30000 down; 29999 shows "--" and only
    // stepping up writes, giving 30000; an absent value writes nothing stepping down; 99999999
    // shows "6 hour" and stepping up writes nothing.
    QTest::newRow("90000 up") << QVariant(90000) << 0.95 << "1 min" << "writeElementConfig 1/1/2 Timespan=120000";
    QTest::newRow("90000 down") << QVariant(90000) << 0.05 << "1 min" << "writeElementConfig 1/1/2 Timespan=30000";
    QTest::newRow("29999 up") << QVariant(29999) << 0.95 << "--" << "writeElementConfig 1/1/2 Timespan=30000";
    QTest::newRow("29999 down") << QVariant(29999) << 0.05 << "--" << "";
    QTest::newRow("absent down") << QVariant() << 0.05 << "--" << "";
    QTest::newRow("longest") << QVariant(99999999) << 0.95 << "6 hour" << "";
}

void tst_ElementMenus::windProfileSpan()
{
    QFETCH(QVariant, stored);
    QFETCH(qreal, atX);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    QVariantMap config{{"magnetic", false}};
    // The "absent" row leaves Timespan out of the config altogether.
    if (stored.isValid())
        config.insert(QStringLiteral("Timespan"), stored);
    QQuickItem *root = open(QStringLiteral("WindProfileMenu.qml"), config);
    QVERIFY(root);
    QQuickItem *spin = find(QStringLiteral("Timespan"));
    QQuickItem *text = nullptr;
    // Only direct children are searched, and the last one named "text" wins.
    for (QQuickItem *child : spin->childItems())
        if (child->objectName() == QLatin1String("text"))
            text = child;
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), shown);
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    click(spin, atX);
    expectWrite(changed, written);
}

void tst_ElementMenus::numberFields_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // empty: nothing
    const QString gauge = QStringLiteral("GaugeMenu.qml");
    const QString bar = QStringLiteral("BarGaugeMenu.qml");
    // Each row is added twice, with "typed " and "keypad " before its name, e.g. "keypad bar width
    // 5"; bar width writes at 10 and 300 but not at 5 or 301, an angle at -180 but not at 181.
    for (bool keypad : {false, true}) {
        const char *path = keypad ? "keypad " : "typed ";
        QTest::addRow("%sminimum -50", path) << gauge << "minimumValue" << keypad << "-50" << "-50";
        QTest::addRow("%smaximum 9999", path) << gauge << "maximumValue" << keypad << "9999" << "9999";
        QTest::addRow("%sstep size 1000", path) << gauge << "labelStepSize" << keypad << "1000" << "1000";
        QTest::addRow("%sangle -180", path) << gauge << "minimumDisplayAngle" << keypad << "-180" << "-180";
        QTest::addRow("%sangle 181", path) << gauge << "maximumDisplayAngle" << keypad << "181" << "";
        QTest::addRow("%sbar width 10", path) << bar << "barWidthPercentage" << keypad << "10" << "10";
        QTest::addRow("%sbar width 300", path) << bar << "barWidthPercentage" << keypad << "300" << "300";
        QTest::addRow("%sbar width 5", path) << bar << "barWidthPercentage" << keypad << "5" << "";
        QTest::addRow("%sbar width 301", path) << bar << "barWidthPercentage" << keypad << "301" << "";
        QTest::addRow("%sbar tickmarks 100", path) << bar << "minorTickmarkCount" << keypad << "100" << "100";
    }
    // Texts only the keypad hands over (typing them stops at the validator).
    QTest::newRow("keypad upper limit 10000") << gauge << "upperLimitValue" << true << "10000" << "";
    QTest::newRow("keypad step size -1") << gauge << "labelStepSize" << true << "-1" << "";
    QTest::newRow("keypad empty") << gauge << "minimumValue" << true << "" << "";
    QTest::newRow("keypad minus") << gauge << "minimumValue" << true << "-" << "";
    QTest::newRow("keypad letters") << gauge << "maximumValue" << true << "abc" << "";
    QTest::newRow("keypad fraction") << gauge << "labelStepSize" << true << "1.5" << "";
    QTest::newRow("keypad fraction number") << gauge << "minimumValue" << true << "2.5" << "";
}

// A field writes only a whole number within its row's range; anything else
// writes nothing and shows the stored value again.
void tst_ElementMenus::numberFields()
{
    QFETCH(QString, page);
    QFETCH(QString, key);
    QFETCH(bool, keypad);
    QFETCH(QString, text);
    QFETCH(QString, written);
    // Starting from 42 shows whether a refused entry puts the stored value back.
    QQuickItem *root = open(page, {{key, 42}, {"NoDescription", false}});
    QVERIFY(root);
    QQuickItem *input = find(key);
    QVERIFY(input);
    QCOMPARE(input->property("text").toString(), QStringLiteral("42"));
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    if (keypad) {
        // What the touch keypad does when it closes.
        input->setProperty("text", text);
        QMetaObject::invokeMethod(input, "finish");
    } else {
        // Typing goes to the inner child named "field"; Ctrl+A selects 42 so the keys replace it.
        QQuickItem *field = nullptr;
        for (QQuickItem *child : input->childItems())
            if (child->objectName() == QLatin1String("field"))
                field = child;
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_view.get(), text);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
    }
    if (written.isEmpty()) {
        expectNoWrite();
        // A failed QCOMPARE inside expectNoWrite returns only from that helper, so the test stops
        // here itself.
        if (QTest::currentTestFailed())
            return;
        if (keypad)
            QCOMPARE(input->property("text").toString(), QStringLiteral("42"));
        // And the field follows the settings still.
        root->setProperty("config", QVariantMap{{key, 43}});
        QCOMPARE(input->property("text").toString(), QStringLiteral("43"));
    } else {
        QVERIFY(changed.wait(5000));
        // The number is written bare, e.g. writeElementConfig 1/1/2 minimumValue=-50.
        QCOMPARE(writes(), QStringList{QStringLiteral("writeElementConfig 1/1/2 %1=%2").arg(key, written)});
    }
}

void tst_ElementMenus::valueDescription()
{
    for (const char *page : {"GaugeMenu.qml", "BarGaugeMenu.qml"}) {
        for (bool hidden : {false, true}) {
            // Four cases in one test, so the recorded calls are cleared by hand before each.
            init();
            QQuickItem *root = open(QLatin1String(page), {{"NoDescription", hidden}});
            QVERIFY(root);
            // The box shows the inverse of NoDescription, and a click writes the inverse of what
            // is stored: hidden false writes true.
            QCOMPARE(find(QStringLiteral("NoDescription"))->property("checked").toBool(), !hidden);
            QSignalSpy changed(root, SIGNAL(settingsChanged()));
            click(find(QStringLiteral("NoDescription")));
            QVERIFY(changed.wait(5000));
            QCOMPARE(writes(), QStringList{QStringLiteral("writeElementConfig 1/1/2 NoDescription=%1")
                                               .arg(hidden ? "false" : "true")});
        }
    }
}

void tst_ElementMenus::telltale()
{
    QQuickItem *root = open(QStringLiteral("TelltaleMenu.qml"), {{"Title", "<b>bow</b>"}, {"PortID", 0}});
    QVERIFY(root);
    // An id of 0 shows "NOT SELECTED"; plain text keeps markup in value names from being rendered.
    QCOMPARE(find(QStringLiteral("PortID"))->property("text").toString(), QStringLiteral("NOT SELECTED"));
    QCOMPARE(find(QStringLiteral("StbID"))->property("text").toString(), QStringLiteral("NOT SELECTED"));
    QCOMPARE(find(QStringLiteral("PortID"))->property("textFormat").toInt(), int(Qt::PlainText));
    QQuickItem *title = find(QStringLiteral("Title"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("<b>bow</b>"));
    // Of these ids only 1501 and 1531 pass; 1499 and 1533 lie outside and the even ones in between
    // are refused.
    for (int id : {1499, 1500, 1501, 1502, 1531, 1532, 1533}) {
        QVariant allowed;
        QMetaObject::invokeMethod(root, "telltaleFilter", Q_RETURN_ARG(QVariant, allowed), Q_ARG(QVariant, id));
        QCOMPARE(allowed.toBool(), id == 1501 || id == 1531);
    }
    QCOMPARE(writes(), QStringList());

    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    title->setProperty("text", QStringLiteral("mast"));
    // finish is what the keypad calls when it closes; the new title is written with its quotes.
    QMetaObject::invokeMethod(title, "finish");
    QVERIFY(changed.wait(5000));
    QCOMPARE(writes(), QStringList{"writeElementConfig 1/1/2 Title=\"mast\""});
}

void tst_ElementMenus::barColours_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accept");
    QTest::newRow("upper accepted") << "upperLimitColor" << true;
    QTest::newRow("lower accepted") << "lowerLimitColor" << true;
    QTest::newRow("upper cancelled") << "upperLimitColor" << false;
}

// The colour dialog writes "#rrggbb" to the key it was opened for, or nothing.
void tst_ElementMenus::barColours()
{
    QFETCH(QString, key);
    QFETCH(bool, accept);
    // The lower colour is stored in upper case; QColor compares it equal to "#00ff00".
    QQuickItem *root = open(QStringLiteral("BarGaugeMenu.qml"),
                            {{"upperLimitColor", "#ff8000"}, {"lowerLimitColor", "#00FF00"}});
    QVERIFY(root);
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    click(find(key));
    QColorDialog *dialog = nullptr;
    // Polled, because the dialog need not be up when the click returns; the assignment inside the
    // double parentheses keeps it.
    QTRY_VERIFY((dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose a color"));
    QCOMPARE(dialog->currentColor(), QColor(key == QLatin1String("upperLimitColor") ? "#ff8000" : "#00ff00"));
    // 0xAB, 0x0C, 0xEF come out lowercase as "#ab0cef" in the write.
    dialog->setCurrentColor(QColor(0xAB, 0x0C, 0xEF));
    if (accept) {
        dialog->accept();
        QVERIFY(changed.wait(5000));
        QCOMPARE(writes(), QStringList{QStringLiteral("writeElementConfig 1/1/2 %1=\"#ab0cef\"").arg(key)});
    } else {
        dialog->reject();
        // After a reject, the modal dialog must be gone and nothing sent or queued.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::qWait(0);
        QCOMPARE(m_watch.pending(), 0);
        QCOMPARE(writes(), QStringList());
    }
}

void tst_ElementMenus::compassPick_data()
{
    QTest::addColumn<int>("picked");
    QTest::addColumn<QString>("written");
    QTest::newRow("a value") << 7 << "writeElementGlobal Compass ValueID=7";
    // -1 picks nothing, so closing the picker writes nothing.
    QTest::newRow("none") << -1 << "";
}

// The picker's choice is the heading value of every compass.
void tst_ElementMenus::compassPick()
{
    QFETCH(int, picked);
    QFETCH(QString, written);
    QQuickItem *root = open(QStringLiteral("CompassMenu.qml"),
                            {{"Name", "<i>HDG</i>"}, {"ValueID", -1}, {"overwrite_hdg", true}});
    QVERIFY(root);
    QQuickItem *button = find(QStringLiteral("valueButton"));
    QVERIFY(button->isVisible());
    QCOMPARE(button->property("text").toString(), QStringLiteral("<i>HDG</i>"));
    QCOMPARE(button->property("textFormat").toInt(), int(Qt::PlainText));
    // Searched among QObject children of the root, not along the visual items as find does.
    QObject *picker = root->findChild<QObject *>(QStringLiteral("valuePicker"));
    QVERIFY(picker);
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    click(button);
    QTRY_VERIFY(picker->property("opened").toBool());
    // The pick is set first; closing the picker is what makes the page write it.
    picker->setProperty("selectedValueID", picked);
    QMetaObject::invokeMethod(picker, "close");
    QTRY_VERIFY(!picker->property("visible").toBool());
    expectWrite(changed, written);
}

// An answer that comes after its page was replaced does nothing on it.
void tst_ElementMenus::destroyedPageIgnoresAnswer()
{
    QQuickItem *root = open(QStringLiteral("CompassMenu.qml"), {{"turnBarOn", false}});
    QVERIFY(root);
    // Records warnings from here on; the late answer to a deleted page must log none.
    LogCapture log;
    holdHttp(true, false);
    click(find(QStringLiteral("turnBarOn")));
    // The write reached the box, but its answer is held.
    QTRY_COMPARE(writes(), QStringList{"writeElementConfig 1/1/2 turnBarOn=true"});
    // The page is deleted before its answer comes.
    m_view.reset();
    holdHttp(false, true);
    QTRY_COMPARE(m_watch.pending(), 0);
    // Delivers whatever the released answer triggers before the log is checked.
    QCoreApplication::processEvents();
    QCOMPARE(log.warnings(), QStringList());
}
// A write the server refuses is not reported as a change.
void tst_ElementMenus::errorAnswerEmitsNothing()
{
    QQuickItem *root = open(QStringLiteral("CompassMenu.qml"), {{"turnBarOn", false}});
    QVERIFY(root);
    root->setProperty("presetNr", 0); // no such preset: the box answers with an error
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    click(find(QStringLiteral("turnBarOn")));
    // One request in flight right after the click, so the click itself sent it.
    QCOMPARE(m_watch.pending(), 1);
    QTRY_COMPARE(m_watch.pending(), 0);
    // Lets the error answer's handling run before the count of reports is checked.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(writes(), QStringList{"writeElementConfig 1/0/2 turnBarOn=true"});
}

void tst_ElementMenus::checkBoxWrites_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("stored");
    for (bool stored : {false, true}) {
        // %d turns the bool into 0 or 1 in the row name.
        QTest::addRow("fill2needle %d", stored) << "BarGaugeMenu.qml" << "fill2needle" << stored;
        QTest::addRow("magnetic %d", stored) << "WindProfileMenu.qml" << "magnetic" << stored;
    }
}

// A check box shows its key and writes the new state when clicked.
void tst_ElementMenus::checkBoxWrites()
{
    QFETCH(QString, page);
    QFETCH(QString, key);
    QFETCH(bool, stored);
    QQuickItem *root = open(page, {{key, stored}});
    QVERIFY(root);
    QQuickItem *box = find(key);
    QVERIFY(box);
    QCOMPARE(box->property("checked").toBool(), stored);
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    click(box);
    QVERIFY(changed.wait(5000));
    // The write is the inverse of the stored state.
    QCOMPARE(writes(), QStringList{QStringLiteral("writeElementConfig 1/1/2 %1=%2").arg(key, stored ? "false" : "true")});
    QCOMPARE(changed.count(), 1);
}

void tst_ElementMenus::telltalePicks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<int>("picked");
    QTest::newRow("port") << "PortID" << 1501 << 1503;
    // The starboard button starts at 0, "NOT SELECTED", so nothing is preselected.
    QTest::newRow("starboard") << "StbID" << 0 << 1505;
}

// The picker offers only the telltale states (odd ids 1501 to 1531) and
// writes the pick to the key of the button that opened it.
void tst_ElementMenus::telltalePicks()
{
    QFETCH(QString, key);
    QFETCH(int, preselected);
    QFETCH(int, picked);
    // A state id above the telltale range besides the even telltale values.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(1533, qint64(1), 1); });
    // Loads the value names, then samples which values are live; both must finish before the page
    // opens so the picker sees them.
    m_watch.loadDefinitions();
    QTRY_COMPARE(m_watch.valueName(1501), QStringLiteral("Telltale 1 State"));
    m_watch.sampleLive();
    QTRY_VERIFY(m_watch.isActive(1533) && m_watch.isActive(1501));
    QTRY_COMPARE(m_watch.pending(), 0);

    QQuickItem *root = open(QStringLiteral("TelltaleMenu.qml"), {{"Title", "bow"}, {"PortID", 1501}, {"StbID", 0}});
    QVERIFY(root);
    QCOMPARE(find(QStringLiteral("PortID"))->property("text").toString(), QStringLiteral("Telltale 1 State"));
    QCOMPARE(find(QStringLiteral("StbID"))->property("text").toString(), QStringLiteral("NOT SELECTED"));
    QObject *picker = root->findChild<QObject *>(QStringLiteral("valuePicker"));
    QVERIFY(picker);
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    click(find(key));
    QTRY_VERIFY(picker->property("opened").toBool());
    QCOMPARE(picker->property("selectedValueID").toInt(), preselected);
    QList<int> offered;
    for (const QVariant &entry : picker->property("_entries").toList())
        offered << entry.toMap().value(QStringLiteral("id")).toInt();
    std::sort(offered.begin(), offered.end());
    // Sorted, since the picker's order is not checked; 1533 and the even ids are left out.
    QCOMPARE(offered, (QList<int>{1501, 1503, 1505}));
    QQuickItem *entry = nullptr;
    // Retried until the picker has created the delegate named value_<id>.
    QTRY_VERIFY((entry = find(QStringLiteral("value_%1").arg(picked))));
    click(entry);
    QVERIFY(changed.wait(5000));
    QCOMPARE(writes(), QStringList{QStringLiteral("writeElementConfig 1/1/2 %1=%2").arg(key).arg(picked)});
}

// Two changes in a row, the first answer held back: the second waits for
// it, then both reach the box in order, each answer reported once.
void tst_ElementMenus::firstAnswerHeld()
{
    QQuickItem *root = open(QStringLiteral("CompassMenu.qml"), {{"turnBarOn", false}, {"Text_String", false}});
    QVERIFY(root);
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    holdHttp(true, false);
    click(find(QStringLiteral("turnBarOn")));
    // The first write reached the box; its answer is held.
    QTRY_COMPARE(writes().size(), 1);
    // Holding stops, but the first answer stays held until release.
    holdHttp(false, false);
    click(find(QStringLiteral("Text_String")));
    // The second change waits behind the unanswered first instead of going out.
    QCOMPARE(m_watch.pending(), 1);
    QCOMPARE(m_watch.waiting(), 1);
    holdHttp(false, true);
    // Releasing the first answer lets the second go out; both are reported, each once.
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(writes(), (QStringList{QStringLiteral("writeElementConfig 1/1/2 turnBarOn=true"),
                                    QStringLiteral("writeElementConfig 1/1/2 Text_String=true")}));
    // Both values must be stored on the box, not only reported.
    const auto stored = m_sim.get<nlohmann::json>(
        [](ServerBoxSim &sim) { return sim.elementSettings()->storedElement(1, 1, 2); });
    QCOMPARE(stored.value("turnBarOn", nlohmann::json()), nlohmann::json(true));
    QCOMPARE(stored.value("Text_String", nlohmann::json()), nlohmann::json(true));
    QCOMPARE(m_watch.pending(), 0);
}

// A box that takes the write and never answers: after the time-out the
// page reports nothing, however many changes were made. Each goes once the
// one before has given up.
void tst_ElementMenus::silentServer()
{
    QQuickItem *root = open(QStringLiteral("CompassMenu.qml"),
                            {{"turnBarOn", false}, {"Text_String", false}, {"Text_HDG", true}});
    QVERIFY(root);
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    holdHttp(true, false);
    // Three changes while the box holds every answer.
    for (const char *box : {"turnBarOn", "Text_String", "Text_HDG"})
        click(find(QLatin1String(box)));
    // One in flight, the other two queued behind it.
    QCOMPARE(m_watch.pending(), 1);
    QCOMPARE(m_watch.waiting(), 2);
    // Each request must time out in turn before the next goes out, all within 10000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(m_watch.pending() == 0 && m_watch.waiting() == 0, 10000);
    QCoreApplication::processEvents();
    // Answers released after the time-outs come too late to be reported.
    holdHttp(false, true);
    // All three writes reached the box, one after each time-out.
    QCOMPARE(writes().size(), 3);
    QCOMPARE(changed.count(), 0);
}

// Without a connection to the box a change sends nothing and reports
// nothing; the page keeps what the user chose.
void tst_ElementMenus::noConnection()
{
    QQuickItem *root = open(QStringLiteral("CompassMenu.qml"), {{"turnBarOn", false}});
    QVERIFY(root);
    // The box stops for good; no later test can use it.
    m_sim.run([](ServerBoxSim &sim) { sim.stop(); });
    // Up to 20000 ms for the watch to notice the lost connection.
    QTRY_VERIFY_WITH_TIMEOUT(!m_watch.connected(), 20000);
    QSignalSpy changed(root, SIGNAL(settingsChanged()));
    QQuickItem *box = find(QStringLiteral("turnBarOn"));
    click(box);
    // The box stays checked although nothing was sent.
    QVERIFY(box->property("checked").toBool());
    QCOMPARE(m_watch.pending(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
}

// The moc output is included because the Q_OBJECT class is declared in this .cpp file.
MAROVEX_TEST_MAIN(tst_ElementMenus)
#include "tst_elementmenus.moc"
