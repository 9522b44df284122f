/*
 * Runs a TLS-only HTTP server that plays an update cloud for tests. It answers a versions
 * document, firmware archives, redirects and pages in scripted ways and records every request.
 * start() checks that the certificate and RSA key pair up before listening. Each accepted
 * connection becomes a QSslSocket child of this object, which stop() deletes. readRequest()
 * gathers one request header per connection, and answer() picks the reply in a fixed order:
 * versions, then redirects, then firmware, then pages, then 404. makeArchive() builds gzip data of
 * an exact size from stored deflate blocks.
 */
#include "updatecloud.h"

#include "httpmessage.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

// A header that has not ended within 16 KiB is answered with 400.
constexpr int maxRequestSize = 16 * 1024;
constexpr qint64 gzipHeaderSize = 10;
constexpr qint64 gzipTrailerSize = 8;
constexpr qint64 storedBlockHeader = 5;
constexpr qint64 storedBlockMax = 65535;

// The INTEGERs of a DER structure, in order, looked for inside SEQUENCEs,
// SETs, BIT STRINGs and OCTET STRINGs that hold DER themselves. False when
// the bytes are no DER.
bool derIntegers(const QByteArray &der, QList<QByteArray> *integers, int depth = 0)
{
    // The depth limit bounds recursion through nested constructed values and encapsulated strings.
    if (depth > 8)
        return false;
    int at = 0;
    while (at < der.size()) {
        if (der.size() - at < 2)
            return false;
        const auto tag = quint8(der.at(at));
        qint64 length = quint8(der.at(at + 1));
        int header = 2;
        // Long-form lengths of one to three bytes are accepted, which is at most 16 MiB; any other
        // count makes the bytes no DER.
        if (length & 0x80) {
            const int bytes = int(length & 0x7f);
            if (bytes < 1 || bytes > 3 || der.size() - at < 2 + bytes)
                return false;
            length = 0;
            for (int i = 0; i < bytes; ++i)
                length = (length << 8) | quint8(der.at(at + 2 + i));
            header += bytes;
        }
        if (length > der.size() - at - header)
            return false;
        const QByteArray content = der.mid(at + header, int(length));
        // The tags are INTEGER (0x02), SEQUENCE and SET (0x30, 0x31), and BIT STRING and OCTET
        // STRING (0x03, 0x04). Any other element is skipped whole.
        if (tag == 0x02) {
            integers->append(content);
        } else if (tag == 0x30 || tag == 0x31) {
            if (!derIntegers(content, integers, depth + 1))
                return false;
        } else if (tag == 0x03 || tag == 0x04) {
            // Encapsulated DER, or plain bytes: only the first counts.
            QList<QByteArray> inner;
            // A BIT STRING's first content byte counts its unused bits, so parsing starts after
            // it. Content that is not DER adds nothing and does not fail the outer parse.
            if (derIntegers(tag == 0x03 ? content.mid(1) : content, &inner, depth + 1))
                *integers += inner;
        }
        at += header + int(length);
    }
    return true;
}

} // namespace

// An RSA private key belongs to the certificate when it holds the
// certificate's modulus and public exponent, in that order (PKCS #1 and
// PKCS #8 alike).
bool UpdateCloud::keyMatches(const QSslCertificate &certificate, const QSslKey &key)
{
    // The public key's DER must yield exactly two integers, the modulus and then the exponent. The
    // private key's integers are then searched for that pair in consecutive positions. An RSA
    // private key lists its version before the modulus, and PKCS #8 wraps it in an OCTET STRING,
    // which derIntegers() enters.
    QList<QByteArray> publicIntegers;
    QList<QByteArray> privateIntegers;
    if (!derIntegers(certificate.publicKey().toDer(), &publicIntegers) || publicIntegers.size() != 2
        || !derIntegers(key.toDer(), &privateIntegers))
        return false;
    for (int i = 0; i + 1 < privateIntegers.size(); ++i) {
        if (privateIntegers.at(i) == publicIntegers.at(0) && privateIntegers.at(i + 1) == publicIntegers.at(1))
            return true;
    }
    return false;
}

