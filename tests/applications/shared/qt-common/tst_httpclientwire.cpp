/*
 * Runs QtHttpClient against PlainServer to check what actually crosses the wire. PlainServer is a
 * loopback TCP server that records each request and writes back a scripted Answer. The tests cover
 * the request line and headers, Content-Length and chunked replies up to 1 MB, connection reuse,
 * redirects and each way a reply can break off. Each test sets respond before calling send(),
 * which turns a thrown JsonRpcException into an empty string plus its message. init() clears the
 * recorded requests and closes the previous test's connections.
 */
#include "logcapture.h"
#include "qthttpclient.h"
#include "testaddresses.h"

#include <jsonrpccxx/common.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>

// A plain HTTP/1.1 server on loopback, nothing tuned: it reads each request
// by its Content-Length and writes the scripted answer for it (header and
// body as they come, in several writes). The client waits in its own event
// loop, so the server is served on the same thread.
class PlainServer : public QObject
{
public:
    // One parsed request. connection is the 1-based number of the socket it arrived on, so equal
    // numbers mean a reused connection.
    struct Request
    {
        QByteArray path;
        QByteArray header;
        QByteArray body;
        int connection = 0;
    };
    // The answer's bytes; close drops the connection after them.
    struct Answer
    {
        QList<QByteArray> writes;
        bool close = false;
    };
    // Each test sets this before the client sends. It is called once per complete request, after
    // that request has been recorded.
    std::function<Answer(const Request &)> respond;
    QList<Request> requests;
    int connections = 0;

    bool listen() { return m_server.listen(TestAddress::host(TestAddress::HttpPlainServer)); }
    // Built from the same test address that listen() binds, plus the port the server was given at
    // listen time.
    QByteArray url(const QByteArray &path = "/api/") const
    {
        return "http://" + QByteArray(TestAddress::HttpPlainServer) + ':' + QByteArray::number(m_server.serverPort())
            + path;
    }
    PlainServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Parenting the socket to the server lets dropConnections find every open socket
                // through findChildren.
                socket->setParent(this);
                const int number = ++connections;
                // Each connection keeps its own byte buffer across readyRead calls. The buffer is
                // freed when its socket is destroyed.
                auto *buffer = new QByteArray;
                connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, number] {
                    buffer->append(socket->readAll());
                    serve(socket, *buffer, number);
                });
            }
        });
    }
    // Closes every open connection, as a server ends idle ones.
    void dropConnections()
    {
        for (QTcpSocket *socket : findChildren<QTcpSocket *>())
            socket->disconnectFromHost();
    }

private:
    void serve(QTcpSocket *socket, QByteArray &buffer, int number)
    {
        // Loops so that several requests arriving in one read are each answered. Returns to wait
        // for more bytes whenever the header end or the full body is still missing.
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            request.header = buffer.left(end);
            request.connection = number;
            // Lowercasing only locates the field and keeps every offset the same; 15 is the length
            // of "content-length:". A request without the field is taken to have no body.
            const int lengthAt = request.header.toLower().indexOf("content-length:");
            const int length = lengthAt < 0
                ? 0
                : request.header.mid(lengthAt + 15, request.header.indexOf('\r', lengthAt) - lengthAt - 15)
                      .trimmed()
                      .toInt();
            if (buffer.size() < end + 4 + length)
                return;
            // The path is the second space-separated word of the request line.
            request.path = request.header.split(' ').value(1);
            request.body = buffer.mid(end + 4, length);
            // Only the consumed request leaves the buffer, so bytes of a following request stay
            // for the next pass.
            buffer.remove(0, end + 4 + length);
            requests << request;
            const Answer answer = respond(request);
            for (const QByteArray &bytes : answer.writes)
                socket->write(bytes);
            // After a closing answer, any rest of the buffer goes unserved.
            if (answer.close) {
                socket->disconnectFromHost();
                return;
            }
        }
    }

    QTcpServer m_server;
};

namespace {

// Header and body go out as two separate writes, so the client may see them in different reads.
PlainServer::Answer withLength(const QByteArray &body, const QByteArray &status = "200 OK")
{
    return {{"HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n",
             body},
            false};
}

PlainServer::Answer chunked(const QByteArray &body)
{
    PlainServer::Answer answer;
    answer.writes << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunks of growing size, the way a server flushes a body it builds.
    int at = 0;
    // Chunk sizes run 1, 4, 13, 40, 121 and so on. For the 43-byte replyOfSize(40) that gives
    // chunks of 1, 4 and 13, then a last one of 25.
    for (int size = 1; at < body.size(); size = size * 3 + 1) {
        const QByteArray chunk = body.mid(at, size);
        answer.writes << QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        at += chunk.size();
    }
    answer.writes << "0\r\n\r\n";
    return answer;
}

// A JSON reply of about the size, with text that shows a cut or a shift.
QByteArray replyOfSize(int size)
{
    // The prefix is 37 bytes, and numbers are added until the size is reached, then the closing
    // quote and brace. replyOfSize(40) adds "0 1 " and ends at 43 bytes. Every number differs, so
    // a lost or repeated stretch changes the text.
    QByteArray text = R"({"id":8373,"jsonrpc":"2.0","result":")";
    for (int i = 0; text.size() < size; ++i)
        text += QByteArray::number(i) + ' ';
    return text + "\"}";
}

} // namespace

class tst_HttpClientWire : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void replies_data();
    void replies();
    void keepAliveAndReuse();
    void redirect();
    void failures_data();
    void failures();

private:
    std::string send(QtHttpClient &client, const std::string &request, QString *error = nullptr);

    PlainServer m_server;
};

void tst_HttpClientWire::initTestCase()
{
    QVERIFY(m_server.listen());
}

