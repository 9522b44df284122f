/*
 * Tests the simulator's HTTP server over a real TCP socket on a fixed test address. initTestCase
 * registers two routes. POST /api/ echoes the body in JSON, delays the answer for "slow" and holds
 * it back for "held". A prefix route under /media/ returns the path after that prefix. exchange()
 * writes a request in chunks, lets the event loop run between them, and collects the answer. The
 * data-driven rows compare whole answer texts byte for byte, including status and headers, and
 * check whether the server closes the connection.
 */
#include "httpservice.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QTcpSocket>
#include <QTest>

// The simulator's web server fed byte streams over a real socket.
class tst_HttpService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exchanges_data();
    void exchanges();
    void delayedAnswerKeepsOrder();
    void releasedAnswerReadsOn();

private:
    // Writes the chunks one by one and collects what comes back until the
    // expected text is there or the server closes.
    QByteArray exchange(const QList<QByteArray> &chunks, const QByteArray &until, bool *closed);

    HttpService m_service;
    const QHostAddress m_address {TestAddress::host(TestAddress::HttpService)};
};

void tst_HttpService::initTestCase()
{
    // Echoes the request body inside {"got":"..."} so tests can see which request an answer
    // belongs to.
    m_service.addRoute("POST", "/api/", [](const HttpRequest &request) {
        HttpResponse response;
        response.body = "{\"got\":\"" + request.body + "\"}";
        if (request.body == "slow")
            response.delayMs = 200;
        response.held = request.body == "held";
        return response;
    });
    m_service.addRoute(
        "GET", "/media/",
        [](const HttpRequest &request) {
            HttpResponse response;
            response.contentType = "image/png";
            // mid(7) drops "/media/", so "/media/a.png?x=1" arrives as path "/media/a.png" and
            // gives "a.png".
            response.body = request.path.mid(7);
            return response;
        },
        true);
    QVERIFY(m_service.start(m_address, TestServerBox::HttpPort));
}

QByteArray tst_HttpService::exchange(const QList<QByteArray> &chunks, const QByteArray &until, bool *closed)
{
    QTcpSocket socket;
    QByteArray received;
    // Everything read is appended as it arrives, so pipelined answers end up in one array.
    connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
    socket.connectToHost(m_address, TestServerBox::HttpPort);
    // Error texts are returned in place of an answer, so the caller's comparison shows what went
    // wrong.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return "not connected";
    for (const QByteArray &chunk : chunks) {
        socket.write(chunk);
        if (!QTest::qWaitFor([&] { return socket.bytesToWrite() == 0; }, 5000))
            return "not written";
        QCoreApplication::processEvents(); // the server takes the piece on its own
    }
    // Stops at the expected text or as soon as the server drops the connection, whichever comes
    // first, within 5 s.
    const bool answered = QTest::qWaitFor(
        [&] { return received.contains(until) || socket.state() != QAbstractSocket::ConnectedState; }, 5000);
    // After an answer with Connection: close, waits for the socket to be fully closed; otherwise
    // closed only says whether it is no longer connected right now.
    if (closed) {
        *closed = answered && received.contains("Connection: close")
            ? QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000)
            : socket.state() != QAbstractSocket::ConnectedState;
    }
    return received;
}

