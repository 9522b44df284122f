#include "boatstate.h"

#include <QtTest>

class tst_BoatState : public QObject
{
    Q_OBJECT
private slots:
    void defaultBoat();
    void badScenarioKeepsCatalogue_data();
    void badScenarioKeepsCatalogue();
    void liveMotionWraps();
};

void tst_BoatState::defaultBoat()
{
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
    boat.setValue(1, 90.0);
    boat.advanceTo(2.0);
    QCOMPARE(boat.value(1).value.toDouble(), 90.0);
}

QTEST_APPLESS_MAIN(tst_BoatState)
#include "tst_boatstate.moc"
