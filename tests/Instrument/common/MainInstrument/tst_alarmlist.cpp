/*
 * Drives an AlarmList element against the simulated server box. Each case scripts the "AlarmState"
 * runtime data, and in some cases faults or delays on server methods. It places the list on the
 * instrument root, runs polls, then compares two things: the calls the dispatcher recorded,
 * written as "method params" lines, and the texts the face shows. initTestCase starts the
 * simulator once and points the server interface at it. init empties the recorded calls, faults,
 * log and alarm state, so a case's call list starts empty. settle() judges that a poll's chain of
 * lookups is over when the call count stops moving.
 */
#include "alarmlist.h"
#include "backlightservice.h"
#include "buttonservice.h"
#include "background.h"
#include "elementfixture.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlProperty>
#include <QTest>
#include <QTimer>

#include <memory>

using ElementFixture::ElementHost;

using Fault = RpcDispatcher::Fault;

namespace {

// One server call as the simulated server box received it: the method and
// its parameters in compact JSON.
QString describe(const RpcDispatcher::Call &call)
{
    return call.method + QLatin1Char(' ') + QString::fromStdString(call.params.dump());
}

// The line describe() gives for a poll of the alarm state; with valueCall and buttonCall a whole
// exchange compares as one list of strings.
const QString stateCall = QStringLiteral("getRuntimeData {\"name\":\"AlarmState\"}");

QString valueCall(const char *id)
{
    // For example valueCall("106") gives getValueConfig {"valueID":"106"}; the cases pass the id
    // without its "#".
    return QStringLiteral("getValueConfig {\"valueID\":\"%1\"}").arg(QLatin1String(id));
}

QString buttonCall(const char *id)
{
    return QStringLiteral("getButtonConfig {\"buttonID\":\"%1\"}").arg(QLatin1String(id));
}

// Calls a function whenever a property of a QML object changes.
class ChangeWatcher : public QObject
{
    Q_OBJECT
public:
    ChangeWatcher(QObject *object, const char *property, std::function<void()> onChange)
        : m_onChange(std::move(onChange))
    {
        // The notify signal of the named property is tied to changed(), so the callback runs
        // inside the emission, while the element is between steps.
        QQmlProperty(object, QString::fromLatin1(property)).connectNotifySignal(this, SLOT(changed()));
    }

public slots:
    void changed() { m_onChange(); }

private:
    std::function<void()> m_onChange;
};

} // namespace

// The alarm list element against a scripted "AlarmState" of the simulated
// server box, over the JSON-RPC server interface.
class tst_AlarmList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namesNewAlarmsInOrderOneLookupPerTurn();
    void texts_data();
    void texts();
    void onlyNewIdsAreLookedUpAndGoneOnesRemoved();
    void listedTwiceIsLookedUpTwiceAndShownOnce();
    void badEntriesAreIgnored();
    void failedCalls();
    void hiddenMakesNoCalls();
    void configureStartsAfresh();
    void pollsPeriodically();
    void oneCallAtATime();
    void face();

private:
    // A new list with its face; show() places it as the view does.
    std::unique_ptr<AlarmList> makeList(int pollMs = 3600 * 1000);
    void show(const ElementConfig &config = {}, bool visible = true)
    {
        m_host->show(*m_list, config, QSize(400, 300), Night, visible);
    }
    // What "AlarmState" reports from now on.
    void setAlarmState(const QJsonArray &ids);
    QStringList calls();
    QStringList shown() const { return m_list->item()->property("alarms").toStringList(); }
    // One poll, and every lookup it starts.
    void poll();
    void settle();

    SimThread m_sim;
    // Each suite has its own simulator address, taken from TestAddress.
    const QHostAddress m_address {TestAddress::host(TestAddress::AlarmList)};
    std::unique_ptr<ServerInterface> m_server;
    std::unique_ptr<ElementHost> m_host;
    // Made once in initTestCase so that every log line of the cases is captured; init clears it.
    std::unique_ptr<LogCapture> m_log;
    // Dropped in cleanup(), so each case starts with no list.
    std::unique_ptr<AlarmList> m_list;
};

