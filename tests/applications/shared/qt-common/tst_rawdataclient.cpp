/*
 * Drives rawDataClient against the simulator's bus by publishing RAW| messages with JSON bodies.
 * Both newValue overloads of the client, number and text, append to m_emitted as Emission pairs in
 * arrival order. emittedUpToMarker cuts m_emitted at a marker, so each case compares exact
 * emissions and counts log lines. The case order matters: the first case runs with no raw
 * definitions, loadDefinitions fetches them through ServerInterface, and every later case relies
 * on them. rawDataReader objects attached to the client are checked for filtering, attachment and
 * source changes.
 */
#include "busmarkers.h"
#include "busservice.h"
#include "logcapture.h"
#include "rawdataclient.h"
#include "rawdataid.h"
#include "rawdatareader.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// One emission of the client: a number or a text for a raw value.
struct Emission
{
    RawId id;
    QVariant value; // double or QString

    // The types are compared as well, so a number and a text with the same content count as
    // different emissions; the number in text type row must produce a QString, not a double.
    friend bool operator==(const Emission &a, const Emission &b)
    {
        return a.id == b.id && a.value.userType() == b.value.userType() && a.value == b.value;
    }
};

// For failure messages: "(sensor, raw) type value" per emission.
char *toString(const QVector<Emission> &list)
{
    QStringList lines;
    for (const Emission &e : list)
        lines << QStringLiteral("(%1, %2) %3 %4")
                     .arg(e.id.sensorID)
                     .arg(e.id.rawID)
                     .arg(QString::fromLatin1(e.value.typeName()), e.value.toString());
    return QTest::toString(lines.join(QLatin1String("; ")));
}

// The simulator's raw definitions used here: 60 and 61 are numeric (type 3),
// 40 is a position text (type 22), 21 a status text (type 20); 6 is not
// defined.
const int MarkerSensor = 99;
// Sensor 99 appears in no case's own data, so a marker can't be mistaken for a value from a case.
const int MarkerRaw = 61;

// Builds the marker message; for marker 5 it gives RAW|{"source":99,"id":61,"tref":0,"value":5}.
QByteArray markerMessage(int marker)
{
    return "RAW|{\"source\":" + QByteArray::number(MarkerSensor) + ",\"id\":" + QByteArray::number(MarkerRaw)
        + ",\"tref\":0,\"value\":" + QByteArray::number(marker) + '}';
}

// Returns the position of the marker's emission, or -1 while it has not arrived; the value is a
// double because Emission equality also checks the type.
int markerIndex(const QVector<Emission> &emitted, int marker)
{
    for (int i = 0; i < emitted.size(); ++i)
        if (emitted[i] == Emission {{MarkerSensor, MarkerRaw}, double(marker)})
            return i;
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Emission)

// The raw-value client and its readers against the simulator's publisher on
// its test address, with the raw definitions loaded from the simulator over HTTP.
// Every case ends with a numbered marker value (sensor 99, raw id 61); since
// one connection delivers in order, what the client emitted before the
// marker is all the case produced.
class tst_RawDataClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    // Runs first: the registry is empty until loadDefinitions.
    void everythingDroppedBeforeDefinitions();
    void loadDefinitions();

    void messages_data();
    void messages();
    void arrayGivesOneValueEach();
    void undefinedIdLoggedOnce();
    void readersFilterBySensorAndRawId();
    void readerAttachedByParentOrProperty();
    void sourceChangeClearsValue();

private:
    void startClient();
    void publish(const QByteArray &bytes);
    bool waitUntilLive();
    QVector<Emission> emittedUpToMarker();

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::RawDataClient)};
    std::unique_ptr<ServerInterface> m_interface;
    std::unique_ptr<LogCapture> m_log;
    // Created on first use by startClient and kept for every later case.
    std::unique_ptr<rawDataClient> m_client;
    QVector<Emission> m_emitted;
    // BusMarkers is given two callbacks: one publishes a numbered marker and one finds that
    // marker's index in m_emitted.
    BusMarkers m_markers {[this](int marker) { publish(markerMessage(marker)); },
                          [this](int marker) { return markerIndex(m_emitted, marker); }};
};

void tst_RawDataClient::initTestCase()
{
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    // The address must be set before the interface exists, because loadDefinitions later fetches
    // through m_interface.
    ServerInterface::setServerAddress(m_address);
    m_interface = std::make_unique<ServerInterface>(0);
    m_log = std::make_unique<LogCapture>();
}

