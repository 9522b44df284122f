#include "busservice.h"
#include "logcapture.h"
#include "busmarkers.h"
#include "busreceiver.h"
#include "hangguard.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

// The reader against the simulator's publisher on its test address. Every case
// ends with a numbered marker message; since one connection delivers in
// order, what arrived before the marker is all the case produced.
class tst_NanoReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void messages_data();
    void messages();
    void wholeMessageBeyondReceiveBuffer();
    void oversizeForTransportIsDropped();
    void subscribeAfterStart();
    void startWhileRunningKeepsFirstEndpoint();
    void stopEndsThreadWithinReceiveTimeout();
    void connectErrorEndsThread();
    void resumesAfterPublisherRestart();
    void stopWhileMessagesArrive();

private:
    void startReader(const char *subscription = "RAW");
    void publish(const QByteArray &bytes);
    // Publishes markers until one arrives (the subscription is live), then
    // forgets everything received so far.
    bool waitUntilLive();
    // Publishes one marker and returns what arrived before it.
    QVector<QJsonObject> receivedUpToMarker();

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::NanoReader)};
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<BusReceiver> m_bus;
    BusMarkers m_markers {
        [this](int marker) { publish("RAW|{\"marker\":" + QByteArray::number(marker) + '}'); },
        [this](int marker) {
            for (int i = 0; i < m_bus->received.size(); ++i)
                if (m_bus->received[i].value(QLatin1String("marker")).toInt() == marker)
                    return i;
            return -1;
        }};
};

void tst_NanoReader::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
}

void tst_NanoReader::init()
{
    m_sim.run([](ServerBoxSim &sim) { sim.bus()->stopNumberedStream(); });
    m_log->clear();
}

void tst_NanoReader::startReader(const char *subscription)
{
    m_bus = std::make_unique<BusReceiver>(subscription);
    m_bus->start(m_address.toString());
}

void tst_NanoReader::publish(const QByteArray &bytes)
{
    m_sim.run([&](ServerBoxSim &sim) { QVERIFY(sim.bus()->publish(bytes)); });
}

bool tst_NanoReader::waitUntilLive()
{
    if (!m_markers.waitUntilLive())
        return false;
    m_bus->received.clear();
    m_log->clear();
    return true;
}

QVector<QJsonObject> tst_NanoReader::receivedUpToMarker()
{
    const int at = m_markers.sync();
    const QVector<QJsonObject> before = m_bus->received.mid(0, qMax(at, 0));
    m_bus->received.remove(0, at + 1);
    return before;
}

void tst_NanoReader::messages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected"); // JSON array of the objects emitted
    QTest::addColumn<QString>("log");

    QTest::newRow("object") << QByteArray(R"(RAW|{"source":3,"id":12,"tref":1.5,"value":4.2})")
                            << QByteArray(R"([{"source":3,"id":12,"tref":1.5,"value":4.2}])") << QString();
    QTest::newRow("array in order") << QByteArray(R"(RAW|[{"id":1},{"id":2}])")
                                    << QByteArray(R"([{"id":1},{"id":2}])") << QString();
    QTest::newRow("non-object element")
        << QByteArray(R"(RAW|[{"id":1},5,"x"])") << QByteArray(R"([{"id":1},{},{}])") << QString();
    QTest::newRow("bar inside body") << QByteArray(R"(RAW|{"value":"a|b||c"})")
                                     << QByteArray(R"([{"value":"a|b||c"}])") << QString();
    QTest::newRow("channel with prefix")
        << QByteArray(R"(RAWX|{"id":7})") << QByteArray(R"([{"id":7}])") << QString();
    QTest::newRow("other channel") << QByteArray(R"(SIM|{"id":7})") << QByteArray("[]") << QString();
    QTest::newRow("header only") << QByteArray("RAW") << QByteArray("[]")
                                 << QStringLiteral("NanoReader - Missing channel header");
    QTest::newRow("nothing after header")
        << QByteArray("RAW|") << QByteArray("[]") << QStringLiteral("NanoReader - JSON parse error");
    QTest::newRow("empty object") << QByteArray("RAW|{}") << QByteArray("[]")
                                  << QStringLiteral("NanoReader - JSON parse error");
    QTest::newRow("empty array") << QByteArray("RAW|[]") << QByteArray("[]")
                                 << QStringLiteral("NanoReader - JSON parse error");
    QTest::newRow("bad json") << QByteArray(R"(RAW|{"source":3,)") << QByteArray("[]")
                              << QStringLiteral("NanoReader - JSON parse error");
    QTest::newRow("scalar body") << QByteArray("RAW|42") << QByteArray("[]")
                                 << QStringLiteral("NanoReader - JSON parse error");
    QTest::newRow("trailing garbage") << QByteArray(R"(RAW|{"id":1}xyz)") << QByteArray("[]")
                                      << QStringLiteral("NanoReader - JSON parse error");
}