void tst_AlarmList::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    // The test ports are chosen before the simulator starts.
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    // Button "7" has a description; "#12345" has an empty one, so the texts case expects its id to
    // be shown instead.
    m_sim.run([](ServerBoxSim &sim) {
        sim.buttons()->setButtonConfig("7", {{"Description", "Fire in the engine room"}});
        sim.buttons()->setButtonConfig("#12345", {{"Description", ""}});
    });
    m_server = std::make_unique<ServerInterface>(0);
    ServerInterface::setServerAddress(m_address);
    m_host = std::make_unique<ElementHost>();
    QVERIFY(m_host->root());
}

void tst_AlarmList::init()
{
    m_log->clear();
    // Button configs are not reset here; a case that changes one sets it back itself.
    m_sim.run([](ServerBoxSim &sim) {
        sim.rpc()->dispatcher()->clearFaults();
        sim.rpc()->dispatcher()->clearCalls();
        sim.backlight()->setAlarmState({});
    });
}

void tst_AlarmList::cleanup()
{
    m_list.reset();
}

// The default interval of one hour keeps the timer from firing during a case, so polls come only
// from configure or from poll(). Returns null when no face could be made; each case checks this
// with QVERIFY.
std::unique_ptr<AlarmList> tst_AlarmList::makeList(int pollMs)
{
    auto list = std::make_unique<AlarmList>();
    if (!m_host->create(*list))
        return nullptr;
    list->setPollInterval(pollMs);
    return list;
}

void tst_AlarmList::setAlarmState(const QJsonArray &ids)
{
    // The ids are copied into the lambda that runs in the simulator.
    m_sim.run([ids](ServerBoxSim &sim) { sim.backlight()->setAlarmState(ids); });
}

QStringList tst_AlarmList::calls()
{
    // The recorded calls are read inside the simulator and rendered one line each by describe().
    const auto received = m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
    QStringList lines;
    for (const RpcDispatcher::Call &call : received)
        lines << describe(call);
    return lines;
}

