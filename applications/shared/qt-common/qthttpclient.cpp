#include "qthttpclient.h"

#include "blockingwait.h"
#include "httpreplyparser.h"

#include <jsonrpccxx/common.h>

#include <QDebug>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr std::size_t maxIdleConnections = 4;

[[noreturn]] void fail(const QByteArray &message)
{
    throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error, message.toStdString());
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

quint16 portOf(const QUrl &url)
{
    return static_cast<quint16>(url.port(80));
}

// The request up to the value of its Content-Length field.
QByteArray requestHead(const QUrl &url)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != 80)
        host += ':' + QByteArray::number(url.port());
    return "POST " + path + " HTTP/1.1\r\nHost: " + host
        + "\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: ";
}

} // namespace

struct QtHttpClient::Connection
{
    QString host;
    quint16 port = 0;
    std::unique_ptr<QTcpSocket> socket;
    bool used = false; // has carried a request before
    QEventLoop *waiting = nullptr; // the loop of the call that uses the connection

    Connection(const QString &host, quint16 port)
        : host(host)
        , port(port)
        , socket(std::make_unique<QTcpSocket>())
    {
        QTcpSocket *s = socket.get();
        QObject::connect(s, &QTcpSocket::connected, s, [this, s] {
            // The option only takes once the socket exists in the system.
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            wake();
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this] { wake(); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this] { wake(); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [this] { wake(); });
        s->connectToHost(host, port);
    }
    ~Connection()
    {
        // Closing the socket below must not call back into this half-gone object.
        socket->disconnect();
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void wake()
    {
        if (waiting)
            waiting->quit();
    }
};

namespace {

// Ties a connection to the loop of the call using it until released, however
// the call ends.
class WaitingOn
{
public:
    WaitingOn(QtHttpClient::Connection &connection, QEventLoop &loop)
        : m_connection(&connection)
    {
        connection.waiting = &loop;
    }
    ~WaitingOn() { release(); }
    WaitingOn(const WaitingOn &) = delete;
    WaitingOn &operator=(const WaitingOn &) = delete;

    void release()
    {
        if (m_connection)
            m_connection->waiting = nullptr;
        m_connection = nullptr;
    }

private:
    QtHttpClient::Connection *m_connection;
};

} // namespace

// The wait of one Send: its event loop, its one time-out for the whole
// exchange (redirects included) and the reply being read.
struct QtHttpClient::Exchange
{
    QEventLoop loop;
    QTimer timer;
    HttpReplyParser reply;

    bool expired() const { return !timer.isActive(); }
    void wait() { loop.exec(QEventLoop::ExcludeUserInputEvents); }
};

QtHttpClient::QtHttpClient(const QByteArray &url)
{
    if (!url.isEmpty())
        setUrl(url);
}

QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::setUrl(const QByteArray &url)
{
    if (url == m_url)
        return;
    m_url = url;
    m_parsedUrl = QUrl::fromEncoded(url);
    m_head = requestHead(m_parsedUrl);
    m_idle.clear();
    if (!m_parsedUrl.host().isEmpty())
        m_idle.push_back(std::make_unique<Connection>(m_parsedUrl.host(), portOf(m_parsedUrl)));
}

std::unique_ptr<QtHttpClient::Connection> QtHttpClient::takeConnection(const QUrl &url)
{
    const QString host = url.host();
    const quint16 port = portOf(url);
    for (auto it = m_idle.begin(); it != m_idle.end();) {
        QTcpSocket *socket = (*it)->socket.get();
        // A closed connection, or one with bytes nobody asked for, is dropped.
        if (socket->state() == QAbstractSocket::UnconnectedState || socket->bytesAvailable() > 0) {
            it = m_idle.erase(it);
            continue;
        }
        if ((*it)->host == host && (*it)->port == port) {
            std::unique_ptr<Connection> taken = std::move(*it);
            m_idle.erase(it);
            return taken;
        }
        ++it;
    }
    return std::make_unique<Connection>(host, port);
}

void QtHttpClient::giveBack(std::unique_ptr<Connection> connection)
{
    // The URL may have changed while the call waited.
    if (connection->host != m_parsedUrl.host() || connection->port != portOf(m_parsedUrl)
        || m_idle.size() >= maxIdleConnections)
        return;
    connection->used = true;
    m_idle.push_back(std::move(connection));
}

void QtHttpClient::post(const QUrl &url, const QByteArray &body, Exchange &exchange)
{
    // Header and body in one piece: one write, one segment for a small call.
    const QByteArray head = url == m_parsedUrl ? m_head : requestHead(url);
    QByteArray request;
    request.reserve(head.size() + body.size() + 16);
    request += head;
    request += QByteArray::number(body.size());
    request += "\r\n\r\n";
    request += body;

    for (bool retried = false;; retried = true) {
        std::unique_ptr<Connection> connection = takeConnection(url);
        QTcpSocket *socket = connection->socket.get();
        HttpReplyParser &reply = exchange.reply;
        reply.reset();

        WaitingOn waiting(*connection, exchange.loop);

        while (socket->state() != QAbstractSocket::ConnectedState) {
            if (socket->state() == QAbstractSocket::UnconnectedState)
                fail(socket->errorString().toUtf8());
            if (exchange.expired())
                fail("network timeout");
            exchange.wait();
        }
        socket->write(request);
        socket->flush();

        for (;;) {
            if (socket->bytesAvailable() > 0)
                reply.feed(socket->readAll());
            if (reply.state() != HttpReplyParser::State::Incomplete)
                break;
            if (socket->state() != QAbstractSocket::ConnectedState) {
                reply.feed(socket->readAll());
                reply.finish();
                break;
            }
            if (exchange.expired())
                fail("network timeout");
            exchange.wait();
        }

        waiting.release();
        if (reply.state() == HttpReplyParser::State::Complete) {
            if (reply.keepAlive() && socket->state() == QAbstractSocket::ConnectedState)
                giveBack(std::move(connection));
            return;
        }
        // A kept-alive connection the server had closed before the request
        // came: the request went nowhere, so it goes once more on a new one.
        if (connection->used && !reply.started() && !retried)
            continue;
        qWarning().noquote() << "QtHttpClient:" << url.toString() << reply.errorText();
        fail(reply.errorText());
    }
}

std::string QtHttpClient::Send(const std::string &request)
{
    if (m_parsedUrl.host().isEmpty())
        fail("no server address");
    const QByteArray body = QByteArray::fromStdString(request);

    // Events run while the call waits; the caller stays on the stack until it returns.
    BlockingWait::Scope blocking;
    Exchange exchange;
    exchange.timer.setSingleShot(true);
    QObject::connect(&exchange.timer, &QTimer::timeout, &exchange.loop, &QEventLoop::quit);
    exchange.timer.start(m_timeout);

    // A copy per call: a slot run while this call waits may change the URL.
    QUrl url = m_parsedUrl;
    for (int redirects = 0;; ++redirects) {
        post(url, body, exchange);
        const HttpReplyParser &reply = exchange.reply;
        const QByteArray location = reply.header("location");
        if (isRedirect(reply.status()) && !location.isEmpty()) {
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            if (next.host().compare(url.host(), Qt::CaseInsensitive) != 0) {
                qWarning().noquote() << "QtHttpClient: redirect to another host refused:" << next.toString();
                fail("redirect to another host refused");
            }
            if (next.scheme() != QLatin1String("http")) {
                qWarning().noquote() << "QtHttpClient: redirect to another protocol refused:" << next.toString();
                fail("redirect to another protocol refused");
            }
            if (redirects == maxRedirects)
                fail("too many redirects");
            url = next;
            continue;
        }
        if (reply.status() >= 400) {
            const QByteArray reason
                = reply.reason().isEmpty() ? QByteArray::number(reply.status()) : reply.reason();
            fail("Error transferring " + url.toEncoded() + " - server replied: " + reason);
        }
        return reply.body().toStdString();
    }
}
