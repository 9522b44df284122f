/*
 * Runs FTP commands one at a time over a control connection and reports each by the id its call
 * returned. Public calls queue a Pending entry; startNext takes the oldest, run sends its first
 * command and sets m_step, and each reply parsed by m_reader reaches handleReply, which moves
 * m_step on or ends the command through finish or fail. An upload goes TYPE, PASV or EPSV, a data
 * socket to the control peer, STOR, then pumpData writes the device with a cap on buffered bytes,
 * and closing the data socket marks the end of the file. The watchdog restarts on traffic while a
 * command runs and drops the connection when it fires; any failure empties the queue.
 */
#include "qftp.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#elif defined(Q_OS_WIN)
#include <winsock2.h>
#endif

namespace Veltora {

namespace {

// Each read of the device takes up to 256 KiB. Since reading stops only once highWater is reached,
// the socket may buffer just under 1 MiB + 256 KiB.
constexpr qint64 chunkSize = 256 * 1024;
// What the data connection may hold unsent before the file is read further.
constexpr qint64 highWater = 1024 * 1024;

bool hasLineBreak(const QString &text)
{
    // CR or LF would end the command line early and let the rest pass as a second command; NUL is
    // refused as well. User names, passwords and paths with any of these are rejected before
    // sending.
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// Closing the socket then resets the connection instead of ending it: the
// peer sees a broken transfer, never an end of file.
void resetOnClose(QTcpSocket *socket)
{
    const qintptr descriptor = socket->socketDescriptor();
    // A socket without a descriptor has no connection to reset.
    if (descriptor < 0)
        return;
    linger lingering {};
    // SO_LINGER switched on with a zero timeout makes the close send a reset at once instead of an
    // orderly end.
    lingering.l_onoff = 1;
    lingering.l_linger = 0;
#if defined(Q_OS_UNIX)
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering);
#elif defined(Q_OS_WIN)
    ::setsockopt(SOCKET(descriptor), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&lingering),
                 sizeof lingering);
#endif
}

bool isMappedOrIpv4(const QHostAddress &address)
{
    // ok is true for IPv4 addresses and for IPv6 addresses that map an IPv4 one, so such peers get
    // PASV.
    bool ok = false;
    address.toIPv4Address(&ok);
    return ok;
}

} // namespace

QFtp::QFtp(QObject *parent)
    : QObject(parent)
    , m_control(nullptr)
    , m_watchdog(new QTimer(this))
{
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(m_timeoutMs);
    // A timeout drops both connections, because their state is no longer known, and then fails the
    // running command. With m_timeoutMs 30000, the text reads "30 s".
    connect(m_watchdog, &QTimer::timeout, this, [this] {
        resetData();
        dropConnection();
        fail(UnknownError, QStringLiteral("No answer from the FTP server for %1 s").arg(m_timeoutMs / 1000.0));
    });
    // m_control is still null here, so nothing is closed; only the first socket is made and
    // connected to the slots.
    dropConnection(); // makes the control socket
}

QFtp::~QFtp()
{
    // A transfer under way must not look finished to the server.
    resetData();
    if (m_control) {
        // Detaching first keeps abort's signals from reaching slots of an object being destroyed.
        m_control->disconnect(this);
        m_control->abort();
    }
}

void QFtp::setTimeout(int ms)
{
    // The interval is at least 1 ms, so zero or negative values cannot give an immediate timeout.
    m_timeoutMs = qMax(1, ms);
    m_watchdog->setInterval(m_timeoutMs);
}

int QFtp::connectToHost(const QString &host, quint16 port)
{
    Pending pending;
    pending.command = ConnectToHost;
    pending.host = host;
    pending.port = port;
    return enqueue(std::move(pending));
}

int QFtp::login(const QString &user, const QString &password)
{
    Pending pending;
    pending.command = Login;
    // An empty user means anonymous login. The password defaults to "anonymous@" only when it is
    // empty too; a given password is kept.
    pending.user = user.isEmpty() ? QStringLiteral("anonymous") : user;
    pending.password = user.isEmpty() && password.isEmpty() ? QStringLiteral("anonymous@") : password;
    return enqueue(std::move(pending));
}