void tst_AlarmList::settle()
{
    // Every step is a zero-delay single shot: a few event-loop turns in which
    // nothing is called any more mean the element is done.
    int quiet = 0;
    int last = -1;
    // Trace: counts 3,3,3,3,3,3 give quiet 0 (last was -1), then 1 to 5, so at least six turns run
    // before it returns.
    while (quiet < 5) {
        QCoreApplication::processEvents();
        const int now = calls().size();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

void tst_AlarmList::poll()
{
    // The slot is called by name, as the poll timer would call it; settle() then lets the lookups
    // it queues run.
    QMetaObject::invokeMethod(m_list.get(), "populateAlarms");
    settle();
}

void tst_AlarmList::namesNewAlarmsInOrderOneLookupPerTurn()
{
    setAlarmState({"7", "#106"});
    m_list = makeList();
    QVERIFY(m_list);

    // A marker queued when the first text arrives runs before the second
    // lookup, in the test's own turn of the event loop (not in the wait of a
    // call): the lookups take turns of the event loop.
    bool markerRan = false;
    int markerLoopLevel = -1;
    QStringList callsAtSecondText;
    bool markerRanBeforeSecondText = false;
    const ChangeWatcher watcher(m_list->item(), "alarms", [&] {
        // The marker is queued when the first text arrives; if lookups ran inside a waiting call,
        // it would run there or after the second lookup.
        if (shown().size() == 1)
            QTimer::singleShot(0, this, [&] {
                markerRan = true;
                // Level 0 is the test's own processEvents; a nested event loop would give 1 or
                // more.
                markerLoopLevel = QThread::currentThread()->loopLevel();
            });
        if (shown().size() == 2) {
            markerRanBeforeSecondText = markerRan;
            // Three calls by then: the state and both lookups.
            callsAtSecondText = calls();
        }
    });
    show({{QStringLiteral("Element"), QStringLiteral("AlarmList")}});
    QVERIFY(calls().isEmpty()); // the first poll follows at once, not within configure
    settle();

    // Lookups follow the order in "AlarmState", while the shown texts are sorted by id.
    QCOMPARE(calls(), (QStringList {stateCall, buttonCall("7"), valueCall("106")}));
    QVERIFY(markerRanBeforeSecondText);
    QCOMPARE(markerLoopLevel, 0);
    QCOMPARE(callsAtSecondText.size(), 3);
    // Ordered by id: "#106" before "7".
    QCOMPARE(shown(), (QStringList {"Depth", "Fire in the engine room"}));
    QCOMPARE(m_log->startingWith(QStringLiteral("Adding general alarm")),
             QStringList {QStringLiteral("Adding general alarm \"7\"")});
    QCOMPARE(m_log->startingWith(QStringLiteral("Adding value alarm")),
             QStringList {QStringLiteral("Adding value alarm \"#106\"")});
}

void tst_AlarmList::texts_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("text");

    // The rows cover the split between value and general alarms. Up to five characters starting
    // with "#" is a value alarm, looked up without the "#". Six characters is a general alarm,
    // looked up whole. An id without a name shows as "Value " plus the id, or as the bare id.
    QTest::newRow("value alarm") << "#106" << valueCall("106") << "Depth";
    QTest::newRow("value without a name") << "#12" << valueCall("12") << "Value #12";
    QTest::newRow("5 characters is a value alarm") << "#1234" << valueCall("1234") << "Value #1234";
    QTest::newRow("6 characters is a general alarm") << "#12345" << buttonCall("#12345") << "#12345";
    QTest::newRow("general alarm") << "2" << buttonCall("2") << "Bilge pump running";
    QTest::newRow("unknown button") << "fire" << buttonCall("fire") << "fire";
    // A lone "#" still asks for a value config, with an empty valueID.
    QTest::newRow("a lone #") << "#" << valueCall("") << "Value #";
}

void tst_AlarmList::texts()
{
    QFETCH(QString, id);
    QFETCH(QString, call);
    QFETCH(QString, text);

    m_list = makeList();
    QVERIFY(m_list);
    show();
    settle();
    setAlarmState({id});
    poll();
    // Two state calls: the first poll after show(), against the empty state set in init, then this
    // poll().
    QCOMPARE(calls(), (QStringList {stateCall, stateCall, call}));
    QCOMPARE(shown(), QStringList {text});
    // isValueAlarm must agree with the method the list actually called.
    QCOMPARE(AlarmList::isValueAlarm(id), call.startsWith(QLatin1String("getValueConfig")));
}

void tst_AlarmList::onlyNewIdsAreLookedUpAndGoneOnesRemoved()
{
    setAlarmState({"#106", "2"});
    m_list = makeList();
    QVERIFY(m_list);
    show();
    settle();
    QCOMPARE(shown(), (QStringList {"Depth", "Bilge pump running"}));

    setAlarmState({"2"});
    poll(); // #106 went away
    // mid(3) skips the state call and the two lookups of the first settle.
    QCOMPARE(calls().mid(3), QStringList {stateCall});
    QCOMPARE(shown(), QStringList {"Bilge pump running"});
    QCOMPARE(m_log->startingWith(QStringLiteral("Removing alarm from list")),
             QStringList {QStringLiteral("Removing alarm from list \"#106\"")});

    setAlarmState({"2", "#106"});
    poll(); // #106 is back: looked up again, 2 is not
    // Only the returning "#106" is looked up again; "2" stays known.
    QCOMPARE(calls().mid(4), (QStringList {stateCall, valueCall("106")}));
    QCOMPARE(shown(), (QStringList {"Depth", "Bilge pump running"}));

    setAlarmState({});
    poll(); // no alarms
    QCOMPARE(calls().mid(6), QStringList {stateCall});
    QCOMPARE(shown(), QStringList());
    QVERIFY(m_list->item()->findChild<QQuickItem *>(QStringLiteral("noAlarms"))->isVisible());
}

void tst_AlarmList::listedTwiceIsLookedUpTwiceAndShownOnce()
{
    setAlarmState({"7", "7"});
    m_list = makeList();
    QVERIFY(m_list);
    show();
    settle();
    QCOMPARE(calls(), (QStringList {stateCall, buttonCall("7"), buttonCall("7")}));
    QCOMPARE(shown(), QStringList {"Fire in the engine room"});
}

void tst_AlarmList::badEntriesAreIgnored()
{
    // An empty string, null, an object, an array and the number 2; only the number yields an id,
    // "2".
    setAlarmState({"", QJsonValue::Null, QJsonObject {{"id", "7"}}, QJsonArray {"2"}, 2});
    m_list = makeList();
    QVERIFY(m_list);
    show();
    settle();
    // A number is taken as its text; empty and structured entries are left out.
    QCOMPARE(calls(), (QStringList {stateCall, buttonCall("2")}));
    QCOMPARE(shown(), QStringList {"Bilge pump running"});

    // A reply that is no list counts as no alarms, with a log line.
    m_sim.run([](ServerBoxSim &sim) {
        Fault fault;
        fault.kind = Fault::Result;
        // The reply to getRuntimeData becomes an object instead of a list.
        fault.result = {{"#106", true}};
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getRuntimeData"), fault);
    });
    poll();
    QCOMPARE(shown(), QStringList());
    QVERIFY(!m_log->startingWith(QStringLiteral("AlarmList: \"AlarmState\" is not a list")).isEmpty());
}

void tst_AlarmList::failedCalls()
{
    setAlarmState({"#106", "2"});
    m_list = makeList();
    QVERIFY(m_list);
    Fault fault;
    fault.kind = Fault::ErrorObject;
    m_sim.run([fault](ServerBoxSim &sim) {
        // Both lookup methods answer with an error object.
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getValueConfig"), fault);
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getButtonConfig"), fault);
    });
    show();
    settle();
    // Shown in either case: "Value " and the id, or the id itself.
    QCOMPARE(shown(), (QStringList {"Value #106", "2"}));

    // A failed poll removes every shown alarm until a later poll succeeds.
    m_sim.run([fault](ServerBoxSim &sim) {
        // Faults are cleared first so that only the state poll fails.
        sim.rpc()->dispatcher()->clearFaults();
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getRuntimeData"), fault);
    });
    poll();
    QCOMPARE(shown(), QStringList());
    QVERIFY(m_list->item()->findChild<QQuickItem *>(QStringLiteral("noAlarms"))->isVisible());
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearFaults(); });
    // The list was emptied, so this poll looks up both alarms again.
    poll();
    QCOMPARE(shown(), (QStringList {"Depth", "Bilge pump running"}));
}

