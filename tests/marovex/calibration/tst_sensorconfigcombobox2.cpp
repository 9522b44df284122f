/*
 * Tests the sensor choice combo box against a simulated server box, reached through a SimLink that
 * is started once and reset before each test. makeBox builds a box for a configuration ID and
 * setting key, and turns each of its signals into a SignalTrace line. The LogCapture created per
 * test collects those lines together with the box's own log output. The test data seeds the
 * simulator's sensors and settings and may make one method fail; the test then checks the listed
 * entries, the chosen index, the sensor ID and whether the box is enabled. settledCalls and
 * storedSensor show what, if anything, a choice wrote back to the box.
 */
#include "marovextestmain.h"
#include "jsoncompare.h"
#include "sensorconfigcombobox2.h"

#include "logcapture.h"
#include "signaltrace.h"
#include "simlink.h"
#include "testaddresses.h"

#include <QSignalBlocker>
#include <QTest>

using nlohmann::json;

// The sensor choice box against the simulated server box over the
// configuration link: what it lists for each state of the box, and what a
// choice writes.
class tst_SensorConfigComboBox2 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filling_data();
    void filling();
    void picksWriteAndAnnounce_data();
    void picksWriteAndAnnounce();
    void emptyKeyWritesNothing();
    void blockedSignalsWriteNothing();
    void noSensorText();

private:
    // The recorded calls, once every notification sent before has arrived.
    QVector<RpcDispatcher::Call> settledCalls(const QString &method);
    std::unique_ptr<SensorConfigComboBox2> makeBox(int configID, const QString &key);
    json storedSensor(int configID);

    SimLink m_link;
    // Recreated in init and dropped in cleanup, so each test reads only its own log lines.
    std::unique_ptr<LogCapture> m_log;
};

void tst_SensorConfigComboBox2::initTestCase()
{
    QVERIFY(m_link.start(TestAddress::host(TestAddress::SensorConfigComboBox)));
}

void tst_SensorConfigComboBox2::init()
{
    m_link.reset();
    m_log = std::make_unique<LogCapture>();
}

void tst_SensorConfigComboBox2::cleanup()
{
    m_log.reset();
}

QVector<RpcDispatcher::Call> tst_SensorConfigComboBox2::settledCalls(const QString &method)
{
    // The link keeps the order: when this reply is back, earlier
    // notifications have been handled.
    ServerInterface::callServer("getValueGroups", {});
    return m_link.calls(method);
}

std::unique_ptr<SensorConfigComboBox2> tst_SensorConfigComboBox2::makeBox(int configID, const QString &key)
{
    // The entries are checked right after construction with no wait, so the box is filled by the
    // time it is built. The signals are connected only afterwards, so anything emitted while
    // filling is not traced.
    auto box = std::make_unique<SensorConfigComboBox2>(configID, key);
    connect(box.get(), &ConfigComboBox2::valueChangedIndex, this, [](const QString &key, int index) {
        SignalTrace::trace(QStringLiteral("index '%1' %2").arg(key).arg(index));
    });
    connect(box.get(), &ConfigComboBox2::valueChangedName, this, [](const QString &text, const QString &key) {
        SignalTrace::trace(QStringLiteral("name '%1' '%2'").arg(text, key));
    });
    connect(box.get(), &ConfigComboBox2::valueChanged, this, [](const QString &key, const QVariant &data) {
        SignalTrace::trace(QStringLiteral("value '%1' %2").arg(key, SignalTrace::variantText(data)));
    });
    connect(box.get(), &SensorConfigComboBox2::sensorChanged, this,
            [](int id) { SignalTrace::trace(QStringLiteral("sensor %1").arg(id)); });
    return box;
}

json tst_SensorConfigComboBox2::storedSensor(int configID)
{
    return m_link.sim().get<json>([configID](ServerBoxSim &sim) {
        // The Sensor setting of that configuration, or a null json when it is not stored.
        return sim.rpc()->config()["settings"][std::to_string(configID)].value("Sensor", json());
    });
}

