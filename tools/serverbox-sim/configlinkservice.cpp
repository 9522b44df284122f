/*
 * Serves the configuration link, a TCP listener whose clients send framed requests that takeFrame
 * decodes and handleFrame answers by command. Each client has its own input buffer and list of
 * held replies, keyed by its socket; a socket leaves the map when it disconnects or breaks the
 * framing. Every received frame is recorded, bounded, and a configurable Fault can reshape, delay,
 * hold or drop replies. JSON-RPC requests go to the installed handler, or are echoed back when
 * none is set.
 */
#include "configlinkservice.h"

#include "boundedrecord.h"
#include "configlinkprotocol.h"
#include "peersocket.h"

#include <QDataStream>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using namespace ConfigLinkProtocol;

namespace {

QByteArray versionPayload(qint16 first, qint16 second)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << first << second;
    return payload;
}

QByteArray errorReply(const QJsonValue &id, int code, const QString &message)
{
    const QJsonObject error {{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    const QJsonObject reply {
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("error"), error},
        {QStringLiteral("id"), id},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

ConfigLinkService::ConfigLinkService(QObject *parent)
    : QObject(parent)
{
}

ConfigLinkService::~ConfigLinkService()
{
    stop();
}

bool ConfigLinkService::start(const QHostAddress &address, quint16 port)
{
    stop();
    // Each accepted descriptor is wrapped by acceptClient. A failed listen leaves no server, so
    // port() then gives 0.
    m_server = new PeerServer([this](qintptr descriptor) { acceptClient(descriptor); }, this);
    if (!m_server->listen(address, port)) {
        qWarning() << "serverbox-sim: cannot listen for the config link on" << address.toString() << port
                   << m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void ConfigLinkService::stop()
{
    // Clients go first; their sockets are deleted later by the event loop.
    closeClients();
    delete m_server;
    m_server = nullptr;
}

quint16 ConfigLinkService::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void ConfigLinkService::setRpcHandler(RpcHandler handler)
{
    m_rpcHandler = std::move(handler);
}

QByteArray ConfigLinkService::echoReply(const QByteArray &requestJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(requestJson, &error);
    // Anything but a JSON object, arrays included, gets the -32700 parse error with a null id.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return errorReply(QJsonValue::Null, -32700, QStringLiteral("Parse error"));
    const QJsonObject request = document.object();
    // A missing member becomes null, so the reply always has "result" and "id". For example,
    // {"id":3,"params":[1]} gives {"id":3,"jsonrpc":"2.0","result":[1]}, since QJsonObject sorts
    // its keys.
    const auto orNull = [](const QJsonValue &value) { return value.isUndefined() ? QJsonValue() : value; };
    const QJsonObject reply {
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("result"), orNull(request.value(QStringLiteral("params")))},
        {QStringLiteral("id"), orNull(request.value(QStringLiteral("id")))},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

void ConfigLinkService::releaseHeld()
{
    // Each client's held replies go out in the order they were held, and the list is emptied so
    // each reply is written once.
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        for (const QByteArray &bytes : qAsConst(it->held))
            it.key()->write(bytes);
        it->held.clear();
    }
}

void ConfigLinkService::pushNotification(quint8 command, const QByteArray &payload)
{
    // The payload is cut to MaxPayload, and the frame goes to every connected client with the
    // notification marker.
    sendRaw(encodeFrame(NotificationMarker, command, payload.left(MaxPayload)));
}

void ConfigLinkService::sendRaw(const QByteArray &bytes)
{
    for (PeerSocket *socket : m_clients.keys())
        socket->write(bytes);
}

void ConfigLinkService::closeClients()
{
    // The map is emptied and each socket's signals to this object are cut before the abort, so the
    // disconnected handler does not run on the map during the loop.
    const QList<PeerSocket *> sockets = m_clients.keys();
    m_clients.clear();
    for (PeerSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QVector<quint8> ConfigLinkService::commands() const
{
    QVector<quint8> commands;
    for (const Frame &frame : m_frames)
        commands.append(frame.command);
    return commands;
}

void ConfigLinkService::acceptClient(qintptr descriptor)
{
    auto *socket = new PeerSocket(descriptor, QStringLiteral("serverbox-sim: config link"), this);
    // Counts every connection ever accepted; it does not drop when a client leaves.
    ++m_connectionCount;
    m_clients.insert(socket, Client());
    connect(socket, &PeerSocket::readyRead, this, [this, socket] { readClient(socket); });
    // The replies to what came before the end of stream still go out.
    connect(socket, &PeerSocket::readChannelFinished, socket, &PeerSocket::disconnectFromHost);
    connect(socket, &PeerSocket::disconnected, this, [this, socket] {
        // deleteLater, because this runs inside the socket's own signal.
        m_clients.remove(socket);
        socket->deleteLater();
    });
}

void ConfigLinkService::readClient(PeerSocket *socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    // Bytes pile up until takeFrame finds a whole frame. Several frames from one read are handled
    // in turn, and a partial frame waits for more bytes.
    it->input.append(socket->readAll());
    for (;;) {
        FrameHeader header;
        QByteArray payload;
        const TakeResult taken = takeFrame(it->input, RequestMarker, header, payload);
        if (taken == TakeResult::Incomplete)
            return;
        if (taken == TakeResult::WrongMarker) {
            // A wrong marker drops the client without a reply, its signals cut first so its
            // disconnect does not reach the map.
            qWarning() << "serverbox-sim: config link framing error, byte" << int(header.marker)
                       << "- closing the connection";
            m_clients.erase(it);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            return;
        }
        handleFrame(socket, header.command, payload);
        // A handler may have dropped the client.
        it = m_clients.find(socket);
        if (it == m_clients.end())
            return;
    }
}

void ConfigLinkService::handleFrame(PeerSocket *socket, quint8 command, const QByteArray &payload)
{
    // Recorded before it is handled, with the payload cut to MaxEntryBytes, so ignored commands
    // also show up in commands().
    BoundedRecord::append(m_frames, Frame {command, payload.left(BoundedRecord::MaxEntryBytes)});
    emit frameReceived(command);

    switch (command) {
    case CheckVersion:
        // Answers with the magic and the protocol version.
        respond(socket, command, versionPayload(VersionMagic, ProtocolVersion));
        break;
    case Register:
        // Recorded only: the server does not answer a registration.
        break;
    case JsonRpc:
        respond(socket, command, rpcResponse(payload));
        break;
    default:
        // Unknown commands are recorded but get no reply.
        qWarning() << "serverbox-sim: config link ignores command" << int(command);
        break;
    }
}

QByteArray ConfigLinkService::rpcResponse(const QByteArray &payload) const
{
    // The payload is a QDataStream byte array that holds the request JSON; a short or malformed
    // one sets the stream status and yields the parse error.
    QDataStream in(payload);
    QByteArray request;
    in >> request;
    QByteArray reply;
    if (in.status() != QDataStream::Ok) {
        qWarning() << "serverbox-sim: config link received an unreadable JSON-RPC frame";
        reply = errorReply(QJsonValue::Null, -32700, QStringLiteral("Parse error"));
    } else {
        reply = m_rpcHandler ? m_rpcHandler(request) : echoReply(request);
    }

    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    // The reply goes out as qCompress'd bytes inside a QDataStream, so the size checked includes
    // the length prefix and compression header.
    stream << qCompress(reply);
    // A reply that does not fit one frame is replaced by error -32603, carrying the request's id
    // when it parses as an object and null otherwise.
    if (out.size() > MaxPayload) {
        qWarning() << "serverbox-sim: JSON-RPC reply of" << reply.size() << "bytes too large for one frame";
        const QJsonValue id = QJsonDocument::fromJson(request).object().value(QStringLiteral("id"));
        out.clear();
        QDataStream error(&out, QIODevice::WriteOnly);
        error << qCompress(errorReply(id.isUndefined() ? QJsonValue(QJsonValue::Null) : id, -32603,
                                      QStringLiteral("reply too large for the configuration link")));
    }
    return out;
}

void ConfigLinkService::respond(PeerSocket *socket, quint8 command, const QByteArray &payload)
{
    // Replies use the request marker; only pushed notifications use the notification marker.
    QByteArray frame = encodeFrame(RequestMarker, command, payload);

    Fault fault = m_fault;
    // A fault applies when it targets this command or, with command 0, every command; a
    // version-reply fault applies only to CheckVersion. A fault that does not apply leaves the
    // reply untouched and is not used up.
    const bool applies = fault.kind != Fault::None && (fault.command == 0 || fault.command == command)
        && (fault.kind != Fault::VersionReply || command == CheckVersion);
    if (!applies)
        fault = Fault();
    else if (m_fault.remaining > 0 && --m_fault.remaining == 0)
        m_fault = Fault();

    switch (fault.kind) {
    case Fault::None:
        break;
    case Fault::VersionReply:
        frame = encodeFrame(RequestMarker, command, versionPayload(fault.first, fault.second));
        break;
    case Fault::RawReply:
        frame = fault.data;
        break;
    case Fault::GarbageMarker:
        // Only the first byte changes; the rest of the frame stays as encoded.
        frame[0] = char(fault.marker);
        break;
    case Fault::NotificationAhead:
        // With a split point inside the notification, its first part goes now, and the rest,
        // followed by the reply, goes after intervalMs.
        if (fault.splitAt > 0 && fault.splitAt < fault.data.size()) {
            socket->write(fault.data.left(fault.splitAt));
            writeLater(socket, fault.data.mid(fault.splitAt) + frame, fault.intervalMs);
            return;
        }
        // Otherwise the notification bytes come right before the reply in one write.
        frame.prepend(fault.data);
        break;
    case Fault::NotificationBehind:
        frame.append(fault.data);
        break;
    case Fault::Trickle:
        // A chunk is at least one byte.
        trickle(socket, frame, qMax(1, fault.chunk), fault.intervalMs);
        return;
    case Fault::Delay:
        writeLater(socket, frame, fault.intervalMs);
        return;
    case Fault::Hold:
        // Kept until releaseHeld() writes it.
        m_clients[socket].held.append(frame);
        return;
    case Fault::Silence:
        // This request gets no reply at all.
        return;
    }
    socket->write(frame);
}

void ConfigLinkService::writeLater(PeerSocket *socket, const QByteArray &bytes, int delayMs)
{
    if (delayMs <= 0) {
        socket->write(bytes);
        return;
    }
    // The socket is the timer's context, so the write is dropped if the socket is deleted first. A
    // delay of zero or less writes at once.
    QTimer::singleShot(delayMs, Qt::PreciseTimer, socket, [socket, bytes] { socket->write(bytes); });
}

void ConfigLinkService::trickle(PeerSocket *socket, const QByteArray &bytes, int chunk, int intervalMs)
{
    // Example: 10 bytes in chunks of 4 go out as 4, 4 and 2, intervalMs apart.
    socket->write(bytes.left(chunk));
    if (bytes.size() <= chunk)
        return;
    // One piece after the other: timers of different lengths could overtake.
    const QByteArray rest = bytes.mid(chunk);
    QTimer::singleShot(intervalMs, Qt::PreciseTimer, socket,
                       [this, socket, rest, chunk, intervalMs] { trickle(socket, rest, chunk, intervalMs); });
}