// Hands each connection over as a TLS socket.
class UpdateCloud::Server : public QTcpServer
{
public:
    explicit Server(UpdateCloud *cloud)
        : QTcpServer(cloud)
        , m_cloud(cloud)
    {
    }

protected:
    // Overriding this hands the raw descriptor to accept(), which wraps it in a QSslSocket instead
    // of the plain socket QTcpServer would queue.
    void incomingConnection(qintptr descriptor) override { m_cloud->accept(descriptor); }

private:
    UpdateCloud *m_cloud;
};

UpdateCloud::UpdateCloud(QObject *parent)
    : QObject(parent)
    , m_server(new Server(this))
{
}

UpdateCloud::~UpdateCloud()
{
    stop();
}

bool UpdateCloud::start(const QHostAddress &address, quint16 port, const QString &certificateFile,
                        const QString &keyFile)
{
    // stop() first, so calling start() again drops the old listener and connections before the new
    // files are checked.
    stop();
    m_errorString.clear();
    QFile certificate(certificateFile);
    if (!certificate.open(QIODevice::ReadOnly)) {
        m_errorString = QStringLiteral("the certificate %1 cannot be read: %2")
                            .arg(certificateFile, certificate.errorString());
        return false;
    }
    // The checks run in order and the first failure sets m_errorString and returns. The listener
    // is opened only after the key matches.
    m_certificate = QSslCertificate(&certificate, QSsl::Pem);
    if (m_certificate.isNull()) {
        m_errorString = QStringLiteral("the certificate %1 holds no PEM certificate").arg(certificateFile);
        return false;
    }
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly)) {
        m_errorString = QStringLiteral("the key %1 cannot be read: %2").arg(keyFile, key.errorString());
        return false;
    }
    m_key = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
    if (m_key.isNull()) {
        m_errorString = QStringLiteral("the key %1 holds no unencrypted PEM RSA private key").arg(keyFile);
        return false;
    }
    if (!keyMatches(m_certificate, m_key)) {
        m_errorString
            = QStringLiteral("the key %1 does not belong to the certificate %2").arg(keyFile, certificateFile);
        return false;
    }
    m_address = address;
    if (!m_server->listen(address, port)) {
        m_errorString = QStringLiteral("cannot listen on %1:%2: %3")
                            .arg(address.toString())
                            .arg(port)
                            .arg(m_server->errorString());
        return false;
    }
    return true;
}

void UpdateCloud::stop()
{
    // Connections are QSslSocket children of this object, so deleting them closes every open one.
    // Their piece timers are their children and go with them.
    m_server->close();
    const QList<QSslSocket *> sockets = findChildren<QSslSocket *>();
    for (QSslSocket *socket : sockets)
        delete socket;
}

quint16 UpdateCloud::port() const
{
    return m_server->serverPort();
}

QString UpdateCloud::hostSetting() const
{
    // serverPort() reports the port actually bound, so listening on port 0 still gives a usable
    // "address:port".
    return QStringLiteral("%1:%2").arg(m_address.toString()).arg(port());
}

void UpdateCloud::setVersions(VersionsAnswer answer, const QByteArray &document)
{
    m_versionsAnswer = answer;
    m_document = document;
}

void UpdateCloud::setArchive(const QString &name, const QByteArray &data, ArchiveAnswer answer)
{
    m_archives.insert(name, {data, answer});
}

void UpdateCloud::setPage(const QByteArray &path, const QByteArray &html)
{
    m_pages.insert(path, html);
}

void UpdateCloud::setRedirect(const QByteArray &path, const QByteArray &location)
{
    m_redirects.insert(path, location);
}

