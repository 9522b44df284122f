/*
 * Runs the same ServerInterface tests twice through the global data table, once with the HTTP
 * connector (0) and once over a ConfigManager link (1), against a simulated server box.
 * initTestCase starts the simulator, waits for the ConfigManager link to come up, and registers an
 * echo method and fixed answers on the dispatcher. For each test, init builds a fresh
 * ServerInterface for the current connector and clears faults and recorded calls, and cleanup
 * destroys it again. The tests then compare results, the requests the dispatcher recorded, and the
 * captured log lines.
 */
#include "configmanager.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using nlohmann::json;
using Fault = RpcDispatcher::Fault;

// Fault::Kind is registered as a metatype so it can be a data column in serverErrors.
Q_DECLARE_METATYPE(Fault::Kind)

// The same behaviour over both connectors, against the simulated server box.
class tst_ServerInterface : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void nestedRoundTrip();
    void results_data();
    void results();
    void notificationRule_data();
    void notificationRule();
    void serverErrors_data();
    void serverErrors();
    void textCall();
    void connectionDown();
    void secondInstanceIsInert();

private:
    QVector<RpcDispatcher::Call> calls();

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::ServerInterface)};
    const QHostAddress m_nobody {TestAddress::host(TestAddress::NobodyJsonRpc)}; // nothing listens here
    // The ConfigManager link lives for the whole run, and connectionDown relies on it when it
    // drops and restores the connection.
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<ServerInterface> m_interface;
    std::unique_ptr<LogCapture> m_log;
};

void tst_ServerInterface::initTestCase_data()
{
    QTest::addColumn<int>("useConfigLink");
    QTest::newRow("http") << 0;
    QTest::newRow("link") << 1;
}

void tst_ServerInterface::initTestCase()
{
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    m_link = std::make_unique<ConfigManager>();
    // The spy is created before the address is set, so a connection signal that arrives quickly is
    // not missed.
    QSignalSpy up(m_link.get(), &ConfigManager::connectionToServer);
    ConfigManager::setServerAddress(m_address);
    QVERIFY(up.wait(5000));
    m_sim.run([](ServerBoxSim &sim) {
        RpcDispatcher *d = sim.rpc()->dispatcher();
        d->registerMethod(QStringLiteral("echo"), [](const json &params) { return params; });
        d->registerMethod(QStringLiteral("getBig"), [](const json &) { return json(5000000000LL); });
        d->registerMethod(QStringLiteral("getSmall"), [](const json &) { return json(-7); });
        d->registerMethod(QStringLiteral("getNull"), [](const json &) { return json(); });
        // These names exist to test the notification rule. Per the notificationRule rows, writeX,
        // deleteMark and resetValueAlarm are sent as notifications, while WriteX, setMark and
        // getService are calls.
        for (const char *name :
             {"writeX", "WriteX", "deleteMark", "resetValueAlarm", "setMark", "getService"})
            d->registerMethod(QString::fromLatin1(name), [](const json &) { return json("answered"); });
    });
}

void tst_ServerInterface::init()
{
    QFETCH_GLOBAL(int, useConfigLink);
    // Before the interface exists: the HTTP connector starts on this address.
    ServerInterface::setServerAddress(m_address);
    m_interface = std::make_unique<ServerInterface>(useConfigLink);
    m_sim.run([](ServerBoxSim &sim) {
        sim.rpc()->dispatcher()->clearFaults();
        sim.rpc()->dispatcher()->clearCalls();
    });
    m_log = std::make_unique<LogCapture>();
}

void tst_ServerInterface::cleanup()
{
    m_log.reset();
    m_interface.reset();
}

QVector<RpcDispatcher::Call> tst_ServerInterface::calls()
{
    return m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
}

void tst_ServerInterface::nestedRoundTrip()
{
    const QDateTime when(QDate(2024, 5, 1), QTime(10, 30), Qt::UTC);
    const QVariantMap params {
        {QStringLiteral("int"), 3},
        {QStringLiteral("big"), qlonglong(-5000000000LL)},
        {QStringLiteral("text"), QStringLiteral("Großschot °")},
        {QStringLiteral("nullText"), QString()},
        {QStringLiteral("when"), when},
        {QStringLiteral("list"),
         QVariantList {1.5, true, QVariantMap {{QStringLiteral("deep"), qlonglong(1) << 40}}}},
    };
    // The QDateTime goes out as UTC ISO text with milliseconds, and the null QString comes back as
    // an empty string.
    const QVariant result = ServerInterface::callServer("echo", params);

    // Integers inside maps and lists come back as 64-bit ints.
    const QVariantMap expected {
        {QStringLiteral("int"), qlonglong(3)},
        {QStringLiteral("big"), qlonglong(-5000000000LL)},
        {QStringLiteral("text"), QStringLiteral("Großschot °")},
        {QStringLiteral("nullText"), QStringLiteral("")},
        {QStringLiteral("when"), QStringLiteral("2024-05-01T10:30:00.000Z")},
        {QStringLiteral("list"),
         QVariantList {1.5, true, QVariantMap {{QStringLiteral("deep"), qlonglong(1) << 40}}}},
    };
    QCOMPARE(result, QVariant(expected));
    // The nested parameters travel in a single request.
    QCOMPARE(calls().size(), 1);
}

