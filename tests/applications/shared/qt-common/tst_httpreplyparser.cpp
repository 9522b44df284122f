/*
 * Checks HttpReplyParser, which reads one HTTP reply incrementally. feed() takes the bytes as they
 * arrive, finish() marks the end of the connection, and the accessors report the outcome
 * afterwards. Each row of replies is fed whole and in 1, 7 and 4096 byte pieces, so the result
 * must not depend on where a read boundary falls. A failure ends the reply with a specific Error
 * and a non-empty errorText, while a success leaves errorText empty.
 */
#include "httpreplyparser.h"

#include <QTest>

using State = HttpReplyParser::State;
using Error = HttpReplyParser::Error;

// Registers Error with the meta-type system so it can serve as a data column and be read back
// through QFETCH.
Q_DECLARE_METATYPE(HttpReplyParser::Error)

class tst_HttpReplyParser : public QObject
{
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void surplusAfterTheReply();
};

void tst_HttpReplyParser::replies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closed"); // the connection ends after the bytes
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keepAlive");

    const QByteArray big(100000, 'x');
    // keepAlive holds for HTTP/1.1 unless Connection: close is sent, and for 1.0 only with
    // Connection: Keep-Alive. It is false after any failure and after a body read until close.
    QTest::newRow("content length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false
                                    << Error::None << 200 << QByteArray("hello") << true;
    QTest::newRow("bare line ends") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nhi") << false
                                    << Error::None << 200 << QByteArray("hi") << true;
    QTest::newRow("chunked with extension and trailer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "4;x=1\r\nwiki\r\n0A\r\npedia in c\r\n0\r\nExpires: never\r\n\r\n")
        << false << Error::None << 200 << QByteArray("wikipedia in c") << true;
    // 186a0 in hex is 100000, the size of big. The coding name matches regardless of case.
    QTest::newRow("large chunk") << QByteArray("HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n186a0\r\n")
            + big + "\r\n0\r\n\r\n"
                                 << false << Error::None << 200 << big << true;
    // With neither a length nor chunking, the body runs to the end of the connection, and finish()
    // completes it.
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nall of it") << true << Error::None << 200
                                 << QByteArray("all of it") << false;
    QTest::newRow("1.0 keep-alive") << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n"
                                                  "Content-Length: 1\r\n\r\nk")
                                    << false << Error::None << 200 << QByteArray("k") << true;
    QTest::newRow("connection close") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n"
                                                    "Content-Length: 1\r\n\r\nc")
                                      << false << Error::None << 200 << QByteArray("c") << false;
    // The interim 100 reply is skipped, and the status of the reply after it, 201, is reported.
    QTest::newRow("interim 100 skipped")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n") << false
        << Error::None << 201 << QByteArray() << true;
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << Error::None << 204
                                << QByteArray() << true;
    // An error status is still a successfully parsed reply.
    QTest::newRow("error status") << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy")
                                  << false << Error::None << 503 << QByteArray("busy") << true;

    // A bad status line leaves status at 0. Later errors keep the status already read.
    QTest::newRow("garbage") << QByteArray("<html>hello</html>\r\n") << false << Error::BadStatusLine << 0
                             << QByteArray() << false;
    QTest::newRow("status without digits") << QByteArray("HTTP/1.1 2x0 OK\r\n") << false
                                           << Error::BadStatusLine << 0 << QByteArray() << false;
    QTest::newRow("field without colon") << QByteArray("HTTP/1.1 200 OK\r\nbroken\r\n") << false
                                         << Error::BadHeaderField << 200 << QByteArray() << false;
    QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false
                                     << Error::BadContentLength << 200 << QByteArray() << false;
    QTest::newRow("conflicting lengths")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab") << false
        << Error::BadContentLength << 200 << QByteArray() << false;
    QTest::newRow("length beyond the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n") << false << Error::BodyTooLarge
        << 200 << QByteArray() << false;
    QTest::newRow("gzip coding") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n") << false
                                 << Error::UnsupportedTransferCoding << 200 << QByteArray() << false;
    QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                    << false << Error::BadChunk << 200 << QByteArray() << false;
    QTest::newRow("chunk longer than said")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n") << false
        << Error::BadChunk << 200 << QByteArray("ab") << false;
    QTest::newRow("endless header") << QByteArray("HTTP/1.1 200 OK\r\nX: ") + QByteArray(70000, 'a') << false
                                    << Error::HeaderTooLarge << 200 << QByteArray() << false;
    QTest::newRow("closed in the body")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc") << true << Error::Truncated << 200
        << QByteArray("abc") << false;
    QTest::newRow("closed between chunks")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n") << true
        << Error::Truncated << 200 << QByteArray("abc") << false;
    QTest::newRow("closed in the header") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true
                                          << Error::Truncated << 200 << QByteArray() << false;
    // Closing before any byte is Truncated with status 0, not a bad status line.
    QTest::newRow("closed before a byte") << QByteArray() << true << Error::Truncated << 0 << QByteArray()
                                          << false;
}

void tst_HttpReplyParser::replies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closed);
    QFETCH(Error, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, keepAlive);

    // Whole, and in pieces that cut every field and line end somewhere.
    for (const int piece : {int(bytes.size()), 1, 7, 4096}) {
        HttpReplyParser parser;
        // Feeding stops once the parser leaves Incomplete, so bytes after a finished or failed
        // reply are never passed in. qMax keeps the step at least 1 for the empty row.
        for (int at = 0; at < bytes.size() && parser.state() == State::Incomplete; at += qMax(piece, 1))
            parser.feed(bytes.mid(at, qMax(piece, 1)));
        // finish() stands for the connection's end and is called only in rows that close.
        if (closed)
            parser.finish();
        const QByteArray where = "piece size " + QByteArray::number(piece);
        QVERIFY2(parser.state() == (error == Error::None ? State::Complete : State::Failed), where);
        QVERIFY2(parser.error() == error, where + ": " + parser.errorText());
        QCOMPARE(parser.errorText().isEmpty(), error == Error::None);
        QCOMPARE(parser.status(), status);
        // A truncated reply keeps whatever part of the body arrived. Other failures leave the body
        // unchecked.
        if (error == Error::None || error == Error::Truncated)
            QCOMPARE(parser.body(), body);
        QCOMPARE(parser.keepAlive(), keepAlive);
    }
}

void tst_HttpReplyParser::surplusAfterTheReply()
{
    HttpReplyParser parser;
    // One feed holds a whole reply plus the start of another, and the extra bytes stay in
    // surplus().
    parser.feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200");
    QCOMPARE(parser.state(), State::Complete);
    QCOMPARE(parser.body(), QByteArray("ok"));
    QCOMPARE(parser.surplus(), QByteArray("HTTP/1.1 200"));
    // Such a connection carries nothing more.
    QVERIFY(!parser.keepAlive());
    // Header lookup ignores the case of the name.
    QCOMPARE(parser.header("content-LENGTH"), QByteArray("2"));
}

QTEST_APPLESS_MAIN(tst_HttpReplyParser)
#include "tst_httpreplyparser.moc"
