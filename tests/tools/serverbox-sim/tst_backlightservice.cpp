/*
 * Checks the simulator's backlight service mostly by calling it directly, with each test building
 * its own boat and service. The service reads its monitor groups, per-position levels, alarm state
 * and screen mode from the boat's scenario, and it follows later scenario loads on the same boat.
 * Only the monitor-group test goes through a dispatcher, writing a group and reading it back over
 * JSON-RPC. That test also checks the service's own map after an accepted write.
 */
#include "backlightservice.h"
#include "boatstate.h"
#include "jsoncompare.h"
#include "rpccall.h"
#include "rpcdispatcher.h"

#include <QTest>

using nlohmann::json;

// The simulator's backlight runtime data, without the network.
class tst_BacklightService : public QObject
{
    Q_OBJECT
private slots:
    void defaultsFromScenario();
    void runtimeDataNames_data();
    void runtimeDataNames();
    void scriptedSequenceKeepsLast();
    void monitorGroups_data();
    void monitorGroups();
    void screenMode();
};

void tst_BacklightService::defaultsFromScenario()
{
    BoatState boat;
    BacklightService backlight(&boat);
    // Before any load, the service already holds monitors from the boat's default data.
    QVERIFY(!backlight.monitors().isEmpty());
    // The scenario is loaded after the service exists, so the checks below prove that the service
    // picks up later loads.
    QVERIFY(boat.loadScenario(R"({"values":[],"backlight":{"monitors":{"4":2},
        "positions":{"4":{"level":7000,"target":6000,"lux":3.5}},"alarmState":["#12","7"]}})"));
    QCOMPARE(backlight.backlightMonitors(), (QJsonObject {{"4", 2}}));
    QJsonValue result;
    QVERIFY(backlight.runtimeData(QStringLiteral("Backlight_4"), &result));
    QCOMPARE(result.toObject().value(QLatin1String("lux")).toDouble(), 3.5);
    QVERIFY(backlight.runtimeData(QStringLiteral("AlarmState"), &result));
    QCOMPARE(result.toArray(), (QJsonArray {"#12", "7"}));
    // reads() logs every read in order: the monitor map under its RPC method name, runtime data
    // under the requested name.
    QCOMPARE(backlight.reads(), (QStringList {"getBacklightMonitors", "Backlight_4", "AlarmState"}));
}

void tst_BacklightService::runtimeDataNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    // A name is known only as "Backlight_" followed by the number of a position with levels;
    // setLevels below defines position 2 alone.
    QTest::newRow("defined position") << "Backlight_2" << true;
    QTest::newRow("undefined position") << "Backlight_9" << false;
    QTest::newRow("no number") << "Backlight_x" << false;
    QTest::newRow("other name") << "Engine" << false;
}

void tst_BacklightService::runtimeDataNames()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    BoatState boat;
    BacklightService backlight(&boat);
    backlight.setLevels(2, 7400, 7400, 1.0);
    QJsonValue result;
    QCOMPARE(backlight.runtimeData(name, &result), known);
}

void tst_BacklightService::scriptedSequenceKeepsLast()
{
    BoatState boat;
    BacklightService backlight(&boat);
    // Levels are served one per read in order, after which the last one repeats: five reads give
    // 1, 2, 3, 3, 3.
    backlight.scriptLevels(5, {{{"level", 1}}, {{"level", 2}}, {{"level", 3}}});
    QVector<int> levels;
    for (int i = 0; i < 5; ++i) {
        QJsonValue result;
        QVERIFY(backlight.runtimeData(QStringLiteral("Backlight_5"), &result));
        levels.append(result.toObject().value(QLatin1String("level")).toInt());
    }
    QCOMPARE(levels, (QVector<int> {1, 2, 3, 3, 3}));
}

// One position's group, read and written on the map "getBacklightMonitors"
// serves (the default boat: 1 -> 1, 2 -> 1, 3 -> 2).
void tst_BacklightService::monitorGroups_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("group");

    // An empty write means read only; a rejected write must leave position 3 at its default group
    // 2.
    QTest::newRow("listed position") << QString() << true << 3 << 2;
    // A position missing from the map still reads back, as group 1.
    QTest::newRow("unlisted position reads group 1") << QString() << true << 7 << 1;
    QTest::newRow("new group") << R"({"monitorNr":3,"group":6})" << true << 3 << 6;
    QTest::newRow("unlisted position joins") << R"({"monitorNr":7,"group":4})" << true << 7 << 4;
    // Groups 0 and 7 and a group given as text are refused, so the accepted range is 1 to 6 as
    // numbers.
    QTest::newRow("group 0") << R"({"monitorNr":3,"group":0})" << false << 3 << 2;
    QTest::newRow("group 7") << R"({"monitorNr":3,"group":7})" << false << 3 << 2;
    QTest::newRow("group as text") << R"({"monitorNr":3,"group":"4"})" << false << 3 << 2;
    QTest::newRow("position 0") << R"({"monitorNr":0,"group":4})" << false << 3 << 2;
}

void tst_BacklightService::monitorGroups()
{
    QFETCH(QString, write);
    QFETCH(bool, accepted);
    QFETCH(int, position);
    QFETCH(int, group);

    BoatState boat;
    BacklightService backlight(&boat);
    RpcDispatcher dispatcher;
    backlight.registerMethods(&dispatcher);
    // The reply carries an error exactly when the row expects the write to be refused.
    if (!write.isEmpty())
        QCOMPARE(rpcCall(dispatcher, "writeBacklightMonitorGroup", json::parse(write.toStdString()))
                     .contains("error"),
                 !accepted);
    QCOMPARE(rpcCall(dispatcher, "getBacklightMonitorConfig", {{"monitorNr", position}})["result"],
             (json {{"group", group}}));
    // An accepted write also lands in the monitor map, keyed by the position as text.
    if (accepted && !write.isEmpty())
        QCOMPARE(backlight.backlightMonitors().value(QString::number(position)).toInt(), group);
    // Position 0 is invalid params in every row, whatever was written before.
    QCOMPARE(rpcCall(dispatcher, "getBacklightMonitorConfig", {{"monitorNr", 0}})["error"]["code"], -32602);
}

void tst_BacklightService::screenMode()
{
    BoatState boat;
    BacklightService backlight(&boat);
    QJsonValue result;
    QVERIFY(backlight.runtimeData(QStringLiteral("ScreenMode"), &result));
    QCOMPARE(result.toString(), QStringLiteral("active"));
    backlight.setScreenMode(QStringLiteral("setup"));
    QVERIFY(backlight.runtimeData(QStringLiteral("ScreenMode"), &result));
    QCOMPARE(result.toString(), QStringLiteral("setup"));
    // Loading a scenario resets the screen mode to "active", even after setScreenMode changed it.
    QVERIFY(boat.loadScenario(BoatState::defaultScenario()));
    QCOMPARE(backlight.screenMode(), QStringLiteral("active"));
}

QTEST_GUILESS_MAIN(tst_BacklightService)
#include "tst_backlightservice.moc"
