/*
 * Tests the heartbeat datagram parser, reading rounding, the display-serial checks, the interface
 * choice for the multicast group and the Q9 model names. heartbeat() writes each field at its
 * fixed offset, so a data row can cut, patch or extend the bytes. standard() is the complete
 * datagram that the parseResult rows take apart. parse() fills a Heartbeat and returns how far it
 * got, and the tests read the fields only where that result allows.
 */
#include "heartbeatprotocol.h"
#include "udphbclient.h"

#include <QtEndian>
#include <QTest>

#include <cmath>

using namespace HeartbeatProtocol;

namespace {

// A heartbeat built field by field, as a device sends it.
QByteArray heartbeat(quint8 kind, const QByteArray &serial, bool details, double light, float voltage,
                     const QByteArray &system, const QByteArray &application, bool server = true,
                     bool landscape = true)
{
    // The fixed part is 38 bytes. The kind sits at 0, the serial in 1..16 and the details flag at
    // 17, with the firmware text from 18. Ambient light is a little-endian double at 24 and
    // voltage a float at 32, followed by the landscape and server flags at 36 and 37. The two
    // version texts come after, each behind a single length byte.
    QByteArray out(38, '\0');
    out[0] = char(kind);
    // Replacing exactly as many bytes as are inserted keeps the array at 38 bytes. A serial over
    // 16 bytes is cut, and a shorter one leaves zero padding behind it.
    out.replace(1, qMin(16, serial.size()), serial.left(16));
    out[17] = char(details ? 1 : 0);
    out.replace(18, 5, "1.2.3");
    qToLittleEndian<double>(light, out.data() + 24);
    qToLittleEndian<float>(voltage, out.data() + 32);
    out[36] = char(landscape ? 1 : 0);
    out[37] = char(server ? 1 : 0);
    out.append(char(system.size())).append(system);
    out.append(char(application.size())).append(application);
    return out;
}

QByteArray standard()
{
    // Full length is 38 + 1 + 3 + 1 + 3 = 46 bytes.
    return heartbeat(0x20, "PN2-1", true, 10.0, 12.0f, "sys", "app");
}

} // namespace

class tst_HeartbeatProtocol : public QObject
{
    Q_OBJECT
private slots:
    void parseResult_data();
    void parseResult();
    void fields();
    void serial_data();
    void serial();
    void q9Overlay();
    void readings_data();
    void readings();
    void olderGeneration_data();
    void olderGeneration();
    void interfaces_data();
    void interfaces();
    void q9ModelNames();
};

void tst_HeartbeatProtocol::parseResult_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("application");

    const QByteArray full = standard();
    // Below 18 bytes even the header is missing. From 18 up to 39 bytes the header parses but the
    // texts are not read, just as when the details flag is 0.
    QTest::newRow("empty") << QByteArray() << int(ParseResult::TooShort) << QString() << QString();
    QTest::newRow("17 bytes") << full.left(17) << int(ParseResult::TooShort) << QString() << QString();
    QTest::newRow("18 bytes") << full.left(18) << int(ParseResult::HeaderOnly) << QString() << QString();
    QTest::newRow("39 bytes") << full.left(39) << int(ParseResult::HeaderOnly) << QString() << QString();
    QByteArray noFlag = full;
    noFlag[17] = '\0';
    QTest::newRow("details flag 0") << noFlag << int(ParseResult::HeaderOnly) << QString() << QString();
    QTest::newRow("complete") << full << int(ParseResult::Complete) << "sys"
                              << "app";
    // Two zero length bytes make 40 bytes, the shortest complete datagram.
    const QByteArray empty = heartbeat(0x20, "PN2-1", true, 0, 0, "", "");
    QTest::newRow("40 bytes, no texts") << empty << int(ParseResult::Complete) << QString() << QString();
    QTest::newRow("trailing bytes") << full + "xyz" << int(ParseResult::Complete) << "sys"
                                    << "app";
    // A first length of 200 in the 46-byte datagram points past its end.
    QByteArray long200 = full;
    long200[38] = char(200);
    QTest::newRow("length 200, short datagram")
        << long200 << int(ParseResult::TextOutOfBounds) << QString() << QString();
    const QByteArray text200(200, 'v');
    QTest::newRow("length 200 held") << heartbeat(0x20, "PN2-1", true, 0, 0, text200, "a")
                                     << int(ParseResult::Complete) << QString::fromLatin1(text200) << "a";
    // The second length byte sits at 39 + L1: a datagram ending right before
    // it holds the first text wholly, but not the second length.
    QTest::newRow("second length byte missing")
        << full.left(39 + 3) << int(ParseResult::TextOutOfBounds) << QString() << QString();
    // Dropping the last of the 46 bytes leaves the application text one byte short of its stated
    // length.
    QTest::newRow("second text one short")
        << full.left(full.size() - 1) << int(ParseResult::TextOutOfBounds) << QString() << QString();
    // Version texts are decoded as Latin-1, so the bytes 0xE9 and 0xFF become é and ÿ, while the
    // serial is read as UTF-8.
    QTest::newRow("Latin-1 texts") << heartbeat(0x20, "PN2-1", true, 0, 0, "v\xe9", "\xff")
                                   << int(ParseResult::Complete) << QStringLiteral("v\u00e9")
                                   << QStringLiteral("\u00ff");
}

