/*
 * Checks the process-wide DataID registry: which raw integers make a DataID, how definitions load
 * from JSON text or from a parsed nlohmann document, and which report lines each load prints on
 * stderr. describe() turns ids into "id:type:configID:name" strings, so a single comparison covers
 * every accessor. Qt Test runs the slots in declaration order and the registry carries over from
 * one slot to the next. So beforeAnyLoad must stay first, and each later slot loads its own
 * definitions before it checks anything. StderrCapture collects the lines printed during a load
 * for exact comparison.
 */
#include "dataid.h"
#include "stderrcapture.h"

#include <nlohmann/json.hpp>

#include <QTest>

#include <stdexcept>

namespace {

// A single valid definition, loaded to give the registry known contents before a load whose effect
// on those contents is checked.
const std::string boatspeed = R"({"1": {"Type": 3, "Name": "Boatspeed"}})";

// "id:type:configID:name" for each id, as the registry answers.
QStringList describe(const QList<int> &ids)
{
    QStringList result;
    for (const int id : ids) {
        // A fresh DataID is built on each pass, so the strings reflect the registry at the moment
        // describe() runs.
        const DataID dataId(id);
        result << QStringLiteral("%1:%2:%3:%4")
                      .arg(id)
                      .arg(dataId.type())
                      .arg(dataId.configID())
                      .arg(dataId.name());
    }
    return result;
}

} // namespace

class tst_DataID : public QObject
{
    Q_OBJECT
private slots:
    void beforeAnyLoad(); // must run first: the registry is process-wide
    void construction_data();
    void construction();
    void loads_data();
    void loads();
    void failedLoadKeepsRegistry_data();
    void failedLoadKeepsRegistry();
    void everyMemberRejected();
    void parsedDocumentLoadsAsText();
    void reloadReplaces();
};

void tst_DataID::beforeAnyLoad()
{
    QVERIFY(!DataID::isLoaded());
    // With nothing loaded, only id 0 counts as in range and both bounds read -1. An unknown id
    // reports type 0, config 5 and the name unknown.
    QVERIFY(DataID::inRange(0));
    QVERIFY(!DataID::inRange(1));
    QCOMPARE(DataID::minId(), -1);
    QCOMPARE(DataID::maxId(), -1);
    QCOMPARE(describe({103}), QStringList {QStringLiteral("103:0:5:unknown")});
    QVERIFY(!DataID(103).isValid());
}

void tst_DataID::construction_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("throws");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("32767") << 32767 << false;
    // Valid ids run from 0 to 32767. Anything outside that range throws std::invalid_argument with
    // the message checked below.
    QTest::newRow("32768") << 32768 << true;
    QTest::newRow("-1") << -1 << true;
    QTest::newRow("65536") << 65536 << true; // would wrap to 0 in 16 bits
}

void tst_DataID::construction()
{
    QFETCH(int, id);
    QFETCH(bool, throws);
    // A throwing constructor jumps straight to the catch, so each row checks exactly one of the
    // two branches.
    try {
        QCOMPARE(DataID(id).id(), id);
        QVERIFY(!throws);
    } catch (const std::invalid_argument &e) {
        QVERIFY(throws);
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Integer is not a valid DataID."));
    }
}