int QFtp::close()
{
    return enqueue(Close);
}

int QFtp::cd(const QString &dir)
{
    return enqueue(Cd, dir);
}

int QFtp::put(QIODevice *dev, const QString &file, TransferType type)
{
    Pending pending;
    pending.command = Put;
    pending.path = file;
    pending.device = dev;
    pending.type = type;
    return enqueue(std::move(pending));
}

int QFtp::remove(const QString &file)
{
    return enqueue(Remove, file);
}

void QFtp::clearPendingCommands()
{
    // Only queued commands are dropped; a command already running goes on to its end.
    m_pending.clear();
}

int QFtp::enqueue(Command command, const QString &path)
{
    Pending pending;
    pending.command = command;
    pending.path = path;
    return enqueue(std::move(pending));
}

int QFtp::enqueue(Pending pending)
{
    // Ids rise by one with each call, so every queued command gets a distinct id for
    // commandStarted and commandFinished.
    pending.id = ++m_lastId;
    const int id = pending.id;
    m_pending.enqueue(std::move(pending));
    scheduleStart();
    return id;
}

void QFtp::scheduleStart()
{
    // The caller connects to the signals after queuing: the first command
    // starts from the event loop.
    if (m_running || m_startScheduled)
        return;
    // The flag keeps a burst of calls from queuing more than one zero-delay start.
    m_startScheduled = true;
    QTimer::singleShot(0, this, &QFtp::startNext);
}

void QFtp::startNext()
{
    m_startScheduled = false;
    if (m_running || m_pending.isEmpty())
        return;
    m_current = m_pending.dequeue();
    m_running = true;
    m_error = NoError;
    m_errorString.clear();
    QPointer<QFtp> self(this);
    emit commandStarted(m_current.id);
    // A slot on commandStarted may destroy this object or end the command; run only goes ahead if
    // both are still there.
    if (self && m_running)
        run();
}

void QFtp::run()
{
    // Connected and logged-in states both allow commands; login itself is not required before Cd,
    // Remove or Put.
    const bool connected = m_state == Connected || m_state == LoggedIn;
    switch (m_current.command) {
    case ConnectToHost:
        resetData();
        // A connection still open or opening is closed first, so replies from the old server
        // cannot mix with the new one.
        if (m_control->state() != QAbstractSocket::UnconnectedState)
            dropConnection();
        m_reader.clear();
        // The step becomes Greeting in controlStateChanged once connected; the server's 220 then
        // ends the command.
        m_step = Step::Connecting;
        touch();
        m_control->connectToHost(m_current.host, m_current.port);
        return;
    case Login:
        if (!connected)
            return fail(NotConnected, QStringLiteral("Not connected"));
        if (hasLineBreak(m_current.user))
            return fail(UnknownError, QStringLiteral("Login refused here: the user name holds a line break"));
        if (hasLineBreak(m_current.password))
            return fail(UnknownError, QStringLiteral("Login refused here: the password holds a line break"));
        // The password is kept before anything is sent, so withoutPassword masks it in every later
        // log and error text.
        m_password = m_current.password;
        m_step = Step::User;
        send("USER", m_current.user);
        return;
    case Cd:
    case Remove:
        if (!connected)
            return fail(NotConnected, QStringLiteral("Not connected"));
        if (hasLineBreak(m_current.path))
            return fail(UnknownError, QStringLiteral("Refused: the name \"%1\" holds a line break")
                                          .arg(m_current.path.simplified()));
        m_step = Step::Simple;
        send(m_current.command == Cd ? "CWD" : "DELE", m_current.path);
        return;
    case Put:
        if (!connected)
            return fail(NotConnected, QStringLiteral("Not connected"));
        if (hasLineBreak(m_current.path))
            return fail(UnknownError, QStringLiteral("Refused: the name \"%1\" holds a line break")
                                          .arg(m_current.path.simplified()));
        if (!m_current.device || !m_current.device->isReadable())
            return fail(UnknownError, QStringLiteral("Uploading file failed: the file to send is not open for reading"));
        // -1 tells dataTransferProgress receivers that a sequential device has no known size.
        m_total = m_current.device->isSequential() ? -1 : m_current.device->size();
        m_sent = 0;
        m_deviceAtEnd = false;
        m_step = Step::Type;
        send(m_current.type == Binary ? "TYPE I" : "TYPE A");
        return;
    case Close:
        // With no connection there is nothing to QUIT, so the command succeeds at once.
        if (m_control->state() == QAbstractSocket::UnconnectedState) {
            setState(Unconnected);
            return finish(false);
        }
        setState(Closing);
        m_step = Step::Quit;
        send("QUIT");
        return;
    default:
        return fail(UnknownError, QStringLiteral("Command not supported"));
    }
}