void tst_RawDataClient::init()
{
    // Only the captured lines and emissions are reset; the client, the interface and the loaded
    // definitions carry over between cases.
    m_log->clear();
    m_emitted.clear();
}

void tst_RawDataClient::startClient()
{
    // One client serves every case (a client takes up to a second to stop).
    if (m_client)
        return;
    m_client = std::make_unique<rawDataClient>();
    // qOverload selects the double overload of newValue; the connection below takes the QString
    // one.
    connect(m_client.get(), qOverload<RawId, double>(&rawDataClient::newValue), this,
            [this](RawId id, double val) {
                m_emitted.append({id, val});
            });
    connect(m_client.get(), qOverload<RawId, QString>(&rawDataClient::newValue), this,
            [this](RawId id, const QString &s) {
                m_emitted.append({id, s});
            });
}

void tst_RawDataClient::publish(const QByteArray &bytes)
{
    m_sim.run([&](ServerBoxSim &sim) { QVERIFY(sim.bus()->publish(bytes)); });
}

// Once the markers report live, anything left behind by earlier traffic is dropped, so the case
// sees only its own output.
bool tst_RawDataClient::waitUntilLive()
{
    if (!m_markers.waitUntilLive())
        return false;
    m_emitted.clear();
    m_log->clear();
    return true;
}

// The marker's index splits m_emitted: entries before it are the case's output, e.g. at = 2 keeps
// the first two, and a negative index gives an empty list through qMax. The marker and anything
// after it are discarded.
QVector<Emission> tst_RawDataClient::emittedUpToMarker()
{
    const int at = m_markers.sync();
    const QVector<Emission> before = m_emitted.mid(0, qMax(at, 0));
    m_emitted.clear();
    return before;
}

void tst_RawDataClient::everythingDroppedBeforeDefinitions()
{
    // No definitions are loaded yet, so even id 60 is invalid and the client must drop the value
    // and log it.
    QVERIFY(!RawDataID::isValidId(60));
    startClient();
    // Live once a value reaches the client, here as a dropped one.
    QVERIFY(QTest::qWaitFor([&] {
        publish(R"(RAW|{"source":3,"id":60,"tref":0,"value":4.2})");
        return QTest::qWaitFor(
            [&] { return m_log->startingWith("rawDataClient invalid RawDataID").size() > 0; }, 50);
    }));
    QVERIFY(m_emitted.isEmpty());
}

void tst_RawDataClient::loadDefinitions()
{
    // After loading, 700 stays undefined, which the undefined raw id row below relies on.
    QVERIFY(m_interface->loadRawDataDefinition());
    for (int id : {60, 61, 40, 21})
        QVERIFY(RawDataID::isValidId(id));
    QVERIFY(!RawDataID::isValidId(700));
    QCOMPARE(RawDataID(40).type(), 22);
    QCOMPARE(RawDataID(21).type(), 20);
}

