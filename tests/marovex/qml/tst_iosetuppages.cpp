/*
 * Starts a simulated server box on a test address, links a config manager to it, and opens the I/O
 * setup QML pages through the menu manager. The tests drive the pages with clicks and property
 * writes, then check both the page items and the JSON-RPC calls and stored configuration the box
 * ends up with. Pages are pushed by name onto a stacked widget, and find and click work on the
 * quick widget inside the scroll area shown on top. The web API watch counts requests in flight,
 * and settle waits for zero before writes are read. init puts back the default ports, inputs,
 * outputs and features and clears faults and the call log, so each test starts from the box's
 * defaults.
 */
#include "marovextestmain.h"
#include "configlink.h"
#include "configmanager.h"
#include "globalstate.h"
#include "httpservice.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "qmlserverwatch.h"
#include "quickitems.h"
#include "rpcdispatcher.h"
#include "rpcfaults.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <memory>

using nlohmann::json;

// The serial port, input, output and Modbus pages opened by name from the
// menu manager, driven by clicks on their items against the simulated server
// box over HTTP.
class tst_IoSetupPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void serialPortsRead_data();
    void serialPortsRead();
    void serialPortPicks();
    void inputsList();
    void inputsListEmpty();
    void enableSwitch();
    void portAndAddress_data();
    void portAndAddress();
    void outputsList_data();
    void outputsList();
    void flagMapping();
    void valueMapping();
    void modbusColours_data();
    void modbusColours();
    void modbusApply_data();
    void modbusApply();
    // Last: the answers the box held back leave its HTTP service slow for a while.
    void heldWriteLeavesTheCheckmark();

private:
    QQuickItem *open(const QString &name);
    QQuickItem *find(const QString &name) const { return findQuickItem(m_view, name); }
    void click(const QString &name, qreal atX = 0.5);
    // Waits until no web API request is pending, so the box has handled every write before the
    // call log or config is read.
    void settle() { QTRY_COMPARE(m_webApi.pending(), 0); }
    QStringList writes();
    // The writes in a fixed order: the page sends each write on a request of
    // its own, and the box may take two of them in either order.
    QStringList sortedWrites()
    {
        QStringList result = writes();
        result.sort();
        return result;
    }
    // Reads one member of the box's configuration through the simulation and returns it by value.
    json config(const char *member)
    {
        return m_sim.get<json>([member](ServerBoxSim &sim) { return sim.rpc()->config()[member]; });
    }
    void setConfig(const char *member, const json &value)
    {
        // The lambda captures member and value by value, so the JSON stays valid wherever the
        // simulation runs it.
        m_sim.run([member, value](ServerBoxSim &sim) { sim.rpc()->config()[member] = value; });
    }
    void holdHttp(bool hold)
    {
        RpcFaults::holdHttp(m_sim, hold);
    }
    // A checkmark counts as on when its image source contains "checkmarkon"; a missing item counts
    // as off.
    bool checked(const QString &name) const
    {
        QQuickItem *mark = find(name);
        return mark && mark->property("source").toUrl().toString().contains(QLatin1String("checkmarkon"));
    }
    QColor fieldColor(const QString &input) const
    {
        // The colour of the child named field inside the given input item.
        return findQuickItem(find(input), QStringLiteral("field"))->property("color").value<QColor>();
    }

    // The simulated box; get and run hand it a lambda, and get returns the lambda's result.
    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QStackedWidget> m_stack;
    // Tracks the pages' web API connection and the number of requests still pending.
    WebApiWatch m_webApi;
    // The quick widget of the page opened last; it belongs to the scroll area on the stack, not to
    // the test.
    QQuickWidget *m_view = nullptr;
    // The box's whole configuration as read right after it started, used both to reset members and
    // as the expected value after rejected input.
    json m_defaults;
};

