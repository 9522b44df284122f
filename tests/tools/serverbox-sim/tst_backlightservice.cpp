#include "backlightservice.h"
#include "boatstate.h"

#include <QtTest>

// The simulator's backlight runtime data, without the network.
class tst_BacklightService : public QObject
{
    Q_OBJECT
private slots:
    void defaultsFromScenario();
    void runtimeDataNames_data();
    void runtimeDataNames();
    void scriptedSequenceKeepsLast();
};

void tst_BacklightService::defaultsFromScenario()
{
    BoatState boat;
    BacklightService backlight(&boat);
    QVERIFY(!backlight.monitors().isEmpty());
    QVERIFY(boat.loadScenario(R"({"values":[],"backlight":{"monitors":{"4":2},
        "positions":{"4":{"level":7000,"target":6000,"lux":3.5}},"alarmState":["#12","7"]}})"));
    QCOMPARE(backlight.backlightMonitors(), (QJsonObject {{"4", 2}}));
    QJsonValue result;
    QVERIFY(backlight.runtimeData(QStringLiteral("Backlight_4"), &result));
    QCOMPARE(result.toObject().value(QLatin1String("lux")).toDouble(), 3.5);
    QVERIFY(backlight.runtimeData(QStringLiteral("AlarmState"), &result));
    QCOMPARE(result.toArray(), (QJsonArray {"#12", "7"}));
    QCOMPARE(backlight.reads(), (QStringList {"getBacklightMonitors", "Backlight_4", "AlarmState"}));
}

void tst_BacklightService::runtimeDataNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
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
    backlight.scriptLevels(5, {{{"level", 1}}, {{"level", 2}}, {{"level", 3}}});
    QVector<int> levels;
    for (int i = 0; i < 5; ++i) {
        QJsonValue result;
        QVERIFY(backlight.runtimeData(QStringLiteral("Backlight_5"), &result));
        levels.append(result.toObject().value(QLatin1String("level")).toInt());
    }
    QCOMPARE(levels, (QVector<int> {1, 2, 3, 3, 3}));
}

QTEST_GUILESS_MAIN(tst_BacklightService)
#include "tst_backlightservice.moc"