void tst_HttpClientWire::init()
{
    m_server.requests.clear();
    m_server.dropConnections();
}

std::string tst_HttpClientWire::send(QtHttpClient &client, const std::string &request, QString *error)
{
    // Any JsonRpcException from Send becomes an empty result. Its message is stored only when
    // error is given.
    try {
        return client.Send(request);
    } catch (const jsonrpccxx::JsonRpcException &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return {};
    }
}

void tst_HttpClientWire::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("chunkedReply");

    QTest::newRow("small call") << replyOfSize(40) << false;
    QTest::newRow("small call, chunked") << replyOfSize(40) << true;
    QTest::newRow("1 MB with Content-Length") << replyOfSize(1 << 20) << false;
    QTest::newRow("1 MB chunked") << replyOfSize(1 << 20) << true;
    // An empty body still counts as success: the result is empty, but error must stay empty too.
    QTest::newRow("empty result") << QByteArray() << false;
}

void tst_HttpClientWire::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, chunkedReply);
    m_server.respond = [&](const PlainServer::Request &) { return chunkedReply ? chunked(body) : withLength(body); };

    QtHttpClient client(m_server.url());
    const std::string request = R"({"id":8373,"jsonrpc":"2.0","method":"getValueDefinition"})";
    QString error;
    QCOMPARE(QByteArray::fromStdString(send(client, request, &error)), body);
    QCOMPARE(error, QString());
    QCOMPARE(m_server.requests.size(), 1);
    const PlainServer::Request &seen = m_server.requests.first();
    QCOMPARE(seen.path, QByteArray("/api/"));
    QCOMPARE(seen.body, QByteArray::fromStdString(request));
    QVERIFY(seen.header.startsWith("POST /api/ HTTP/1.1\r\n"));
    QVERIFY(seen.header.contains("\r\nContent-Type: application/json"));
}

void tst_HttpClientWire::keepAliveAndReuse()
{
    m_server.respond = [](const PlainServer::Request &request) { return withLength(request.body); };
    QtHttpClient client(m_server.url());
    QCOMPARE(send(client, "1"), std::string("1"));
    QCOMPARE(send(client, "2"), std::string("2"));
    // Both calls arrive with the same connection number, so the client kept the socket open
    // between them.
    QCOMPARE(m_server.requests.at(1).connection, m_server.requests.at(0).connection);

    // The server ends the idle connection: the next call goes on a new one.
    m_server.dropConnections();
    QCOMPARE(send(client, "3"), std::string("3"));
    QVERIFY(m_server.requests.last().connection != m_server.requests.first().connection);

    // A reply that closes its connection is read whole; the next call connects anew.
    m_server.respond = [](const PlainServer::Request &request) {
        return PlainServer::Answer {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", request.body}, true};
    };
    QCOMPARE(send(client, "until the end"), std::string("until the end"));
    QCOMPARE(send(client, "again"), std::string("again"));
    // Five calls, five requests: each closing reply was read in full, and nothing was sent twice.
    QCOMPARE(m_server.requests.size(), 5);
}

void tst_HttpClientWire::redirect()
{
    m_server.respond = [this](const PlainServer::Request &request) {
        if (request.path == "/api/")
            return PlainServer::Answer {{"HTTP/1.1 307 Temporary Redirect\r\nLocation: " + m_server.url("/moved/")
                                         + "\r\nContent-Length: 0\r\n\r\n"},
                                        false};
        // Any other path echoes where the request arrived. This shows the client followed the
        // Location and sent the body again as a POST.
        return withLength("at " + request.path + ' ' + request.body);
    };
    QtHttpClient client(m_server.url());
    QCOMPARE(send(client, "call"), std::string("at /moved/ call"));
    QCOMPARE(m_server.requests.size(), 2);
    QVERIFY(m_server.requests.at(1).header.startsWith("POST /moved/ "));
}

void tst_HttpClientWire::failures_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QString>("error");

    // In every row the server closes right after its bytes, so each reply is cut off or wrong in
    // its own way.
    QTest::newRow("closed in the body")
        << QList<QByteArray> {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", replyOfSize(100)}
        << QStringLiteral("-32000: connection closed before the whole reply arrived");
    QTest::newRow("closed between chunks")
        << QList<QByteArray> {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"}
        << QStringLiteral("-32000: connection closed before the whole reply arrived");
    QTest::newRow("closed without a reply")
        << QList<QByteArray> {} << QStringLiteral("-32000: connection closed without a reply");
    QTest::newRow("not HTTP") << QList<QByteArray> {"SSH-2.0-OpenSSH\r\n"}
                              << QStringLiteral("-32000: malformed status line in the reply");
    QTest::newRow("server error")
        << QList<QByteArray> {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"}
        << QStringLiteral("-32000: Error transferring %1 - server replied: Service Unavailable");
}

void tst_HttpClientWire::failures()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QString, error);
    m_server.respond = [&](const PlainServer::Request &) { return PlainServer::Answer {writes, true}; };

    LogCapture log;
    QtHttpClient client(m_server.url());
    QString seen;
    QCOMPARE(send(client, "call", &seen), std::string());
    // The %1 in the server-error text is filled with the URL the client was given.
    QCOMPARE(seen, error.arg(QString::fromLatin1(m_server.url())));
    // A fresh connection is not sent twice.
    QCOMPARE(m_server.requests.size(), 1);

    // The client goes on with the next call.
    m_server.respond = [](const PlainServer::Request &request) { return withLength(request.body); };
    QCOMPARE(send(client, "next"), std::string("next"));
}

QTEST_GUILESS_MAIN(tst_HttpClientWire)
#include "tst_httpclientwire.moc"
