/*
 * Tests a process-wide registry of raw data definitions that is filled from JSON text by
 * loadDefinitions and then queried per id. The loads test loads each document while StderrCapture
 * records the report lines, then describes chosen ids through the registry. The other tests cover
 * minId, maxId and isContiguous, failed loads that must leave the registry as it was, and a later
 * successful load that replaces it. The registry outlives each test function, so beforeAnyLoad
 * must run before anything loads, and every later test sees what the previous one left behind.
 */
#include "rawdataid.h"
#include "stderrcapture.h"

#include <QTest>

#include <stdexcept>

namespace {

// "id:type:timeout:name" for each id, as the registry answers.
QStringList describe(const QList<int> &ids)
{
    QStringList result;
    for (const int id : ids) {
        // Undefined ids are turned into "undefined" here rather than constructed, because the
        // constructor throws std::invalid_argument for them, as beforeAnyLoad shows.
        if (!RawDataID::isValidId(id)) {
            result << QStringLiteral("%1:undefined").arg(id);
            continue;
        }
        const RawDataID rawId(id);
        result
            << QStringLiteral("%1:%2:%3:%4").arg(id).arg(rawId.type()).arg(rawId.timeout()).arg(rawId.name());
    }
    return result;
}

} // namespace

class tst_RawDataID : public QObject
{
    Q_OBJECT
private slots:
    void beforeAnyLoad(); // must run first: the registry is process-wide
    void loads_data();
    void loads();
    void contiguity_data();
    void contiguity();
    void failedLoadKeepsRegistry_data();
    void failedLoadKeepsRegistry();
    void reloadDropsId();
};

void tst_RawDataID::beforeAnyLoad()
{
    // With nothing loaded, minId and maxId are both -1 and the registry is not contiguous. 32767
    // is tried as well because it is the largest id the loads rows accept, since 32768 is reported
    // as out of range.
    QVERIFY(!RawDataID::isContiguous());
    QCOMPARE(RawDataID::minId(), -1);
    QCOMPARE(RawDataID::maxId(), -1);
    for (const int id : {0, 1, -1, 32767}) {
        try {
            RawDataID rawId(id);
            QFAIL("constructed an undefined RawDataID");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Integer is not a valid RawDataID"));
        }
    }
}

void tst_RawDataID::loads_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("expected");

    // A definition without "timeout" gets 4000, so the row expects "0:3:4000:Heading".
    QTest::newRow("id 0, default time-out") << R"([{"id": 0, "name": "Heading", "type": 3}])" << QStringList()
                                            << QList<int> {0} << QStringList {"0:3:4000:Heading"};
    // Time-outs: 2.7 is cut to 2, 0 is kept, 4294967295 (the largest unsigned 32-bit value) is
    // kept, and true is read as 1.
    QTest::newRow("time-outs") << R"([{"id": 1, "name": "a", "type": 1, "timeout": 2.7},
                                     {"id": 2, "name": "b", "type": 20, "timeout": 0},
                                     {"id": 3, "name": "c", "type": 1, "timeout": 4294967295},
                                     {"id": 4, "name": "d", "type": 1, "timeout": true}])"
                               << QStringList() << QList<int> {1, 2, 3, 4}
                               << QStringList {"1:1:2:a", "2:20:0:b", "3:1:4294967295:c", "4:1:1:d"};
    // A top-level object is accepted like an array: each member value is one definition, and the
    // member names "x" and "a" play no part.
    QTest::newRow("object of definitions")
        << R"({"x": {"id": 5, "name": "five", "type": 2}, "a": {"id": 6, "name": "six", "type": 2}})"
        << QStringList() << QList<int> {5, 6} << QStringList {"5:2:4000:five", "6:2:4000:six"};
    // Each out-of-range element is reported with its id and skipped, while id 10 still loads, so
    // one bad element does not fail the whole load. The rejected type is 128, the rejected
    // time-outs are -1 and 4294967296, and the rejected ids are 32768 and above.
    QTest::newRow("out of range")
        << R"([{"id": 32768, "name": "a", "type": 1}, {"id": 4294967296, "name": "b", "type": 1},
              {"id": 7, "name": "c", "type": 128}, {"id": 8, "name": "d", "type": 1, "timeout": -1},
              {"id": 9, "name": "e", "type": 1, "timeout": 4294967296}, {"id": 10, "name": "ok", "type": 1}])"
        << QStringList {"Out of range id for RawDataID: 32768", "Out of range id for RawDataID: 4294967296",
                        "Out of range type for RawDataID: 7", "Out of range timeout for RawDataID: 8",
                        "Out of range timeout for RawDataID: 9"}
        << QList<int> {7, 8, 9, 10}
        << QStringList {"7:undefined", "8:undefined", "9:undefined", "10:1:4000:ok"};
    // Malformed elements are reported with whatever integer id can be read: 2.5 is reported as 2,
    // and a missing id, a string id or a bare number is reported as 0. A wrong timeout type
    // rejects element 11 even though its id is good.
    QTest::newRow("invalid definitions")
        << R"([{"id": -1, "name": "a", "type": 1}, {"id": 2.5, "name": "b", "type": 1}, {"name": "c", "type": 1},
              {"id": 3, "type": 1}, {"id": 4, "name": "e"}, {"id": 5, "name": "f", "type": -2},
              {"id": "6", "name": "g", "type": 1}, 17, {"id": 11, "name": "h", "type": 1, "timeout": "5"},
              {"id": 12, "name": "ok", "type": 1}])"
        << QStringList {"Invalid definition of RawDataID: -1", "Invalid definition of RawDataID: 2",
                        "Invalid definition of RawDataID: 0",  "Invalid definition of RawDataID: 3",
                        "Invalid definition of RawDataID: 4",  "Invalid definition of RawDataID: 5",
                        "Invalid definition of RawDataID: 0",  "Invalid definition of RawDataID: 0",
                        "Invalid definition of RawDataID: 11"}
        << QList<int> {3, 11, 12} << QStringList {"3:undefined", "11:undefined", "12:1:4000:ok"};
    // For a duplicate id, the later element is reported and dropped and the first definition is
    // kept.
    QTest::newRow("duplicate keeps the first")
        << R"([{"id": 4, "name": "first", "type": 1}, {"id": 4, "name": "second", "type": 2}])"
        << QStringList {"Duplicate definition of RawDataID: 4"} << QList<int> {4}
        << QStringList {"4:1:4000:first"};
}

