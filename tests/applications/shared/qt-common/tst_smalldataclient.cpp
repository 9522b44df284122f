/*
 * Tests the live value client against two simulated server boxes on loopback, each on its own test
 * address. Each test builds a client, adds value requests, calls getServerData and watches the
 * ServerValue and dataReceived signals, while the simulator's live value service records what
 * arrived and can be told to corrupt, cut or withhold its replies. The client's server address is
 * static and shared by every client, so init points it back at the first box and clears the
 * simulator's fault and records before each test. Socket replacement by the watchdog is counted
 * from captured log lines.
 */
#include "livevalueservice.h"
#include "boatstate.h"
#include "logcapture.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using Fault = LiveValueService::Fault;

// Test data per box: 103, 110, 125 and 124 are set once in initTestCase and keep their values for
// every test; any other id has no value on the box.
class tst_SmallDataClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void roundTrip();
    void faults_data();
    void faults();
    void receiverMayClearOrDelete();
    void requestCap();
    void nothingToSend();
    void watchdogReplacesSocketOnce();
    void watchdogUnderSteadyRefresh();
    void serverAddressMovesTraffic();

private:
    // Sends one request and waits until the simulator has seen it and the
    // client has handled the reply.
    void roundTripAndWait(smallDataClient &client, QSignalSpy &received, int expectedReplies);
    // Counts "recreating udp socket" lines in the whole log capture; the capture is not cleared
    // between tests, so callers compare against a count taken before they act.
    int recreatedSockets() const
    {
        return m_log->lines().filter(QStringLiteral("recreating udp socket")).size();
    }

    std::unique_ptr<LogCapture> m_log; // made once the test logger is in place

    SimThread m_sim;
    // The second box exists only so serverAddressMovesTraffic can show that requests follow the
    // static address.
    SimThread m_otherSim;
    const QHostAddress m_address {TestAddress::host(TestAddress::SmallDataClient)};
    const QHostAddress m_otherAddress {TestAddress::host(TestAddress::SmallDataClientOther)};
};

void tst_SmallDataClient::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    QVERIFY(m_otherSim.start(m_otherAddress, TestServerBox::options()));
    m_sim.run([](ServerBoxSim &sim) {
        sim.boat()->setValue(103, 5.0, 1);            // m/s
        sim.boat()->setValue(110, 101300.0, 3);       // Pa, alarm
        sim.boat()->setValue(125, QStringLiteral("54 19.120N"), 2);
        sim.boat()->setValue(124, qint64(1500), 1);
    });
}

// Runs before every test: serverAddressMovesTraffic leaves the address on the second box, and any
// fault left on the simulator would spoil the next test's replies.
void tst_SmallDataClient::init()
{
    smallDataClient::setServerAddress(m_address);
    m_sim.run([](ServerBoxSim &sim) {
        sim.liveValues()->setFault({});
        sim.liveValues()->clearRecords();
    });
}

void tst_SmallDataClient::roundTripAndWait(smallDataClient &client, QSignalSpy &received,
                                           int expectedReplies)
{
    // QTRY_COMPARE waits for an exact count, so a caller passing the total of replies seen so far
    // also proves no extra reply came.
    client.getServerData();
    QTRY_COMPARE(received.count(), expectedReplies);
}

