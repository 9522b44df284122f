/*
 * Tests backlightclient, which reads a light level, target and lux for one monitor position, picks
 * the Day or Night scheme from the level with a band between two thresholds, and emits
 * updateLevels after each read and changeBackground on each switch. A SimThread runs the simulator
 * on its test address for the whole run. init clears the simulator's monitor table, its log of
 * reads and any injected RPC faults, so each test sees only its own reads. Levels come from the
 * simulator by position, from a group walk over the getBacklightMonitors table, or from a JSON
 * file when the client is built with a file name.
 */
#include "backlightclient.h"
#include "backlightservice.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

namespace {

QJsonObject levels(const QJsonValue &level, double lux = 1.0)
{
    // Builds one runtime-data reply with target 5000. An undefined level leaves out the level
    // member, which the client reads as 0.
    QJsonObject o {{QStringLiteral("target"), 5000}, {QStringLiteral("lux"), lux}};
    if (!level.isUndefined())
        o.insert(QStringLiteral("level"), level);
    return o;
}

} // namespace

// The backlight client against the simulator's runtime data on its test address
// (JSON-RPC over HTTP), and against a local levels file.
class tst_BacklightClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void hysteresis_data();
    void hysteresis();
    void levelsClamped_data();
    void levelsClamped();
    void samePositionCallsNothing();
    void pollsEvery800ms();
    void failedReadFallsBackToNight();
    void backlightGroup_data();
    void backlightGroup();
    void fileSource();

private:
    QStringList reads();
    void update(backlightclient &client);

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::BacklightClient)};
    std::unique_ptr<ServerInterface> m_interface;
};

void tst_BacklightClient::initTestCase()
{
    // Switches to the test ports before the simulator starts with their options. The
    // ServerInterface uses the same address and is kept for all tests.
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    ServerInterface::setServerAddress(m_address);
    m_interface = std::make_unique<ServerInterface>(0);
}

void tst_BacklightClient::init()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.backlight()->setMonitors({});
        sim.backlight()->clearReads();
        sim.rpc()->dispatcher()->clearFaults();
    });
}

QStringList tst_BacklightClient::reads()
{
    // Each entry names what the simulator was asked for, such as getBacklightMonitors or
    // Backlight_ followed by a position.
    return m_sim.get<QStringList>([](ServerBoxSim &sim) { return sim.backlight()->reads(); });
}

void tst_BacklightClient::update(backlightclient &client)
{
    // Calls triggerUpdate by name; QVERIFY fails the test if it cannot be invoked.
    QVERIFY(QMetaObject::invokeMethod(&client, "triggerUpdate"));
}

void tst_BacklightClient::hysteresis_data()
{
    QTest::addColumn<QVector<int>>("sequence"); // levels, -1: no "level" member
    QTest::addColumn<QVector<int>>("schemes"); // after each reading
    QTest::addColumn<int>("switches");

    // Day needs a level above 7500 and Night one below 7300: 7500 stays Night, 7501 switches to
    // Day, 7300 keeps Day and 7299 switches back, giving two changes.
    QTest::newRow("around the thresholds")
        << QVector<int> {7500, 7501, 7300, 7299} << QVector<int> {Night, Day, Day, Night} << 2;
    QTest::newRow("not available keeps night")
        << QVector<int> {65535, 65535} << QVector<int> {Night, Night} << 0;
    // 65535 keeps whatever scheme was current, and 100 then switches Day back to Night.
    QTest::newRow("not available keeps day")
        << QVector<int> {9000, 65535, 100} << QVector<int> {Day, Day, Night} << 2;
    QTest::newRow("missing level reads 0") << QVector<int> {8000, -1} << QVector<int> {Day, Night} << 2;
    QTest::newRow("inside the band keeps night")
        << QVector<int> {7300, 7400, 7500} << QVector<int> {Night, Night, Night} << 0;
}

void tst_BacklightClient::hysteresis()
{
    QFETCH(QVector<int>, sequence);
    QFETCH(QVector<int>, schemes);
    QFETCH(int, switches);

    QVector<QJsonObject> script;
    for (int level : sequence)
        script.append(levels(level < 0 ? QJsonValue(QJsonValue::Undefined) : QJsonValue(level)));
    // Position 7 answers with the scripted replies in order, one per read.
    m_sim.run([&](ServerBoxSim &sim) { sim.backlight()->scriptLevels(7, script); });

    backlightclient client(0);
    QSignalSpy changed(&client, &backlightclient::changeBackground);
    QSignalSpy updated(&client, &backlightclient::updateLevels);
    for (int i = 0; i < sequence.size(); ++i) {
        // setPosition reads at once and later readings go through triggerUpdate. Each read emits
        // updateLevels once, so the count follows i.
        if (i == 0)
            client.setPosition(7); // reads at once
        else
            update(client);
        QCOMPARE(updated.count(), i + 1);
        QCOMPARE(client.background(), schemes[i]);
        // A missing level reads 0, hence the qMax with 0.
        QCOMPARE(client.level(), qMax(sequence[i], 0));
        QCOMPARE(client.target(), 5000);
    }
    QCOMPARE(changed.count(), switches);
    for (const QList<QVariant> &args : qAsConst(changed))
        QVERIFY(args.at(0).value<Background>() == Day || args.at(0).value<Background>() == Night);
    // One read of Backlight_7 per reading, and no other reads.
    QStringList expectedReads;
    for (int i = 0; i < sequence.size(); ++i)
        expectedReads << QStringLiteral("Backlight_7");
    QCOMPARE(reads(), expectedReads);
}