void QFtp::send(const QByteArray &command, const QString &argument)
{
    // For example, send("CWD", "docs") writes "CWD docs\r\n", and send("QUIT") writes "QUIT\r\n".
    // The argument goes out as UTF-8.
    QByteArray line = command;
    if (!argument.isEmpty())
        line += ' ' + argument.toUtf8();
    line += "\r\n";
    m_control->write(line);
    touch();
}

void QFtp::readControl()
{
    touch();
    QPointer<QFtp> self(this);
    // The socket is remembered because a reply may make handleReply drop the connection. The loop
    // then stops instead of acting on replies the old socket still held.
    QTcpSocket *socket = m_control;
    const QByteArray bytes = socket->readAll();
    if (!m_reader.feed(bytes)) {
        const QString reason = m_reader.errorString();
        qWarning().noquote() << "QFtp: the server's reply is not understood:" << withoutPassword(reason);
        resetData();
        dropConnection();
        // With no command running, a broken reply only drops the connection; no command fails.
        if (m_running)
            fail(UnknownError, QStringLiteral("The FTP server's reply is not understood: %1").arg(reason));
        return;
    }
    FtpReply reply;
    while (self && socket == m_control && m_reader.takeReply(&reply))
        handleReply(reply);
}

void QFtp::handleReply(const FtpReply &reply)
{
    // The hundreds digit gives the kind of reply, e.g. 227 / 100 = 2.
    const int kind = reply.code / 100;
    // Replies that no command awaits arrive when idle, before the greeting step or while the data
    // socket connects. Only 421 acts on them, by dropping the connection; the others are logged
    // once per connection, because dropConnection resets m_unexpectedLogged.
    if (!m_running || m_step == Step::Idle || m_step == Step::Connecting || m_step == Step::DataConnecting) {
        if (reply.code == 421) {
            qDebug().noquote() << "QFtp: the server closes the connection:" << withoutPassword(reply.summary());
            resetData();
            dropConnection();
            if (m_running)
                fail(UnknownError, QStringLiteral("Connection closed: %1").arg(reply.summary()));
        } else if (!m_unexpectedLogged) {
            m_unexpectedLogged = true;
            qDebug().noquote() << "QFtp: a reply that answers no command:" << withoutPassword(reply.summary());
        }
        return;
    }
    // In Store, a 1xx reply such as 150 is the signal to start sending data, so it is not skipped
    // there.
    if (kind == 1 && m_step != Step::Store)
        return; // preliminary: the final reply follows
    if (m_step != Step::Disconnecting)
        m_lastReplyCode = reply.code;

    switch (m_step) {
    case Step::Greeting:
        if (reply.code == 220)
            return finish(false);
        dropConnection();
        return failReply(QStringLiteral("Connecting to host failed"), reply);
    case Step::User:
        // 230 or 202 means no password is needed; 331 asks for one.
        if (reply.code == 230 || reply.code == 202) {
            setState(LoggedIn);
            return finish(false);
        }
        if (reply.code == 331) {
            m_step = Step::Password;
            return sendPassword();
        }
        return failReply(QStringLiteral("Login failed"), reply);
    case Step::Password:
        if (reply.code == 230 || reply.code == 202) {
            setState(LoggedIn);
            return finish(false);
        }
        return failReply(QStringLiteral("Login failed"), reply);
    case Step::Simple:
        if (kind == 2)
            return finish(false);
        return failReply(m_current.command == Cd ? QStringLiteral("Changing directory failed")
                                                 : QStringLiteral("Removing file failed"),
                         reply);
    case Step::Type:
        if (kind != 2)
            return failReply(QStringLiteral("Uploading file failed"), reply);
        m_step = Step::Passive;
        // Passive: IPv6 peers take EPSV, which names no host at all.
        return send(isMappedOrIpv4(m_control->peerAddress()) ? "PASV" : "EPSV");
    case Step::Passive: {
        quint16 port = 0;
        QString error;
        // Both parsers see the lines joined by blanks. Any other code leaves parsed false with an
        // empty error, so it is reported through the reply summary.
        const bool parsed = reply.code == 227   ? parsePassiveReply(reply.lines.join(QLatin1Char(' ')), &port, &error)
                            : reply.code == 229 ? parseExtendedPassiveReply(reply.lines.join(QLatin1Char(' ')), &port, &error)
                                                : false;
        if (!parsed) {
            // A 2xx reply whose address cannot be read is reported with the parse error, since its
            // summary would not show what is wrong.
            if (kind == 2)
                return fail(UnknownError, QStringLiteral("Uploading file failed: %1").arg(error));
            return failReply(QStringLiteral("Uploading file failed"), reply);
        }
        // Data goes to the peer of the control connection, whatever host
        // the reply names.
        m_step = Step::DataConnecting;
        m_data = new QTcpSocket(this);
        connect(m_data, &QTcpSocket::connected, this, &QFtp::dataConnected);
        // Each write confirmation adds to m_sent and refills the buffer. The self check covers a
        // progress slot that destroys this object.
        connect(m_data, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
            m_sent += bytes;
            touch();
            QPointer<QFtp> self(this);
            emit dataTransferProgress(m_sent, m_total);
            if (self)
                pumpData();
        });
        connect(m_data, &QTcpSocket::errorOccurred, this, &QFtp::dataError);
        touch();
        // For example, "229 Entering Extended Passive Mode (|||6446|)" connects to port 6446 on
        // the same address as the control connection.
        m_data->connectToHost(m_control->peerAddress(), port);
        return;
    }
    case Step::Store:
        if (kind == 1) {
            m_step = Step::Sending;
            return pumpData();
        }
        resetData();
        // A 2xx here means STOR ended before any data was sent, which is treated as a failure.
        if (kind == 2)
            return fail(UnknownError, QStringLiteral("Uploading file failed: the server ended the upload before it began"));
        return failReply(QStringLiteral("Uploading file failed"), reply);
    case Step::Sending:
        resetData();
        // Any final reply before the data socket is closed cuts the upload, even a 2xx.
        if (kind == 2)
            return fail(UnknownError, QStringLiteral("Uploading file failed: the server ended the upload after %1 bytes")
                                          .arg(m_sent));
        return failReply(QStringLiteral("Uploading file failed"), reply);
    case Step::StoreEnd:
        if (kind == 2) {
            // The data socket is only detached here, not reset, so its orderly close from
            // finishStore completes.
            if (m_data) {
                m_data->disconnect(this);
                m_data->deleteLater();
                m_data = nullptr;
            }
            return finish(false);
        }
        resetData();
        return failReply(QStringLiteral("Uploading file failed"), reply);
    case Step::Quit: {
        // The socket may end at once, finishing the command from within.
        QPointer<QFtp> self(this);
        m_step = Step::Disconnecting;
        m_control->disconnectFromHost();
        // disconnectFromHost may emit disconnected at once, and controlDisconnected then finishes
        // the command itself. The step check keeps finish from running twice.
        if (self && m_step == Step::Disconnecting && m_control->state() == QAbstractSocket::UnconnectedState) {
            setState(Unconnected);
            finish(false);
        }
        return;
    }
    case Step::Idle:
    case Step::Connecting:
    case Step::DataConnecting:
    case Step::Disconnecting:
        return;
    }
}