void tst_DataID::loads_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("expected"); // describe(ids) after the load

    QTest::newRow("one definition") << QString::fromStdString(boatspeed) << QStringList() << QList<int> {1}
                                    << QStringList {"1:3:0:Boatspeed"};
    // ConfigGroup 1 makes the config id equal to the DataID itself (10, and 13 where true counts
    // as 1). Other values are taken as given, and 2.9 is cut to 2. Without the field the config id
    // is 0.
    QTest::newRow("config groups") << R"({"10": {"Type": 1, "Name": "a", "ConfigGroup": 1},
                                          "11": {"Type": 1, "Name": "b", "ConfigGroup": 7},
                                          "12": {"Type": 1, "Name": "c", "ConfigGroup": 2.9},
                                          "13": {"Type": 1, "Name": "d", "ConfigGroup": true},
                                          "14": {"Type": 127, "Name": "e", "ConfigGroup": 127}})"
                                   << QStringList() << QList<int> {10, 11, 12, 13, 14}
                                   << QStringList {"10:1:10:a", "11:1:7:b", "12:1:2:c", "13:1:13:d",
                                                   "14:127:127:e"};
    // Reports follow the document's key order, and nlohmann::json sorts keys as strings: "-4",
    // "0", "32768", "5", "999…", "abc". Keys are read as integers, so "abc" reports 0, and the
    // 20-digit key reports the largest 64-bit value. "5" loads silently, and id 0 stays unknown.
    QTest::newRow("ids out of range")
        << R"({"0": {"Type": 1, "Name": "zero"}, "32768": {"Type": 1, "Name": "big"},
              "abc": {"Type": 1, "Name": "none"}, "-4": {"Type": 1, "Name": "neg"},
              "99999999999999999999": {"Type": 1, "Name": "huge"}, "5": {"Type": 1, "Name": "ok"}})"
        << QStringList {"Out of range id for DataID: -4", "Out of range id for DataID: 0",
                        "Out of range id for DataID: 32768",
                        "Out of range id for DataID: 9223372036854775807", "Out of range id for DataID: 0"}
        << QList<int> {0, 5} << QStringList {"0:0:5:unknown", "5:1:0:ok"};
    // The key is read like atoi: the leading space is skipped, the digits are taken and the
    // trailing text is ignored, so " 12x" defines id 12.
    QTest::newRow("name read like atoi") << R"({" 12x": {"Type": 2, "Name": "twelve"}})" << QStringList()
                                         << QList<int> {12} << QStringList {"12:2:0:twelve"};
    // Type must be a non-negative integer: 2.0 is rejected, even though ConfigGroup accepts 2.9.
    // Name must be a string, and ConfigGroup a number or boolean. Each bad member is reported and
    // skipped, while 7 still loads.
    QTest::newRow("invalid definitions")
        << R"({"1": {"Type": -1, "Name": "a"}, "2": {"Type": 2.0, "Name": "b"}, "3": {"Name": "c"},
              "4": {"Type": 1, "Name": 7}, "5": [1], "6": {"Type": 1, "Name": "g", "ConfigGroup": "3"},
              "7": {"Type": 1, "Name": "ok"}})"
        << QStringList {"Invalid definition of DataID: 1", "Invalid definition of DataID: 2",
                        "Invalid definition of DataID: 3", "Invalid definition of DataID: 4",
                        "Invalid definition of DataID: 5", "Invalid definition of DataID: 6"}
        << QList<int> {1, 7} << QStringList {"1:0:5:unknown", "7:1:0:ok"};
    // Type and ConfigGroup must fit 0..127. The values 128 and -1, and values past 32 bits, are
    // each reported as out of range.
    QTest::newRow("types and groups out of range")
        << R"({"1": {"Type": 128, "Name": "a"}, "2": {"Type": 4294967297, "Name": "b"},
              "3": {"Type": 1, "Name": "c", "ConfigGroup": 128}, "4": {"Type": 1, "Name": "d", "ConfigGroup": -1},
              "5": {"Type": 1, "Name": "e", "ConfigGroup": 4294967297}, "6": {"Type": 0, "Name": "ok"}})"
        << QStringList {"Out of range type for DataID: 1", "Out of range type for DataID: 2",
                        "Out of range config group for DataID: 3", "Out of range config group for DataID: 4",
                        "Out of range config group for DataID: 5"}
        << QList<int> {2, 6} << QStringList {"2:0:5:unknown", "6:0:0:ok"};
    // Sorted as strings, "07" comes before "7". So oh-seven loads first, and the later "7" is the
    // one reported as a duplicate.
    QTest::newRow("duplicate keeps the first")
        << R"({"7": {"Type": 2, "Name": "seven"}, "07": {"Type": 1, "Name": "oh-seven"}})"
        << QStringList {"Duplicate definition of DataID: 7"} << QList<int> {7}
        << QStringList {"7:1:0:oh-seven"};
}

void tst_DataID::loads()
{
    QFETCH(QString, document);
    QFETCH(QStringList, reports);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, expected);

    StderrCapture capture;
    // Every row keeps at least one good member, so each load succeeds despite its reports.
    QVERIFY(DataID::loadDefinitions(document.toStdString()));
    QCOMPARE(capture.lines(), reports);
    QCOMPARE(describe(ids), expected);
    QVERIFY(DataID::isLoaded());
}

void tst_DataID::failedLoadKeepsRegistry_data()
{
    QTest::addColumn<QString>("document");
    // None of these is an object with members. They are empty or unparsable text, an empty object,
    // and JSON of other kinds, including an array that wraps a valid object.
    QTest::newRow("empty text") << "";
    QTest::newRow("empty object") << "{}";
    QTest::newRow("empty array") << "[]";
    QTest::newRow("null") << "null";
    QTest::newRow("cut off") << "{";
    QTest::newRow("array of definitions") << R"([{"1": {"Type": 1, "Name": "x"}}])";
    QTest::newRow("number") << "17";
    QTest::newRow("text") << R"("{}")";
}