// Builds a valid gzip file of exactly size bytes whose content is seeded random noise held in
// stored blocks. For example, size 100 gives body 82, one block and a payload of 77, so the total
// is 10 + 5 + 77 + 8 = 100. A size below 23 still gives 23 bytes with an empty payload.
QByteArray UpdateCloud::makeArchive(qint64 size, quint32 seed)
{
    // size = header + trailer + blocks * (block header) + data, each block
    // holding at most 65535 bytes of data.
    const qint64 body = std::max<qint64>(size - gzipHeaderSize - gzipTrailerSize, storedBlockHeader);
    const qint64 blocks = std::max<qint64>(1, (body + storedBlockHeader + storedBlockMax - 1)
                                                  / (storedBlockHeader + storedBlockMax));
    const qint64 payload = body - blocks * storedBlockHeader;

    // The buffer is rounded up to whole 32-bit words for fillRange, then cut back to the payload
    // length.
    QByteArray noise(int(payload + 3) & ~3, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    noise.truncate(int(payload));

    QByteArray archive;
    archive.reserve(int(gzipHeaderSize + body + gzipTrailerSize));
    // ID1 ID2, deflate, no flags, no time, no extra flags, OS unknown.
    archive.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", int(gzipHeaderSize));
    qint64 at = 0;
    for (qint64 block = 0; block < blocks; ++block) {
        // A stored block has LEN and its one's complement NLEN, both little-endian. Every block
        // but the last holds 65535 bytes.
        const quint16 length = quint16(std::min<qint64>(storedBlockMax, payload - at));
        const bool last = block == blocks - 1;
        char head[5];
        head[0] = char(last ? 1 : 0); // BFINAL, BTYPE 00 (stored)
        qToLittleEndian<quint16>(length, head + 1);
        qToLittleEndian<quint16>(quint16(~length), head + 3);
        archive.append(head, 5);
        archive.append(noise.constData() + at, length);
        at += length;
    }
    // The gzip trailer is the CRC-32 of the uncompressed data followed by its length, both
    // little-endian.
    char trailer[8];
    qToLittleEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(noise.constData()), uInt(payload))),
                             trailer);
    qToLittleEndian<quint32>(quint32(payload), trailer + 4);
    archive.append(trailer, 8);
    return archive;
}

void UpdateCloud::accept(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    // VerifyNone means the server asks for no client certificate.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // A client that refuses the certificate just goes away.
    connect(socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void UpdateCloud::readRequest(QSslSocket *socket)
{
    // Each connection gets one answer. Later bytes are read and dropped so they do not pile up in
    // the socket's buffer.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // Partial headers are kept in a dynamic property on the socket until the blank line that ends
    // them arrives.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > maxRequestSize)
            send(socket, 400, "request too large");
        else
            socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("answered", true);
    // Lines are split on '\n', and trimmed() removes the '\r' from the request line and the header
    // values.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    Request request;
    const QByteArray target = first.value(1);
    const int question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (const QByteArray &line : lines.mid(1)) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "user-agent")
            request.userAgent = line.mid(colon + 1).trimmed();
    }
    // Every complete request is recorded and announced before its method is checked, so a POST is
    // also visible to tests.
    m_requests.append(request);
    emit requestReceived();
    if (first.value(0) != "GET") {
        send(socket, 400, "only GET");
        return;
    }
    answer(socket, request);
}