void tst_HeartbeatProtocol::parseResult()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, result);
    QFETCH(QString, system);
    QFETCH(QString, application);

    Heartbeat parsed;
    // Parse a copy without spare capacity so that a read past the end is a
    // read past the allocation (visible with the sanitizer build).
    const QByteArray exact(datagram.constData(), datagram.size());
    QCOMPARE(int(parse(exact, &parsed)), result);
    // Only a Complete result carries version texts worth checking.
    if (result == int(ParseResult::Complete)) {
        QCOMPARE(parsed.systemVersion, system);
        QCOMPARE(parsed.applicationVersion, application);
    }
}

void tst_HeartbeatProtocol::fields()
{
    Heartbeat parsed;
    QCOMPARE(parse(heartbeat(0x20, "PN2-77", true, 123.456, 12.345f, "sys 1", "app 2", true, false), &parsed),
             ParseResult::Complete);
    QCOMPARE(parsed.kind, quint8(0x20));
    QCOMPARE(parsed.serial, QStringLiteral("PN2-77"));
    QVERIFY(parsed.detailsFlag);
    QCOMPARE(parsed.firmwareVersion, QStringLiteral("1.2.3"));
    // Readings come back rounded to two decimals: 123.456 gives 123.46, and 12.345f gives 12.35.
    QCOMPARE(parsed.ambientLight, 123.46);
    QCOMPARE(parsed.supplyVoltage, 12.35);
    QVERIFY(parsed.server);
    QVERIFY(!parsed.landscape);
    QCOMPARE(parsed.systemVersion, QStringLiteral("sys 1"));
    QCOMPARE(parsed.applicationVersion, QStringLiteral("app 2"));
}

void tst_HeartbeatProtocol::serial_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("serial");

    QTest::newRow("padded") << QByteArray("AB12") << QStringLiteral("AB12");
    QTest::newRow("all 16 bytes") << QByteArray("0123456789ABCDEF") << QStringLiteral("0123456789ABCDEF");
    // The serial ends at its first zero byte. With no zero in the field it takes all 16 bytes.
    QTest::newRow("stops at the first zero") << QByteArray("AB\0CD", 5) << QStringLiteral("AB");
    QTest::newRow("UTF-8") << QByteArray("\xc3\xa9-1") << QStringLiteral("\u00e9-1");
}

void tst_HeartbeatProtocol::serial()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, serial);
    Heartbeat parsed;
    // The header alone is enough for the serial.
    QCOMPARE(parse(heartbeat(0x20, field, false, 0, 0, "", ""), &parsed), ParseResult::HeaderOnly);
    QCOMPARE(parsed.serial, serial);
}

void tst_HeartbeatProtocol::q9Overlay()
{
    QByteArray datagram = heartbeat(KindQ9, "Q9-1", true, 0, 13.8f, "s", "a");
    // For KindQ9, the last three bytes of the ambient-light double (29 to 31) are read instead as
    // a signed model code and two port modes. So 0xFF gives -1 and 0x80 gives -128, and the
    // voltage at 32 is unaffected.
    datagram[29] = char(-1);
    datagram[30] = char(2);
    datagram[31] = char(0x80);
    Heartbeat parsed;
    QCOMPARE(parse(datagram, &parsed), ParseResult::Complete);
    QCOMPARE(int(parsed.modelCode), -1);
    QCOMPARE(int(parsed.port1Mode), 2);
    QCOMPARE(int(parsed.port2Mode), -128);
    QCOMPARE(parsed.supplyVoltage, 13.8);
}

