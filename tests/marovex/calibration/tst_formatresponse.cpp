/*
 * Table-driven test of formatResponse, which turns a Response (status, value and the unit of its
 * request) with an optional caption and a decimal count into the text of a live reading. Rows
 * cover how the caption is joined (": " after a plain caption, nothing after one ending in a line
 * break), the status suffixes, unit suffixes, text values and Latin-1 captions. Only the unit
 * varies in the request.
 */
#include "formatresponse.h"

#include <QTest>

// The text of a live reading on the calibration pages.
class tst_FormatResponse : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
};

void tst_FormatResponse::texts_data()
{
    QTest::addColumn<QByteArray>("label");
    // Separates a null caption pointer from an empty QByteArray, whose constData() is an empty
    // string rather than null; both rows expect no caption.
    QTest::addColumn<bool>("nullLabel");
    // As the rows show: 0 gives "no data" and ignores the value, 1 and 7 a plain value, 2 adds
    // "unreliable", 3 adds "ALARM".
    QTest::addColumn<int>("status");
    // Units add suffixes, e.g. 1 "m", 2 "bar", 3 a degree sign; 200 is outside the table and adds
    // none.
    QTest::addColumn<int>("unit");
    QTest::addColumn<QVariant>("value");
    // Decimals round numbers only: 4.556 at 2 gives 4.56, 18.25 at 1 gives 18.3.
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    const QString deg = QStringLiteral("\u00B0");
    QTest::newRow("caption, degrees")
        << QByteArray("Heel") << false << 1 << 3 << QVariant(3.24) << 1 << QString("Heel: 3.2" + deg);
    // The suffix follows on a new line when the caption ends with one, otherwise after ", ".
    QTest::newRow("line break, unreliable")
        << QByteArray("Depth below Keel:\n") << false << 2 << 1 << QVariant(4.556) << 2
        << QStringLiteral("Depth below Keel:\n4.56m\nunreliable");
    QTest::newRow("alarm") << QByteArray("RPM") << false << 3 << 26 << QVariant(1500.0) << 0
                           << QStringLiteral("RPM: 1500RPM, ALARM");
    QTest::newRow("line break, alarm") << QByteArray("Oil:\n") << false << 3 << 2 << QVariant(1.5) << 1
                                       << QStringLiteral("Oil:\n1.5bar\nALARM");
    // An empty caption drops ": " as well as the caption.
    QTest::newRow("no caption") << QByteArray() << false << 1 << 0 << QVariant(12.0) << 1
                                << QStringLiteral("12.0");
    QTest::newRow("null caption, alarm")
        << QByteArray() << true << 3 << 12 << QVariant(6.25) << 2 << QStringLiteral("6.25kn, ALARM");
    QTest::newRow("unreliable, no caption")
        << QByteArray() << false << 2 << 1 << QVariant(2.0) << 0 << QStringLiteral("2m, unreliable");
    QTest::newRow("no data") << QByteArray("Oil Pressure") << false << 0 << 2 << QVariant(3.0) << 1
                             << QStringLiteral("Oil Pressure: no data");
    QTest::newRow("no data, no caption")
        << QByteArray() << false << 0 << 2 << QVariant(3.0) << 1 << QStringLiteral("no data");
    QTest::newRow("no data, null caption")
        << QByteArray() << true << 0 << 2 << QVariant() << 1 << QStringLiteral("no data");
    QTest::newRow("no data, line break") << QByteArray("Depth:\n") << false << 0 << 1 << QVariant(3.0) << 1
                                         << QStringLiteral("Depth:\nno data");
    QTest::newRow("no data, alarm value ignored")
        << QByteArray("Depth") << false << 0 << 1 << QVariant("deep") << 1
        << QStringLiteral("Depth: no data");
    QTest::newRow("text value") << QByteArray("Position") << false << 1 << 13 << QVariant("54 19.120N") << 2
                                << QStringLiteral("Position: 54 19.120N");
    // A number given as text is shown as it is, not rounded to 0 decimals.
    QTest::newRow("number as text, unrounded")
        << QByteArray("Count") << false << 1 << 26 << QVariant("1234.5678") << 0
        << QStringLiteral("Count: 1234.5678");
    QTest::newRow("text value, alarm") << QByteArray("Firmware") << false << 3 << 0 << QVariant("2.14") << 1
                                       << QStringLiteral("Firmware: 2.14, ALARM");
    QTest::newRow("unit 4") << QByteArray("Water") << false << 1 << 4 << QVariant(18.25) << 1
                            << QString("Water: 18.3" + deg + "C");
    QTest::newRow("unit 5 from the table") << QByteArray("Air") << false << 1 << 5 << QVariant(64.0) << 0
                                           << QString("Air: 64" + QString::fromLatin1("\xBA") + "F");
    QTest::newRow("unit 28") << QByteArray("Rate") << false << 1 << 28 << QVariant(-1.5) << 1
                             << QString("Rate: -1.5" + deg + "/s");
    QTest::newRow("unit outside the table")
        << QByteArray("X") << false << 1 << 200 << QVariant(1.0) << 1 << QStringLiteral("X: 1.0");
    QTest::newRow("status 7 is a value")
        << QByteArray("Heel") << false << 7 << 3 << QVariant(-2.0) << 0 << QString("Heel: -2" + deg);
    // Caption bytes are read as Latin-1, matching the degree sign in the expected text.
    QTest::newRow("Latin-1 caption") << QByteArray("Temp. \xB0") << false << 1 << 0 << QVariant(1.0) << 0
                                     << QString("Temp. " + deg + ": 1");
}

void tst_FormatResponse::texts()
{
    QFETCH(QByteArray, label);
    QFETCH(bool, nullLabel);
    QFETCH(int, status);
    QFETCH(int, unit);
    QFETCH(QVariant, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);

    Response reply;
    // The first argument is the same for every row; only the unit changes the text.
    reply.request = ValueRequest(116, unit);
    reply.status = status;
    reply.value = value;
    // Passes a null pointer only when the row asks for it; otherwise the byte array's data,
    // possibly empty.
    QCOMPARE(formatResponse(reply, nullLabel ? nullptr : label.constData(), decimals), text);
}

// No QApplication: the function is tested without widgets.
QTEST_APPLESS_MAIN(tst_FormatResponse)
#include "tst_formatresponse.moc"
