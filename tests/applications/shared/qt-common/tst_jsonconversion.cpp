/*
 * Checks both conversions in ServerInterface, between QVariant and the JSON type from jsonrpccxx,
 * against table rows. toJson converts a value, dumps it and compares the text. fromJson parses
 * text, converts it back and checks both the Qt type and the value. A third case sends nested
 * 64-bit integers through both directions and expects them back unchanged. The rows cover null
 * versus empty strings, integers wider than 32 bits, Qt types with no JSON form, and keys that
 * come out in sorted order.
 */
#include "serverinterface.h"

#include <QDateTime>
#include <QUrl>
#include <QTest>

using jsonrpccxx::json;

class tst_JsonConversion : public QObject
{
    Q_OBJECT
private slots:
    void toJson_data();
    void toJson();
    void fromJson_data();
    void fromJson();
    void roundTripKeepsNested64BitIntegers();
};

void tst_JsonConversion::toJson_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("invalid") << QVariant() << "null";
    // A null QString becomes JSON null at the top level, unlike the empty string in the next row.
    // Inside a map, the same null string is dumped as an empty string (see the row further down).
    QTest::newRow("null text") << QVariant(QString()) << "null";
    QTest::newRow("empty text") << QVariant(QStringLiteral("")) << R"("")";
    QTest::newRow("bool") << QVariant(true) << "true";
    QTest::newRow("int") << QVariant(-17) << "-17";
    QTest::newRow("64-bit int in range") << QVariant(qlonglong(42)) << "42";
    // Cutting to 32 bits would send another number.
    QTest::newRow("64-bit int beyond 32 bits") << QVariant(qlonglong(1) << 40) << "1099511627776";
    QTest::newRow("double") << QVariant(2.5) << "2.5";
    QTest::newRow("text utf-8") << QVariant(QStringLiteral("Bö °")) << R"("Bö °")";
    // 4000000000 is above the int range, so this row checks that an unsigned int is not read as
    // signed.
    QTest::newRow("unsigned") << QVariant(4000000000u) << "4000000000";
    QTest::newRow("float") << QVariant(1.5f) << "1.5";
    QTest::newRow("string list") << QVariant(QStringList {QStringLiteral("a"), QStringLiteral("b")})
                                 << R"(["a","b"])";
    QTest::newRow("empty map") << QVariant(QVariantMap()) << "{}";
    // The map is written with b before a, but the dump lists a first, because QVariantMap keeps
    // its keys sorted. -5000000000 inside the list must keep all its bits.
    QTest::newRow("map, nested") << QVariant(QVariantMap {
        {QStringLiteral("b"), QVariantList {1, qlonglong(-5000000000LL), 2.25, true}},
        {QStringLiteral("a"), QVariantMap {{QStringLiteral("x"), QStringLiteral("y")}}},
    }) << R"({"a":{"x":"y"},"b":[1,-5000000000,2.25,true]})";
    QTest::newRow("null text inside map")
        << QVariant(QVariantMap {{QStringLiteral("t"), QString()}}) << R"({"t":""})";
    QTest::newRow("null inside list") << QVariant(QVariantList {QVariant::fromValue(nullptr)}) << "[null]";
    // Qt tags dates and URLs in CBOR; the tags are dropped, the text stays.
    QTest::newRow("date inside map") << QVariant(
        QVariantMap {{QStringLiteral("when"), QDateTime(QDate(2024, 5, 1), QTime(10, 30), Qt::UTC)}})
                                     << R"({"when":"2024-05-01T10:30:00.000Z"})";
    QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(10, 30), Qt::UTC))
                          << R"("2024-05-01T10:30:00.000Z")";
    QTest::newRow("url inside list") << QVariant(QVariantList {QUrl(QStringLiteral("http://x/media/a.png"))})
                                     << R"(["http://x/media/a.png"])";
    // No JSON counterpart: logged and null.
    QTest::newRow("invalid inside list") << QVariant(QVariantList {QVariant()}) << "null";
}

void tst_JsonConversion::toJson()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // dump() with no arguments gives compact text, which is why the expected strings have no
    // spaces.
    QCOMPARE(QString::fromStdString(ServerInterface::toJsonValue(value).dump()), expected);
}

void tst_JsonConversion::fromJson_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("null") << "null" << QVariant();
    QTest::newRow("bool") << "false" << QVariant(false);
    QTest::newRow("int") << "-3" << QVariant(-3);
    // A small number comes back as int whether JSON read it as signed or unsigned; the userType
    // check in fromJson would reject a qlonglong here.
    QTest::newRow("unsigned int") << "7" << QVariant(7);
    QTest::newRow("int beyond 32 bits") << "5000000000" << QVariant(qlonglong(5000000000LL));
    QTest::newRow("negative beyond 32 bits") << "-5000000000" << QVariant(qlonglong(-5000000000LL));
    QTest::newRow("int max") << "2147483647" << QVariant(2147483647);
    // 2147483648 is int max plus one, the first value that must come back as qlonglong instead of
    // int.
    QTest::newRow("just beyond int max") << "2147483648" << QVariant(qlonglong(2147483648LL));
    // The largest unsigned 64-bit value does not fit qlonglong, so it comes back as qulonglong.
    QTest::newRow("unsigned beyond 64-bit signed")
        << "18446744073709551615" << QVariant(qulonglong(18446744073709551615ULL));
    QTest::newRow("double") << "2.0" << QVariant(2.0);
    QTest::newRow("string") << R"("Bö")" << QVariant(QStringLiteral("Bö"));
    // The userType check covers only the top-level map, so the nested values here are compared
    // through QVariant equality alone.
    QTest::newRow("object, nested ints 64-bit")
        << R"({"a":1,"b":{"c":[5000000000,"x",1.5,null]}})"
        << QVariant(QVariantMap {
               {QStringLiteral("a"), qlonglong(1)},
               {QStringLiteral("b"),
                QVariantMap {{QStringLiteral("c"),
                              QVariantList {qlonglong(5000000000LL), QStringLiteral("x"), 1.5,
                                            QVariant::fromValue(nullptr)}}}},
           });
    QTest::newRow("array") << R"([true,"t"])" << QVariant(QVariantList {true, QStringLiteral("t")});
    QTest::newRow("empty object") << "{}" << QVariant(QVariantMap());
}

void tst_JsonConversion::fromJson()
{
    QFETCH(QString, json);
    QFETCH(QVariant, expected);
    const QVariant value = ServerInterface::fromJsonValue(json::parse(json.toStdString()));
    // Checked before the value, so a number of the right size but the wrong integer type fails
    // here.
    QCOMPARE(value.userType(), expected.userType());
    QCOMPARE(value, expected);
}

void tst_JsonConversion::roundTripKeepsNested64BitIntegers()
{
    // -9007199254740993 is -(2^53 + 1), the first magnitude a double cannot hold exactly, and 1 <<
    // 62 is 4611686018427387904. Any pass through double on the way would change them.
    const QVariantMap map {
        {QStringLiteral("big"), qlonglong(-9007199254740993LL)}, // not exact in a double
        {QStringLiteral("list"), QVariantList {qlonglong(1) << 62}},
    };
    const QVariant back = ServerInterface::fromJsonValue(ServerInterface::toJsonValue(map));
    QCOMPARE(back, QVariant(map));
}

// No application object is created, since no case here runs events.
QTEST_APPLESS_MAIN(tst_JsonConversion)
#include "tst_jsonconversion.moc"