void tst_ServerInterface::results_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("int") << QByteArray("getSmall") << QVariant(-7);
    // A result beyond 32 bits comes back as a qlonglong, while -7 on the row above comes back as
    // an int.
    QTest::newRow("beyond 32 bits stays whole") << QByteArray("getBig") << QVariant(qlonglong(5000000000LL));
    QTest::newRow("null is invalid") << QByteArray("getNull") << QVariant();
}

void tst_ServerInterface::results()
{
    QFETCH(QByteArray, method);
    QFETCH(QVariant, expected);
    const QVariant result = ServerInterface::callServer(method.constData(), {});
    // The type is compared on its own so that the int or qlonglong choice is actually checked.
    QCOMPARE(result.userType(), expected.userType());
    QCOMPARE(result, expected);
    // An answer, null too, is told from a failure.
    bool answered = false;
    // The answered flag tells a null answer, which is an invalid QVariant just like a failure,
    // from a real failure.
    QCOMPARE(ServerInterface::callServer(method.constData(), {}, &answered), expected);
    QVERIFY(answered);
    QVERIFY(m_log->startingWith(QStringLiteral("ServerInterface:")).isEmpty());
}

void tst_ServerInterface::notificationRule_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<bool>("notification");
    QTest::addColumn<QByteArray>("request");

    const QVariantMap one {{QStringLiteral("a"), 1}};
    // Notifications have no "id", and empty params are left out of the request entirely. Calls
    // carry the id 8373.
    QTest::newRow("write") << QByteArray("writeX") << one << true
                           << QByteArray(R"({"jsonrpc":"2.0","method":"writeX","params":{"a":1}})");
    QTest::newRow("delete") << QByteArray("deleteMark") << QVariantMap() << true
                            << QByteArray(R"({"jsonrpc":"2.0","method":"deleteMark"})");
    QTest::newRow("reset") << QByteArray("resetValueAlarm") << one << true
                           << QByteArray(R"({"jsonrpc":"2.0","method":"resetValueAlarm","params":{"a":1}})");
    QTest::newRow("capital W is a call")
        << QByteArray("WriteX") << one << false
        << QByteArray(R"({"id":8373,"jsonrpc":"2.0","method":"WriteX","params":{"a":1}})");
    QTest::newRow("set is a call") << QByteArray("setMark") << QVariantMap() << false
                                   << QByteArray(R"({"id":8373,"jsonrpc":"2.0","method":"setMark"})");
}

void tst_ServerInterface::notificationRule()
{
    QFETCH(QByteArray, method);
    QFETCH(QVariantMap, params);
    QFETCH(bool, notification);
    QFETCH(QByteArray, request);

    // expectsReply decides the kind of request. A notification returns an invalid QVariant rather
    // than the "answered" result.
    QCOMPARE(ServerInterface::expectsReply(method.constData()), !notification);
    const QVariant result = ServerInterface::callServer(method.constData(), params);
    QCOMPARE(result, notification ? QVariant() : QVariant(QStringLiteral("answered")));
    const QVector<RpcDispatcher::Call> seen = calls();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().notification, notification);
    QCOMPARE(seen.first().request, request);
}

