/*
 * Keeps one TCP link to the configuration server for the whole process. It reconnects and checks
 * the link on a timer, runs request/response exchanges over it, and passes server notifications on
 * as signals. All state lives in the file-level Link, so static calls such as checkVersion,
 * rpcCall and isConnected reach the single active instance. An exchange builds a frame with
 * beginRequest and sendRequest, then readResponse blocks in waitForBytes until the response is
 * whole, taking notifications that stand in front of it. ExchangeGuard allows one exchange at a
 * time, and readyRead handles input only while none runs.
 */
#include "configmanager.h"

#include "blockingwait.h"
#include "configlinkprotocol.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

using namespace ConfigLinkProtocol;

namespace {

// The process-wide link. Everything but the address belongs to the instance
// and is cleared when it goes, so a static operation never reaches an object
// that is gone.
struct Link
{
    QHostAddress address;
    QPointer<ConfigManager> instance;
    QPointer<QTcpSocket> socket;
    QPointer<QBuffer> buffer;
    QPointer<QTimer> retryTimer;
    QByteArray sendBuffer;
    // Writes through buffer into sendBuffer, so a request is assembled in place before it is sent.
    QDataStream writeStream;
    ConfigManager::Options options;
    bool protocolMismatch = false;
    bool busy = false; // an exchange is waiting for its response
};

Link &link()
{
    // A function-local static, built on first use.
    static Link state;
    return state;
}

// Marks one exchange as running; refuses a second one while the first waits
// (the waits run the event loop, so timers and slots can try to start one).
class ExchangeGuard
{
public:
    ExchangeGuard()
        : m_acquired(!link().busy)
    {
        if (m_acquired)
            link().busy = true;
        else
            qWarning() << "ConfigManager: a request is still waiting for its response - call refused";
    }
    ~ExchangeGuard()
    {
        if (!m_acquired)
            return;
        link().busy = false;
        // Notifications that arrived behind the response were left alone
        // during the wait: take them up from the event loop.
        ConfigManager *instance = link().instance;
        // readyRead skipped these bytes while busy, and the socket may not signal again for bytes
        // already buffered, so a pass is queued by hand.
        if (instance && link().socket && link().socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(instance, "readyRead", Qt::QueuedConnection);
    }
    ExchangeGuard(const ExchangeGuard &) = delete;
    ExchangeGuard &operator=(const ExchangeGuard &) = delete;

    bool acquired() const { return m_acquired; }

private:
    bool m_acquired;
};

} // namespace

ConfigManager::ConfigManager(QObject *parent)
    : ConfigManager(Options(), parent)
{
}

ConfigManager::ConfigManager(const Options &options, QObject *parent)
    : QObject(parent)
{
    Link &state = link();
    // A second object stays inactive: m_active remains false, so its destructor and slots do
    // nothing and the first instance keeps the link.
    if (state.instance) {
        qDebug() << "ConfigManager: Can not be instantiated twice! Use one object per application.";
        return;
    }
    m_active = true;
    // Registered so the socket's error and state types can pass through queued connections.
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");

    state.instance = this;
    state.options = options;
    state.protocolMismatch = false;
    state.busy = false;

    state.socket = new QTcpSocket(this);
    state.socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    state.sendBuffer.clear();
    state.buffer = new QBuffer(&state.sendBuffer, this);
    state.buffer->open(QIODevice::WriteOnly);
    state.writeStream.setDevice(state.buffer);

    state.retryTimer = new QTimer(this);
    state.retryTimer->setInterval(options.retryIntervalMs);

    QTcpSocket *socket = state.socket;
    QTimer *timer = state.retryTimer;
    connect(timer, &QTimer::timeout, this, &ConfigManager::retryTCP);
    // Incoming data or a new connection restarts the retry timer, so keepalive checks only fire
    // after a full quiet interval.
    connect(socket, &QIODevice::readyRead, timer, qOverload<>(&QTimer::start));
    connect(socket, &QAbstractSocket::connected, timer, qOverload<>(&QTimer::start));
    connect(socket, &QIODevice::readyRead, this, &ConfigManager::readyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &ConfigManager::disconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &ConfigManager::tcpError);
    connect(socket, &QAbstractSocket::stateChanged, this, &ConfigManager::stateChanged);
}

ConfigManager::~ConfigManager()
{
    if (!m_active)
        return;
    Link &state = link();
    // Shutting down is not a lost connection.
    disconnect(state.socket, &QAbstractSocket::disconnected, this, &ConfigManager::disconnected);
    state.socket->close();

    state.writeStream.setDevice(nullptr);
    state.sendBuffer.clear();
    // Cleared before the children are destroyed, so static calls made meanwhile find no instance.
    state.instance = nullptr;
    state.socket = nullptr;
    state.buffer = nullptr;
    state.retryTimer = nullptr;
    // Clearing the address lets a later instance connect to the same address again; otherwise
    // setServerAddress would ignore it as unchanged.
    state.address = QHostAddress();
    state.protocolMismatch = false;
    state.busy = false;
}

ConfigManager *ConfigManager::instance()
{
    return link().instance;
}

void ConfigManager::setServerAddress(const QHostAddress &address)
{
    Link &state = link();
    if (!state.instance) {
        qDebug() << "ConfigManager: no instance - server address ignored";
        return;
    }
    // The same address keeps the current connection.
    if (address == state.address)
        return;
    state.address = address;
    // Stopping the timer and aborting drops any connection or attempt to the previous address.
    state.retryTimer->stop();
    if (state.socket->state() != QAbstractSocket::UnconnectedState)
        state.socket->abort();
    // A slot run by the abort may have replaced the address or the instance.
    if (!state.instance || state.address != address || address.isNull())
        return;
    state.retryTimer->start();
    // The first attempt runs from the event loop right away instead of one retry interval later.
    QTimer::singleShot(0, state.instance.data(), &ConfigManager::retryTCP);
}

QHostAddress ConfigManager::serverAddress()
{
    return link().address;
}

bool ConfigManager::isConnected()
{
    const QTcpSocket *socket = link().socket;
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

int ConfigManager::protocolVersion()
{
    return ProtocolVersion;
}

bool ConfigManager::checkVersion()
{
    if (!isConnected())
        return false;
    const ExchangeGuard guard;
    if (!guard.acquired())
        return false;

    QByteArray payload;
    if (!exchange(CheckVersion, nullptr, payload))
        return false;

    // The answer is the magic value then the version, each 2 bytes big-endian. A short or wrong
    // answer fails without marking a mismatch.
    if (payload.size() < 2)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    if (qFromBigEndian<qint16>(bytes) != VersionMagic)
        return false;
    if (payload.size() < 4)
        return false;
    if (qFromBigEndian<qint16>(bytes + 2) != ProtocolVersion) {
        // disconnected() reads this flag to emit serverProtocolMismatch.
        link().protocolMismatch = true;
        return false;
    }
    return true;
}

bool ConfigManager::rpcCall(const QByteArray &request, QByteArray &reply)
{
    if (!isConnected())
        return false;
    const ExchangeGuard guard;
    if (!guard.acquired())
        return false;

    QByteArray payload;
    if (!exchange(JsonRpc, &request, payload))
        return false;

    QByteArray text;
    quint32 detail = 0;
    switch (decodeRpcReply(payload, text, &detail)) {
    case ReplyResult::Ok:
        reply = text;
        return true;
    case ReplyResult::Unreadable:
        qWarning() << "ConfigManager: unreadable reply of" << payload.size() << "bytes - disconnecting";
        // The stream is out of step, so the connection is dropped. The other failures consumed the
        // whole frame and keep the link.
        if (QTcpSocket *socket = link().socket)
            socket->abort();
        return false;
    case ReplyResult::TooShort:
        qWarning() << "ConfigManager: compressed reply too short:" << detail << "bytes";
        return false;
    case ReplyResult::TooLarge:
        qWarning() << "ConfigManager: reply declares" << detail << "bytes, more than" << MaxReplySize;
        return false;
    case ReplyResult::NotCompressed:
        qWarning() << "ConfigManager: reply could not be decompressed";
        return false;
    }
    return false;
}

void ConfigManager::registerForUpdates(QString serialnumber)
{
    if (!m_active)
        return;
    // The registration is sent without waiting; a response to it is dropped in readyRead.
    beginRequest(Register);
    link().writeStream << serialnumber;
    sendRequest();
}

void ConfigManager::stateChanged(QAbstractSocket::SocketState state)
{
    if (state != QAbstractSocket::ConnectedState)
        return;
    Link &link = ::link();
    link.socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Reset so a mismatch from an earlier connection is not reported for this one.
    link.protocolMismatch = false;
    const bool passed = checkVersion();
    if (!link.socket) // a slot run during the check took the instance down
        return;
    if (passed) {
        qDebug().noquote() << "ConfigManager: connected to server" << link.socket->peerAddress().toString();
        emit connectionToServer();
        return;
    }
    if (isConnected()) {
        qDebug() << "ConfigManager: initial connection check failed - disconnecting";
        // A mismatch flagged by checkVersion turns this disconnect into serverProtocolMismatch in
        // disconnected().
        link.socket->disconnectFromHost();
    }
}

void ConfigManager::disconnected()
{
    if (link().protocolMismatch) {
        qDebug() << "ConfigManager: connection closed due to wrong protocol version";
        emit serverProtocolMismatch();
    } else {
        qDebug() << "ConfigManager: connection to server lost";
    }
    // Emitted after a mismatch as well.
    emit connectionToServerLost();
}

void ConfigManager::tcpError()
{
    qDebug().noquote() << "ConfigManager: tcpsocket error" << link().socket->errorString();
}

void ConfigManager::retryTCP()
{
    Link &state = link();
    if (!m_active || !state.socket)
        return;
    switch (state.socket->state()) {
    case QAbstractSocket::ConnectedState:
        // The tick came while an exchange waits: that exchange proves the link.
        if (state.busy)
            return;
        // The version check doubles as the keepalive.
        if (!checkVersion() && isConnected()) {
            qDebug() << "ConfigManager: keepalive connection check failed - disconnecting";
            state.socket->disconnectFromHost();
        }
        break;
    case QAbstractSocket::UnconnectedState:
        // With no address set, nothing is attempted; connecting and closing states wait for the
        // next tick.
        if (!state.address.isNull())
            state.socket->connectToHost(state.address, state.options.port, QIODevice::ReadWrite);
        break;
    default:
        break;
    }
}

void ConfigManager::readyRead()
{
    // While an exchange waits, its readResponse reads the socket.
    if (!m_active || link().busy)
        return;
    for (;;) {
        QTcpSocket *socket = link().socket;
        if (!socket)
            return;
        // Each pass takes the complete notifications in front, then deals with whatever frame
        // stands next.
        switch (takeNotifications()) {
        case FrontFrame::Incomplete:
            if (socket->bytesAvailable() >= HeaderSize)
                qDebug() << "ConfigManager waiting for full request from server";
            return;
        case FrontFrame::OldServer:
            // Left for the next exchange, which reports the old server.
            return;
        case FrontFrame::Response: {
            // No exchange waits for it (a server that answers the
            // registration): drop it by its length to stay in step.
            const FrameHeader header = parseHeader(socket->peek(HeaderSize));
            // A partial response stays buffered until more data brings another readyRead.
            if (socket->bytesAvailable() < HeaderSize + header.length)
                return;
            socket->read(HeaderSize + header.length);
            qDebug() << "ConfigManager: dropped a response outside a request, command:"
                     << int(header.command);
            break;
        }
        case FrontFrame::BadMarker: {
            const quint8 marker = quint8(socket->peek(1).at(0));
            qInfo() << "ConfigManager async tcp framing error, received byte:" << int(marker);
            // All input is discarded and the socket closed; the retry timer, still running,
            // reconnects on a later tick.
            socket->readAll();
            socket->close();
            return;
        }
        }
    }
}

void ConfigManager::beginRequest(quint8 command)
{
    Link &state = link();
    if (!state.buffer)
        return;
    // Rewinds and empties the buffer, then writes the header with a placeholder length of 0, to be
    // filled in by sendRequest.
    state.buffer->seek(0);
    state.writeStream.resetStatus();
    state.sendBuffer.clear();
    state.writeStream << quint8(RequestMarker) << quint16(0) << quint8(command);
}

bool ConfigManager::sendRequest()
{
    Link &state = link();
    if (!isConnected() || !state.buffer)
        return false;
    // Example: 10 bytes in sendBuffer give a payload of 6.
    const int payloadSize = state.sendBuffer.size() - HeaderSize;
    if (payloadSize > MaxPayload) {
        qWarning() << "ConfigManager: request payload of" << payloadSize << "bytes does not fit in a frame"
                   << "- not sent";
        return false;
    }
    // The real length overwrites the placeholder at byte 1; QDataStream writes big-endian, as the
    // frame requires.
    state.buffer->seek(1);
    state.writeStream << quint16(payloadSize);
    // Succeeds only when the socket accepted every byte of the frame.
    return state.socket->write(state.sendBuffer) == state.sendBuffer.size();
}

bool ConfigManager::exchange(quint8 command, const QByteArray *argument, QByteArray &payload)
{
    beginRequest(command);
    if (argument)
        link().writeStream << *argument;
    // The argument goes out as a QDataStream byte array: a 4-byte length, then the bytes.
    return sendRequest() && readResponse(payload);
}

bool ConfigManager::readResponse(QByteArray &payload)
{
    if (!isConnected())
        return false;
    for (;;) {
        QTcpSocket *socket = link().socket;
        if (!socket)
            return false;
        switch (takeNotifications()) {
        case FrontFrame::Incomplete:
            // Not even a header has arrived yet.
            if (socket->bytesAvailable() < HeaderSize) {
                if (!waitForBytes(HeaderSize, "ConfigManager: timeout while waiting for response header"))
                    return false;
            } else {
                // A notification in front of the response has not fully arrived.
                const FrameHeader header = parseHeader(socket->peek(HeaderSize));
                if (!waitForBytes(HeaderSize + header.length,
                                  "ConfigManager: timeout while waiting for response data of size",
                                  header.length))
                    return false;
            }
            // Loops to take the now-complete frame and look again.
            break;
        case FrontFrame::OldServer:
            qDebug() << "ConfigManager: detected old configserver response (before v5)";
            // Flagged before the disconnect, so disconnected() reports the old server.
            link().protocolMismatch = true;
            socket->disconnectFromHost();
            return false;
        case FrontFrame::BadMarker: {
            const quint8 marker = quint8(socket->peek(1).at(0));
            qInfo() << "ConfigManager response tcp framing error, received byte:" << int(marker);
            // The stream is out of step: start again on a new connection.
            socket->abort();
            return false;
        }
        case FrontFrame::Response: {
            const FrameHeader header = parseHeader(socket->peek(HeaderSize));
            if (!waitForBytes(HeaderSize + header.length,
                              "ConfigManager: timeout while waiting for response data of size",
                              header.length))
                return false;
            // Read again because the wait ran events.
            socket = link().socket;
            const QByteArray frame = socket->read(HeaderSize + header.length);
            // The caller gets the payload without the 4-byte header.
            payload = frame.mid(HeaderSize);
            return true;
        }
        }
    }
}

// Waits until count bytes are buffered. Every wait restarts when data comes;
// after a gap without data, pending events are processed once and the data is
// looked for again before the link is given up.
bool ConfigManager::waitForBytes(qint64 count, const char *timeoutMessage, int size)
{
    // Events run while the call waits; the caller stays on the stack until it returns.
    BlockingWait::Scope blocking;
    for (;;) {
        QTcpSocket *socket = link().socket;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return false;
        if (socket->bytesAvailable() >= count)
            return true;
        // Each arrival restarts the gap. Example: with a 3000 ms gap, a response trickling in
        // every second never times out.
        if (socket->waitForReadyRead(link().options.responseGapMs))
            continue;
        if (!link().socket || link().socket->state() != QAbstractSocket::ConnectedState)
            return false;

        // One round of pending events before giving up, since data may still be waiting to be read
        // in.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        socket = link().socket;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return false;
        if (socket->bytesAvailable() >= count) {
            qDebug() << "ConfigManager: socket timeout ignored";
            return true;
        }
        if (size < 0)
            qDebug() << timeoutMessage;
        else
            qDebug() << timeoutMessage << size;
        // Aborting ends the connection; the retry timer reconnects later.
        socket->abort();
        return false;
    }
}

// Consumes the complete notification frames at the front of the input and
// says what stands there next.
ConfigManager::FrontFrame ConfigManager::takeNotifications()
{
    for (;;) {
        QTcpSocket *socket = link().socket;
        if (!socket || socket->bytesAvailable() < HeaderSize)
            return FrontFrame::Incomplete;
        const FrameHeader header = parseHeader(socket->peek(HeaderSize));
        // Only notification frames are consumed here. Response and old-server frames are left for
        // the caller, and any other marker means the stream is out of step.
        switch (header.marker) {
        case OldServerMarker:
            return FrontFrame::OldServer;
        case RequestMarker:
            return FrontFrame::Response;
        case NotificationMarker:
            break;
        default:
            return FrontFrame::BadMarker;
        }
        if (socket->bytesAvailable() < HeaderSize + header.length)
            return FrontFrame::Incomplete;
        // Consume the whole frame: known notifications carry no payload
        // today, but one that does must not put the stream out of step.
        socket->read(HeaderSize + header.length);
        // Handled after the frame is consumed, so the buffer is in step even if a signal's slot
        // reads the socket.
        handleNotification(header.command);
    }
}

void ConfigManager::handleNotification(quint8 command)
{
    struct Notification
    {
        quint8 command;
        const char *text;
        void (ConfigManager::*signal)();
    };
    static const Notification notifications[] = {
        {ReloadConfiguration, "ConfigManager - Server requested configuration reload",
         &ConfigManager::configurationReload},
        {ReloadBacklight, "ConfigManager - Server requested backlight reload",
         &ConfigManager::backlightReload},
        {ChangeScreenMode, "ConfigManager - Server requested screen mode change",
         &ConfigManager::screenModeReload},
        {ReloadEvents, "ConfigManager - Server requested event reload", &ConfigManager::eventReload},
    };
    for (const Notification &notification : notifications) {
        if (notification.command != command)
            continue;
        qDebug() << notification.text;
        // From the event loop, after the current call (an exchange among them) has returned.
        if (ConfigManager *instance = link().instance)
            QTimer::singleShot(0, instance, notification.signal);
        return;
    }
    // An unknown command is consumed and logged, nothing more.
    qInfo() << "ConfigManager received unknown command:" << int(command);
}