void tst_HeartbeatProtocol::readings_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("kept");

    // roundReading clamps negatives to 0 and rounds to two decimals, with halves going up. So
    // 0.125 gives 0.13, 0.124 gives 0.12 and 100000.005 gives 100000.01.
    QTest::newRow("negative") << -3.2 << 0.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("half up") << 0.125 << 0.13;
    QTest::newRow("below half") << 0.124 << 0.12;
    QTest::newRow("whole") << 12.0 << 12.0;
    QTest::newRow("large") << 100000.005 << 100000.01;
}

void tst_HeartbeatProtocol::readings()
{
    QFETCH(double, value);
    QFETCH(double, kept);
    QCOMPARE(roundReading(value), kept);
}

void tst_HeartbeatProtocol::olderGeneration_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<bool>("older");

    // ZA36 and KR508 serials are foreign, and x-KR508 shows the code need not lead the serial.
    // Case matters. They count as older-generation only in datagrams of at most 38 bytes, while
    // VUNT is foreign but never older.
    QTest::newRow("ZA36 short") << "ZA36-1" << 30 << true << true;
    QTest::newRow("KR508 38 bytes") << "x-KR508" << 38 << true << true;
    QTest::newRow("ZA36 39 bytes") << "ZA36-1" << 39 << true << false;
    QTest::newRow("VUNT short") << "VUNT-9" << 30 << true << false;
    QTest::newRow("case matters") << "za36-1" << 30 << false << false;
    QTest::newRow("display") << "PN-1" << 30 << false << false;
}

void tst_HeartbeatProtocol::olderGeneration()
{
    QFETCH(QString, serial);
    QFETCH(int, size);
    QFETCH(bool, foreign);
    QFETCH(bool, older);
    QCOMPARE(isForeignDisplaySerial(serial), foreign);
    QCOMPARE(isOlderGenerationDisplay(serial, size), older);
}

void tst_HeartbeatProtocol::interfaces_data()
{
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("ipv4");
    QTest::addColumn<bool>("joins");
    QTest::addColumn<bool>("sends");

    // With these flags, plus valid and IPv4, an interface both joins the group and sends requests.
    // Each later row takes away one condition.
    const int usable
        = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast;
    QTest::newRow("wired") << true << "eth0" << usable << true << true << true;
    QTest::newRow("invalid") << false << "eth0" << usable << true << false << false;
    QTest::newRow("loopback") << true << "lo" << (usable | QNetworkInterface::IsLoopBack) << true << false
                              << false;
    QTest::newRow("down") << true << "eth0" << (usable & ~QNetworkInterface::IsUp) << true << false << false;
    // Sending still happens on an interface that is up but not running. Joining the group needs it
    // running.
    QTest::newRow("not running") << true << "eth0" << (usable & ~QNetworkInterface::IsRunning) << true
                                 << false << true;
    QTest::newRow("no multicast") << true << "eth0" << (usable & ~QNetworkInterface::CanMulticast) << true
                                  << false << false;
    QTest::newRow("no IPv4") << true << "eth0" << usable << false << false << false;
    // A name starting with Virtual stops joining but not sending. The word later in a name changes
    // nothing.
    QTest::newRow("virtual adapter") << true << "VirtualBox Host-Only" << usable << true << false << true;
    QTest::newRow("virtual in the middle") << true << "my virtual" << usable << true << true << true;
}

void tst_HeartbeatProtocol::interfaces()
{
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(int, flags);
    QFETCH(bool, ipv4);
    QFETCH(bool, joins);
    QFETCH(bool, sends);

    InterfaceInfo info;
    info.valid = valid;
    info.humanReadableName = name;
    info.flags = QNetworkInterface::InterfaceFlags(flags);
    info.hasIpv4 = ipv4;
    QCOMPARE(joinsGroupOn(info), joins);
    QCOMPARE(sendsRequestOn(info), sends);
}

void tst_HeartbeatProtocol::q9ModelNames()
{
    // Codes 1 to 5 name the models, while 0, 6 and -1 fall back to Unknown.
    const QStringList names {"Unknown",    "Q9 White",     "Q9 Silver", "Q9 Black",
                             "Q9 Station", "Q9 Coachboat", "Unknown"};
    for (int code = 0; code < names.size(); ++code)
        QCOMPARE(udpHBClient::q9ModelName(code), names[code]);
    QCOMPARE(udpHBClient::q9ModelName(-1), QStringLiteral("Unknown"));
}

QTEST_GUILESS_MAIN(tst_HeartbeatProtocol)
#include "tst_heartbeatprotocol.moc"
