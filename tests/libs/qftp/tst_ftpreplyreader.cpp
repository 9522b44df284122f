/*
 * Checks the FTP reply reader and the two passive-reply parsers. Each reply row feeds the same
 * bytes twice, once in a single call and once a byte at a time, and reads the queued replies back
 * through describe(), so how the input is split never changes the result. Error rows check that
 * feed() returns false, that error() and errorString() are set, and that replies finished before
 * the bad input can still be taken. Passive rows give a reply's text and the port it should yield,
 * where 0 means the parser must refuse it.
 */
#include "ftpreplyreader.h"

#include <QtTest>

using Veltora::FtpReply;
using Veltora::FtpReplyReader;

namespace {

// "code|line|line" per reply, for short comparisons.
QStringList describe(FtpReplyReader &reader)
{
    // Drains the reader by calling takeReply() until it returns false, so every finished reply is
    // consumed. Each reply becomes its code and lines joined with '|'; "200\r\n" gives "200|"
    // because its lines join to nothing.
    QStringList replies;
    FtpReply reply;
    while (reader.takeReply(&reply))
        replies << QString::number(reply.code) + QLatin1Char('|') + reply.lines.join(QLatin1Char('|'));
    return replies;
}

} // namespace

// The FTP reply reader fed as a socket would feed it: whole, byte by byte,
// with garbage, cut and overlong lines; and the passive replies' ports.
class tst_FtpReplyReader : public QObject
{
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void errors_data();
    void errors();
    void errorStopsReading();
    void passive_data();
    void passive();
};

void tst_FtpReplyReader::replies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("inReply"); // bytes of an unfinished reply held at the end

    QTest::newRow("one line") << QByteArray("220 Veltora server box FTP\r\n") << QStringList {"220|Veltora server box FTP"}
                              << false;
    QTest::newRow("code alone") << QByteArray("200\r\n") << QStringList {"200|"} << false;
    QTest::newRow("two in one piece") << QByteArray("331 Password\r\n230 Ok\r\n") << QStringList {"331|Password", "230|Ok"}
                                      << false;
    // The code and separator are stripped from the first and last lines, but inner lines keep
    // their leading spaces, so "  second line" comes out unchanged.
    QTest::newRow("multi-line") << QByteArray("230-Welcome\r\n  second line\r\n230 Login ok\r\n")
                                << QStringList {"230|Welcome|  second line|Login ok"} << false;
    // An inner line that starts with the reply's own code and a dash loses that prefix. Only the
    // code followed by a space ends the reply.
    QTest::newRow("inner lines with code and dash")
        << QByteArray("220-one\r\n220-two\r\n220 three\r\n") << QStringList {"220|one|two|three"} << false;
    // An inner line that starts with a space is plain text even when a code follows, so " 200 not
    // the end" neither ends the reply nor splits it.
    QTest::newRow("inner line of another code") << QByteArray("211-Features\r\n 200 not the end\r\n211 End\r\n")
                                                << QStringList {"211|Features| 200 not the end|End"} << false;
    QTest::newRow("inner line that looks like the end but for a dash")
        << QByteArray("250-a\r\n250-b\r\n250 c\r\n") << QStringList {"250|a|b|c"} << false;
    QTest::newRow("bare LF") << QByteArray("220 ready\n331 more\n") << QStringList {"220|ready", "331|more"} << false;
    // Empty lines between replies, with either line ending, are skipped rather than refused.
    QTest::newRow("empty lines between") << QByteArray("\r\n220 ready\r\n\r\n\n226 done\r\n")
                                         << QStringList {"220|ready", "226|done"} << false;
    // The cut-off "226 Tran" stays buffered: no reply comes out of it, and inReply() reports it.
    QTest::newRow("cut in the middle") << QByteArray("150 Opening\r\n226 Tran") << QStringList {"150|Opening"} << true;
    QTest::newRow("multi-line not ended") << QByteArray("230-Welcome\r\nmore\r\n") << QStringList() << true;
    // Each control character comes out as a space, and the printable rest of the escape sequence
    // stays.
    QTest::newRow("control characters") << QByteArray("550 no\x07 such\x1b[31m file\r\n")
                                         << QStringList {"550|no  such [31m file"} << false;
}

void tst_FtpReplyReader::replies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(bool, inReply);

    FtpReplyReader whole;
    QVERIFY(whole.feed(bytes));
    // inReply() is checked on the whole feed only; the byte-wise reader just has to give the same
    // replies.
    QCOMPARE(whole.inReply(), inReply);
    QCOMPARE(describe(whole), expected);

    // One readyRead is never one reply: the same bytes one at a time.
    FtpReplyReader bytewise;
    for (const char c : bytes)
        QVERIFY(bytewise.feed(QByteArray(1, c)));
    QCOMPARE(describe(bytewise), expected);
}