void QFtp::sendPassword()
{
    // The line is "PASS " + password + CRLF; run has already refused passwords holding a line
    // break.
    m_control->write("PASS " + m_password.toUtf8() + "\r\n");
    touch();
}

void QFtp::controlStateChanged()
{
    switch (m_control->state()) {
    case QAbstractSocket::HostLookupState:
        setState(HostLookup);
        break;
    case QAbstractSocket::ConnectingState:
        setState(Connecting);
        break;
    case QAbstractSocket::ConnectedState:
        // Only a connection opened by ConnectToHost waits for a greeting; the step moves to
        // Greeting so the 220 reply is handled.
        if (m_step == Step::Connecting)
            m_step = Step::Greeting;
        touch();
        setState(Connected);
        break;
    default:
        break;
    }
}

void QFtp::controlError()
{
    const QAbstractSocket::SocketError socketError = m_control->error();
    // Errors outside a running connect attempt are left to controlDisconnected.
    if (m_step != Step::Connecting || !m_running)
        return; // a connection that was up ends in disconnected()
    // Host and reason are read before dropConnection, because it replaces m_control with a fresh
    // socket whose error text would say nothing.
    const QString host = m_current.host;
    const QString reason = m_control->errorString();
    dropConnection();
    switch (socketError) {
    case QAbstractSocket::HostNotFoundError:
        return fail(HostNotFound, QStringLiteral("Host %1 not found").arg(host));
    case QAbstractSocket::ConnectionRefusedError:
        return fail(ConnectionRefused, QStringLiteral("Connection refused to host %1").arg(host));
    default:
        return fail(UnknownError, QStringLiteral("Connecting to host %1 failed: %2").arg(host, reason));
    }
}