void tst_IoSetupPages::initTestCase()
{
    // Test mode keeps standard paths and settings apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_iosetuppages"));
    TestServerBox::useTestPorts();
    initMarovexShellResources();
    registerMarovexQmlTypes();
    const QHostAddress address = TestAddress::host(TestAddress::IoSetupPages);
    QVERIFY(m_sim.start(address, TestServerBox::options()));
    // Taken before any test changes the configuration; init restores members from this snapshot.
    m_defaults = m_sim.get<json>([](ServerBoxSim &sim) { return sim.rpc()->config(); });

    QVERIFY(connectConfigLink(m_link, address));

    m_engine = std::make_unique<QQmlEngine>();
    MenuManager::instance()->setEngine(m_engine.get());
    m_stack = std::make_unique<QStackedWidget>();
    // Index 0 is a plain widget standing for the dashboard, so pushed pages sit above it.
    m_stack->addWidget(new QWidget); // the dashboard
    MenuManager::instance()->setPageStack(m_stack.get());

    // The watch uses the same engine as the pages, and no test starts until it reports connected.
    QVERIFY(m_webApi.start(m_engine.get()));
    QTRY_VERIFY(m_webApi.connected());
}

void tst_IoSetupPages::cleanupTestCase()
{
    MenuManager::instance()->closeAll();
    // closeAll leaves the pages for deferred deletion; delivering DeferredDelete now destroys them
    // while the stack and engine still exist, before those are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MenuManager::instance()->reset();
    m_stack.reset();
    m_webApi.stop();
    m_engine.reset();
    m_link.reset();
}

void tst_IoSetupPages::init()
{
    // Released first so that requests a held test left behind can complete; settle then waits for
    // them.
    holdHttp(false);
    settle();
    GlobalState::instance()->setFeatures({});
    // Only these three members are reset; any other member keeps what an earlier test wrote.
    for (const char *member : {"q9Ports", "inputConfig", "outputConfig"})
        setConfig(member, m_defaults[member]);
    // Faults and the call log are cleared last, so requests finished during settle do not show up
    // in writes().
    m_sim.run([](ServerBoxSim &sim) {
        sim.rpc()->dispatcher()->clearFaults();
        sim.rpc()->dispatcher()->clearCalls();
    });
}

// Closes every page and deletes it at once, pushes the named page, and takes the quick widget out
// of the scroll area the stack now shows. Returns null when the current widget is not such a
// scroll area or the QML did not load. The stack and view are sized 1100 by 600 and events are
// processed once, so the layout exists before items are looked up.
QQuickItem *tst_IoSetupPages::open(const QString &name)
{
    MenuManager::instance()->closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MenuManager::instance()->pushPage(name);
    auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
    m_view = area ? qobject_cast<QQuickWidget *>(area->widget()) : nullptr;
    if (!m_view || !m_view->rootObject())
        return nullptr;
    m_stack->resize(1100, 600);
    m_stack->show();
    m_view->resize(1100, 600);
    QCoreApplication::processEvents();
    return m_view->rootObject();
}

void tst_IoSetupPages::click(const QString &name, qreal atX)
{
    QQuickItem *item = find(name);
    // Fails with the missing item's name as the message.
    QVERIFY2(item, qPrintable(name));
    clickQuickItem(m_view, item, atX);
}