void tst_SmallDataClient::roundTrip()
{
    smallDataClient client;
    // Id 9999 has no value on the box, so the fifth reply must carry the NoData status; the others
    // check the conversions: 5.0 comes back divided by 0.51444444, 101300.0 comes back as 1013.0,
    // the text passes unchanged and the qint64 arrives as an int.
    const QVector<ValueRequest> requests{{103, 12}, {110, 18}, {125, 13}, {124, 26}, {9999, 0, 0}};
    for (const ValueRequest &r : requests)
        QVERIFY(client.addValueRequest(r));

    QSignalSpy values(&client, &smallDataClient::ServerValue);
    QSignalSpy replies(&client, &smallDataClient::dataReceived);
    roundTripAndWait(client, replies, 1);

    // One ServerValue per request plus one dataReceived holding all of them, both in request
    // order.
    QCOMPARE(values.count(), requests.size());
    const ResponseValues list = replies.at(0).at(0).value<ResponseValues>();
    QCOMPARE(list.size(), requests.size());
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].request, requests[i]);
        QCOMPARE(values.at(i).at(0).value<Response>().request, requests[i]);
    }
    QCOMPARE(list[0].value.toDouble(), 5.0 / 0.51444444);
    QCOMPARE(list[0].status, 1);
    QCOMPARE(list[1].value.toDouble(), 1013.0);
    QCOMPARE(list[1].status, int(Response::Alarm));
    QCOMPARE(list[2].value.toString(), QStringLiteral("54 19.120N"));
    QCOMPARE(list[2].status, int(Response::Unreliable));
    QCOMPARE(list[3].value.userType(), int(QMetaType::Int));
    QCOMPARE(list[3].value.toInt(), 1500);
    QCOMPARE(list[4].status, int(Response::NoData));

    // The request went out as one datagram of 5 + 4N bytes.
    const auto records = m_sim.get<QVector<LiveValueService::RequestRecord>>(
        [](ServerBoxSim &sim) { return sim.liveValues()->requests(); });
    QCOMPARE(records.size(), 1);
    // Five requests give 5 + 4 * 5 = 25 bytes, and the fifth raw entry carries the unset id 9999.
    QCOMPARE(records[0].datagram.size(), 5 + 4 * requests.size());
    QCOMPARE(records[0].requestId, client.requestId());
    QCOMPARE(records[0].raw[4], quint32(9999));
}

void tst_SmallDataClient::faults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("values");   // ServerValue signals for the faulty reply
    QTest::addColumn<int>("replies");  // dataReceived signals for it (0 or 1)
    QTest::addColumn<QString>("log");

    QTest::newRow("wrong request id") << int(Fault::WrongRequestId) << 0 << 0 << 0 << 0
                                      << QStringLiteral("smallDataClient: request id");
    QTest::newRow("wrong count") << int(Fault::WrongCount) << 0 << 0 << 0 << 0
                                 << QStringLiteral("received malformed reply");
    // The values column counts responses delivered before the fault stops reading: a bad id at
    // index 2 leaves two, at index 0 none, but both still end in a dataReceived with that shorter
    // list; a wrong request id or count drops the whole reply.
    QTest::newRow("third data id") << int(Fault::WrongDataIdAt) << 2 << 0 << 2 << 1
                                   << QStringLiteral("reply id mismatch");
    QTest::newRow("first data id") << int(Fault::WrongDataIdAt) << 0 << 0 << 0 << 1
                                   << QStringLiteral("reply id mismatch");
    QTest::newRow("type 5 skipped") << int(Fault::UnknownTypeAt) << 1 << 0 << 2 << 1
                                    << QStringLiteral("received unkown type");
    QTest::newRow("size 41 stops") << int(Fault::OversizeAt) << 1 << 0 << 1 << 1
                                   << QStringLiteral("data size out of bounds");
    // Three doubles: 5 + 13 * 3 bytes. Cut inside the third value's data: it
    // is read with what arrived, and its status reads as "no data".
    QTest::newRow("ends inside data") << int(Fault::Truncate) << 0 << 5 + 13 * 2 + 4 + 3 << 3 << 1
                                      << QString();
    QTest::newRow("ends after first value") << int(Fault::Truncate) << 0 << 5 + 13 << 1 << 1
                                            << QStringLiteral("reply id mismatch");
    QTest::newRow("ends after the id") << int(Fault::Truncate) << 0 << 4 << 0 << 0
                                       << QStringLiteral("received malformed reply");
}

