/*
 * Checks the LiveValueProtocol datagram code on three fronts: encodeRequest against a fixed hex
 * dump, decodeReply on replies built from a header and one value item, and parseIntegerText on its
 * own. The helpers in the anonymous namespace build replies byte by byte in little-endian order.
 * This lets each row set the item's type, length, data and status exactly, or cut it short.
 */
#include "livevalueprotocol.h"

#include <QtEndian>
#include <QTest>

#include <limits>

using namespace LiveValueProtocol;

namespace {

// The reply header is five bytes: the request id as four little-endian bytes, then one count byte.
QByteArray header(quint32 id, quint8 count)
{
    QByteArray out(5, '\0');
    qToLittleEndian<quint32>(id, out.data());
    out[4] = char(count);
    return out;
}

// A value item is a two-byte little-endian data id, a type byte, a length byte holding
// data.size(), the data itself, and then a status byte.
QByteArray value(qint16 dataId, quint8 type, const QByteArray &data, quint8 status)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint16>(dataId, out.data());
    out[2] = char(type);
    out[3] = char(data.size());
    return out + data + char(status);
}

QByteArray doubleBytes(double v)
{
    QByteArray out(8, '\0');
    qToLittleEndian<double>(v, out.data());
    return out;
}

} // namespace

class tst_LiveValueProtocol : public QObject
{
    Q_OBJECT
private slots:
    void encodeRequest();
    void decodeValue_data();
    void decodeValue();
    void integerText_data();
    void integerText();
};

void tst_LiveValueProtocol::encodeRequest()
{
    const QByteArray datagram = LiveValueProtocol::encodeRequest(0x01020304, {{103, 12, 1}, {-2, 255, 0}});
    // Traced: id 0x01020304 goes out as 04030201 and the count as 02. Each request follows as a
    // little-endian 16-bit id, a type byte and one more byte: {103, 12, 1} gives 6700 0c 01 and
    // {-2, 255, 0} gives feff ff 00.
    QCOMPARE(datagram.toHex(), QByteArray("04030201" "02" "67000c01" "feffff00"));
}

void tst_LiveValueProtocol::decodeValue_data()
{
    QTest::addColumn<QByteArray>("item");     // one value item after the header
    QTest::addColumn<QVariant>("expected");   // invalid: no record
    QTest::addColumn<int>("status");

    QTest::newRow("double") << value(103, 0, doubleBytes(6.5), 1) << QVariant(6.5) << 1;
    // The length byte covers all eight bytes, but the text ends at the first zero byte.
    QTest::newRow("text cut at zero") << value(103, 1, QByteArray("12.5\0xyz", 8), 4)
                                      << QVariant(QStringLiteral("12.5")) << 4;
    QTest::newRow("utf8 text") << value(103, 1, QStringLiteral("Ærø").toUtf8(), 1)
                               << QVariant(QStringLiteral("Ærø")) << 1;
    // Type 2 reads the text as an integer: the leading space is skipped and reading stops at the
    // first non-digit.
    QTest::newRow("integer text") << value(103, 2, QByteArray(" -42a"), 3) << QVariant(-42) << 3;
    QTest::newRow("empty text") << value(103, 1, QByteArray(), 0) << QVariant(QString()) << 0;
    QTest::newRow("40 bytes") << value(103, 1, QByteArray(40, 'x'), 1)
                              << QVariant(QString(40, QLatin1Char('x'))) << 1;
    QTest::newRow("short double zero-filled") << value(103, 0, QByteArray(2, '\0'), 1) << QVariant(0.0) << 1;
    QTest::newRow("unknown type") << value(103, 5, doubleBytes(1.0), 1) << QVariant() << 0;
    // The datagram ends inside the data: the rest reads as zero.
    QTest::newRow("ends in data") << value(103, 0, doubleBytes(6.5), 1).left(8) << QVariant(0.0) << 0;
    // The header announces one item, so the bytes after its status byte are never read.
    QTest::newRow("trailing bytes ignored") << value(103, 2, QByteArray("7"), 1) + QByteArray("junk")
                                            << QVariant(7) << 1;
}

void tst_LiveValueProtocol::decodeValue()
{
    QFETCH(QByteArray, item);
    QFETCH(QVariant, expected);
    QFETCH(int, status);

    // decodeReply is given the expected request id, 99 here, and the request list; each decoded
    // value carries back the request it answers.
    const QVector<ValueRequest> requests{{103, 12}};
    const DecodedReply reply = decodeReply(header(99, 1) + item, 99, requests);
    QCOMPARE(reply.error, ReplyError::None);
    if (!expected.isValid()) {
        QVERIFY(reply.values.isEmpty());
        // An unknown type yields no value but records the item's index, 0.
        QCOMPARE(reply.unknownTypeIndexes, QVector<int>{0});
        return;
    }
    QCOMPARE(reply.values.size(), 1);
    QCOMPARE(reply.values[0].request, requests[0]);
    QCOMPARE(reply.values[0].value, expected);
    QCOMPARE(reply.values[0].status, status);
}

void tst_LiveValueProtocol::integerText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << QByteArray("1500") << 1500;
    QTest::newRow("plus") << QByteArray("\t+7") << 7;
    QTest::newRow("no digits") << QByteArray("abc") << 0;
    QTest::newRow("sign only") << QByteArray("-") << 0;
    // Numbers past the int range clamp to int max or int min instead of wrapping.
    QTest::newRow("overflow") << QByteArray("99999999999999999999") << std::numeric_limits<int>::max();
    QTest::newRow("underflow") << QByteArray("-99999999999999999999") << std::numeric_limits<int>::min();
    // -2147483648 is exactly int min, whose magnitude does not fit in a positive int.
    QTest::newRow("int min") << QByteArray("-2147483648") << std::numeric_limits<int>::min();
}

void tst_LiveValueProtocol::integerText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QCOMPARE(parseIntegerText(text.constData(), text.size()), expected);
}

QTEST_APPLESS_MAIN(tst_LiveValueProtocol)
#include "tst_livevalueprotocol.moc"
