/*
 * Starts two simulator instances on separate test addresses and drives ServerInterface::callServer
 * against them. Each simulator answers echo with its params and where with its own address, so
 * every answer shows which host served it. Faults set in a simulator's dispatcher (delay, HTTP
 * status, redirect) shape each case, and the simulators report call and connection counts back.
 * init points the static server address at the first simulator, creates a fresh ServerInterface
 * and clears faults and recorded calls on both simulators. Failures are checked through log lines
 * that start with the ServerInterface prefix.
 */
#include "httpservice.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QPointer>
#include <QTimer>
#include <QTest>

#include <memory>

using nlohmann::json;
using Fault = RpcDispatcher::Fault;

// What only the HTTP connector does: time-out, HTTP errors, redirects,
// address changes, and the event loop that runs while a call waits.
class tst_QtHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void timeout();
    void httpError();
    void redirects_data();
    void redirects();
    void addressChange();
    void ownerDeletedDuringCall();
    void callInsideCall();

private:
    // Hands the fault to the simulator's dispatcher through run, converting the method name to
    // QString.
    void setFault(SimThread &sim, const char *method, const Fault &fault);
    int callCount(SimThread &sim);

    SimThread m_sim;
    // The second host: redirect cases must never reach it, and addressChange switches over to it.
    SimThread m_other;
    const QHostAddress m_address {TestAddress::host(TestAddress::QtHttpClient)};
    const QHostAddress m_otherAddress {TestAddress::host(TestAddress::QtHttpClientOther)};
    std::unique_ptr<ServerInterface> m_interface;
    std::unique_ptr<LogCapture> m_log;
};

void tst_QtHttpClient::initTestCase()
{
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    QVERIFY(m_other.start(m_otherAddress, TestServerBox::options()));
    for (SimThread *sim : {&m_sim, &m_other}) {
        sim->run([](ServerBoxSim &s) {
            s.rpc()->dispatcher()->registerMethod(QStringLiteral("echo"),
                                                  [](const json &params) { return params; });
            // Returns the simulator's own address as text, so a result such as
            // m_address.toString() proves which host answered.
            s.rpc()->dispatcher()->registerMethod(QStringLiteral("where"), [&s](const json &) {
                return json(s.address().toString().toStdString());
            });
        });
    }
}

void tst_QtHttpClient::init()
{
    // The address is static and addressChange moves it to m_other, so each case resets it to m_sim
    // first.
    ServerInterface::setServerAddress(m_address);
    m_interface = std::make_unique<ServerInterface>(0);
    for (SimThread *sim : {&m_sim, &m_other}) {
        sim->run([](ServerBoxSim &s) {
            s.rpc()->dispatcher()->clearFaults();
            s.rpc()->dispatcher()->clearCalls();
        });
    }
    // A fresh capture per case keeps the log checks limited to the lines of the current case.
    m_log = std::make_unique<LogCapture>();
}

void tst_QtHttpClient::cleanup()
{
    m_log.reset();
    m_interface.reset();
}

void tst_QtHttpClient::setFault(SimThread &sim, const char *method, const Fault &fault)
{
    sim.run([&](ServerBoxSim &s) { s.rpc()->dispatcher()->setFault(QString::fromLatin1(method), fault); });
}

int tst_QtHttpClient::callCount(SimThread &sim)
{
    return sim.get<int>([](ServerBoxSim &s) { return s.rpc()->dispatcher()->callCount(); });
}

// The single delayed answer outlasts the connector's wait, so the call returns an invalid QVariant
// and logs the -32000 timeout line; remaining = 1 lets the next call through without delay.
void tst_QtHttpClient::timeout()
{
    Fault slow;
    slow.kind = Fault::Delay;
    slow.delayMs = 4600;
    slow.remaining = 1;
    setFault(m_sim, "where", slow);
    QCOMPARE(ServerInterface::callServer("where", {}), QVariant());
    QCOMPARE(m_log->startingWith(QStringLiteral("ServerInterface:")),
             QStringList {QStringLiteral("ServerInterface: -32000: network timeout")});
    // The next call is answered as usual.
    QCOMPARE(ServerInterface::callServer("where", {}), QVariant(m_address.toString()));
}

// A 500 status on two methods: each call returns an invalid QVariant and logs one -32000 line that
// contains the status text.
void tst_QtHttpClient::httpError()
{
    Fault failing;
    failing.kind = Fault::HttpStatus;
    failing.httpStatus = 500;
    setFault(m_sim, "where", failing);
    setFault(m_sim, "writeConfigSetting", failing);
    QCOMPARE(ServerInterface::callServer("where", {}), QVariant());
    QCOMPARE(ServerInterface::callServer("writeConfigSetting", {}), QVariant());
    const QStringList lines = m_log->startingWith(QStringLiteral("ServerInterface: -32000: "));
    QCOMPARE(lines.size(), 2);
    for (const QString &line : lines)
        QVERIFY2(line.contains(QLatin1String("Internal Server Error")), qPrintable(line));
}