void UpdateCloud::answer(QSslSocket *socket, const Request &request)
{
    // Every versions answer returns, so a redirect or page set for this path is never used.
    if (request.path == "/services/versions") {
        switch (m_versionsAnswer) {
        case VersionsAnswer::Document:
            send(socket, 200, m_document, {"Content-Type: application/json"});
            return;
        case VersionsAnswer::NotJson:
            send(socket, 200, "<html>maintenance</html>", {"Content-Type: text/html"});
            return;
        case VersionsAnswer::ServerError:
            send(socket, 500, "{}", {"Content-Type: application/json"});
            return;
        case VersionsAnswer::Oversized:
            send(socket, 200, m_document + QByteArray(2 * 1024 * 1024, ' '), {"Content-Type: application/json"});
            return;
        case VersionsAnswer::Nothing:
            // With Nothing, the socket stays open without a reply until the client goes or stop()
            // deletes it.
            return; // the connection stays open, unanswered
        }
    }
    const auto redirect = m_redirects.constFind(request.path);
    if (redirect != m_redirects.cend()) {
        send(socket, 302, QByteArray(), {"Location: " + *redirect});
        return;
    }
    if (request.path.startsWith("/firmware/")) {
        // The name after "/firmware/" is percent-decoded before the lookup. An unknown name falls
        // through to the pages and then to 404.
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(10)));
        const auto it = m_archives.constFind(name);
        if (it != m_archives.cend()) {
            switch (it->answer) {
            case ArchiveAnswer::Serve:
                if (m_pieceSize > 0)
                    sendInPieces(socket, it->data, {"Content-Type: application/gzip"});
                else
                    send(socket, 200, it->data, {"Content-Type: application/gzip"});
                return;
            case ArchiveAnswer::RedirectToHttp:
                send(socket, 302, QByteArray(),
                     {"Location: http://" + m_address.toString().toLatin1() + ':' + QByteArray::number(port())
                      + request.path});
                return;
            case ArchiveAnswer::ShortBody:
                // Announces the full length but sends half the bytes, so the client sees the
                // connection close early.
                send(socket, 200, it->data.left(it->data.size() / 2), {"Content-Type: application/gzip"},
                     it->data.size());
                return;
            case ArchiveAnswer::NoContentLength:
                send(socket, 200, it->data, {"Content-Type: application/gzip"}, noLength);
                return;
            case ArchiveAnswer::NotFound:
                send(socket, 404, "Not Found", {"Content-Type: text/plain"});
                return;
            case ArchiveAnswer::ServerError:
                send(socket, 500, "<html><body>Internal Server Error</body></html>",
                     {"Content-Type: text/html"});
                return;
            }
        }
    }
    const auto page = m_pages.constFind(request.path);
    if (page != m_pages.cend()) {
        send(socket, 200, *page, {"Content-Type: text/html; charset=utf-8"});
        return;
    }
    send(socket, 404, "Not Found", {"Content-Type: text/plain"});
}

void UpdateCloud::sendInPieces(QSslSocket *socket, const QByteArray &body, const QList<QByteArray> &headers)
{
    // The full Content-Length goes out first, then the body in pieces of m_pieceSize bytes, one
    // piece every m_pieceGapMs. The first piece is written at once. For example, a 10-byte body
    // with 4-byte pieces is written as 4, 4 and 2 bytes, and the socket disconnects after the
    // third piece.
    QByteArray head = "HTTP/1.1 200 " + httpReasonPhrase(200) + "\r\n";
    for (const QByteArray &header : headers)
        head += header + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    // The timer goes with the socket, which goes once the client has gone.
    auto *timer = new QTimer(socket);
    timer->setInterval(m_pieceGapMs);
    const int piece = m_pieceSize;
    // The counter is shared because each call of the lambda works on a copy of it.
    auto sent = std::make_shared<int>(0);
    const auto next = [socket, timer, body, piece, sent] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(body.mid(*sent, piece));
        *sent += piece;
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    };
    connect(timer, &QTimer::timeout, socket, next);
    next();
    if (*sent < body.size())
        timer->start();
}

void UpdateCloud::setPieceSize(int bytes, int gapMs)
{
    // Negative values become 0. A piece size of 0 makes answer() send archives whole.
    m_pieceSize = qMax(0, bytes);
    m_pieceGapMs = qMax(0, gapMs);
}

void UpdateCloud::send(QSslSocket *socket, int status, const QByteArray &body, const QList<QByteArray> &headers,
                       qint64 announced)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) + "\r\n";
    for (const QByteArray &header : headers)
        head += header + "\r\n";
    // noLength omits the header. Any other negative value announces the body's own size.
    if (announced != noLength)
        head += "Content-Length: " + QByteArray::number(announced >= 0 ? announced : body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(body);
    socket->disconnectFromHost();
}