void tst_RawDataID::loads()
{
    QFETCH(QString, document);
    QFETCH(QStringList, reports);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, expected);

    // The capture starts before the load so the stderr reports can be compared line by line, and
    // an empty reports list means the load made no reports.
    StderrCapture capture;
    // The load returns true here even when elements are rejected, because every row keeps at least
    // one good definition. In reloadDropsId, a document whose only element is rejected returns
    // false.
    QVERIFY(RawDataID::loadDefinitions(document.toStdString()));
    QCOMPARE(capture.lines(), reports);
    QCOMPARE(describe(ids), expected);
}

void tst_RawDataID::contiguity_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("contiguous");
    QTest::addColumn<int>("minId");
    QTest::addColumn<int>("maxId");
    // A gap between 2 and 4 makes the set not contiguous, while min and max are still 1 and 4.
    QTest::newRow("1, 2, 4")
        << R"([{"id":1,"name":"a","type":1},{"id":2,"name":"b","type":1},{"id":4,"name":"c","type":1}])"
        << false << 1 << 4;
    // The order of the definitions does not matter: 3, 1, 2 counts as contiguous.
    QTest::newRow("3, 1, 2")
        << R"([{"id":3,"name":"a","type":1},{"id":1,"name":"b","type":1},{"id":2,"name":"c","type":1}])"
        << true << 1 << 3;
    QTest::newRow("0 alone") << R"([{"id":0,"name":"a","type":1}])" << true << 0 << 0;
    // The duplicate 5 is dropped, which leaves 5 and 6, a contiguous set.
    QTest::newRow("duplicate inside")
        << R"([{"id":5,"name":"a","type":1},{"id":5,"name":"b","type":1},{"id":6,"name":"c","type":1}])"
        << true << 5 << 6;
}

void tst_RawDataID::contiguity()
{
    QFETCH(QString, document);
    QFETCH(bool, contiguous);
    QFETCH(int, minId);
    QFETCH(int, maxId);
    StderrCapture capture;
    QVERIFY(RawDataID::loadDefinitions(document.toStdString()));
    QCOMPARE(RawDataID::isContiguous(), contiguous);
    QCOMPARE(RawDataID::minId(), minId);
    QCOMPARE(RawDataID::maxId(), maxId);
}

void tst_RawDataID::failedLoadKeepsRegistry_data()
{
    QTest::addColumn<QString>("document");
    QTest::newRow("empty text") << "";
    QTest::newRow("empty array") << "[]";
    QTest::newRow("empty object") << "{}";
    QTest::newRow("null") << "null";
    QTest::newRow("cut off") << "[";
    QTest::newRow("number") << "3";
}

void tst_RawDataID::failedLoadKeepsRegistry()
{
    QFETCH(QString, document);
    // Loading id 20 first means the failed load below has something it must keep.
    QVERIFY(RawDataID::loadDefinitions(R"([{"id":20,"name":"Depth","type":3,"timeout":3000}])"));
    QVERIFY(!RawDataID::loadDefinitions(document.toStdString()));
    QCOMPARE(describe({20}), QStringList {"20:3:3000:Depth"});
    QCOMPARE(RawDataID::minId(), 20);
    // A single defined id counts as contiguous.
    QVERIFY(RawDataID::isContiguous());
}

void tst_RawDataID::reloadDropsId()
{
    QVERIFY(RawDataID::loadDefinitions(R"([{"id":9,"name":"GPS Position","type":22,"timeout":2000}])"));
    // earlier is built while id 9 is defined and is then kept across the two loads that follow.
    const RawDataID earlier(9);
    // The name is copied now so it can be compared after id 9 has gone away.
    const QString name = earlier.name();
    StderrCapture capture;
    // This failed load leaves id 9 in place. The successful load on the next line then replaces
    // the whole registry, so id 9 is no longer defined.
    QVERIFY(!RawDataID::loadDefinitions(R"([{"id":-9,"name":"x","type":1}])")); // every element rejected
    QVERIFY(RawDataID::loadDefinitions(R"([{"id":10,"name":"GPS Time","type":23}])"));
    QCOMPARE(name, QStringLiteral("GPS Position"));
    // The existing object does not throw after the reload; it reports type 0, time-out 0 and
    // "unknown". Constructing a new object for id 9 does throw.
    QCOMPARE(earlier.type(), 0);
    QCOMPARE(earlier.timeout(), 0u);
    QCOMPARE(earlier.name(), QStringLiteral("unknown"));
    QVERIFY_EXCEPTION_THROWN(RawDataID {9}, std::invalid_argument);
}

QTEST_APPLESS_MAIN(tst_RawDataID)
#include "tst_rawdataid.moc"