void tst_ServerInterface::serverErrors_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<Fault::Kind>("kind");
    QTest::addColumn<QString>("logged"); // the beginning of the log line

    // The error object's own code, message and data appear in the log line. An error string is
    // logged as -32603, a reply without result or error as -32603, a reply that is not JSON as
    // -32700, and an unknown method as -32601 even with no fault set.
    QTest::newRow("error object") << QByteArray("getService") << Fault::ErrorObject
                                  << QStringLiteral(R"(ServerInterface: -32050: busy, data: {"retry":2})");
    QTest::newRow("error string") << QByteArray("getService") << Fault::ErrorString
                                  << QStringLiteral("ServerInterface: -32603: busy");
    QTest::newRow("neither result nor error")
        << QByteArray("getService") << Fault::NoResult
        << QStringLiteral(
               R"(ServerInterface: -32603: invalid server response: neither "result" nor "error" fields found)");
    QTest::newRow("not json") << QByteArray("getService") << Fault::NotJson
                              << QStringLiteral(
                                     "ServerInterface: -32700: invalid JSON response from server: ");
    QTest::newRow("unknown method") << QByteArray("getNothing") << Fault::None
                                    << QStringLiteral("ServerInterface: -32601: Method not found");
}

void tst_ServerInterface::serverErrors()
{
    QFETCH(QByteArray, method);
    QFETCH(Fault::Kind, kind);
    QFETCH(QString, logged);

    m_sim.run([&](ServerBoxSim &sim) {
        Fault fault;
        fault.kind = kind;
        // Code, message and data are set for every row, but only the error object row shows -32050
        // and the data.
        fault.code = -32050;
        fault.message = "busy";
        fault.data = json {{"retry", 2}};
        sim.rpc()->dispatcher()->setFault(QString::fromLatin1(method), fault);
    });
    // answered starts as true so the test can see the call set it to false.
    bool answered = true;
    QCOMPARE(ServerInterface::callServer(method.constData(), {}, &answered), QVariant());
    QVERIFY(!answered);
    const QStringList lines = m_log->startingWith(QStringLiteral("ServerInterface:"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(logged), qPrintable(lines.first()));
}

void tst_ServerInterface::textCall()
{
    // The call takes JSON text and returns JSON text: keys come back sorted, and the 64-bit number
    // and the non-ASCII text are kept.
    QCOMPARE(ServerInterface::callServerJson("echo", R"({"b": [1, 5000000000], "a": "Bö"})"),
             QByteArray(R"({"a":"Bö","b":[1,5000000000]})"));
    QCOMPARE(ServerInterface::callServerJson("getNull", QByteArray()), QByteArray("null"));
    // writeX is a notification, so the call returns empty bytes.
    QCOMPARE(ServerInterface::callServerJson("writeX", R"({"a":1})"), QByteArray());
    QCOMPARE(calls().size(), 3);
    // Parameters that are not JSON are not sent.
    QCOMPARE(ServerInterface::callServerJson("echo", "{a:"), QByteArray());
    QCOMPARE(calls().size(), 3);
    QCOMPARE(m_log->startingWith(QStringLiteral("ServerInterface: parameters are not JSON")).size(), 1);
}

void tst_ServerInterface::connectionDown()
{
    QFETCH_GLOBAL(int, useConfigLink);
    // In the link row, an empty address drops the ConfigManager connection. In the HTTP row, the
    // interface is pointed where nothing listens.
    if (useConfigLink)
        ConfigManager::setServerAddress(QHostAddress());
    else
        ServerInterface::setServerAddress(m_nobody);
    QCOMPARE(ServerInterface::callServer("getService", {}), QVariant());
    QCOMPARE(ServerInterface::callServer("writeX", {}), QVariant());
    const QStringList lines = m_log->startingWith(QStringLiteral("ServerInterface: -32000: "));
    // Both the call and the notification log -32000 when there is no connection.
    QCOMPARE(lines.size(), 2);
    if (useConfigLink) {
        QCOMPARE(lines.first(), QStringLiteral("ServerInterface: -32000: no connection to ConfigServer"));
        // The link is reconnected so the tests that follow still have it, and the spy is again
        // created before the address is set.
        QSignalSpy up(m_link.get(), &ConfigManager::connectionToServer);
        ConfigManager::setServerAddress(m_address);
        QVERIFY(up.wait(5000));
    }
    QCOMPARE(calls().size(), 0);
}

void tst_ServerInterface::secondInstanceIsInert()
{
    {
        ServerInterface second(1);
        // The second instance only logs this line, and the static calls still go through the first
        // instance.
        QVERIFY(m_log->contains(QStringLiteral(
            "ServerInterface: Can not be instantiated twice! Use one object per application.")));
        QCOMPARE(ServerInterface::callServer("getSmall", {}), QVariant(-7));
    }
    // Deleting the inert one leaves the working client in place.
    QCOMPARE(ServerInterface::callServer("getSmall", {}), QVariant(-7));
}

QTEST_GUILESS_MAIN(tst_ServerInterface)
#include "tst_serverinterface.moc"
