/*
 * Tests the event log, the trip reset and the history request by calling the box's JSON-RPC
 * dispatcher directly, with no network. Each test builds its own BoatState and JsonRpcService, and
 * where needed an EventLogService. That service registers its methods on the dispatcher before any
 * call is made.
 */
#include "boatstate.h"
#include "eventlogservice.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"

#include <QTest>

using nlohmann::json;

// The event log, the trip reset and the dashboard's history request through
// the box's JSON-RPC dispatcher.
class tst_EventLogService : public QObject
{
    Q_OBJECT
private slots:
    void latestEventsOldestFirst();
    void createEvent_data();
    void createEvent();
    void resetTrip();
    void historyWithoutInterval();
};

void tst_EventLogService::latestEventsOldestFirst()
{
    BoatState boat;
    JsonRpcService rpc(&boat);
    EventLogService log(&boat);
    log.registerMethods(rpc.dispatcher());
    // Twelve events with timestamps 1 to 12; asking for 10 gives the latest ten, oldest first, so
    // the list starts with event 3 and ends with 12.
    for (int i = 1; i <= 12; ++i)
        log.addEvent(i, QString::number(i), QStringLiteral("W"));
    const json result = rpcCall(*rpc.dispatcher(), "getEvent", {{"type", nullptr}, {"count", 10}})["result"];
    QCOMPARE(result.size(), std::size_t(10));
    QCOMPARE(result.front()["text"], json("3"));
    QCOMPARE(result.back()["timestamp"], json(12));
    // A negative count is an error.
    QVERIFY(rpcCall(*rpc.dispatcher(), "getEvent", {{"count", -1}}).contains("error"));
}

void tst_EventLogService::createEvent_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("stored");

    // Only the full event is stored; params with no data, a text or who that is not a string, or
    // params that are not an object are refused.
    QTest::newRow("event") << QByteArray(R"({"type":"debug","data":{"time":"10:00:00","text":"Tack","who":"Marovex"}})")
                           << true;
    QTest::newRow("no data") << QByteArray(R"({"type":"debug"})") << false;
    QTest::newRow("text not a string") << QByteArray(R"({"data":{"text":5}})") << false;
    QTest::newRow("who not a string") << QByteArray(R"({"data":{"text":"a","who":[]}})") << false;
    QTest::newRow("not an object") << QByteArray(R"([1])") << false;
}

void tst_EventLogService::createEvent()
{
    QFETCH(QByteArray, params);
    QFETCH(bool, stored);
    BoatState boat;
    JsonRpcService rpc(&boat);
    EventLogService log(&boat);
    // A fixed clock, so the stored timestamp is the known 4242 and not the data's time field.
    log.setClock([] { return qint64(4242); });
    log.registerMethods(rpc.dispatcher());
    const json reply = rpcCall(*rpc.dispatcher(), "createEvent", json::parse(params.toStdString()));
    QCOMPARE(reply.contains("error"), !stored);
    QCOMPARE(log.count(), stored ? 1 : 0);
    // The stored event keeps timestamp, text and who; neither type nor the data's time is part of
    // it.
    if (stored)
        QCOMPARE(log.event(0), json({{"timestamp", 4242}, {"text", "Tack"}, {"who", "Marovex"}}));
}

void tst_EventLogService::resetTrip()
{
    BoatState boat;
    JsonRpcService rpc(&boat);
    EventLogService log(&boat);
    log.registerMethods(rpc.dispatcher());
    // 103 is set too but is not among the ids the reset clears, so it must keep its 12.
    for (int id : {1339, 1340, 1343, 109, 103})
        boat.setValue(id, 12.0);
    QVERIFY(!rpcCall(*rpc.dispatcher(), "resetTripLog", nullptr).contains("error"));
    for (int id : {1339, 1340, 1343, 109})
        QCOMPARE(boat.value(id).value.toDouble(), 0.0);
    QCOMPARE(boat.value(103).value.toDouble(), 12.0);
}

void tst_EventLogService::historyWithoutInterval()
{
    BoatState boat;
    QVERIFY(boat.loadScenario(R"({"values":[{"id": 112, "value": 7}]})"));
    JsonRpcService rpc(&boat);
    // Without an interval the history repeats the current value range times, so range 3 gives
    // three 7s; an explicit interval of 0 is an error.
    const json reply = rpcCall(*rpc.dispatcher(), "getHistoryData", {{"dataID", 112}, {"range", 3}});
    QCOMPARE(reply["result"]["112"], json({7.0, 7.0, 7.0}));
    QVERIFY(rpcCall(*rpc.dispatcher(), "getHistoryData", {{"dataID", 112}, {"range", 3}, {"interval", 0}})
                .contains("error"));
}

QTEST_APPLESS_MAIN(tst_EventLogService)
#include "tst_eventlogservice.moc"