void tst_SensorConfigComboBox2::filling_data()
{
    QTest::addColumn<QByteArray>("sensors"); // the box's sensors offered for configuration 300
    QTest::addColumn<QByteArray>("settings"); // configuration 300
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("failing"); // a method answered with an error
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("sensorId");
    QTest::addColumn<bool>("hasSensors");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("leftOut"); // entries left out for their id

    // Sensor 8 belongs to configuration 301 and is not listed for 300.
    const QByteArray two = R"([{"sensorId": 5, "name": "Port", "active": true, "configIDs": [300]},
                               {"sensorId": 7, "name": "Starboard", "active": true, "configIDs": [300]},
                               {"sensorId": 8, "name": "Elsewhere", "active": true, "configIDs": [301]}])";
    const QByteArray withInactive = R"([{"sensorId": 5, "name": "Port", "active": true, "configIDs": [300]},
                               {"sensorId": 9, "name": "Old", "active": false, "configIDs": [300]},
                               {"sensorId": 11, "name": "Spare", "active": false, "configIDs": [300]}])";
    const QString ns = QStringLiteral("NOT SELECTED");
    const QString none = QStringLiteral("NO SENSOR AVAILABLE");

    // A box with a key lists "NOT SELECTED" first and then the sensors. The stored 7 selects index
    // 2.
    QTest::newRow("two active, stored 7")
        << two << QByteArray(R"({"Sensor": 7})") << "Sensor" << QString()
        << QStringList {ns, "Port", "Starboard"} << 2 << 7 << true << true << 0;
    // The stored inactive sensor 9 is listed with " (OFF)". The inactive 11, which is not stored,
    // is left out.
    QTest::newRow("stored inactive sensor")
        << withInactive << QByteArray(R"({"Sensor": 9})") << "Sensor" << QString()
        << QStringList {ns, "Port", "Old (OFF)"} << 2 << 9 << true << true << 0;
    // The stored 9 is not offered: the index falls to 0, yet sensorId still reports 9.
    QTest::newRow("stored id not offered")
        << two << QByteArray(R"({"Sensor": 9})") << "Sensor" << QString()
        << QStringList {ns, "Port", "Starboard"} << 0 << 9 << true << true << 0;
    QTest::newRow("nothing stored") << two << QByteArray(R"({"Other": 7})") << "Sensor" << QString()
                                    << QStringList {ns, "Port", "Starboard"} << 0 << 0 << true << true << 0;
    // No sensors and nothing stored: a single "NO SENSOR AVAILABLE" entry, with the box disabled.
    QTest::newRow("none offered, nothing stored")
        << QByteArray("[]") << QByteArray("{}") << "Sensor" << QString() << QStringList {none} << 0 << 0
        << false << false << 0;
    // With sensor 4 stored but nothing offered, the box shows "NOT SELECTED" and stays enabled
    // while reporting 4.
    QTest::newRow("none offered, 4 stored") << QByteArray("[]") << QByteArray(R"({"Sensor": 4})") << "Sensor"
                                            << QString() << QStringList {ns} << 0 << 4 << false << true << 0;
    // With an empty key there is no "NOT SELECTED" entry and the stored 5 is not chosen. The list
    // starts with "Spare (OFF)", and index 0 reports sensor 11.
    QTest::newRow("empty key, first inactive")
        << withInactive << QByteArray(R"({"Sensor": 5})") << QString() << QString()
        << QStringList {"Spare (OFF)", "Port"} << 0 << 11 << true << true << 0;
    QTest::newRow("empty key, none offered") << QByteArray("[]") << QByteArray("{}") << QString() << QString()
                                             << QStringList {none} << 0 << 0 << false << false << 0;
    // The entry with no sensorId and the one with -3 are both dropped and each logged, so leftOut
    // is 2. Port moves to index 1.
    QTest::newRow("entries without a valid id")
        << QByteArray(R"([{"name": "No Id", "active": true, "configIDs": [300]},
                          {"sensorId": -3, "name": "Negative", "active": true, "configIDs": [300]},
                          {"sensorId": 5, "name": "Port", "active": true, "configIDs": [300]}])")
        << QByteArray(R"({"Sensor": 5})") << "Sensor" << QString() << QStringList {ns, "Port"} << 1 << 5
        << true << true << 2;
    QTest::newRow("only entries without an id")
        << QByteArray(R"([{"name": "No Id", "active": true, "configIDs": [300]}])") << QByteArray("{}")
        << "Sensor" << QString() << QStringList {none} << 0 << 0 << false << false << 1;
    // When the choices call fails, only what is stored shapes the box, as if no sensors were
    // offered.
    QTest::newRow("choices fail, 7 stored")
        << two << QByteArray(R"({"Sensor": 7})") << "Sensor"
        << "getSensorChoices" << QStringList {ns} << 0 << 7 << false << true << 0;
    QTest::newRow("choices fail, nothing stored")
        << two << QByteArray("{}") << "Sensor"
        << "getSensorChoices" << QStringList {none} << 0 << 0 << false << false << 0;
    // When the settings read fails, the list is still filled, but the stored 7 is not chosen and
    // sensorId stays 0.
    QTest::newRow("settings fail") << two << QByteArray(R"({"Sensor": 7})") << "Sensor"
                                   << "getConfigSetting" << QStringList {ns, "Port", "Starboard"} << 0 << 0
                                   << true << true << 0;
}