void QFtp::controlDisconnected()
{
    resetData();
    m_reader.clear();
    if (!m_running) {
        setState(Unconnected);
        return;
    }
    // After QUIT, the connection closing is the expected end, so the command succeeds.
    if (m_step == Step::Quit || m_step == Step::Disconnecting) {
        setState(Unconnected);
        return finish(false);
    }
    // A close by the server adds no reason; any other socket error adds its text.
    const QString reason = m_control->error() == QAbstractSocket::RemoteHostClosedError
                               ? QString()
                               : QStringLiteral(": ") + m_control->errorString();
    dropConnection();
    fail(UnknownError, QStringLiteral("Connection closed") + reason);
}

void QFtp::dataConnected()
{
    touch();
    // A late connect after the step moved on is ignored.
    if (m_step != Step::DataConnecting)
        return;
    m_step = Step::Store;
    // STOR is sent only once the data connection is up, so the server's 150 can be answered with
    // data at once.
    send("STOR", m_current.path);
}

void QFtp::dataError()
{
    if (!m_data)
        return;
    const QString reason = m_data->errorString();
    // Failing to connect ends the upload; the control connection stays up.
    if (m_step == Step::DataConnecting) {
        resetData();
        return fail(UnknownError, QStringLiteral("Uploading file failed: no data connection: %1").arg(reason));
    }
    // Cut by the server: its reply on the control connection tells why
    // (or the watchdog ends the wait).
    if (m_step == Step::Store || m_step == Step::Sending) {
        qDebug().noquote() << "QFtp: the data connection broke:" << reason;
        // The socket is dropped without a reset, because the server's next reply on the control
        // connection decides the outcome.
        m_data->disconnect(this);
        m_data->deleteLater();
        m_data = nullptr;
    }
}

void QFtp::pumpData()
{
    if (m_step != Step::Sending || !m_data)
        return;
    QIODevice *device = m_current.device;
    if (!device) {
        resetData();
        dropConnection();
        return fail(UnknownError, QStringLiteral("Uploading file failed: the file to send is gone"));
    }
    // For example, a 600 KiB file gives chunks of 256, 256 and 88 KiB. The next read is empty with
    // the device at its end, so m_deviceAtEnd is set. An empty file reaches that point on the
    // first read.
    while (!m_deviceAtEnd && m_data->bytesToWrite() < highWater) {
        const QByteArray chunk = device->read(chunkSize);
        if (chunk.isEmpty()) {
            // An empty read before the end of the device means a read error, not the end of the
            // file.
            if (!device->atEnd()) {
                const QString reason = device->errorString();
                resetData();
                dropConnection();
                return fail(UnknownError, QStringLiteral("Uploading file failed: the file cannot be read: %1").arg(reason));
            }
            m_deviceAtEnd = true;
            break;
        }
        m_data->write(chunk);
    }
    // The data socket closes only once every byte has left the buffer; until then, bytesWritten
    // calls pumpData again.
    if (m_deviceAtEnd && m_data->bytesToWrite() == 0)
        finishStore();
}