void tst_FtpReplyReader::errors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("repliesBefore");

    // "500 " plus MaxLineLength letters is longer than the limit. The row without a line ending
    // shows that the reader refuses the line before any line break arrives.
    const QByteArray longLine = "500 " + QByteArray(FtpReplyReader::MaxLineLength, 'x');
    QByteArray manyLines = "230-start\r\n";
    // MaxLines inner lines, plus the opening and closing lines, go over the allowed count.
    for (int i = 0; i < FtpReplyReader::MaxLines; ++i)
        manyLines += "line\r\n";
    manyLines += "230 end\r\n";

    QTest::newRow("no code") << QByteArray("hello\r\n") << int(FtpReplyReader::Error::BadLine) << 0;
    QTest::newRow("code 6xx") << QByteArray("600 nope\r\n") << int(FtpReplyReader::Error::BadLine) << 0;
    QTest::newRow("code 0xx") << QByteArray("099 nope\r\n") << int(FtpReplyReader::Error::BadLine) << 0;
    QTest::newRow("two digits") << QByteArray("22 ready\r\n") << int(FtpReplyReader::Error::BadLine) << 0;
    QTest::newRow("no separator") << QByteArray("220ready\r\n") << int(FtpReplyReader::Error::BadLine) << 0;
    // The first reply is complete before the garbage arrives, so it can still be taken after the
    // error (repliesBefore 1).
    QTest::newRow("garbage after a reply") << QByteArray("220 ready\r\n\x01\x02\r\n")
                                           << int(FtpReplyReader::Error::BadLine) << 1;
    QTest::newRow("line too long, ended") << longLine + "\r\n" << int(FtpReplyReader::Error::LineTooLong) << 0;
    QTest::newRow("line too long, never ended") << longLine << int(FtpReplyReader::Error::LineTooLong) << 0;
    QTest::newRow("too many lines") << manyLines << int(FtpReplyReader::Error::TooManyLines) << 0;
}

void tst_FtpReplyReader::errors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QFETCH(int, repliesBefore);
    FtpReplyReader reader;
    QVERIFY(!reader.feed(bytes));
    QCOMPARE(int(reader.error()), error);
    QVERIFY(!reader.errorString().isEmpty());
    QCOMPARE(describe(reader).size(), repliesBefore);
}

void tst_FtpReplyReader::errorStopsReading()
{
    FtpReplyReader reader;
    // Once a feed fails, the reader refuses everything, even a valid reply, until clear() resets
    // it.
    QVERIFY(!reader.feed("nonsense\r\n"));
    QVERIFY(!reader.feed("220 ready\r\n"));
    QVERIFY(!reader.hasReply());
    reader.clear();
    QVERIFY(reader.feed("220 ready\r\n"));
    QCOMPARE(describe(reader), QStringList {"220|ready"});
}

void tst_FtpReplyReader::passive_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port"); // 0: refused

    // The port is the fifth number times 256 plus the sixth: 195 * 256 + 80 = 50000.
    QTest::newRow("pasv") << false << "Entering Passive Mode (127,0,1,131,195,80)." << 195 * 256 + 80;
    QTest::newRow("pasv without brackets") << false << "Entering Passive Mode 10,1,2,3,4,5" << 4 * 256 + 5;
    // Only the six comma-separated numbers matter; the text before them may be anything, and the
    // brackets may be absent.
    QTest::newRow("pasv another host") << false << "=10,9,8,7,0,21" << 21;
    // There must be exactly six numbers, none above 255 (four-digit ones are refused), and the
    // port they make must not be 0.
    QTest::newRow("pasv number above 255") << false << "(127,0,0,1,256,1)" << 0;
    QTest::newRow("pasv port 0") << false << "(127,0,0,1,0,0)" << 0;
    QTest::newRow("pasv five numbers") << false << "(127,0,0,1,4)" << 0;
    QTest::newRow("pasv long numbers") << false << "(1270,0,0,1,4,5)" << 0;
    QTest::newRow("pasv port number of four digits") << false << "(10,0,0,1,4,5000)" << 0;
    QTest::newRow("pasv host number of four digits") << false << "(1250,0,0,1,4,5)" << 0;
    QTest::newRow("pasv empty") << false << "" << 0;
    // The extended form is three delimiters, the port, then a fourth delimiter. All four must be
    // the same non-digit character, such as '|' or '!', and the port must be 1 to 65535.
    QTest::newRow("epsv") << true << "Entering Extended Passive Mode (|||50123|)" << 50123;
    QTest::newRow("epsv other delimiter") << true << "Entering Extended Passive Mode (!!!21!)" << 21;
    QTest::newRow("epsv mixed delimiters") << true << "(||!21|)" << 0;
    QTest::newRow("epsv port too high") << true << "(|||65536|)" << 0;
    QTest::newRow("epsv port 0") << true << "(|||0|)" << 0;
    QTest::newRow("epsv digit delimiter") << true << "(1112111)" << 0;
    QTest::newRow("epsv no port") << true << "(||||)" << 0;
}

void tst_FtpReplyReader::passive()
{
    QFETCH(bool, extended);
    QFETCH(QString, text);
    QFETCH(int, port);
    quint16 parsed = 0;
    QString error;
    // parsed is compared only on success; on failure the parser must leave an explanation in
    // error.
    const bool ok = extended ? Veltora::parseExtendedPassiveReply(text, &parsed, &error)
                             : Veltora::parsePassiveReply(text, &parsed, &error);
    QCOMPARE(ok, port != 0);
    if (ok)
        QCOMPARE(int(parsed), port);
    else
        QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_FtpReplyReader)
#include "tst_ftpreplyreader.moc"