void tst_SmallDataClient::faults()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(int, length);
    QFETCH(int, values);
    QFETCH(int, replies);
    QFETCH(QString, log);

    smallDataClient client;
    QVERIFY(client.addValueRequest({103, 12}));
    QVERIFY(client.addValueRequest({110, 18}));
    QVERIFY(client.addValueRequest({101, 3}));

    m_sim.run([&](ServerBoxSim &sim) {
        Fault fault;
        fault.kind = Fault::Kind(kind);
        fault.index = index;
        fault.length = length;
        // The fault hits one reply only, so the reply of roundTripAndWait below comes back sound.
        fault.remaining = 1;
        sim.liveValues()->setFault(fault);
    });
    if (!log.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QRegularExpression::escape(log)));

    QSignalSpy valueSpy(&client, &smallDataClient::ServerValue);
    QSignalSpy replySpy(&client, &smallDataClient::dataReceived);
    client.getServerData();
    // A sound reply after the faulty one: when it arrives, the faulty one has
    // been handled (same sockets, loopback keeps the order).
    roundTripAndWait(client, replySpy, replies + 1);
    // The sound reply adds three more ServerValue signals to those of the faulty one.
    QCOMPARE(valueSpy.count(), values + 3);
    if (replies) {
        const ResponseValues list = replySpy.at(0).at(0).value<ResponseValues>();
        QCOMPARE(list.size(), values);
        if (kind == Fault::Truncate && values == 3)
            QCOMPARE(list[2].status, int(Response::NoData));
    }
}

void tst_SmallDataClient::receiverMayClearOrDelete()
{
    QPointer<smallDataClient> client = new smallDataClient;
    client->addValueRequest({103, 12});
    client->addValueRequest({110, 18});
    client->addValueRequest({101, 3});

    // Clearing the requests from a receiver still delivers the whole reply.
    int seen = 0;
    auto clearing = connect(client.data(), &smallDataClient::ServerValue, this, [&](const Response &) {
        ++seen;
        // Clearing the requests inside a ServerValue slot must not cut the running delivery short:
        // all three responses and the full list still arrive.
        client->clearValueRequests();
    });
    QSignalSpy replies(client.data(), &smallDataClient::dataReceived);
    roundTripAndWait(*client, replies, 1);
    QCOMPARE(seen, 3);
    QCOMPARE(replies.at(0).at(0).value<ResponseValues>().size(), 3);
    disconnect(clearing);

    // Deleting the client from a receiver ends the delivery there.
    client->addValueRequest({103, 12});
    client->addValueRequest({110, 18});
    seen = 0;
    connect(client.data(), &smallDataClient::ServerValue, this, [&](const Response &) {
        ++seen;
        delete client.data();
    });
    client->getServerData();
    QTRY_VERIFY(client.isNull());
    QCOMPARE(seen, 1);
}

void tst_SmallDataClient::requestCap()
{
    smallDataClient client;
    // 128 requests fill the client; the 129th is refused with a debug message.
    for (int id = 1; id <= 128; ++id)
        QVERIFY(client.addValueRequest({id, 0}));
    QCOMPARE(client.valueRequests().size(), 128);

    QTest::ignoreMessage(QtDebugMsg, "smallDataClient: not enough value requests possible");
    QVERIFY(!client.addValueRequest({129, 0}));
    // Once full, even a held request is refused.
    QTest::ignoreMessage(QtDebugMsg, "smallDataClient: not enough value requests possible");
    // Even a request already held is refused once full, while below the cap, as below, adding a
    // held request returns true without adding it.
    QVERIFY(!client.addValueRequest({1, 0}));

    // 128 values travel in one request and one reply.
    QSignalSpy values(&client, &smallDataClient::ServerValue);
    QSignalSpy replies(&client, &smallDataClient::dataReceived);
    roundTripAndWait(client, replies, 1);
    QCOMPARE(values.count(), 128);

    smallDataClient other;
    QVERIFY(other.addValueRequest({103, 12}));
    QVERIFY(other.addValueRequest({103, 12}));
    QCOMPARE(other.valueRequests().size(), 1);
    // Requests that differ only in the second or third field count as distinct, giving three
    // entries for id 103.
    QVERIFY(other.addValueRequest({103, 17}));
    QVERIFY(other.addValueRequest({103, 12, 0}));
    QCOMPARE(other.valueRequests().size(), 3);
    other.clearValueRequests();
    QVERIFY(other.valueRequests().isEmpty());
}

void tst_SmallDataClient::nothingToSend()
{
    smallDataClient client;
    QSignalSpy replies(&client, &smallDataClient::dataReceived);

    // Neither an empty request list nor a null address sends anything: the simulator sees only the
    // third call's request, and init cleared its count beforehand.
    client.getServerData(); // no requests
    client.addValueRequest({103, 12});
    smallDataClient::setServerAddress(QHostAddress());
    client.getServerData(); // null address
    smallDataClient::setServerAddress(m_address);
    roundTripAndWait(client, replies, 1);

    const int seen = m_sim.get<int>([](ServerBoxSim &sim) { return sim.liveValues()->requestCount(); });
    QCOMPARE(seen, 1);
}

