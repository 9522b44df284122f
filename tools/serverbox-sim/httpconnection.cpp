/*
 * Serves one accepted TCP connection for HttpService, which is its parent. Incoming bytes collect
 * in m_buffer, and processBuffer parses HTTP/1.0 and 1.1 requests from it one at a time, passes
 * each to HttpService::respond and writes the answer. An answer can be sent at once, after a
 * delay, or when the service emits heldReleased. While an answer is pending or unsent, m_busy and
 * the socket's unsent bytes keep further requests waiting, and update stops reading. A malformed
 * request, a non-keep-alive answer or the peer's end of stream sets m_closing and closes the
 * socket. The object deletes itself after the disconnect.
 */
#include "httpconnection.h"

#include "httpservice.h"
#include "peersocket.h"

#include <QDebug>
#include <QTimer>

// The reason phrase written after the status code and used as the text body of rejections.
QByteArray httpReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 204:
        return QByteArrayLiteral("No Content");
    case 301:
        return QByteArrayLiteral("Moved Permanently");
    case 302:
        return QByteArrayLiteral("Found");
    case 307:
        return QByteArrayLiteral("Temporary Redirect");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 413:
        return QByteArrayLiteral("Payload Too Large");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    case 501:
        return QByteArrayLiteral("Not Implemented");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 505:
        return QByteArrayLiteral("HTTP Version Not Supported");
    // Codes not listed here get the generic "Status".
    default:
        return QByteArrayLiteral("Status");
    }
}

