/*
 * Checks the simulator's message bus against a real receiver on the bus service's test address.
 * One SimThread is started on that address for the whole test case; the tests reach the simulator
 * on its thread through run() and get(), except one connect to its bus object. A BusReceiver in
 * this thread collects the published messages as JSON objects. rawValuesFromScenario uses a
 * standalone service without the network, and the last test starts a second simulator on the
 * address the first already holds.
 */
#include "boatstate.h"
#include "busservice.h"
#include "busreceiver.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// The simulator's message bus on its test address: the scripted publishing of its
// raw values and its refusal to start on a taken address.
class tst_BusService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rawValuesFromScenario();
    void scriptedRatePublishesEveryRawValue();
    void publishOneRawValueOnCommand();
    void numberedStream_data();
    void numberedStream();
    void secondSimulatorOnSameAddressFails();

private:
    // Shared by all the test functions; started once in initTestCase.
    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::BusService)};
};

void tst_BusService::initTestCase()
{
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
}

void tst_BusService::rawValuesFromScenario()
{
    BoatState boat;
    BusService bus(&boat);
    QVERIFY(!bus.rawValues().isEmpty());
    QVERIFY(boat.loadScenario(R"({"values":[],"rawValues":[{"source":7,"id":60,"value":1.5},
                                                          {"source":7,"id":40,"value":"N"}]})"));
    const QVector<BusService::RawValue> raw = bus.rawValues();
    QCOMPARE(raw.size(), 2);
    QCOMPARE(raw[0].source, 7);
    QCOMPARE(raw[0].value, QVariant(1.5));
    QCOMPARE(raw[1].value, QVariant(QStringLiteral("N")));

    // Values are keyed by source and id: an existing pair is replaced in place, so it stays first,
    // and a new pair is appended.
    bus.setRawValue(7, 60, 2.5); // replaces
    bus.setRawValue(8, 61, 3.5); // adds
    QCOMPARE(bus.rawValues().size(), 3);
    QCOMPARE(bus.rawValues()[0].value, QVariant(2.5));
}

void tst_BusService::scriptedRatePublishesEveryRawValue()
{
    BusReceiver bus;
    bus.start(m_address.toString());
    QVector<QJsonObject> &received = bus.received;

    const auto raw = m_sim.get<QVector<BusService::RawValue>>([](ServerBoxSim &sim) {
        sim.bus()->setPublishInterval(20);
        return sim.bus()->rawValues();
    });
    // Two whole ticks: every raw value twice, with a later time reference.
    QTRY_VERIFY(received.size() >= 3 * raw.size());
    m_sim.run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(0); });

    // Skips the tail of the partial tick until the first raw value's message, so that a and b
    // below line up tick by tick.
    int first = 0;
    while (received[first].value(QLatin1String("id")).toInt() != raw[0].id
           || received[first].value(QLatin1String("source")).toInt() != raw[0].source)
        ++first;
    for (int i = 0; i < raw.size(); ++i) {
        const QJsonObject a = received[first + i];
        const QJsonObject b = received[first + raw.size() + i];
        QCOMPARE(a.keys(), (QStringList {"id", "source", "tref", "value"}));
        QCOMPARE(a.value(QLatin1String("source")).toInt(), raw[i].source);
        QCOMPARE(a.value(QLatin1String("id")).toInt(), raw[i].id);
        QCOMPARE(a.value(QLatin1String("value")).toVariant(), raw[i].value);
        QCOMPARE(b.value(QLatin1String("id")).toInt(), raw[i].id);
        QVERIFY(b.value(QLatin1String("tref")).toDouble() > a.value(QLatin1String("tref")).toDouble());
    }
}