void tst_BacklightClient::levelsClamped_data()
{
    QTest::addColumn<QJsonValue>("level");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("scheme");

    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    // The level is truncated toward zero and saturated at the limits of int: 7500.9 gives 7500 and
    // stays Night, -3.7 gives -3, 1e12 and 1e308 give the int maximum and so Day, while text and
    // null read 0.
    QTest::newRow("fraction truncated") << QJsonValue(7500.9) << 7500 << int(Night);
    QTest::newRow("negative fraction") << QJsonValue(-3.7) << -3 << int(Night);
    QTest::newRow("beyond int") << QJsonValue(1e12) << max << int(Day);
    QTest::newRow("below int") << QJsonValue(-1e12) << min << int(Night);
    QTest::newRow("huge") << QJsonValue(1e308) << max << int(Day);
    QTest::newRow("text") << QJsonValue(QStringLiteral("x")) << 0 << int(Night);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0 << int(Night);
}

void tst_BacklightClient::levelsClamped()
{
    QFETCH(QJsonValue, level);
    QFETCH(int, expected);
    QFETCH(int, scheme);

    m_sim.run([&](ServerBoxSim &sim) { sim.backlight()->setLevels(8, levels(level, 2.5)); });
    backlightclient client(0);
    client.setPosition(8);
    QCOMPARE(client.level(), expected);
    QCOMPARE(client.background(), scheme);
    QCOMPARE(client.lux(), 2.5);
}

void tst_BacklightClient::samePositionCallsNothing()
{
    m_sim.run([](ServerBoxSim &sim) { sim.backlight()->setLevels(2, 8000, 8000, 100); });
    backlightclient client(0);
    // Moving to position 0, the start, reads nothing; moving to 2 reads once, and repeating 2
    // reads nothing more.
    client.setPosition(0); // the start position: nothing
    QVERIFY(reads().isEmpty());
    client.setPosition(2);
    client.setPosition(2);
    QCOMPARE(reads(), QStringList {QStringLiteral("Backlight_2")});
    QCOMPARE(client.position(), 2);
}

void tst_BacklightClient::pollsEvery800ms()
{
    m_sim.run([](ServerBoxSim &sim) { sim.backlight()->setLevels(3, 8000, 8000, 100); });
    backlightclient client(0);
    QSignalSpy updated(&client, &backlightclient::updateLevels);
    // At position 0 a tick reads nothing, so no updateLevels arrives within a second.
    QVERIFY(!updated.wait(1000)); // position 0: a tick reads nothing
    QVERIFY(reads().isEmpty());
    client.setPosition(3);
    QCOMPARE(updated.count(), 1);
    // One read comes from setPosition and one from the following tick within 1.5 seconds.
    QVERIFY(updated.wait(1500)); // the next tick
    QCOMPARE(reads(), (QStringList {QStringLiteral("Backlight_3"), QStringLiteral("Backlight_3")}));
    QCOMPARE(client.background(), int(Day));
}

void tst_BacklightClient::failedReadFallsBackToNight()
{
    m_sim.run([](ServerBoxSim &sim) { sim.backlight()->setLevels(4, 9000, 9000, 30); });
    backlightclient client(0);
    QSignalSpy changed(&client, &backlightclient::changeBackground);
    QSignalSpy updated(&client, &backlightclient::updateLevels);
    client.setPosition(4);
    QCOMPARE(client.background(), int(Day));
    // Makes getRuntimeData answer with an error object. The failed read zeroes level and lux and
    // falls back to Night, which is the second changeBackground after the first switch to Day.
    m_sim.run([](ServerBoxSim &sim) {
        RpcDispatcher::Fault fault;
        fault.kind = RpcDispatcher::Fault::ErrorObject;
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getRuntimeData"), fault);
    });
    update(client);
    QCOMPARE(updated.count(), 2);
    QCOMPARE(client.level(), 0);
    QCOMPARE(client.lux(), 0.0);
    QCOMPARE(client.background(), int(Night));
    QCOMPARE(changed.count(), 2);
}

