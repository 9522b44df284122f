#include "boatstate.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class tst_BoatState : public QObject
{
    Q_OBJECT
private slots:
    void defaultBoat();
    void defaultValueNames_data();
    void defaultValueNames();
    void defaultRawDefinitionsByIndex();
    void badScenarioKeepsCatalogue_data();
    void badScenarioKeepsCatalogue();
    void liveMotionWraps();
    void historyFollowsTheMotion();
    void sailing();
    void derivedValues();
};

// The value ids the program's pages and elements ask for, with the names
// and value types they read there.
void tst_BoatState::defaultValueNames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("100") << 100 << "Rudder Angle" << 2;
    QTest::newRow("125") << 125 << "Trimtab Position" << 2;
    QTest::newRow("131") << 131 << "Barometric Pressure" << 5;
    QTest::newRow("137") << 137 << "Leeway" << 2;
    QTest::newRow("138") << 138 << "Canard Angle" << 2;
    QTest::newRow("140") << 140 << "Trim Fore/Aft" << 2;
    QTest::newRow("142") << 142 << "Magnetic Variation" << 2;
    QTest::newRow("150") << 150 << "Apparent Wind Angle Raw" << 2;
    QTest::newRow("151") << 151 << "Optimum True Wind Angle" << 2;
    QTest::newRow("152") << 152 << "Keel Angle" << 2;
    QTest::newRow("170") << 170 << "Distance To Waypoint Great Circle" << 6;
    QTest::newRow("173") << 173 << "Bearing To Waypoint Rhumb Line" << 2;
    QTest::newRow("174") << 174 << "Time To Waypoint" << 10;
    QTest::newRow("177") << 177 << "Start Line Wind Direction" << 2;
    QTest::newRow("1358") << 1358 << "Waypoint Longitude" << 9;
    QTest::newRow("1370") << 1370 << "Roll Rate" << 2;
}

void tst_BoatState::defaultValueNames()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(int, type);
    BoatState boat;
    JsonRpcService rpc(&boat);
    const nlohmann::json definitions = rpc.valueDefinitions();
    const nlohmann::json definition = definitions.value(std::to_string(id), nlohmann::json::object());
    QCOMPARE(QString::fromStdString(definition.value("Name", std::string())), name);
    QCOMPARE(definition.value("Type", 0), type);
    // No other value goes by that name.
    for (auto it = definitions.begin(); it != definitions.end(); ++it) {
        if (it.key() != std::to_string(id))
            QVERIFY2(it->value("Name", std::string()) != name.toStdString(), it.key().c_str());
    }
}

// Entry i of the raw definitions defines raw id i, and every quantity a
// sensor of the boat reports is defined.
void tst_BoatState::defaultRawDefinitionsByIndex()
{
    BoatState boat;
    JsonRpcService rpc(&boat);
    const nlohmann::json &raw = rpc.config()["rawDefinitions"];
    QVERIFY(raw.size() > 689);
    for (std::size_t i = 0; i < raw.size(); ++i)
        QCOMPARE(raw[i].value("id", -1), int(i));
    for (const auto &sensor : rpc.config()["sensors"]) {
        for (const auto &value : sensor["values"]) {
            const int id = value["rawId"];
            QVERIFY2(id >= 0 && id < int(raw.size()), std::to_string(id).c_str());
            QCOMPARE(raw[std::size_t(id)]["name"], value["name"]);
        }
    }
    for (const QJsonValue &published : boat.scenario().value(QLatin1String("rawValues")).toArray()) {
        const int id = published.toObject().value(QLatin1String("id")).toInt();
        QVERIFY2(id < int(raw.size()) && raw[std::size_t(id)]["name"] != "Reserved", std::to_string(id).c_str());
    }
    QCOMPARE(raw[0]["name"], "Date");
    QCOMPARE(raw[1]["name"], "Time");
    QCOMPARE(raw[31]["name"], "MHU Wind Angle Raw");
    QCOMPARE(raw[6]["name"], "Reserved");
}

void tst_BoatState::derivedValues()
{
    // Depth below keel: depth below surface minus the draft stored.
    BoatState boat;
    QVERIFY(boat.loadScenario(R"({"values":[
        {"id": 106, "value": 12.5, "status": 3},
        {"id": 108, "name": "Depth below Keel", "type": 3, "value": 0,
         "derived": {"from": 106, "minusSetting": {"configID": 6, "key": "draft"}}}]})"));
    QCOMPARE(boat.value(108).value.toDouble(), 12.5); // no draft read: none
    double draft = qQNaN();
    boat.setSettingReader([&draft](int configId, const QString &key) {
        return configId == 6 && key == QLatin1String("draft") ? draft : qQNaN();
    });
    QCOMPARE(boat.value(108).value.toDouble(), 12.5);
    draft = 2.1;
    QCOMPARE(boat.find(108)->value.toDouble(), 10.4);
    QCOMPARE(boat.find(108)->status, 3);
    QCOMPARE(boat.value(108).name, QStringLiteral("Depth below Keel"));
    boat.setValue(106, 20.0, 1);
    QCOMPARE(boat.value(108).value.toDouble(), 17.9);
    QCOMPARE(boat.value(108).status, 1);
    // Set by hand, it stands on its own.
    boat.setValue(108, 5.0);
    boat.setValue(106, 30.0);
    QCOMPARE(boat.value(108).value.toDouble(), 5.0);

    QString error;
    QVERIFY(!boat.loadScenario(R"({"values":[{"id": 108, "derived": {"from": 108}}]})", &error));
    QVERIFY2(error.contains(QLatin1String("derived")), qPrintable(error));
}

void tst_BoatState::defaultBoat()
{
    BoatState boat;
    QVERIFY(boat.contains(103));
    QVERIFY(boat.contains(101));
    QCOMPARE(boat.value(1359).format, SimValue::Text);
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

void tst_BoatState::sailing()
{
    BoatState boat;
    QVERIFY(boat.loadScenario(R"({"values":[
        {"id": 103, "value": 1.5}, {"id": 104, "value": 2.0}, {"id": 105, "value": 90.0},
        {"id": 119, "value": 0.0}, {"id": 120, "value": 10.0},
        {"id": 1339, "value": 0.0}, {"id": 1340, "value": 0.0}, {"id": 109, "value": 0.0}, {"id": 1343, "value": 0.0},
        {"id": 121, "value": 0.0}, {"id": 124, "format": "integer", "value": 0}]})"));
    const QDateTime start(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    boat.sail(10.0, start); // starts the clock
    QCOMPARE(boat.value(120).value.toDouble(), 10.0);
    QCOMPARE(boat.value(1339).value.toDouble(), 0.0);
    QCOMPARE(boat.value(124).value.toLongLong(), QDate(1970, 1, 1).daysTo(QDate(2026, 12, 14)));
    QCOMPARE(boat.value(121).value.toDouble(), 36000.0);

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
    QCOMPARE(angles[1].get<double>(), 355.0);
    QCOMPARE(angles[2].get<double>(), 345.0);
    QCOMPARE(angles[3].get<double>(), 355.0);
    QCOMPARE(history(2, 3, 500)["2"], nlohmann::json({7.0, 7.0, 7.0}));
}

QTEST_APPLESS_MAIN(tst_BoatState)
#include "tst_boatstate.moc"
