/*
 * Checks RpcDispatcher, which turns one JSON-RPC request given as bytes into the reply bytes.
 * Every expected reply is exact text with its keys in alphabetical order, so the comparisons
 * depend on how the dispatcher writes its JSON, not only on the values. init resets the shared
 * dispatcher before each test function. setFault changes a method's replies for a counted number
 * of calls. process returns the body together with a delay, and handle returns only the body.
 * calls() lists the requests that reached method dispatch.
 */
#include "jsoncompare.h"
#include "rpcdispatcher.h"

#include <QTest>

using nlohmann::json;
using Fault = RpcDispatcher::Fault;

class tst_RpcDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void replies_data();
    void replies();
    void notificationsGetNoBody();
    void faultsCountDown();
    void callRecord();

private:
    // One dispatcher serves every test function; init clears only faults and the call record, so
    // methods registered inside a test, such as writeX, are not removed by it.
    RpcDispatcher m_dispatcher;
};

// QTest calls init before each test function and before each data row, so every row sees no
// faults, an empty call record and fresh add and refuse handlers.
void tst_RpcDispatcher::init()
{
    m_dispatcher.clearFaults();
    m_dispatcher.clearCalls();
    m_dispatcher.registerMethod(QStringLiteral("add"),
                                [](const json &p) { return p.at("a").get<int>() + p.at("b").get<int>(); });
    // The code, message and data thrown here must come back unchanged in the reply's error object,
    // as the "method error" row expects.
    m_dispatcher.registerMethod(QStringLiteral("refuse"), [](const json &) -> json {
        throw RpcDispatcher::Error {-32010, "not now", json {{"why", "busy"}}};
    });
}

void tst_RpcDispatcher::replies_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("call") << QByteArray(
        R"({"jsonrpc":"2.0","id":8373,"method":"add","params":{"a":2,"b":3}})")
                          << QByteArray(R"({"id":8373,"jsonrpc":"2.0","result":5})");
    QTest::newRow("id echoed as sent")
        << QByteArray(R"({"jsonrpc":"2.0","id":"x","method":"add","params":{"a":1,"b":1}})")
        << QByteArray(R"({"id":"x","jsonrpc":"2.0","result":2})");
    // When no object could be read there is no id to echo, so the reply's id is null; once an
    // object is read, its id is echoed even if the request is invalid.
    QTest::newRow("not json")
        << QByteArray("{\"jsonrpc\":")
        << QByteArray(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
    QTest::newRow("array")
        << QByteArray("[1]")
        << QByteArray(R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})");
    QTest::newRow("no method")
        << QByteArray(R"({"jsonrpc":"2.0","id":1})")
        << QByteArray(R"({"error":{"code":-32600,"message":"Invalid Request"},"id":1,"jsonrpc":"2.0"})");
    QTest::newRow("version 1")
        << QByteArray(R"({"id":1,"method":"add"})")
        << QByteArray(R"({"error":{"code":-32600,"message":"Invalid Request"},"id":1,"jsonrpc":"2.0"})");
    QTest::newRow("scalar params")
        << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"add","params":3})")
        << QByteArray(R"({"error":{"code":-32600,"message":"Invalid Request"},"id":1,"jsonrpc":"2.0"})");
    // Null params count as no params, so this request fails on the unknown method (-32601) and not
    // as invalid like the scalar params row (-32600).
    QTest::newRow("null params")
        << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"nope","params":null})")
        << QByteArray(R"({"error":{"code":-32601,"message":"Method not found"},"id":1,"jsonrpc":"2.0"})");
    QTest::newRow("unknown method")
        << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"nope"})")
        << QByteArray(R"({"error":{"code":-32601,"message":"Method not found"},"id":1,"jsonrpc":"2.0"})");
    QTest::newRow("method error")
        << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"refuse"})")
        << QByteArray(
               R"({"error":{"code":-32010,"data":{"why":"busy"},"message":"not now"},"id":1,"jsonrpc":"2.0"})");
}

void tst_RpcDispatcher::replies()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QCOMPARE(m_dispatcher.handle(request), reply);
}

// A request without an id gets an empty reply whether or not its method exists, but only a known
// method's handler runs, so handled ends at 1.
void tst_RpcDispatcher::notificationsGetNoBody()
{
    int handled = 0;
    m_dispatcher.registerMethod(QStringLiteral("writeX"), [&handled](const json &) {
        ++handled;
        return json("ignored");
    });
    QVERIFY(m_dispatcher.handle(R"({"jsonrpc":"2.0","method":"writeX","params":{"v":1}})").isEmpty());
    QVERIFY(m_dispatcher.handle(R"({"jsonrpc":"2.0","method":"unknown"})").isEmpty());
    QCOMPARE(handled, 1);
    // Bad parameters of a method: -32602 with the reason as data.
    const json reply = json::parse(
        m_dispatcher.handle(R"({"jsonrpc":"2.0","id":2,"method":"add","params":{"a":1}})").toStdString());
    // The add handler calls p.at("b"), which throws for the missing key, and the dispatcher
    // reports that as -32602.
    QCOMPARE(reply["error"]["code"].get<int>(), -32602);
}

// With remaining 2, the first two calls get the bare error string and the third gets the real
// result; remaining -1 keeps the fault on every call.
void tst_RpcDispatcher::faultsCountDown()
{
    Fault fault;
    fault.kind = Fault::ErrorString;
    fault.message = "locked";
    fault.remaining = 2;
    m_dispatcher.setFault(QStringLiteral("add"), fault);
    const QByteArray request = R"({"jsonrpc":"2.0","id":1,"method":"add","params":{"a":1,"b":1}})";
    QCOMPARE(m_dispatcher.handle(request), QByteArray(R"({"error":"locked","id":1,"jsonrpc":"2.0"})"));
    QCOMPARE(m_dispatcher.handle(request), QByteArray(R"({"error":"locked","id":1,"jsonrpc":"2.0"})"));
    QCOMPARE(m_dispatcher.handle(request), QByteArray(R"({"id":1,"jsonrpc":"2.0","result":2})"));

    fault.kind = Fault::Delay;
    fault.delayMs = 4500;
    fault.remaining = -1;
    m_dispatcher.setFault(QStringLiteral("add"), fault);
    // A Delay fault leaves the body as the normal result and only reports the 4500 ms in delayMs.
    const RpcDispatcher::Reply delayed = m_dispatcher.process(request);
    QCOMPARE(delayed.delayMs, 4500);
    QCOMPARE(delayed.body, QByteArray(R"({"id":1,"jsonrpc":"2.0","result":2})"));
    QCOMPARE(m_dispatcher.process(request).delayMs, 4500); // until cleared
}

// "garbage" does not parse and is not recorded, so two calls remain; the writeY notification is
// recorded even though no writeY method exists, with null params because it sent none.
void tst_RpcDispatcher::callRecord()
{
    m_dispatcher.handle(R"({"jsonrpc":"2.0","id":1,"method":"add","params":{"a":1,"b":1}})");
    m_dispatcher.handle(R"({"jsonrpc":"2.0","method":"writeY"})");
    m_dispatcher.handle("garbage");
    const QVector<RpcDispatcher::Call> calls = m_dispatcher.calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).method, QStringLiteral("add"));
    QCOMPARE(calls.at(0).params, (json {{"a", 1}, {"b", 1}}));
    QVERIFY(!calls.at(0).notification);
    QVERIFY(calls.at(1).notification);
    QVERIFY(calls.at(1).params.is_null());
}

QTEST_GUILESS_MAIN(tst_RpcDispatcher)
#include "tst_rpcdispatcher.moc"