void tst_AlarmList::hiddenMakesNoCalls()
{
    setAlarmState({"#106", "2"});
    m_list = makeList();
    QVERIFY(m_list);
    // Hidden from the start: neither the first poll nor an explicit one reaches the server.
    show({}, false);
    settle();
    poll();
    QVERIFY(calls().isEmpty());

    // Hidden between two lookups: the rest waits for a poll while shown.
    m_list->item()->setVisible(true);
    // The list hides itself when its first text arrives, between the two lookups.
    const ChangeWatcher watcher(m_list->item(), "alarms", [&] {
        if (shown().size() == 1)
            m_list->item()->setVisible(false);
    });
    poll();
    QCOMPARE(calls(), (QStringList {stateCall, valueCall("106")}));
    QCOMPARE(shown(), QStringList {"Depth"});
    // A poll while hidden makes no call, not even the state call.
    poll();
    QCOMPARE(calls().size(), 2);

    m_list->item()->setVisible(true);
    poll();
    // Shown again, only "2" is looked up; "#106" is kept from before.
    QCOMPARE(calls().mid(2), (QStringList {stateCall, buttonCall("2")}));
    QCOMPARE(shown(), (QStringList {"Depth", "Bilge pump running"}));
}

void tst_AlarmList::configureStartsAfresh()
{
    setAlarmState({"#106", "2"});
    m_list = makeList();
    QVERIFY(m_list);
    show();
    settle();
    QCOMPARE(shown().size(), 2);

    // Configuring again clears the texts at once and looks up every alarm anew.
    show({{QStringLiteral("Element"), QStringLiteral("AlarmList")}});
    QCOMPARE(shown(), QStringList()); // cleared at once
    settle();
    QCOMPARE(calls().mid(3), (QStringList {stateCall, valueCall("106"), buttonCall("2")}));
    QCOMPARE(shown().size(), 2);
}