void tst_SensorConfigComboBox2::filling()
{
    QFETCH(QByteArray, sensors);
    QFETCH(QByteArray, settings);
    QFETCH(QString, key);
    QFETCH(QString, failing);
    QFETCH(QStringList, entries);
    QFETCH(int, current);
    QFETCH(int, sensorId);
    QFETCH(bool, hasSensors);
    QFETCH(bool, enabled);
    QFETCH(int, leftOut);

    m_link.sim().run([&](ServerBoxSim &sim) {
        sim.rpc()->config()["sensors"] = json::parse(sensors.toStdString());
        sim.rpc()->config()["settings"]["300"] = json::parse(settings.toStdString());
    });
    if (!failing.isEmpty())
        m_link.failNext(failing, -1);

    const auto box = makeBox(300, key);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    QCOMPARE(shown, entries);
    QCOMPARE(box->currentIndex(), current);
    QCOMPARE(box->sensorId(), sensorId);
    QCOMPARE(box->hasSensors(), hasSensors);
    QCOMPARE(box->isEnabled(), enabled);
    for (int i = 0; i < box->count(); ++i)
        QCOMPARE(box->itemData(i).userType(), int(QMetaType::Int));

    // Filling wrote nothing and announced no sensor.
    QVERIFY(settledCalls(QStringLiteral("writeConfigSetting")).isEmpty());
    for (const QString &line : SignalTrace::lines(*m_log))
        QVERIFY2(!line.startsWith(QStringLiteral("sensor ")), qPrintable(line));
    const QVector<RpcDispatcher::Call> choices = m_link.calls(QStringLiteral("getSensorChoices"));
    // Filling asks for the choices exactly once, with the configuration ID alone as its parameter.
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices.first().params, (json {{"configID", 300}}));

    // Each dropped entry logs exactly one line.
    QCOMPARE(
        m_log->startingWith(QStringLiteral("SensorConfigComboBox2: sensor choice without a valid id")).size(),
        leftOut);
}

void tst_SensorConfigComboBox2::picksWriteAndAnnounce_data()
{
    QTest::addColumn<bool>("byKey"); // else set by code
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<QByteArray>("stored");

    // The built-in configuration 201: sensors 21 and 22 active, 23 stored and
    // inactive (24, inactive, is not listed).
    QTest::newRow("key up to Starboard")
        << true << 2
        << QStringList {"index '' 2", "name 'Wind Sensor Starboard' ''", "value '' int 22",
                        "set config setting 201 Sensor", "sensor 22"}
        << QByteArray("22");
    // Choosing "NOT SELECTED" stores null rather than 0, while the signals still report 0.
    QTest::newRow("code to NOT SELECTED")
        << false << 0
        << QStringList {"index '' 0", "name 'NOT SELECTED' ''", "value '' int 0",
                        "set config setting 201 Sensor", "sensor 0"}
        << QByteArray("null");
    // Setting the index the box already holds emits nothing and writes nothing.
    QTest::newRow("code to the inactive one again") << false << 3 << QStringList {} << QByteArray("23");
}

void tst_SensorConfigComboBox2::picksWriteAndAnnounce()
{
    QFETCH(bool, byKey);
    QFETCH(int, index);
    QFETCH(QStringList, trace);
    QFETCH(QByteArray, stored);

    const auto box = makeBox(201, QStringLiteral("Sensor"));
    // Configuration 201 opens on its stored inactive sensor 23, at index 3.
    QCOMPARE(box->currentIndex(), 3);
    QCOMPARE(box->itemText(3), QStringLiteral("Old Wind Sensor (OFF)"));
    // Cleared so the lines from filling do not mix with those of the choice.
    m_log->clear();

    if (byKey)
        QTest::keyClick(box.get(), Qt::Key_Up);
    else
        box->setCurrentIndex(index);
    QCOMPARE(box->currentIndex(), index);

    // The write's log line is kept among the trace lines, so the order is checked: index, name,
    // value, then the write, and the sensor announcement last.
    QCOMPARE(SignalTrace::lines(*m_log, {QStringLiteral("set config setting")}), trace);
    const QVector<RpcDispatcher::Call> writes = settledCalls(QStringLiteral("writeConfigSetting"));
    QCOMPARE(writes.size(), trace.isEmpty() ? 0 : 1);
    if (!writes.isEmpty()) {
        // The write goes as a notification with no reply, which is why settledCalls first waits on
        // a round trip.
        QVERIFY(writes.first().notification);
        QCOMPARE(
            writes.first().params,
            (json {{"configID", 201}, {"name", "Sensor"}, {"value", json::parse(stored.toStdString())}}));
    }
    QCOMPARE(storedSensor(201), json::parse(stored.toStdString()));
    // After a choice, sensorId follows the data of the chosen item.
    QCOMPARE(box->sensorId(), box->itemData(index).toInt());
}