void tst_RawDataClient::messages_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QVariant>("value"); // invalid: nothing emitted
    QTest::addColumn<QString>("log");

    const QString badSensor = QStringLiteral("rawDataClient: invalid sensor id");
    const QString badRawId = QStringLiteral("rawDataClient invalid RawDataID");
    const QString badType = QStringLiteral("rawDataClient: invalid data type for value");

    // Numeric type 60 turns true into 1.0 and passes a text through as a QString; a missing value,
    // null, an array or an object is a type error.
    QTest::newRow("number") << QByteArray(R"({"source":3,"id":60,"tref":1.5,"value":4.2})") << QVariant(4.2)
                            << QString();
    QTest::newRow("integer number") << QByteArray(R"({"source":3,"id":60,"value":7})") << QVariant(7.0)
                                    << QString();
    QTest::newRow("text in numeric type") << QByteArray(R"({"source":3,"id":60,"value":"abc"})")
                                          << QVariant(QStringLiteral("abc")) << QString();
    QTest::newRow("true in numeric type")
        << QByteArray(R"({"source":3,"id":60,"value":true})") << QVariant(1.0) << QString();
    QTest::newRow("no value in numeric type")
        << QByteArray(R"({"source":3,"id":60})") << QVariant() << badType;
    QTest::newRow("null in numeric type")
        << QByteArray(R"({"source":3,"id":60,"value":null})") << QVariant() << badType;
    QTest::newRow("array in numeric type")
        << QByteArray(R"({"source":3,"id":60,"value":[1]})") << QVariant() << badType;
    QTest::newRow("object in numeric type")
        << QByteArray(R"({"source":3,"id":60,"value":{"a":1}})") << QVariant() << badType;
    // Text types stringify numbers, so 4.2 becomes "4.2", and a missing value gives an empty
    // string.
    QTest::newRow("number in text type")
        << QByteArray(R"({"source":3,"id":40,"value":4.2})") << QVariant(QStringLiteral("4.2")) << QString();
    QTest::newRow("text in text type")
        << QByteArray(R"({"source":3,"id":21,"value":"OK"})") << QVariant(QStringLiteral("OK")) << QString();
    QTest::newRow("no value in text type")
        << QByteArray(R"({"source":3,"id":40})") << QVariant(QString("")) << QString();
    // The sensor must be a positive whole JSON number that fits in an int; a text, a fraction,
    // 1e12 or a missing source is rejected.
    QTest::newRow("sensor 0") << QByteArray(R"({"source":0,"id":60,"value":4.2})") << QVariant() << badSensor;
    QTest::newRow("negative sensor") << QByteArray(R"({"source":-3,"id":60,"value":4.2})") << QVariant()
                                     << badSensor;
    QTest::newRow("fractional sensor")
        << QByteArray(R"({"source":3.5,"id":60,"value":4.2})") << QVariant() << badSensor;
    QTest::newRow("sensor as text") << QByteArray(R"({"source":"3","id":60,"value":4.2})") << QVariant()
                                    << badSensor;
    QTest::newRow("sensor beyond int")
        << QByteArray(R"({"source":1e12,"id":60,"value":4.2})") << QVariant() << badSensor;
    QTest::newRow("no sensor") << QByteArray(R"({"id":60,"value":4.2})") << QVariant() << badSensor;
    QTest::newRow("undefined raw id")
        << QByteArray(R"({"source":3,"id":700,"value":4.2})") << QVariant() << badRawId;
    QTest::newRow("negative raw id") << QByteArray(R"({"source":3,"id":-60,"value":4.2})") << QVariant()
                                     << badRawId;
    // A bare number inside an array is an element without a source, so it fails the sensor check.
    QTest::newRow("empty element") << QByteArray(R"([5])") << QVariant() << badSensor;
}

void tst_RawDataClient::messages()
{
    QFETCH(QByteArray, object);
    QFETCH(QVariant, value);
    QFETCH(QString, log);

    startClient();
    QVERIFY(waitUntilLive());
    publish("RAW|" + object);
    const QVector<Emission> emitted = emittedUpToMarker();

    const QJsonObject o = QJsonDocument::fromJson(object).object();
    // For the rejected rows expected stays empty, so this id is never compared; for [5] object()
    // is empty for the same reason.
    const RawId id {o.value(QLatin1String("source")).toInt(), o.value(QLatin1String("id")).toInt()};
    const QVector<Emission> expected
        = value.isValid() ? QVector<Emission> {{id, value}} : QVector<Emission>();
    QCOMPARE(emitted, expected);
    if (!log.isEmpty())
        QCOMPARE(m_log->startingWith(log).size(), 1);
}

// A sensor sending an undefined quantity several times a second is said once.
void tst_RawDataClient::undefinedIdLoggedOnce()
{
    startClient();
    QVERIFY(waitUntilLive());
    for (int i = 0; i < 3; ++i)
        publish(R"(RAW|{"source":3,"id":701,"value":4.2})");
    publish(R"(RAW|{"source":4,"id":702,"value":4.2})");
    QVERIFY(emittedUpToMarker().isEmpty());
    // Three messages for (3, 701) give a single line, and the different pair (4, 702) still gets
    // its own line.
    QCOMPARE(m_log->startingWith(QStringLiteral("rawDataClient invalid RawDataID 701 of sensor 3")).size(), 1);
    QCOMPARE(m_log->startingWith(QStringLiteral("rawDataClient invalid RawDataID 702 of sensor 4")).size(), 1);
}

void tst_RawDataClient::arrayGivesOneValueEach()
{
    startClient();
    QVERIFY(waitUntilLive());
    // The middle element with source 0 is dropped while its neighbours still emit, in array order.
    publish(
        R"(RAW|[{"source":3,"id":60,"value":1.5},{"source":0,"id":60,"value":2},{"source":4,"id":40,"value":"N"}])");
    QCOMPARE(emittedUpToMarker(), (QVector<Emission> {{{3, 60}, 1.5}, {{4, 40}, QStringLiteral("N")}}));
}