// times is how many answers are redirects and refusal is the expected log suffix; these rows
// expect two same-host redirects to be followed and a third one to be refused.
void tst_QtHttpClient::redirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("refusal"); // empty when the call gets through
    QTest::newRow("same host") << (TestServerBox::httpOrigin(TestAddress::QtHttpClient) + "/api/").toLatin1()
                               << 1 << QString();
    QTest::newRow("same host, relative, twice") << QByteArray("/api/") << 2 << QString();
    QTest::newRow("three times") << QByteArray("/api/") << 3 << QStringLiteral("too many redirects");
    QTest::newRow("other host")
        << (TestServerBox::httpOrigin(TestAddress::QtHttpClientOther) + "/api/").toLatin1() << 1
        << QStringLiteral("redirect to another host refused");
}

void tst_QtHttpClient::redirects()
{
    QFETCH(QByteArray, location);
    QFETCH(int, times);
    QFETCH(QString, refusal);

    Fault redirect;
    redirect.kind = Fault::Redirect;
    redirect.location = location;
    redirect.remaining = times;
    setFault(m_sim, "where", redirect);
    const QVariant result = ServerInterface::callServer("where", {});
    if (refusal.isEmpty()) {
        QCOMPARE(result, QVariant(m_address.toString()));
        // Every redirect and the final answer each count as a call, so two redirects give 3 calls
        // on m_sim.
        QCOMPARE(callCount(m_sim), times + 1);
    } else {
        QCOMPARE(result, QVariant());
        QVERIFY(m_log->contains(QStringLiteral("ServerInterface: -32000: ") + refusal));
        // A refused redirect to the other host must not reach that host at all.
        QCOMPARE(callCount(m_other), 0);
    }
}

void tst_QtHttpClient::addressChange()
{
    const auto connections = [](SimThread &sim) {
        return sim.get<int>([](ServerBoxSim &s) { return s.http()->connectionCount(); });
    };
    // Connections are counted around a call with an unchanged address, so reusing the same address
    // must open no new connection.
    QCOMPARE(ServerInterface::callServer("where", {}), QVariant(m_address.toString()));
    const int before = connections(m_sim);
    ServerInterface::setServerAddress(m_address); // the same: nothing happens
    QCOMPARE(ServerInterface::callServer("where", {}), QVariant(m_address.toString()));
    QCOMPARE(connections(m_sim), before);

    const int otherBefore = connections(m_other);
    ServerInterface::setServerAddress(m_otherAddress);
    QCOMPARE(ServerInterface::serverAddress(), m_otherAddress);
    // The connection to the new host is opened before any call.
    QTRY_VERIFY(connections(m_other) > otherBefore);
    // The new host has a connection but has seen no call yet, so the connection was opened by the
    // address change alone.
    QCOMPARE(callCount(m_other), 0);
    QCOMPARE(ServerInterface::callServer("where", {}), QVariant(m_otherAddress.toString()));
}

void tst_QtHttpClient::ownerDeletedDuringCall()
{
    // The window that owns the interface goes away from a slot that runs
    // while a call waits for its reply.
    m_interface.reset();
    QPointer<QObject> owner = new QObject;
    new ServerInterface(0, owner);
    Fault slow;
    slow.kind = Fault::Delay;
    slow.delayMs = 300;
    setFault(m_sim, "echo", slow);
    // The timer deletes owner 20 ms into the 300 ms delayed call, while callServer runs the event
    // loop; owner is the timer's context, so the timer does not fire if owner is already gone.
    QTimer::singleShot(20, owner, [owner] { delete owner.data(); });

    const QVariant result = ServerInterface::callServer("echo", {{QStringLiteral("a"), 1}});
    QVERIFY(owner.isNull());
    // The call under way still returns its echo, with the JSON integer coming back as qlonglong.
    QCOMPARE(result, QVariant(QVariantMap {{QStringLiteral("a"), qlonglong(1)}}));
    // Without an interface a call fails with a log line, nothing more.
    QCOMPARE(ServerInterface::callServer("echo", {}), QVariant());
    QVERIFY(m_log->contains(QStringLiteral("ServerInterface: no client; create the ServerInterface first")));
}

// While the outer where call waits 300 ms, a timer at 20 ms makes a nested echo call; both must
// return their own results, so calls can nest inside a waiting call.
void tst_QtHttpClient::callInsideCall()
{
    Fault slow;
    slow.kind = Fault::Delay;
    slow.delayMs = 300;
    slow.remaining = 1;
    setFault(m_sim, "where", slow);
    QVariant inner;
    QTimer::singleShot(20, this, [&inner] {
        inner = ServerInterface::callServer("echo", {{QStringLiteral("n"), 2}});
    });

    const QVariant outer = ServerInterface::callServer("where", {});
    QCOMPARE(inner, QVariant(QVariantMap {{QStringLiteral("n"), qlonglong(2)}}));
    QCOMPARE(outer, QVariant(m_address.toString()));
}

// QTEST_GUILESS_MAIN gives the event loop that the waiting calls and timers run on.
QTEST_GUILESS_MAIN(tst_QtHttpClient)
#include "tst_qthttpclient.moc"