void tst_BacklightClient::backlightGroup_data()
{
    QTest::addColumn<QJsonObject>("monitors");
    QTest::addColumn<QVariantMap>("luxByPosition"); // positions the simulator knows
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("reads");

    // The walk reads the monitor table, then each position of the group in key order, and stops at
    // the first with lux above 0. Here position 1 has 0 lux and position 3 has 12.5.
    QTest::newRow("second position of the group has light")
        << QJsonObject {{"1", 2}, {"2", 1}, {"3", 2}} << QVariantMap {{"1", 0.0}, {"3", 12.5}} << 2 << 3
        << QStringList {"getBacklightMonitors", "Backlight_1", "Backlight_3"};
    QTest::newRow("first position with light ends the walk")
        << QJsonObject {{"1", 2}, {"3", 2}} << QVariantMap {{"1", 4.0}, {"3", 12.5}} << 2 << 1
        << QStringList {"getBacklightMonitors", "Backlight_1"};
    // Keys sort as text, so 10 comes before 2, and because it has light it ends the walk.
    QTest::newRow("keys in text order")
        << QJsonObject {{"2", 2}, {"10", 2}} << QVariantMap {{"2", 5.0}, {"10", 5.0}} << 2 << 10
        << QStringList {"getBacklightMonitors", "Backlight_10"};
    // Positions 1 and 2 belong to other groups, so group 1 takes position 3, the first one that is
    // not in the table.
    QTest::newRow("group 1 takes the first position without entry")
        << QJsonObject {{"1", 2}, {"2", 3}} << QVariantMap {{"3", 7.0}} << 1 << 3
        << QStringList {"getBacklightMonitors", "Backlight_3"};
    // When no position of the group has light, the position becomes 0.
    QTest::newRow("group 1 without light stops polling")
        << QJsonObject {{"1", 2}, {"2", 3}} << QVariantMap {{"3", 0.0}} << 1 << 0
        << QStringList {"getBacklightMonitors", "Backlight_3"};
    QTest::newRow("group without light stops polling")
        << QJsonObject {{"1", 2}, {"3", 2}} << QVariantMap {{"1", 0.0}, {"3", 0.0}} << 2 << 0
        << QStringList {"getBacklightMonitors", "Backlight_1", "Backlight_3"};
    // A group with no positions reads only the table.
    QTest::newRow("unknown group") << QJsonObject {{"1", 2}} << QVariantMap {{"1", 3.0}} << 5 << 0
                                   << QStringList {"getBacklightMonitors"};
}

void tst_BacklightClient::backlightGroup()
{
    QFETCH(QJsonObject, monitors);
    QFETCH(QVariantMap, luxByPosition);
    QFETCH(int, group);
    QFETCH(int, position);
    QFETCH(QStringList, reads);

    m_sim.run([&](ServerBoxSim &sim) {
        sim.backlight()->setMonitors(monitors);
        for (auto it = luxByPosition.cbegin(); it != luxByPosition.cend(); ++it)
            sim.backlight()->setLevels(it.key().toInt(), 9000, 9000, it.value().toDouble());
    });
    backlightclient client(0);
    QSignalSpy updated(&client, &backlightclient::updateLevels);
    client.setBacklightGroup(group);
    QCOMPARE(client.position(), position);
    QCOMPARE(this->reads(), reads);
    // Moving to 0 emits one updateLevels beyond the position reads. In the no-light group row that
    // is two position reads plus one, matching the three entries in reads.
    if (position == 0) {
        // Levels zeroed, one more updateLevels, the scheme back to Night.
        QCOMPARE(client.level(), 0);
        QCOMPARE(client.target(), 0);
        QCOMPARE(client.lux(), 0.0);
        QCOMPARE(client.background(), int(Night));
        QCOMPARE(updated.count(), reads.size());
    } else {
        QCOMPARE(client.background(), int(Day));
    }
}

void tst_BacklightClient::fileSource()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Backlight.json"));
    auto write = [&](const QByteArray &content) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };

    // Built with a file name, the client takes its levels from the file and ignores the group.
    backlightclient client(1, nullptr, fileName);
    QSignalSpy updated(&client, &backlightclient::updateLevels);
    client.setBacklightGroup(1); // nothing with the file source
    QVERIFY(reads().isEmpty());
    QCOMPARE(client.position(), 0);

    // 8000.7 truncates to 8000, which is above the Day threshold.
    write(R"({"level": 8000.7, "target": 7000, "lux": 55.5})");
    update(client);
    QCOMPARE(client.level(), 8000);
    QCOMPARE(client.target(), 7000);
    QCOMPARE(client.lux(), 55.5);
    QCOMPARE(client.background(), int(Day));

    // Truncated JSON yields nothing, so the level reads 0 and the scheme goes to Night.
    write(R"({"level": 7400)"); // not JSON: an empty map
    update(client);
    QCOMPARE(client.level(), 0);
    QCOMPARE(client.background(), int(Night));

    write(R"({"level": 7600})");
    // No update call here: the poll reads the file on its own, even at position 0.
    QVERIFY(updated.wait(2000)); // the poll reads the file by itself, position or not
    QCOMPARE(client.level(), 7600);

    // A missing file also reads as 0, and the simulator is never asked.
    QVERIFY(QFile::remove(fileName));
    update(client);
    QCOMPARE(client.level(), 0);
    QVERIFY(reads().isEmpty());
}

QTEST_GUILESS_MAIN(tst_BacklightClient)
#include "tst_backlightclient.moc"
