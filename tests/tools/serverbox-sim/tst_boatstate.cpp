/*
 * Exercises the simulator's value catalogue: the default boat, scenario loads that fail and keep
 * the old catalogue, oscillating live values, values derived from another value minus a setting,
 * and the dead reckoning that sail() does from speed, heading and elapsed time. A value set by
 * hand stops following its live motion or its derivation. The history test reaches the boat
 * through JsonRpcService's dispatcher to check that past samples follow the same live motion.
 */
#include "boatstate.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"

#include <QtTest>

class tst_BoatState : public QObject
{
    Q_OBJECT
private slots:
    void defaultBoat();
    void badScenarioKeepsCatalogue_data();
    void badScenarioKeepsCatalogue();
    void liveMotionWraps();
    void historyFollowsTheMotion();
    void sailing();
    void derivedValues();
};

void tst_BoatState::derivedValues()
{
    // Depth below keel: depth below surface minus the draft stored.
    BoatState boat;
    QVERIFY(boat.loadScenario(R"({"values":[
        {"id": 106, "value": 12.5, "status": 3},
        {"id": 108, "name": "Depth below Keel", "type": 3, "value": 0,
         "derived": {"from": 106, "minusSetting": {"configID": 6, "key": "draft"}}}]})"));
    QCOMPARE(boat.value(108).value.toDouble(), 12.5); // no draft read: none
    // Captured by reference, so changing draft below changes what the reader returns; any other
    // config id or key gives NaN.
    double draft = qQNaN();
    boat.setSettingReader([&draft](int configId, const QString &key) {
        return configId == 6 && key == QLatin1String("draft") ? draft : qQNaN();
    });
    // A NaN draft counts as no draft, so the derived value is still the depth itself.
    QCOMPARE(boat.value(108).value.toDouble(), 12.5);
    draft = 2.1;
    // 12.5 minus the draft 2.1 gives 10.4; the status is copied from value 106.
    QCOMPARE(boat.find(108)->value.toDouble(), 10.4);
    QCOMPARE(boat.find(108)->status, 3);
    QCOMPARE(boat.value(108).name, QStringLiteral("Depth below Keel"));
    boat.setValue(106, 20.0, 1);
    // 20.0 minus 2.1 gives 17.9, and the status 1 given to setValue carries over.
    QCOMPARE(boat.value(108).value.toDouble(), 17.9);
    QCOMPARE(boat.value(108).status, 1);
    // Set by hand, it stands on its own.
    boat.setValue(108, 5.0);
    boat.setValue(106, 30.0);
    QCOMPARE(boat.value(108).value.toDouble(), 5.0);

    QString error;
    // A value derived from itself is refused, and the error names the derivation.
    QVERIFY(!boat.loadScenario(R"({"values":[{"id": 108, "derived": {"from": 108}}]})", &error));
    QVERIFY2(error.contains(QLatin1String("derived")), qPrintable(error));
}

void tst_BoatState::defaultBoat()
{
    // A boat that never loaded a scenario already holds the default catalogue.
    BoatState boat;
    QVERIFY(boat.contains(103));
    QVERIFY(boat.contains(101));
    QCOMPARE(boat.value(125).format, SimValue::Text);
    QCOMPARE(boat.value(124).format, SimValue::Integer);
    QVERIFY(!boat.value(103).name.isEmpty());
}

void tst_BoatState::badScenarioKeepsCatalogue_data()
{
    QTest::addColumn<QByteArray>("json");
    // The rows are: broken JSON, no values array, an array at the top level, an id of 40000, and
    // an entry without an id.
    QTest::newRow("not json") << QByteArray("{values:");
    QTest::newRow("no values") << QByteArray("{\"boat\":\"x\"}");
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("id out of range") << QByteArray("{\"values\":[{\"id\":40000}]}");
    QTest::newRow("id missing") << QByteArray("{\"values\":[{\"name\":\"x\"}]}");
}

void tst_BoatState::badScenarioKeepsCatalogue()
{
    QFETCH(QByteArray, json);
    BoatState boat;
    const int before = boat.ids().size();
    QString error;
    QVERIFY(!boat.loadScenario(json, &error));
    QVERIFY(!error.isEmpty());
    // A failed load keeps the previous catalogue size.
    QCOMPARE(boat.ids().size(), before);
}

void tst_BoatState::liveMotionWraps()
{
    BoatState boat;
    QVERIFY(boat.loadScenario(R"({"values":[
        {"id": 1, "value": 355, "live": {"amplitude": 10, "period": 4, "wrap": 360}},
        {"id": 2, "value": 7}]})"));
    boat.advanceTo(1.0); // a quarter period: 365, wrapped to 5
    QCOMPARE(boat.value(1).value.toDouble(), 5.0);
    QCOMPARE(boat.value(2).value.toDouble(), 7.0);
    // Setting a live value by hand stops its motion: a second later it still reads 90.
    boat.setValue(1, 90.0);
    boat.advanceTo(2.0);
    QCOMPARE(boat.value(1).value.toDouble(), 90.0);
}