void tst_SensorConfigComboBox2::emptyKeyWritesNothing()
{
    const auto box = makeBox(201, QString());
    // Without a key, entry 0 is the first sensor and is the current one from the start.
    QCOMPARE(box->itemText(0), QStringLiteral("Wind Sensor Port"));
    QCOMPARE(box->sensorId(), 21);
    m_log->clear();
    QTest::keyClick(box.get(), Qt::Key_Down);
    QCOMPARE(SignalTrace::lines(*m_log, {QStringLiteral("set config setting")}),
             (QStringList {"index '' 1", "name 'Wind Sensor Starboard' ''", "value '' int 22", "sensor 22"}));
    QCOMPARE(box->sensorId(), 22);
    QVERIFY(settledCalls(QStringLiteral("writeConfigSetting")).isEmpty());
}

void tst_SensorConfigComboBox2::blockedSignalsWriteNothing()
{
    const auto box = makeBox(201, QStringLiteral("Sensor"));
    m_log->clear();
    {
        const QSignalBlocker blocker(box.get());
        // The index changes, but with signals blocked nothing is emitted.
        box->setCurrentIndex(1);
    }
    QVERIFY(SignalTrace::lines(*m_log).isEmpty());
    QVERIFY(settledCalls(QStringLiteral("writeConfigSetting")).isEmpty());
    QCOMPARE(box->sensorId(), 23); // the box has not been told
    QCOMPARE(storedSensor(201), json(23));
}

void tst_SensorConfigComboBox2::noSensorText()
{
    // A filled box with key: "NOT SELECTED" gets the page's wording.
    const auto filled = makeBox(201, QStringLiteral("Sensor"));
    m_log->clear();
    // The rename touches only entry 0: the count and the current index stay as they were.
    filled->setNoSensorText(QStringLiteral("INTERNAL"));
    QCOMPARE(filled->itemText(0), QStringLiteral("INTERNAL"));
    QCOMPARE(filled->count(), 4);
    QCOMPARE(filled->currentIndex(), 3);

    // A box without sensors renames its only entry, which stays disabled.
    const auto empty = makeBox(202, QStringLiteral("Sensor"));
    QCOMPARE(empty->itemText(0), QStringLiteral("NO SENSOR AVAILABLE"));
    empty->setNoSensorText(QStringLiteral("SENSOR OFFLINE"));
    QCOMPARE(empty->itemText(0), QStringLiteral("SENSOR OFFLINE"));
    QVERIFY(!empty->isEnabled());

    // Once entry 0 reads "SENSOR OFFLINE", the wording comes as an entry of its own.
    empty->setNoSensorText(QStringLiteral("MANUAL"));
    QCOMPARE(empty->count(), 2);
    QCOMPARE(empty->itemText(0), QStringLiteral("SENSOR OFFLINE"));
    QCOMPARE(empty->itemText(1), QStringLiteral("MANUAL"));
    // The new entry carries 0 as its data, and the current index stays on entry 0.
    QCOMPARE(empty->itemData(1).toInt(), 0);
    QCOMPARE(empty->currentIndex(), 0);

    // Entry 0 of a box with an empty key is a sensor: nothing changes.
    const auto keyless = makeBox(201, QString());
    keyless->setNoSensorText(QStringLiteral("INTERNAL"));
    QCOMPARE(keyless->itemText(0), QStringLiteral("Wind Sensor Port"));

    // None of the renames emitted a signal or wrote a setting.
    QVERIFY(SignalTrace::lines(*m_log).isEmpty());
    QVERIFY(settledCalls(QStringLiteral("writeConfigSetting")).isEmpty());
}

MAROVEX_TEST_MAIN(tst_SensorConfigComboBox2)
#include "tst_sensorconfigcombobox2.moc"