void tst_SmallDataClient::watchdogReplacesSocketOnce()
{
    smallDataClient client;
    client.addValueRequest({103, 12});
    m_sim.run([](ServerBoxSim &sim) {
        Fault silence;
        silence.kind = Fault::Silence;
        sim.liveValues()->setFault(silence);
    });

    const int before = recreatedSockets();
    auto requestCount = [](ServerBoxSim &sim) { return sim.liveValues()->requestCount(); };
    client.getServerData();
    // Both unanswered requests leave from the same socket, so records 0 and 1 share a sender port;
    // the socket is then replaced once within three seconds and the third request leaves from a
    // new port.
    client.getServerData(); // unanswered too: does not restart the watchdog
    QTRY_COMPARE(m_sim.get<int>(requestCount), 2);
    QTRY_COMPARE_WITH_TIMEOUT(recreatedSockets(), before + 1, 3000);

    m_sim.run([](ServerBoxSim &sim) { sim.liveValues()->setFault({}); });
    QSignalSpy replies(&client, &smallDataClient::dataReceived);
    roundTripAndWait(client, replies, 1);
    // The answered request after the replacement must not trigger a second one.
    QCOMPARE(recreatedSockets(), before + 1);

    const auto records = m_sim.get<QVector<LiveValueService::RequestRecord>>(
        [](ServerBoxSim &sim) { return sim.liveValues()->requests(); });
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].senderPort, records[1].senderPort);
    QVERIFY(records[2].senderPort != records[0].senderPort);
}

void tst_SmallDataClient::watchdogUnderSteadyRefresh()
{
    // An owner's refresh timer: answered ticks for well over the watchdog's
    // second keep the socket; once the server falls silent it is replaced
    // once, and answers after that keep the new one.
    smallDataClient client;
    client.addValueRequest({103, 12});
    QTimer refresh;
    refresh.setInterval(50);
    connect(&refresh, &QTimer::timeout, &client, &smallDataClient::getServerData);
    QSignalSpy replies(&client, &smallDataClient::dataReceived);
    const int before = recreatedSockets();

    refresh.start();
    // At 50 ms per tick, 30 replies take about 1.5 seconds, longer than the watchdog's second, and
    // still no socket may be replaced.
    QTRY_VERIFY_WITH_TIMEOUT(replies.count() >= 30, 10000);
    QCOMPARE(recreatedSockets(), before);

    m_sim.run([](ServerBoxSim &sim) {
        Fault silence;
        silence.kind = Fault::Silence;
        sim.liveValues()->setFault(silence);
    });
    QTRY_COMPARE_WITH_TIMEOUT(recreatedSockets(), before + 1, 5000);

    m_sim.run([](ServerBoxSim &sim) { sim.liveValues()->setFault({}); });
    const int answered = replies.count();
    // Another 30 answered ticks after recovery must keep the count at one replacement.
    QTRY_VERIFY_WITH_TIMEOUT(replies.count() >= answered + 30, 10000);
    refresh.stop();
    QCOMPARE(recreatedSockets(), before + 1);
}

void tst_SmallDataClient::serverAddressMovesTraffic()
{
    smallDataClient client;
    client.addValueRequest({103, 12});
    QSignalSpy replies(&client, &smallDataClient::dataReceived);
    m_otherSim.run([](ServerBoxSim &sim) { sim.liveValues()->clearRecords(); });

    roundTripAndWait(client, replies, 1);
    // The address is static and shared by every client: the existing client sends its next request
    // to the second box without being told, so each box counts exactly one request.
    smallDataClient::setServerAddress(m_otherAddress);
    QCOMPARE(smallDataClient::serverAddress(), m_otherAddress);
    roundTripAndWait(client, replies, 2);

    auto count = [](ServerBoxSim &sim) { return sim.liveValues()->requestCount(); };
    QCOMPARE(m_sim.get<int>(count), 1);
    QCOMPARE(m_otherSim.get<int>(count), 1);
}

QTEST_GUILESS_MAIN(tst_SmallDataClient)
#include "tst_smalldataclient.moc"