void tst_BoatState::sailing()
{
    BoatState boat;
    QVERIFY(boat.loadScenario(R"({"values":[
        {"id": 103, "value": 1.5}, {"id": 104, "value": 2.0}, {"id": 105, "value": 90.0},
        {"id": 119, "value": 0.0}, {"id": 120, "value": 10.0},
        {"id": 1339, "value": 0.0}, {"id": 1340, "value": 0.0}, {"id": 109, "value": 0.0}, {"id": 1343, "value": 0.0},
        {"id": 121, "value": 0.0}, {"id": 124, "format": "integer", "value": 0}]})"));
    const QDateTime start(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    // The first call only starts the clock: nothing moves, the day count since 1970 and the
    // seconds of the day (10:00 gives 36000) are set.
    boat.sail(10.0, start); // starts the clock
    QCOMPARE(boat.value(120).value.toDouble(), 10.0);
    QCOMPARE(boat.value(1339).value.toDouble(), 0.0);
    QCOMPARE(boat.value(124).value.toLongLong(), QDate(1970, 1, 1).daysTo(QDate(2026, 12, 14)));
    QCOMPARE(boat.value(121).value.toDouble(), 36000.0);

    // An elapsed 3600 s at 2.0 m/s heading 90 gives 7200 m east: latitude stays 0 and longitude
    // grows by 7200 / (1852 × 60) degrees; 5400 is id 103's 1.5 times 3600, and 1343 is 7200 m
    // over 3600 s.
    boat.sail(3610.0, start.addSecs(3600)); // an hour due east at 2 m/s over ground
    QCOMPARE(boat.value(119).value.toDouble(), 0.0);
    QVERIFY(qAbs(boat.value(120).value.toDouble() - (10.0 + 7200.0 / (1852.0 * 60.0))) < 1e-9);
    QCOMPARE(boat.value(1339).value.toDouble(), 3600.0);
    QCOMPARE(boat.value(1340).value.toDouble(), 7200.0);
    QCOMPARE(boat.value(109).value.toDouble(), 5400.0);
    QCOMPARE(boat.value(1343).value.toDouble(), 2.0);
    QCOMPARE(boat.value(121).value.toDouble(), 39600.0);
    QVERIFY(!boat.contains(122)); // what the boat lacks stays out

    // A boat without a position still keeps its trip.
    BoatState other;
    // Both sail calls pass the same time, and the trip still grows by 1: it follows the first
    // argument's elapsed seconds, not the timestamp.
    QVERIFY(other.loadScenario(R"({"values":[{"id": 104, "value": 2.0}, {"id": 1339, "value": 5.0}]})"));
    other.sail(0.0, start);
    other.sail(1.0, start);
    QCOMPARE(other.value(1339).value.toDouble(), 6.0);
}

void tst_BoatState::historyFollowsTheMotion()
{
    BoatState boat;
    QVERIFY(boat.loadScenario(R"({"values":[
        {"id": 1, "value": 355, "live": {"amplitude": 10, "period": 4, "wrap": 360}},
        {"id": 2, "value": 7}]})"));
    JsonRpcService rpc(&boat);
    // The result object is keyed by the id as text; range is the count of samples, as both calls
    // below show.
    const auto history = [&rpc](int id, int range, int interval) {
        const QByteArray request = QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"getHistoryData",)"
                                                  R"("params":{"dataID":%1,"range":%2,"interval":%3}})")
                                       .arg(id)
                                       .arg(range)
                                       .arg(interval)
                                       .toUtf8();
        return nlohmann::json::parse(rpc.dispatcher()->handle(request))["result"];
    };
    // Oldest first, one second apart, ending now (phase 0: 355); the angle
    // stays in [0, 360) across north like the live value.
    const nlohmann::json angles = history(1, 4, 1000)["1"];
    QCOMPARE(angles.size(), std::size_t(4));
    QCOMPARE(angles[0].get<double>(), 5.0); // -3 s: 355 + 10
    // At -2 s, half a period back, the angle returns to 355; at -1 s it is 355 - 10 = 345.
    QCOMPARE(angles[1].get<double>(), 355.0);
    QCOMPARE(angles[2].get<double>(), 345.0);
    QCOMPARE(angles[3].get<double>(), 355.0);
    // A value without live motion repeats itself, three samples for a range of 3 at any interval.
    QCOMPARE(history(2, 3, 500)["2"], nlohmann::json({7.0, 7.0, 7.0}));
}

QTEST_APPLESS_MAIN(tst_BoatState)
#include "tst_boatstate.moc"