void tst_DataID::failedLoadKeepsRegistry()
{
    QFETCH(QString, document);
    // Known contents go in first, so the test can show that the failing load leaves them
    // untouched.
    QVERIFY(DataID::loadDefinitions(
        R"({"2": {"Type": 1, "Name": "two"}, "9": {"Type": 4, "Name": "nine", "ConfigGroup": 3}})"));
    StderrCapture capture;
    QVERIFY(!DataID::loadDefinitions(document.toStdString()));
    // A document of the wrong shape fails without printing a single report line.
    QVERIFY(capture.lines().isEmpty());
    QVERIFY(DataID::isLoaded());
    QCOMPARE(DataID::minId(), 2);
    QCOMPARE(DataID::maxId(), 9);
    QCOMPARE(describe({2, 9}), (QStringList {"2:1:0:two", "9:4:3:nine"}));
}

void tst_DataID::everyMemberRejected()
{
    QVERIFY(DataID::loadDefinitions(boatspeed));
    StderrCapture capture;
    // Unlike the empty object, a non-empty object whose every member is rejected fails and also
    // empties the registry. Boatspeed is gone and both bounds fall back to -1.
    QVERIFY(!DataID::loadDefinitions(R"({"0": {"Type": 1, "Name": "x"}, "3": {"Name": "y"}})"));
    QCOMPARE(capture.lines().size(), 2);
    QVERIFY(!DataID::isLoaded());
    QVERIFY(!DataID::isValidId(1));
    QCOMPARE(DataID::minId(), -1);
    QCOMPARE(DataID::maxId(), -1);
}

void tst_DataID::reloadReplaces()
{
    QVERIFY(DataID::loadDefinitions(boatspeed));
    const DataID id(1);
    const QString name = id.name(); // a copy that outlives the registry's text
    QVERIFY(DataID::loadDefinitions(R"({"300": {"Type": 5, "Name": "Air Pressure", "ConfigGroup": 1}})"));
    QCOMPARE(name, QStringLiteral("Boatspeed"));
    // id was built before the reload, yet it now reads as unknown: a DataID's properties follow
    // the current registry.
    QVERIFY(!id.isValid());
    QCOMPARE(id.name(), QStringLiteral("unknown"));
    // ConfigGroup 1 again maps the config id to the DataID itself, here 300.
    QCOMPARE(DataID(300).configID(), 300);
    QVERIFY(DataID::inRange(300));
    QVERIFY(!DataID::inRange(301));
    QCOMPARE(DataID::minId(), 300);
}

// A server reply is loaded from its parsed result; the registry and the
// reports come out as from the document's text.
void tst_DataID::parsedDocumentLoadsAsText()
{
    // Builds 4000 definitions that exercise every path. Multiples of 997 get a leading zero in the
    // key, and id % 130 gives types up to 129. Multiples of 3 get a config group: 1.5 on multiples
    // of 15, id % 129 otherwise. Then one out-of-range id and one key that reads as 0 are added.
    std::string text = "{";
    for (int id = 1; id <= 4000; ++id) {
        if (id > 1)
            text += ',';
        const std::string key = id % 997 == 0 ? "0" + std::to_string(id) : std::to_string(id);
        text += '"' + key + R"(":{"Type":)" + std::to_string(id % 130) + R"(,"Name":"value \u00e9)"
            + std::to_string(id) + '"';
        if (id % 3 == 0)
            text += R"(,"ConfigGroup":)" + std::to_string(id % 5 == 0 ? 1.5 : id % 129);
        text += '}';
    }
    text += R"(,"40000":{"Type":1,"Name":"far"},"x":{"Type":1,"Name":"no id"}})";
    QList<int> ids;
    // Ids 0 to 4002 cover the unknown 0 and the ids just past the last definition.
    for (int id = 0; id <= 4002; ++id)
        ids << id;

    StderrCapture fromTextCapture;
    QVERIFY(DataID::loadDefinitions(text));
    const QStringList fromTextReports = fromTextCapture.lines();
    const QStringList fromText = describe(ids);
    const QList<int> fromTextRange {DataID::minId(), DataID::maxId()};
    // Types 128 and 129 alone come up 60 times among the 4000 ids, so the text is sure to yield
    // many reports.
    QVERIFY(fromTextReports.size() >= 10);

    // Loading Boatspeed in between changes the registry, so matching results afterwards must come
    // from the document load itself.
    QVERIFY(DataID::loadDefinitions(boatspeed));
    StderrCapture fromDocumentCapture;
    QVERIFY(DataID::loadDefinitionDocument(nlohmann::json::parse(text)));
    QCOMPARE(fromDocumentCapture.lines(), fromTextReports);
    QCOMPARE(describe(ids), fromText);
    QCOMPARE((QList<int> {DataID::minId(), DataID::maxId()}), fromTextRange);
}

QTEST_APPLESS_MAIN(tst_DataID)
#include "tst_dataid.moc"