void tst_AlarmList::pollsPeriodically()
{
    {
        // A list with no face: the timer belongs to it and runs only after configure, repeating at
        // 1500 ms.
        AlarmList list;
        QVERIFY(!list.pollTimer()->isActive());
        QCOMPARE(list.pollTimer()->parent(), &list);
        list.configure({}, 1.0);
        QVERIFY(list.pollTimer()->isActive());
        QVERIFY(!list.pollTimer()->isSingleShot());
        QCOMPARE(list.pollTimer()->interval(), AlarmList::PollIntervalMs);
        QCOMPARE(AlarmList::PollIntervalMs, 1500);
    }
    m_list = makeList(20);
    QVERIFY(m_list);
    show();
    // At 20 ms the timer alone brings the state calls; init left the state empty, so no lookup
    // follows.
    QTRY_VERIFY(calls().count(stateCall) >= 4);
    QCOMPARE(calls().count(stateCall), calls().size()); // nothing to look up
}

void tst_AlarmList::oneCallAtATime()
{
    // The wait for a reply runs the event loop, and the poll timer with it:
    // no poll starts while a lookup waits.
    setAlarmState({"#106"});
    m_sim.run([](ServerBoxSim &sim) {
        Fault slow;
        slow.kind = Fault::Delay;
        // With getValueConfig held for 300 ms, about fifteen 20 ms timer ticks pass while the
        // lookup waits.
        slow.delayMs = 300;
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getValueConfig"), slow);
    });
    m_list = makeList(20);
    QVERIFY(m_list);
    QStringList callsWhenNamed;
    const ChangeWatcher watcher(m_list->item(), "alarms", [&] {
        if (!shown().isEmpty())
            callsWhenNamed = calls();
    });
    show();
    QTRY_COMPARE(shown(), QStringList {"Depth"});
    // Had a tick started a poll during the wait, a second state call would sit between these two.
    QCOMPARE(callsWhenNamed, (QStringList {stateCall, valueCall("106")}));
}

void tst_AlarmList::face()
{
    setAlarmState({"7", "2"});
    m_sim.run([](ServerBoxSim &sim) {
        sim.buttons()->setButtonConfig("7", {{"Description", "<b>Fire</b> & smoke"}});
    });
    m_list = makeList();
    QVERIFY(m_list);
    QQuickItem *item = m_list->item();
    QCOMPARE(item->findChild<QQuickItem *>(QStringLiteral("title"))->property("text").toString(),
             QStringLiteral("Active Alarms"));
    // Before any poll the face shows its no-alarms text.
    QVERIFY(item->findChild<QQuickItem *>(QStringLiteral("noAlarms"))->isVisible());
    show();
    settle();
    m_sim.run([](ServerBoxSim &sim) {
        // Puts back the description set in initTestCase, as init leaves button configs alone.
        sim.buttons()->setButtonConfig("7", {{"Description", "Fire in the engine room"}});
    });
    QVERIFY(!item->findChild<QQuickItem *>(QStringLiteral("noAlarms"))->isVisible());

    // Server texts are shown as they are, never as markup.
    const QQuickItem *list = item->findChild<QQuickItem *>(QStringLiteral("list"));
    // Rows are taken from the list's content item by object name, skipping the other children
    // there.
    const auto rowItems = [list] {
        QList<QQuickItem *> found;
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (child->objectName() == QLatin1String("alarm"))
                found << child;
        return found;
    };
    // The rows are made by the view, possibly after the texts change, so this waits for them.
    QTRY_COMPARE(rowItems().size(), 2);
    QList<QQuickItem *> rows = rowItems();
    // Child order need not match on-screen order, so the rows are sorted by their y position.
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    // Sorted by id, "2" comes before "7".
    QCOMPARE(rows[0]->property("text").toString(), QStringLiteral("Bilge pump running"));
    QCOMPARE(rows[1]->property("text").toString(), QStringLiteral("<b>Fire</b> & smoke"));
    for (const QQuickItem *row : qAsConst(rows)) {
        QCOMPARE(row->property("textFormat").toInt(), 0); // Text.PlainText
        QCOMPARE(row->property("color").value<QColor>(), QColor(QStringLiteral("#FF2626")));
    }

    // Day mode turns the title text black and the alarm rows a darker red.
    m_list->setBackground(Day);
    QCOMPARE(item->property("textColor").value<QColor>(), QColor(Qt::black));
    QCOMPARE(rows[0]->property("color").value<QColor>(), QColor(QStringLiteral("#AA0000")));
}

QTEST_MAIN(tst_AlarmList)
#include "tst_alarmlist.moc"
