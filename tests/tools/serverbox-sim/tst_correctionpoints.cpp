/*
 * Checks the correction-point methods of a JsonRpcService by writing single points and reading the
 * tables back. Each test builds its own BoatState and service, so no state carries over. A point
 * is addressed by its type, its table and its x and y. Its z decides what a write does: a number
 * adds or replaces the point, while null or a missing z deletes it. Tables are compared through
 * table, which drops each point's time of change so that results do not depend on the clock.
 */
#include "boatstate.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"

#include <nlohmann/json.hpp>

#include <QTest>

using nlohmann::json;

// The box's correction tables: "writeCorrectionPoint" adds, replaces and
// deletes single points of a table, and "getCorrectionPoints" shows the
// result.
class tst_CorrectionPoints : public QObject
{
    Q_OBJECT
private slots:
    void writes_data();
    void writes();
    void refused_data();
    void refused();
    void noteAndTimeOfChange();
};

namespace {

json call(JsonRpcService &rpc, const char *method, const json &params)
{
    // Returns the full reply of the call made through the service's dispatcher.
    return rpcCall(*rpc.dispatcher(), method, params);
}

// The table without the times of change.
json table(JsonRpcService &rpc, const char *type)
{
    json points = call(rpc, "getCorrectionPoints", {{"type", type}})["result"];
    for (json &point : points)
        point.erase("changed");
    return points;
}

} // namespace

void tst_CorrectionPoints::writes_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("expected");
    // The TWS table as writes seeds it; the row for a missing point expects it unchanged.
    const QString start = R"([{"x": 10, "y": 40, "z": 1.0}, {"x": 10, "y": 90, "z": 2.0}])";
    QTest::newRow("replace") << R"({"x": 10, "y": 40, "z": 1.5})"
                             << R"([{"x": 10, "y": 40, "z": 1.5}, {"x": 10, "y": 90, "z": 2.0}])";
    QTest::newRow("add") << R"({"x": 12.5, "y": 40, "z": -1})"
                         << R"([{"x": 10, "y": 40, "z": 1.0}, {"x": 10, "y": 90, "z": 2.0}, {"x": 12.5, "y": 40, "z": -1}])";
    QTest::newRow("null deletes") << R"({"x": 10, "y": 40, "z": null})" << R"([{"x": 10, "y": 90, "z": 2.0}])";
    // x given as 10.0 still matches the stored 10, so points are matched by numeric value.
    QTest::newRow("absent deletes") << R"({"x": 10.0, "y": 90})" << R"([{"x": 10, "y": 40, "z": 1.0}])";
    QTest::newRow("missing point: no error") << R"({"x": 11, "y": 90})" << start;
}

void tst_CorrectionPoints::writes()
{
    QFETCH(QString, write);
    QFETCH(QString, expected);
    BoatState boat;
    JsonRpcService rpc(&boat);
    // Only TWS is seeded; TWA is read before and after the write to show that a write touches no
    // other table.
    rpc.config()["correctionPoints"]["TWS"] = json::parse(R"([{"x": 10, "y": 40, "z": 1.0}, {"x": 10, "y": 90, "z": 2.0}])");
    const json before = table(rpc, "TWA");
    json params = json::parse(write.toStdString());
    params["type"] = "TWS";
    params["table"] = "default";
    const json reply = call(rpc, "writeCorrectionPoint", params);
    // Success is a null result; QVERIFY2 prints the reply when it isn't.
    QVERIFY2(reply.contains("result") && reply["result"].is_null(), reply.dump().c_str());
    QCOMPARE(table(rpc, "TWS"), json::parse(expected.toStdString()));
    QCOMPARE(table(rpc, "TWA"), before);
}

void tst_CorrectionPoints::refused_data()
{
    QTest::addColumn<QString>("params");
    // Every row breaks one rule: type missing or not a known table type, x, y or z absent or not a
    // number, params not an object, or a note that isn't text.
    QTest::newRow("unknown type") << R"({"type": "AWA", "x": 10, "y": 40, "z": 1})";
    QTest::newRow("no type") << R"({"x": 10, "y": 40, "z": 1})";
    QTest::newRow("text z") << R"({"type": "TWA", "x": 10, "y": 40, "z": "1.5"})";
    QTest::newRow("text y") << R"({"type": "TWA", "x": 10, "y": "40", "z": 1})";
    QTest::newRow("no x") << R"({"type": "TWA", "y": 40, "z": 1})";
    QTest::newRow("boolean z") << R"({"type": "BS", "x": 10, "y": 40, "z": true})";
    QTest::newRow("no object") << R"([10, 40, 1])";
    QTest::newRow("number note") << R"({"type": "BS", "x": 10, "y": 40, "z": 1, "note": 5})";
}

void tst_CorrectionPoints::refused()
{
    QFETCH(QString, params);
    BoatState boat;
    JsonRpcService rpc(&boat);
    const json before = rpc.config()["correctionPoints"];
    const json reply = call(rpc, "writeCorrectionPoint", json::parse(params.toStdString()));
    QVERIFY2(reply.contains("error"), reply.dump().c_str());
    // Refusals use JSON-RPC's invalid-params code, and the tables stay as they were.
    QCOMPARE(reply["error"]["code"], json(-32602));
    QCOMPARE(rpc.config()["correctionPoints"], before);
}

// A written point carries the box's clock in seconds since 1970 and its note
// when one is given.
void tst_CorrectionPoints::noteAndTimeOfChange()
{
    BoatState boat;
    JsonRpcService rpc(&boat);
    rpc.config()["correctionPoints"]["BS"] = json::array();
    // A fixed clock makes the stored time of change predictable: both points get 1700000123.
    rpc.setClock([] { return qint64(1700000123); });
    // A null note stores no note key, as the first expected point shows.
    call(rpc, "writeCorrectionPoint", json::parse(R"({"type": "BS", "table": "default", "x": 4, "y": 5, "z": 0.1, "note": null})"));
    call(rpc, "writeCorrectionPoint", json::parse(R"({"type": "BS", "table": "default", "x": 6, "y": 5, "z": 0.2, "note": "calm"})"));
    // Read directly rather than through table, so the times of change are compared too; points
    // appear in the order they were written.
    QCOMPARE(call(rpc, "getCorrectionPoints", {{"type", "BS"}})["result"],
             json::parse(R"([{"x": 4, "y": 5, "z": 0.1, "changed": 1700000123},
                             {"x": 6, "y": 5, "z": 0.2, "changed": 1700000123, "note": "calm"}])"));
}

QTEST_GUILESS_MAIN(tst_CorrectionPoints)
#include "tst_correctionpoints.moc"