namespace {

// Accepts 1 to 10 ASCII digits, no sign and no blanks, so the value fits in a qlonglong before the
// size check.
bool isDigits(const QByteArray &text)
{
    // Ten digits at most means values up to 9999999999, which toLongLong converts without
    // overflow.
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

// Takes ownership of the descriptor through PeerSocket, which is a child of this connection.
HttpConnection::HttpConnection(qintptr descriptor, HttpService *service)
    : QObject(service)
    , m_socket(new PeerSocket(descriptor, QStringLiteral("HttpService"), this))
    , m_service(service)
{
    // Uses the service's send timeout, as set when the connection is made.
    m_socket->setSendTimeout(service->sendTimeout());
    // readChannelFinished and bytesWritten both run update, so a finished peer closes the
    // connection and a drained answer lets the next request be handled.
    connect(m_socket, &PeerSocket::readyRead, this, &HttpConnection::readPending);
    connect(m_socket, &PeerSocket::readChannelFinished, this, &HttpConnection::update);
    connect(m_socket, &PeerSocket::bytesWritten, this, &HttpConnection::update);
    // The connection deletes itself once the socket disconnects, and any pending timer or held
    // callback goes with it.
    connect(m_socket, &PeerSocket::disconnected, this, &QObject::deleteLater);
}

// Appends what arrived and handles as much of it as possible.
void HttpConnection::readPending()
{
    // After the decision to close, incoming data is read and dropped, so it does not pile up
    // unread.
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    m_buffer.append(m_socket->readAll());
    // The largest possible request is a full header, its blank line (4 bytes) and a full body;
    // anything more is refused with 413.
    if (m_buffer.size() > HttpService::maxHeaderSize + HttpService::maxBodySize + 4)
        reject(413, "more data than one request may hold");
    update();
}

// Handles the buffered requests, then decides whether to keep reading, pause, or close after the
// peer has finished.
void HttpConnection::update()
{
    processBuffer();
    if (!m_socket->isOpen() || m_closing)
        return;
    // Reading stops while an answer is pending, so the client's later requests are held back
    // instead of filling m_buffer.
    if (m_busy || m_socket->bytesToWrite() > 0) {
        // Later requests wait in the system's buffers until this answer is out.
        m_socket->setReading(false);
        return;
    }
    // With nothing pending, the end of the client's stream closes this connection; a partial
    // request left in the buffer is logged and dropped.
    if (m_socket->peerFinished()) {
        if (!m_buffer.isEmpty()) {
            qInfo().noquote() << "HttpService: client" << m_socket->peerAddress().toString()
                              << "ended its stream within a request";
        }
        // m_closing keeps send and processBuffer from doing anything more.
        m_closing = true;
        m_socket->disconnectFromHost();
        return;
    }
    // Reading resumes only when no answer is pending and the peer is still sending.
    m_socket->setReading(true);
}

// Parses and answers the complete requests in m_buffer, and returns as soon as a request is
// partial, rejected, or waiting to be answered.
void HttpConnection::processBuffer()
{
    // One answer at a time: the next request waits until the previous
    // answer has been handed to the system.
    while (!m_busy && !m_closing && m_socket->isOpen() && m_socket->bytesToWrite() == 0) {
        // The header ends at the first empty line; its offset is the length of the header without
        // that blank line.
        const int headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            // Without a header end, a buffer already longer than the header limit can never become
            // a valid request.
            if (m_buffer.size() > HttpService::maxHeaderSize)
                reject(431, "header too long");
            return;
        }
        // A header end found beyond the limit is refused as well, even when all of it has arrived.
        if (headerEnd > HttpService::maxHeaderSize) {
            reject(431, "header too long");
            return;
        }

        // Lines split on '\n' and are then trimmed, which also drops the '\r' of each CRLF.
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        // The request line must be exactly method, target and version, separated by single blanks:
        // "GET  /x HTTP/1.1" gives four parts and is refused.
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || requestLine.at(0).isEmpty() || !requestLine.at(1).startsWith('/')) {
            reject(400, "malformed request line");
            return;
        }
        HttpRequest request;
        request.method = requestLine.at(0);
        request.version = requestLine.at(2);
        // Only HTTP/1.0 and HTTP/1.1 are served; anything else is refused with 505 before the
        // headers are read.
        if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
            reject(505, "unsupported HTTP version");
            return;
        }
        const QByteArray target = requestLine.at(1);
        const int query = target.indexOf('?');
        // "/a?x=1" gives the path "/a" and the query "x=1"; the query is kept undecoded.
        request.path = query < 0 ? target : target.left(query);
        request.query = query < 0 ? QByteArray() : target.mid(query + 1);
        request.peer = m_socket->peerAddress();
        // Header names are lowercased, so a later lookup of "content-length" matches any spelling.
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // A line without a colon, with the colon first, or with blanks in the name is refused.
            if (colon <= 0 || line.left(colon).contains(' ')) {
                reject(400, "malformed header line");
                return;
            }
            const QByteArray name = line.left(colon).toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Repeating a Content-Length with the same value is accepted, but a different value is
            // refused; other repeated headers keep their last value.
            if (request.headers.contains(name) && name == "content-length"
                && request.headers.value(name) != value) {
                reject(400, "conflicting Content-Length");
                return;
            }
            request.headers.insert(name, value);
        }
        // A body length can only come from Content-Length, so any Transfer-Encoding is refused
        // with 501.
        if (request.headers.contains("transfer-encoding")) {
            reject(501, "transfer encodings are not supported");
            return;
        }
        // Without Content-Length the body is empty.
        int length = 0;
        if (request.headers.contains("content-length")) {
            const QByteArray text = request.headers.value("content-length");
            if (!isDigits(text)) {
                reject(400, "malformed Content-Length");
                return;
            }
            // The size is checked while still 64-bit, so the cast to int below cannot overflow.
            const qlonglong wide = text.toLongLong();
            // A declared body above maxBodySize is refused before any of it is waited for.
            if (wide > HttpService::maxBodySize) {
                reject(413, "body too large");
                return;
            }
            length = int(wide);
        }
        // With headerEnd 30 and Content-Length 5, the request needs 39 bytes: 30, then 4 for the
        // blank line, then 5.
        if (m_buffer.size() < headerEnd + 4 + length)
            return; // the body is still on its way
        // The request is removed from the buffer before it is answered, so a second pipelined
        // request stays in place for the next pass.
        request.body = m_buffer.mid(headerEnd + 4, length);
        m_buffer.remove(0, headerEnd + 4 + length);

        // HTTP/1.1 keeps the connection unless the client says "close"; HTTP/1.0 keeps it only on
        // "keep-alive".
        const QByteArray connection = request.header("connection").toLower();
        const bool keepAlive
            = request.version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
        // Every parsed request is counted, including held and delayed ones.
        const HttpResponse response = m_service->respond(request);
        m_service->countRequest();
        // A held answer waits for the service's heldReleased signal; m_busy stops both the loop
        // and reading meanwhile.
        if (response.held) {
            m_busy = true;
            // The connection's context object is deleted after the first release, so this answer
            // is sent only once.
            auto *once = new QObject(this);
            connect(m_service, &HttpService::heldReleased, once, [this, once, response, keepAlive] {
                once->deleteLater();
                m_busy = false;
                send(response, keepAlive);
                update(); // reads on: an answer written at once reports no bytesWritten
            });
            return;
        }
        // A delayed answer is sent by a single-shot timer owned by this connection, which is
        // cancelled if the connection is destroyed first.
        if (response.delayMs > 0) {
            m_busy = true;
            QTimer::singleShot(response.delayMs, this, [this, response, keepAlive] {
                m_busy = false;
                send(response, keepAlive);
                update();
            });
            return;
        }
        // An immediate answer loops again, but the loop condition waits for its bytes to be
        // written before the next request is parsed.
        send(response, keepAlive);
    }
}

// Logs the reason, answers with the status and its reason phrase as plain text, then closes.
void HttpConnection::reject(int status, const char *why)
{
    qInfo().noquote() << "HttpService: request from" << m_socket->peerAddress().toString()
                      << "rejected:" << why;
    HttpResponse response;
    response.status = status;
    response.contentType = QByteArrayLiteral("text/plain");
    response.body = httpReasonPhrase(status);
    // Sending with keepAlive false sets m_closing, which ends the processBuffer loop.
    send(response, false);
    // The rest of the buffer is dropped, since a malformed request leaves no reliable point to
    // continue from.
    m_buffer.clear();
}

// Writes the status line, the headers and the body in one write; without keep-alive it then closes
// the socket.
void HttpConnection::send(const HttpResponse &response, bool keepAlive)
{
    // Once closing, nothing more is written, including held or delayed answers that arrive late.
    if (m_closing)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + httpReasonPhrase(response.status) + "\r\n";
    // 204 answers carry no Content-Type, Content-Length or body.
    if (response.status != 204) {
        head += "Content-Type: " + response.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    // The Connection header always reports the decision made in processBuffer.
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (response.status != 204)
        head += response.body;
    m_socket->write(head);
    // disconnectFromHost lets the bytes already queued go out before the socket closes.
    if (!keepAlive) {
        m_closing = true;
        m_socket->disconnectFromHost();
    }
}