// The writes received, as "method params".
QStringList tst_IoSetupPages::writes()
{
    // Settles first so writes still in flight are counted; calls whose method does not start with
    // "write" are left out.
    settle();
    const auto calls
        = m_sim.get<QVector<RpcDispatcher::Call>>([](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
    QStringList result;
    for (const RpcDispatcher::Call &call : calls) {
        if (call.method.startsWith(QLatin1String("write")))
            result << call.method + QLatin1Char(' ') + QString::fromStdString(call.params.dump());
    }
    return result;
}

void tst_IoSetupPages::serialPortsRead_data()
{
    // ports is the q9Ports member as stored on the box, from port number to mode code; index1 and
    // index2 are the combo rows the page should show for them, 0 for a code neither list offers.
    QTest::addColumn<QByteArray>("ports");
    QTest::addColumn<int>("index1");
    QTest::addColumn<int>("index2");
    QTest::newRow("Seatalk, B&G Fastnet") << QByteArray(R"({"1":4,"2":1})") << 1 << 1;
    QTest::newRow("NMEA0183-HS on both") << QByteArray(R"({"1":6,"2":2})") << 3 << 2;
    QTest::newRow("not in the lists") << QByteArray(R"({"1":2,"2":5})") << 0 << 0;
}

void tst_IoSetupPages::serialPortsRead()
{
    QFETCH(QByteArray, ports);
    QFETCH(int, index1);
    QFETCH(int, index2);
    // Written to the box before the page opens, so the page reads it on load.
    setConfig("q9Ports", json::parse(ports.toStdString()));
    QVERIFY(open(QStringLiteral("iosetup/SerialPortsPage.qml")));
    settle();
    QTRY_COMPARE(find(QStringLiteral("port1Mode"))->property("currentIndex").toInt(), index1);
    QTRY_COMPARE(find(QStringLiteral("port2Mode"))->property("currentIndex").toInt(), index2);
    // Reading the ports must not write anything back.
    QVERIFY(writes().isEmpty());
}

void tst_IoSetupPages::serialPortPicks()
{
    QVERIFY(open(QStringLiteral("iosetup/SerialPortsPage.qml")));
    settle();
    QQuickItem *port1 = find(QStringLiteral("port1Mode"));
    QQuickItem *port2 = find(QStringLiteral("port2Mode"));
    // With the default configuration port 1 shows row 1.
    QTRY_COMPARE(port1->property("currentIndex").toInt(), 1);

    // Invoking activated stands for a user pick; row 2 of port 1 stores mode 5 on the box.
    QMetaObject::invokeMethod(port1, "activated", Q_ARG(int, 2)); // Nexus FDX
    QTRY_COMPARE(port1->property("currentIndex").toInt(), 2);
    QCOMPARE(config("q9Ports")["1"], json(5));
    // The item already shown is written again.
    QMetaObject::invokeMethod(port2, "activated", Q_ARG(int, 1));
    QCOMPARE(writes(), (QStringList {R"(writeQ9PortMode {"mode":5,"portNr":1})",
                                     R"(writeQ9PortMode {"mode":1,"portNr":2})"}));

    // Not taken yet: the box shows what the server holds.
    holdHttp(true);
    QMetaObject::invokeMethod(port2, "activated", Q_ARG(int, 2));
    // While the answer is held, the combo stays at the server's row 1 instead of the picked row 2.
    QCOMPARE(port2->property("currentIndex").toInt(), 1);
    holdHttp(false);
    // Once released, the reply arrives and the combo moves to row 2, matching mode 2 stored for
    // port 2.
    QTRY_COMPARE(port2->property("currentIndex").toInt(), 2);
    QCOMPARE(config("q9Ports")["2"], json(2));
}

void tst_IoSetupPages::inputsList()
{
    QQuickItem *page = open(QStringLiteral("iosetup/InputsPage.qml"));
    QVERIFY(page);
    QTRY_VERIFY(page->property("tableRead").toBool());
    // Neither Modbus nor static interfaces, in the table's order.
    QTRY_VERIFY(find(QStringLiteral("interface_NMEA0183-TCP")));
    QVERIFY(find(QStringLiteral("interface_NMEA0183-UDP")));
    QVERIFY(!find(QStringLiteral("interface_NMEA2000")));
    QVERIFY(!find(QStringLiteral("interface_Modbus-Engine")));
    // The first listed interface is selected on load, and its address field is shown.
    QCOMPARE(page->property("selectedIF").toString(), QStringLiteral("NMEA0183-TCP"));
    QCOMPARE(find(QStringLiteral("address"))->property("text").toString(), QStringLiteral("192.168.1.20"));
    QVERIFY(find(QStringLiteral("address"))->isVisible());

    click(QStringLiteral("interface_NMEA0183-UDP"), 0.2);
    QCOMPARE(page->property("selectedIF").toString(), QStringLiteral("NMEA0183-UDP"));
    // The UDP interface hides the address field and shows only a port.
    QVERIFY(!find(QStringLiteral("address"))->isVisible());
    QCOMPARE(find(QStringLiteral("port"))->property("text").toString(), QStringLiteral("10110"));
    // Selecting interfaces writes nothing.
    QVERIFY(writes().isEmpty());
}

void tst_IoSetupPages::inputsListEmpty()
{
    // Only a Modbus and a static interface are left, and the inputs page lists neither, so the
    // list is empty and nothing is selected.
    setConfig("inputConfig", {{"Modbus-A", {{"Name", "A"}, {"Enabled", true}}},
                              {"CAN", {{"Name", "CAN"}, {"Static", true}, {"Description", "fixed"}}}});
    LogCapture log;
    QQuickItem *page = open(QStringLiteral("iosetup/InputsPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    QCOMPARE(page->property("interfaceModel").value<QObject *>()->property("count").toInt(), 0);
    QCOMPARE(page->property("selectedIF").toString(), QString());
    QCOMPARE(find(QStringLiteral("description"))->property("text").toString(), QString());
    QVERIFY(!find(QStringLiteral("port"))->isVisible());
    // Every captured warning has to be the platform's propagateSizeHints line; any other warning
    // fails with its text.
    for (const QString &line : log.warnings())
        QVERIFY2(line.contains(QLatin1String("propagateSizeHints")), qPrintable(line)); // the platform's own
}

void tst_IoSetupPages::enableSwitch()
{
    QQuickItem *page = open(QStringLiteral("iosetup/InputsPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    QTRY_VERIFY(checked(QStringLiteral("check_NMEA0183-UDP")));
    // Clicking the mark writes Enabled false and also selects that interface.
    click(QStringLiteral("check_NMEA0183-UDP"));
    QTRY_VERIFY(!checked(QStringLiteral("check_NMEA0183-UDP")));
    QCOMPARE(page->property("selectedIF").toString(), QStringLiteral("NMEA0183-UDP"));
    QCOMPARE(writes(), QStringList {R"(writeInputConfig {"interface":"NMEA0183-UDP","name":"Enabled","value":false})"});
    QCOMPARE(config("inputConfig")["NMEA0183-UDP"]["Enabled"], json(false));

    // Reopening reads the table from the box again, so the unchecked mark reflects the stored
    // value.
    page = open(QStringLiteral("iosetup/InputsPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    QVERIFY(!checked(QStringLiteral("check_NMEA0183-UDP")));
}

void tst_IoSetupPages::heldWriteLeavesTheCheckmark()
{
    QQuickItem *page = open(QStringLiteral("iosetup/MappingPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    QTRY_VERIFY(checked(QStringLiteral("check_NMEA0183-UDP")));
    // Held before the click, so the write reaches the box but its answer does not.
    holdHttp(true);
    click(QStringLiteral("check_NMEA0183-UDP"));
    // The server has the write and holds its answer (for less than the
    // client's time-out).
    QTRY_VERIFY(m_sim.get<bool>([](ServerBoxSim &sim) {
        const auto calls = sim.rpc()->dispatcher()->calls();
        return std::any_of(calls.cbegin(), calls.cend(), [](const RpcDispatcher::Call &call) {
            return call.method == QLatin1String("writeOutputConfig");
        });
    }));
    // Without the answer the mark keeps its old state; it flips only once the reply arrives.
    QVERIFY(checked(QStringLiteral("check_NMEA0183-UDP")));
    holdHttp(false);
    QTRY_VERIFY(!checked(QStringLiteral("check_NMEA0183-UDP")));
    QCOMPARE(config("outputConfig")["NMEA0183-UDP"]["Enabled"], json(false));
    // The mapping rows follow the switch: grey while off.
    QTRY_COMPARE(find(QStringLiteral("mapping_HDG"))->property("color").value<QColor>(), QColor("grey"));
}

void tst_IoSetupPages::portAndAddress_data()
{
    // addressOk and portOk say whether each field should pass the check, shown in black, or fail
    // it, shown in red; for example the port 0499 fails while 500 and 65535 pass.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("addressOk");
    QTest::addColumn<bool>("portOk");
    QTest::newRow("0499") << "192.168.1.20" << "0499" << true << false;
    QTest::newRow("65535") << "192.168.1.21" << "65535" << true << true;
    QTest::newRow("500") << "10.0.0.5" << "500" << true << true;
    QTest::newRow("999.999.999.999") << "999.999.999.999" << "10110" << false << true;
    QTest::newRow("192.168.1.") << "192.168.1." << "10110" << false << true;
}

void tst_IoSetupPages::portAndAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, addressOk);
    QFETCH(bool, portOk);
    QQuickItem *page = open(QStringLiteral("iosetup/InputsPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    // The TCP interface is selected on open, so the fields edited below belong to it.
    QCOMPARE(page->property("selectedIF").toString(), QStringLiteral("NMEA0183-TCP"));
    find(QStringLiteral("address"))->setProperty("text", address);
    find(QStringLiteral("port"))->setProperty("text", port);
    click(QStringLiteral("apply"));
    QCOMPARE(fieldColor(QStringLiteral("port")), QColor(portOk ? "black" : "red"));
    QCOMPARE(fieldColor(QStringLiteral("address")), QColor(addressOk ? "black" : "red"));
    // Any invalid field blocks both writes and leaves the stored interface equal to its default.
    if (!addressOk || !portOk) {
        QVERIFY(writes().isEmpty());
        QCOMPARE(config("inputConfig")["NMEA0183-TCP"], m_defaults["inputConfig"]["NMEA0183-TCP"]);
        return;
    }
    const int number = port.toInt();
    // Address and port go out as two requests that may arrive in either order, hence the sorted
    // list; the port text "500" is sent as the number 500, the address as a string.
    QCOMPARE(sortedWrites(), (QStringList {
                           QStringLiteral(R"(writeInputConfig {"interface":"NMEA0183-TCP","name":"Address","value":"%1"})")
                               .arg(address),
                           QStringLiteral(R"(writeInputConfig {"interface":"NMEA0183-TCP","name":"Port","value":%1})")
                               .arg(number)}));
    const json stored = config("inputConfig")["NMEA0183-TCP"];
    QCOMPARE(stored["Port"], json(number));
    QCOMPARE(stored["Address"], json(address.toStdString()));
}

void tst_IoSetupPages::outputsList_data()
{
    // features are the feature flags set on the global state; listed are the interface names the
    // page should then show. With no features three are listed, and each flag adds one.
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<QStringList>("listed");
    const QStringList always = {"Display-Values", "NMEA0183-UDP", "NMEA2000-Out"};
    QTest::newRow("no features") << QStringList() << always;
    QTest::newRow("garmin") << QStringList {"nmea2000-garmin-output"}
                            << QStringList {"Display-Values", "NMEA0183-UDP", "NMEA2000-Garmin", "NMEA2000-Out"};
    QTest::newRow("all") << QStringList {"expedition-user-output", "nmea2000-bandg-output", "nmea2000-garmin-output"}
                         << QStringList {"Display-Values", "Expedition-User-UDP", "NMEA0183-UDP", "NMEA2000-BandG",
                                         "NMEA2000-Garmin", "NMEA2000-Out"};
}

void tst_IoSetupPages::outputsList()
{
    QFETCH(QStringList, features);
    QFETCH(QStringList, listed);
    GlobalState::instance()->setFeatures(features);
    QQuickItem *page = open(QStringLiteral("iosetup/MappingPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    QTRY_VERIFY(find(QStringLiteral("interface_NMEA0183-UDP")));
    // The count guards against extra entries, and the loop below checks each known name for
    // presence or absence.
    QCOMPARE(page->property("interfaceModel").value<QObject *>()->property("count").toInt(), listed.size());
    // "undefined" is in no listed set, so no interface item may carry that name.
    for (const char *key : {"Display-Values", "NMEA0183-UDP", "NMEA2000-Out", "Expedition-User-UDP",
                            "NMEA2000-BandG", "NMEA2000-Garmin", "undefined"}) {
        const QString name = QString::fromLatin1(key);
        QVERIFY2(bool(find(QStringLiteral("interface_") + name)) == listed.contains(name), key);
    }
    // A static output has no checkmark.
    QTRY_VERIFY(find(QStringLiteral("check_NMEA2000-Out")));
    QVERIFY(!find(QStringLiteral("check_NMEA2000-Out"))->isVisible());
    QVERIFY(find(QStringLiteral("check_NMEA0183-UDP"))->isVisible());
}

void tst_IoSetupPages::flagMapping()
{
    QQuickItem *page = open(QStringLiteral("iosetup/MappingPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    QTRY_VERIFY(find(QStringLiteral("interface_NMEA0183-UDP")));
    // Selects the UDP output, whose mapping rows are on/off flags.
    click(QStringLiteral("interface_NMEA0183-UDP"), 0.2);
    QTRY_VERIFY(find(QStringLiteral("mapping_DPT")));
    QQuickItem *dpt = find(QStringLiteral("mapping_DPT"));
    QVERIFY(!findQuickItem(dpt, QStringLiteral("mark"))->property("checked").toBool());
    // DPT was off, so clicking its row writes true.
    click(QStringLiteral("mapping_DPT"));
    QCOMPARE(writes(),
             QStringList {R"(writeOutputMap {"id":"DPT","interface":"NMEA0183-UDP","value":true})"});
    QCOMPARE(config("outputConfig")["NMEA0183-UDP"]["Mapping"]["DPT"], json(true));
    // The row's mark becomes checked once the page shows the new value.
    QTRY_VERIFY(findQuickItem(find(QStringLiteral("mapping_DPT")), QStringLiteral("mark"))->property("checked").toBool());

    // A static output's rows still toggle.
    click(QStringLiteral("interface_NMEA2000-Out"), 0.2);
    QTRY_VERIFY(find(QStringLiteral("mapping_127250")));
    click(QStringLiteral("mapping_127250"));
    // Only the last write is compared, since the earlier DPT write is still in the call log;
    // 127250 was on, so false is sent.
    QCOMPARE(writes().last(),
             QStringLiteral(R"(writeOutputMap {"id":"127250","interface":"NMEA2000-Out","value":false})"));
}

void tst_IoSetupPages::valueMapping()
{
    QQuickItem *page = open(QStringLiteral("iosetup/MappingPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    QTRY_VERIFY(find(QStringLiteral("interface_Display-Values")));
    click(QStringLiteral("interface_Display-Values"), 0.2);
    QTRY_VERIFY(find(QStringLiteral("mapping_Middle")));
    QQuickItem *middle = find(QStringLiteral("mapping_Middle"));
    // Middle has no value mapped, so its name reads "Not selected" and its mark is hidden.
    QCOMPARE(findQuickItem(middle, QStringLiteral("valueName"))->property("text").toString(),
             QStringLiteral("Not selected"));
    QVERIFY(!findQuickItem(middle, QStringLiteral("mark"))->isVisible());

    // Closed without a choice: the previous value again (none, then 103).
    QObject *picker = nullptr;
    // findChildren searches all of the page's descendants; if several carry the name, the last one
    // found is kept.
    for (QObject *child : page->findChildren<QObject *>()) {
        if (child->objectName() == QLatin1String("valuePicker"))
            picker = child;
    }
    QVERIFY(picker);
    click(QStringLiteral("mapping_Middle"));
    QTRY_VERIFY(picker->property("opened").toBool());
    // -1 stands for no value selected for Middle.
    QCOMPARE(picker->property("selectedValueID").toInt(), -1);
    QCOMPARE(page->property("selectedMapedItem").toString(), QStringLiteral("Middle"));
    // Closing with -1 still writes Middle, as null, which shows up among the sorted writes below.
    QMetaObject::invokeMethod(picker, "close");
    QTRY_VERIFY(!picker->property("opened").toBool());
    click(QStringLiteral("mapping_Top"));
    QTRY_VERIFY(picker->property("opened").toBool());
    // Top holds 103 by default; setting 112 and closing writes the new value.
    QCOMPARE(picker->property("selectedValueID").toInt(), 103);
    picker->setProperty("selectedValueID", 112);
    QMetaObject::invokeMethod(picker, "close");
    // Two writes on separate requests, so they are sorted before comparing.
    QCOMPARE(sortedWrites(),
             (QStringList {R"(writeOutputMap {"id":"Middle","interface":"Display-Values","value":null})",
                           R"(writeOutputMap {"id":"Top","interface":"Display-Values","value":112})"}));
    QCOMPARE(config("outputConfig")["Display-Values"]["Mapping"]["Top"], json(112));
}

void tst_IoSetupPages::modbusColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour"); // empty: the normal text colour
    // The normal colour is kept only for an array of objects with a numeric Address; other
    // parseable shapes turn yellow, and an empty array or text that does not parse turns red.
    QTest::newRow("array of registers") << R"([{"Address": 40001}])" << QString();
    QTest::newRow("one object") << R"({"Address": 40001})" << "yellow";
    QTest::newRow("address as text") << R"([{"Address": "40001"}])" << "yellow";
    QTest::newRow("empty array") << "[]" << "red";
    QTest::newRow("no JSON") << R"([{"Address": 40001)" << "red";
}

void tst_IoSetupPages::modbusColours()
{
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QQuickItem *page = open(QStringLiteral("iosetup/ModbusPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    QTRY_VERIFY(find(QStringLiteral("interface_Modbus-Engine")));
    QVERIFY(find(QStringLiteral("interface_Modbus-Tanks"))); // static ones too
    QVERIFY(!find(QStringLiteral("interface_NMEA0183-UDP")));
    QQuickItem *registers = find(QStringLiteral("registers"));
    QVERIFY(registers->property("text").toString().contains(QStringLiteral("\"Address\": 40001")));
    const QColor normal = registers->property("color").value<QColor>();
    // The normal colour has to differ from both marks, or rows that expect it could pass by
    // chance.
    QVERIFY(normal != QColor("red") && normal != QColor("yellow"));
    registers->setProperty("text", text);
    // Checked right after setting the text, with no wait, so the colour must follow the text
    // change at once.
    QCOMPARE(registers->property("color").value<QColor>(), colour.isEmpty() ? normal : QColor(colour));
}

void tst_IoSetupPages::modbusApply_data()
{
    QTest::addColumn<QString>("text");
    // written is the register value expected in the write, dumped compactly; a yellow single
    // object is still written, while red text writes nothing.
    QTest::addColumn<QByteArray>("written"); // empty: nothing
    QTest::newRow("array") << R"([{"Address": 40010}])" << QByteArray(R"([{"Address":40010}])");
    QTest::newRow("one object, yellow") << R"({"Address": 7})" << QByteArray(R"({"Address":7})");
    QTest::newRow("no JSON") << R"([{"Address": 4)" << QByteArray();
    QTest::newRow("empty array") << "[]" << QByteArray();
}

void tst_IoSetupPages::modbusApply()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QQuickItem *page = open(QStringLiteral("iosetup/ModbusPage.qml"));
    QTRY_VERIFY(page->property("tableRead").toBool());
    // Capture starts after loading, so only messages from the apply step are counted.
    LogCapture log;
    find(QStringLiteral("registers"))->setProperty("text", text);
    click(QStringLiteral("applyRegisters"));
    if (written.isEmpty()) {
        QVERIFY(writes().isEmpty());
        // Exactly one "JSON parse error" line per rejected apply, including for the empty array.
        QCOMPARE(log.startingWith(QStringLiteral("JSON parse error")).size(), 1);
        QCOMPARE(config("inputConfig")["Modbus-Engine"]["Registers"], m_defaults["inputConfig"]["Modbus-Engine"]["Registers"]);
        return;
    }
    // The registers value is embedded as raw JSON, not as a quoted string.
    QCOMPARE(writes(), QStringList {QStringLiteral(R"(writeInputConfig {"interface":"Modbus-Engine","name":"Registers","value":%1})")
                                        .arg(QString::fromLatin1(written))});
    QCOMPARE(config("inputConfig")["Modbus-Engine"]["Registers"], json::parse(written.toStdString()));
}

MAROVEX_TEST_MAIN(tst_IoSetupPages)
#include "tst_iosetuppages.moc"