void QFtp::finishStore()
{
    // For FTP the end of the data connection is the end of the file.
    m_step = Step::StoreEnd;
    touch();
    // An orderly close, not a reset, so the server takes the data as a complete file and answers
    // with 226 or similar, handled in StoreEnd.
    m_data->disconnectFromHost();
}

void QFtp::finish(bool failed)
{
    // The watchdog stops even when no command runs, so an old timeout cannot fire later.
    m_watchdog->stop();
    if (!m_running)
        return;
    const int id = m_current.id;
    m_running = false;
    m_step = Step::Idle;
    m_current = Pending();
    // After a failure, the queued commands are dropped, since they may depend on the one that
    // failed.
    if (failed)
        m_pending.clear();
    QPointer<QFtp> self(this);
    emit commandFinished(id, failed);
    // A slot on commandFinished may destroy this object or start a command itself; in both cases
    // nothing more is done here.
    if (!self || m_running)
        return;
    if (failed || m_pending.isEmpty()) {
        emit done(failed);
        // Commands queued by a done slot are started from the event loop, not from inside the
        // signal.
        if (self && !m_pending.isEmpty())
            scheduleStart();
        return;
    }
    // Another command in the queue follows at once, with no done in between.
    startNext();
}

void QFtp::fail(Error error, const QString &text)
{
    m_error = error;
    // Every error text passes through withoutPassword before it is stored.
    m_errorString = withoutPassword(text);
    finish(true);
}

void QFtp::failReply(const QString &what, const FtpReply &reply)
{
    fail(UnknownError, what + QStringLiteral(": ") + reply.summary());
}

void QFtp::dropConnection()
{
    // The old socket ends on its own (what it holds still goes out); a new
    // one serves the next connection.
    if (m_control) {
        QTcpSocket *old = m_control;
        // Detaching first stops the old socket's signals from reaching this object's slots.
        old->disconnect(this);
        if (old->state() == QAbstractSocket::UnconnectedState) {
            old->deleteLater();
        } else {
            // The old socket is deleted when its disconnect completes, or after 5 s at the latest
            // if the peer never ends it.
            connect(old, &QTcpSocket::disconnected, old, &QObject::deleteLater);
            QTimer::singleShot(5000, old, &QObject::deleteLater);
            old->disconnectFromHost();
        }
    }
    m_reader.clear();
    m_unexpectedLogged = false;
    // Each connection gets a fresh socket, so stale signals and buffers of the old one cannot
    // reach the new session.
    m_control = new QTcpSocket(this);
    connect(m_control, &QTcpSocket::stateChanged, this, &QFtp::controlStateChanged);
    connect(m_control, &QTcpSocket::readyRead, this, &QFtp::readControl);
    connect(m_control, &QTcpSocket::errorOccurred, this, &QFtp::controlError);
    connect(m_control, &QTcpSocket::disconnected, this, &QFtp::controlDisconnected);
    setState(Unconnected);
}

void QFtp::resetData()
{
    if (!m_data)
        return;
    QTcpSocket *data = m_data;
    // m_data is cleared first, so a call that re-enters through the socket's signals finds nothing
    // left to reset.
    m_data = nullptr;
    data->disconnect(this);
    resetOnClose(data);
    // With the zero linger set, abort resets the connection, so the server sees a broken transfer
    // and not a complete file.
    data->abort();
    data->deleteLater();
}

void QFtp::setState(State state)
{
    // stateChanged is emitted only on a real change.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void QFtp::touch()
{
    // start() restarts a running timer, so every send and read gives the server another full
    // timeout; while idle, nothing is timed.
    if (m_running)
        m_watchdog->start();
}

QString QFtp::withoutPassword(QString text) const
{
    // Every occurrence of the password text is masked; with no password set, the text is returned
    // unchanged.
    if (!m_password.isEmpty())
        text.replace(m_password, QStringLiteral("*****"));
    return text;
}

} // namespace Veltora