void tst_BusService::publishOneRawValueOnCommand()
{
    BusReceiver bus;
    bus.start(m_address.toString());
    QVector<QJsonObject> &received = bus.received;
    m_sim.run([](ServerBoxSim &sim) { sim.bus()->setRawValue(9, 61, QStringLiteral("text")); });
    // A message published before the receiver is live is not seen, so it publishes again every 50
    // ms until one arrives.
    QVERIFY(QTest::qWaitFor([&] {
        m_sim.run([](ServerBoxSim &sim) { QVERIFY(sim.bus()->publishRawValue(9, 61)); });
        return QTest::qWaitFor([&] { return !received.isEmpty(); }, 50);
    }));
    QCOMPARE(received[0].value(QLatin1String("source")).toInt(), 9);
    QCOMPARE(received[0].value(QLatin1String("value")).toString(), QStringLiteral("text"));
    // Publishing a source and id pair that was never set returns false.
    QVERIFY(!m_sim.get<bool>([](ServerBoxSim &sim) { return sim.bus()->publishRawValue(9, 99); }));
}

void tst_BusService::numberedStream_data()
{
    QTest::addColumn<int>("perSecond");
    QTest::addColumn<int>("burst");
    // perSecond 0 sends everything at once; burst is how many messages go out at each paced step.
    QTest::newRow("all at once") << 0 << 1;
    QTest::newRow("paced") << 3000 << 1;
    QTest::newRow("in bursts") << 3000 << 50;
}

void tst_BusService::numberedStream()
{
    QFETCH(int, perSecond);
    QFETCH(int, burst);
    BusReceiver bus;
    bus.start(m_address.toString());
    QVector<QJsonObject> &received = bus.received;
    // Live once a value published on command arrives.
    m_sim.run([](ServerBoxSim &sim) { sim.bus()->setRawValue(9, 61, 1.0); });
    QVERIFY(QTest::qWaitFor([&] {
        m_sim.run([](ServerBoxSim &sim) { sim.bus()->publishRawValue(9, 61); });
        return QTest::qWaitFor([&] { return !received.isEmpty(); }, 50);
    }));

    BusService::NumberedStream stream;
    stream.count = 300;
    stream.perSecond = perSecond;
    stream.burst = burst;
    stream.source = 4;
    stream.id = 5;
    stream.firstTref = 10.0;
    stream.trefStep = 0.01;
    stream.jumpAt = 200;
    stream.jumpBy = -100.0;
    // The box's signal, queued into this thread.
    QObject context;
    bool finished = false;
    // The context lives in this thread, so the queued slot runs here while QTRY_VERIFY spins the
    // event loop, and it is disconnected when the context goes at the end of the test.
    connect(m_sim.sim()->bus(), &BusService::numberedStreamFinished, &context, [&] { finished = true; },
            Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_sim.get<bool>([&](ServerBoxSim &sim) { return sim.bus()->startNumberedStream(stream); }));
    QTRY_VERIFY(finished);
    // Paced: 300 at 3000 a second take some 100 ms.
    if (perSecond > 0)
        QVERIFY(clock.elapsed() >= 80);
    // The stream's own messages (a late "live" value may stand among them).
    QVector<QJsonObject> numbered;
    // Recounts until all 300 have come in, since messages may still arrive after the finished
    // signal; the liveness messages use source 9, so source 4 picks out the stream.
    QTRY_COMPARE(([&] {
                     numbered.clear();
                     for (const QJsonObject &message : received) {
                         if (message.value("source").toInt() == 4)
                             numbered << message;
                     }
                     return numbered.size();
                 }()),
                 300);
    for (int n = 1; n <= 300; ++n) {
        const QJsonObject &message = numbered.at(n - 1);
        QCOMPARE(message.value("id").toInt(), 5);
        QCOMPARE(message.value("value").toInt(), n);
        // From message 200 on, the time reference drops by jumpBy: message 200 gives 10 + 1.99 -
        // 100 = -88.01.
        const double tref = 10.0 + (n - 1) * 0.01 + (n >= 200 ? -100.0 : 0.0);
        QVERIFY(qAbs(message.value("tref").toDouble() - tref) < 1e-9);
    }
    QCOMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.bus()->numberedSent(); }), 300);
}

void tst_BusService::secondSimulatorOnSameAddressFails()
{
    ServerBoxSim second;
    // The first simulator holds the address, so this start fails, and the error line names the
    // message bus.
    QVERIFY(!second.start(m_address));
    bool named = false;
    for (const QString &line : second.errors())
        named = named || line.startsWith(QLatin1String("message bus:"));
    QVERIFY2(named, qPrintable(second.errors().join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_BusService)
#include "tst_busservice.moc"