void tst_HttpService::exchanges_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("expected"); // the whole answer text
    QTest::addColumn<bool>("closes");

    // A Content-Length of 12 is the length of {"got":"ab"}.
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n"
                          "Connection: keep-alive\r\n\r\n{\"got\":\"ab\"}";
    QTest::newRow("one request")
        << QList<QByteArray> {"POST /api/ HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab"} << ok << false;
    // Split inside the method, inside a header name and between the CR and LF of the blank line,
    // so the parser must resume on partial input.
    QTest::newRow("in pieces") << QList<QByteArray> {"POST /api/ HT", "TP/1.1\r\nContent-Le", "ngth: 2\r\n\r",
                                                     "\na", "b"}
                               << ok << false;
    // Both requests go in one write; each gets its own keep-alive answer, in order.
    QTest::newRow("two pipelined") << QList<QByteArray> {"POST /api/ HTTP/1.1\r\nContent-Length: 2\r\n\r\nab"
                                                         "POST /api/ HTTP/1.1\r\nContent-Length: 2\r\n\r\nab"}
                                   << ok + ok << false;
    QTest::newRow("query ignored, prefix route")
        << QList<QByteArray> {"GET /media/a.png?x=1 HTTP/1.1\r\n\r\n"}
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 5\r\nConnection: "
                      "keep-alive\r\n\r\na.png")
        << false;
    // An HTTP/1.0 request is answered as HTTP/1.1 with Connection: close, and the server then
    // closes.
    QTest::newRow("http/1.0 closes")
        << QList<QByteArray> {"POST /api/ HTTP/1.0\r\nContent-Length: 2\r\n\r\nab"}
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n"
                      "Connection: close\r\n\r\n{\"got\":\"ab\"}")
        << true;
    // Each error answer is plain text naming its status, with Connection: close; for example, "Bad
    // Request" gives a Content-Length of 11.
    const auto error = [](const char *status, const char *text) {
        return "HTTP/1.1 " + QByteArray(status) + "\r\nContent-Type: text/plain\r\nContent-Length: "
            + QByteArray::number(int(qstrlen(text))) + "\r\nConnection: close\r\n\r\n" + text;
    };
    QTest::newRow("garbage") << QList<QByteArray> {"\x01\x02\x03\r\n\r\n"}
                             << error("400 Bad Request", "Bad Request") << true;
    QTest::newRow("bad header") << QList<QByteArray> {"POST /api/ HTTP/1.1\r\nno colon\r\n\r\n"}
                                << error("400 Bad Request", "Bad Request") << true;
    QTest::newRow("bad length") << QList<QByteArray> {"POST /api/ HTTP/1.1\r\nContent-Length: -5\r\n\r\n"}
                                << error("400 Bad Request", "Bad Request") << true;
    QTest::newRow("chunked")
        << QList<QByteArray> {"POST /api/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n"}
        << error("501 Not Implemented", "Not Implemented") << true;
    QTest::newRow("too large")
        << QList<QByteArray> {"POST /api/ HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n"}
        << error("413 Payload Too Large", "Payload Too Large") << true;
    // 20000 bytes with no line end; the server gives up on the header instead of waiting for more.
    QTest::newRow("header too long") << QList<QByteArray> {"GET /" + QByteArray(20000, 'a')}
                                     << error("431 Request Header Fields Too Large",
                                              "Request Header Fields Too Large")
                                     << true;
    QTest::newRow("version") << QList<QByteArray> {"GET /api/ HTTP/2.0\r\n\r\n"}
                             << error("505 HTTP Version Not Supported", "HTTP Version Not Supported") << true;
    // An unknown path is a 404 but keeps the connection open, unlike the parse errors above.
    QTest::newRow("unknown path")
        << QList<QByteArray> {"GET /nothing HTTP/1.1\r\n\r\n"}
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
                      "Connection: keep-alive\r\n\r\nNot Found")
        << false;
    // The wrong method on a known path gives 405; the client's own Connection: close makes the
    // server close after answering.
    QTest::newRow("wrong method")
        << QList<QByteArray> {"GET /api/ HTTP/1.1\r\nConnection: close\r\n\r\n"}
        << QByteArray("HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
                      "Connection: close\r\n\r\nMethod Not Allowed")
        << true;
}

void tst_HttpService::exchanges()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, expected);
    QFETCH(bool, closes);
    bool closed = false;
    QCOMPARE(exchange(chunks, expected, &closed), expected);
    QCOMPARE(closed, closes);
}

void tst_HttpService::delayedAnswerKeepsOrder()
{
    // The answer to "slow" is delayed by 200 ms, yet it must still come before the answer to
    // "fast" behind it on the same connection.
    const QByteArray request = "POST /api/ HTTP/1.1\r\nContent-Length: 4\r\n\r\nslow"
                               "POST /api/ HTTP/1.1\r\nContent-Length: 4\r\n\r\nfast";
    const QByteArray answer = exchange({request}, "fast", nullptr);
    QVERIFY2(answer.indexOf("slow") >= 0 && answer.indexOf("slow") < answer.indexOf("fast"),
             answer.constData());
}

// A connection whose answer was held back and then released takes its next
// request.
void tst_HttpService::releasedAnswerReadsOn()
{
    QTcpSocket socket;
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
    socket.connectToHost(m_address, TestServerBox::HttpPort);
    QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
    // requestCount shows that the held request reached the handler before releaseHeld, so the
    // release cannot come too early.
    const int before = m_service.requestCount();
    socket.write("POST /api/ HTTP/1.1\r\nContent-Length: 4\r\n\r\nheld");
    QTRY_COMPARE(m_service.requestCount(), before + 1);
    m_service.releaseHeld();
    QTRY_VERIFY(received.contains("{\"got\":\"held\"}"));
    // A second request on the same connection is answered, which shows that holding back an answer
    // did not stop the connection from reading.
    socket.write("POST /api/ HTTP/1.1\r\nContent-Length: 4\r\n\r\nnext");
    QTRY_VERIFY(received.contains("{\"got\":\"next\"}"));
}

QTEST_GUILESS_MAIN(tst_HttpService)
#include "tst_httpservice.moc"