// Of four readers on one client, only the one whose sensor and raw id both match gets the number;
// (4, 40) gets the text through the QString newValue. Markers carry sensor 99, which no reader
// here watches, so the spies count only the case's own message.
void tst_RawDataClient::readersFilterBySensorAndRawId()
{
    startClient();
    rawDataReader match(m_client.get());
    match.setSource(3, 60);
    rawDataReader otherSensor(m_client.get());
    otherSensor.setSource(4, 60);
    rawDataReader otherRaw(m_client.get());
    otherRaw.setSource(3, 61);
    rawDataReader text(m_client.get());
    text.setSource(4, 40);

    QSignalSpy number(&match, qOverload<double>(&rawDataReader::newValue));
    QSignalSpy changed(&match, &rawDataReader::valueChanged);
    QSignalSpy otherChanged(&otherSensor, &rawDataReader::valueChanged);
    QSignalSpy otherRawChanged(&otherRaw, &rawDataReader::valueChanged);
    QSignalSpy textValue(&text, qOverload<QString>(&rawDataReader::newValue));

    QVERIFY(waitUntilLive());
    publish(R"(RAW|[{"source":3,"id":60,"value":4.2},{"source":4,"id":40,"value":"54 19.120N"}])");
    // The result is ignored; the call only waits until the published message has been handled.
    emittedUpToMarker();

    QCOMPARE(match.value(), QVariant(4.2));
    QCOMPARE(number.count(), 1);
    QCOMPARE(number.at(0).at(0).toDouble(), 4.2);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!otherSensor.value().isValid());
    QCOMPARE(otherChanged.count(), 0);
    QCOMPARE(otherRawChanged.count(), 0);
    QCOMPARE(text.value(), QVariant(QStringLiteral("54 19.120N")));
    QCOMPARE(textValue.count(), 1);
}

// A reader attaches when its parent is a client or when a client is given through the client
// property or setClient; a plain QObject is ignored either way. Setting the same client twice must
// still deliver only once.
void tst_RawDataClient::readerAttachedByParentOrProperty()
{
    startClient();
    rawDataReader byParent(m_client.get());
    byParent.setSource(3, 60);
    QObject unrelated;
    rawDataReader byProperty(&unrelated); // not a client: not attached
    byProperty.setSource(3, 60);
    rawDataReader unattached;
    unattached.setSource(3, 60);
    unattached.setClient(&unrelated); // ignored
    QVERIFY(!unattached.client());
    // true here means client is a declared property and the assignment was accepted.
    QVERIFY(byProperty.setProperty("client", QVariant::fromValue<QObject *>(m_client.get())));
    byProperty.setClient(m_client.get()); // a second time: still one connection

    QSignalSpy parentSpy(&byParent, &rawDataReader::valueChanged);
    QSignalSpy propertySpy(&byProperty, &rawDataReader::valueChanged);
    QSignalSpy unattachedSpy(&unattached, &rawDataReader::valueChanged);
    QVERIFY(waitUntilLive());
    publish(R"(RAW|{"source":3,"id":60,"value":8.5})");
    emittedUpToMarker();
    QCOMPARE(parentSpy.count(), 1);
    QCOMPARE(propertySpy.count(), 1);
    QCOMPARE(unattachedSpy.count(), 0);
    QCOMPARE(byProperty.value(), QVariant(8.5));
}

// Even setting an unchanged source clears the value, and each of the three setters below emits
// sourceChanged, setSensorID(3) included; clearing the value does not emit valueChanged.
void tst_RawDataClient::sourceChangeClearsValue()
{
    startClient();
    rawDataReader reader(m_client.get());
    reader.setSource(3, 60);
    QVERIFY(waitUntilLive());
    publish(R"(RAW|{"source":3,"id":60,"value":1.25})");
    emittedUpToMarker();
    QCOMPARE(reader.value(), QVariant(1.25));

    QSignalSpy source(&reader, &rawDataReader::sourceChanged);
    QSignalSpy value(&reader, &rawDataReader::valueChanged);
    reader.setSource(3, 60); // the same source
    QVERIFY(!reader.value().isValid());
    reader.setSensorID(3);
    reader.setRawID(61);
    QCOMPARE(source.count(), 3);
    QCOMPARE(value.count(), 0);
    QCOMPARE(reader.sensorID(), 3);
    QCOMPARE(reader.rawID(), 61);
    QCOMPARE(reader.property("rawID").toInt(), 61);
}

// QTEST_GUILESS_MAIN gives the event loop that the client's signals and the marker waits depend
// on.
QTEST_GUILESS_MAIN(tst_RawDataClient)
#include "tst_rawdataclient.moc"