void tst_NanoReader::messages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QFETCH(QString, log);

    // The rows share one reader (a reader takes up to a second to stop).
    if (!m_bus || !m_bus->reader().isRunning())
        startReader();
    QVERIFY(waitUntilLive());
    publish(bytes);
    const QVector<QJsonObject> received = receivedUpToMarker();

    const QJsonArray expectedObjects = QJsonDocument::fromJson(expected).array();
    QCOMPARE(received.size(), expectedObjects.size());
    for (int i = 0; i < received.size(); ++i)
        QCOMPARE(received[i], expectedObjects[i].toObject());
    if (!log.isEmpty())
        QCOMPARE(m_log->startingWith(log).size(), 1);
    QVERIFY(m_log->startingWith(QStringLiteral("NanoReader - Receive error:")).isEmpty());
}

void tst_NanoReader::wholeMessageBeyondReceiveBuffer()
{
    startReader();
    QVERIFY(waitUntilLive());
    // Far longer than the 2048 bytes a fixed receive buffer would hold.
    const QString text(20000, QLatin1Char('x'));
    publish("RAW|"
            + QJsonDocument(QJsonObject {{QStringLiteral("value"), text + QStringLiteral("|end")}})
                  .toJson(QJsonDocument::Compact));
    const QVector<QJsonObject> received = receivedUpToMarker();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0].value(QLatin1String("value")).toString(), text + QStringLiteral("|end"));
}

void tst_NanoReader::oversizeForTransportIsDropped()
{
    // nanomsg refuses messages above its receive limit (1 MiB) by dropping the
    // connection, and its socket stays deaf for a while after that. The reader
    // sees nothing of the message, keeps running and stops on request; a new
    // reader reads at once.
    startReader();
    QVERIFY(waitUntilLive());
    publish("RAW|{\"value\":\"" + QByteArray(2 * 1024 * 1024, 'y') + "\"}");
    QVERIFY(m_bus->reader().isRunning());
    m_bus->reader().stopReading();
    QVERIFY(m_bus->reader().isFinished());

    startReader();
    QVERIFY(waitUntilLive());
    publish(R"(RAW|{"id":3})");
    const QVector<QJsonObject> received = receivedUpToMarker();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0].value(QLatin1String("id")).toInt(), 3);
}

void tst_NanoReader::subscribeAfterStart()
{
    startReader(nullptr);
    m_bus->reader().subscribe("RAW");
    QVERIFY(waitUntilLive());
}

void tst_NanoReader::startWhileRunningKeepsFirstEndpoint()
{
    startReader();
    QVERIFY(waitUntilLive());
    m_bus->reader().startReading(QString::fromLatin1(TestAddress::NanoReaderOther), 7000);
    QCOMPARE(m_bus->reader().host(), m_address.toString());
    QCOMPARE(m_bus->reader().port(), quint16(6152));
    publish(R"(RAW|{"id":1})");
    QCOMPARE(receivedUpToMarker().size(), 1);
}

void tst_NanoReader::stopEndsThreadWithinReceiveTimeout()
{
    startReader();
    QVERIFY(waitUntilLive());
    // Nothing arrives now: the thread sits in a blocking receive.
    m_bus->reader().stopReading();
    QVERIFY(m_bus->reader().isFinished());
    QVERIFY(m_log->startingWith(QStringLiteral("NanoReader - thread did not stop")).isEmpty());

    // Stopped, it delivers nothing; started again, it reads again.
    m_bus->reader().startReading(m_address.toString(), 6152);
    QVERIFY(waitUntilLive());
}

void tst_NanoReader::connectErrorEndsThread()
{
    m_bus = std::make_unique<BusReceiver>();
    m_bus->reader().startReading(QStringLiteral("not a host"), 6152);
    QTRY_VERIFY(m_bus->reader().isFinished());
    QCOMPARE(m_log->startingWith(QStringLiteral("NanoReader - Connect error:")).size(), 1);
}

void tst_NanoReader::resumesAfterPublisherRestart()
{
    startReader();
    QVERIFY(waitUntilLive());
    m_sim.run([&](ServerBoxSim &sim) {
        sim.bus()->stop();
        QVERIFY(sim.bus()->start(m_address));
    });
    // nanomsg reconnects on its own.
    QVERIFY(waitUntilLive());
    publish(R"(RAW|{"id":9})");
    const QVector<QJsonObject> received = receivedUpToMarker();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0].value(QLatin1String("id")).toInt(), 9);
}

void tst_NanoReader::stopWhileMessagesArrive()
{
    // Messages without pause, so that many stops fall between a message's
    // header and its body; each stop must return (the page that owns the
    // reader closes on the GUI thread).
    BusService::NumberedStream stream;
    stream.count = 1 << 30;
    stream.perSecond = 20000;
    stream.burst = 20;
    m_sim.run([&](ServerBoxSim &sim) { QVERIFY(sim.bus()->startNumberedStream(stream)); });
    for (int i = 0; i < 100; ++i) {
        startReader();
        QVERIFY(QTest::qWaitFor([this] { return !m_bus->received.isEmpty(); }, 10000));
        const HangGuard guard("stopping a reader while messages arrive (stop " + std::to_string(i + 1) + ')');
        m_bus.reset();
    }
}

QTEST_GUILESS_MAIN(tst_NanoReader)
#include "tst_nanoreader.moc"
