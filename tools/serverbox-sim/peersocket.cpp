/*
 * Wraps one accepted TCP descriptor in two socket notifiers and a send timer, keeping arriving
 * bytes in m_input and outgoing ones in m_output from offset m_written. Each public call and
 * notifier event ends in update(), which works out from m_reading, m_closing, m_peerFinished and
 * the bytes still to send which notifiers are on, whether the timer runs, and when to shut the
 * sending side down or close. drop() closes the descriptor and sets m_fd to -1, after which later
 * calls and the destructor do nothing.
 */
#include "peersocket.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

PeerSocket::PeerSocket(qintptr descriptor, const QString &owner, QObject *parent)
    : QObject(parent)
    , m_fd(int(descriptor))
    , m_owner(owner)
    , m_readNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
    , m_writeNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    // If getpeername fails, m_peer stays a null address, which only the log lines show.
    if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_peer = QHostAddress(reinterpret_cast<const sockaddr *>(&address));

    // A connected socket is nearly always writable, so the write notifier stays off until update()
    // finds bytes waiting; left on, it would fire without pause.
    m_writeNotifier->setEnabled(false);
    m_sendTimer.setSingleShot(true);
    m_sendTimer.setInterval(defaultSendTimeoutMs);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PeerSocket::readPending);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        writePending();
        // writePending may have dropped the connection after a send error, and update and
        // bytesWritten must not run on a closed socket.
        if (!isOpen())
            return;
        update();
        if (bytesToWrite() == 0)
            emit bytesWritten();
    });
    connect(&m_sendTimer, &QTimer::timeout, this,
            [this] { drop("the peer neither took its answer nor ended its stream in time"); });
}

PeerSocket::~PeerSocket()
{
    // drop() has already closed the descriptor and set it to -1.
    if (m_fd < 0)
        return;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    ::close(m_fd);
}

QByteArray PeerSocket::readAll()
{
    QByteArray input;
    // Swapping hands the buffer over and leaves m_input empty for the next arrivals.
    input.swap(m_input);
    return input;
}

void PeerSocket::setReading(bool on)
{
    m_reading = on;
    update();
}

void PeerSocket::write(const QByteArray &bytes)
{
    // After disconnectFromHost or drop, bytes are discarded without notice.
    if (m_closing || !isOpen())
        return;
    m_output += bytes;
    // Sends what the system takes at once; update then turns the write notifier on for any rest.
    writePending();
    update();
}

void PeerSocket::disconnectFromHost()
{
    m_closing = true;
    update();
}

void PeerSocket::abort()
{
    drop(nullptr);
}

void PeerSocket::readPending()
{
    char chunk[64 * 1024];
    // One recv per activation; if more is waiting, the notifier fires again.
    const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            dropAfterError(errno);
        return;
    }
    if (n == 0) {
        // update may drop the connection here when our side has ended and everything is out, and
        // then no readChannelFinished follows.
        m_peerFinished = true;
        update();
        if (isOpen())
            emit readChannelFinished();
        return;
    }
    // Bytes are still read while closing so that the peer's end of stream can be seen.
    if (m_closing)
        return; // discarded: the answers are out or on their way
    m_input.append(chunk, int(n));
    emit readyRead();
}

void PeerSocket::writePending()
{
    while (bytesToWrite() > 0) {
        const ssize_t n
            = ::send(m_fd, m_output.constData() + m_written, size_t(bytesToWrite()), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                dropAfterError(errno);
            return;
        }
        m_written += n;
        m_sendTimer.start(); // the peer takes what it is sent
    }
    // Reached only when all is sent; on EAGAIN the buffer stays whole and m_written marks how far
    // it went.
    m_output.clear();
    m_written = 0;
}

void PeerSocket::update()
{
    if (!isOpen())
        return;
    const bool sending = bytesToWrite() > 0;
    m_writeNotifier->setEnabled(sending);
    if (sending) {
        // A socket at end of stream stays readable, so reading is off once the peer finished, and
        // also while closing, since that data would be discarded.
        m_readNotifier->setEnabled(m_reading && !m_closing && !m_peerFinished);
        // Started only if idle and never restarted here, so the time-out counts from the peer's
        // last progress, on which writePending restarts it.
        if (!m_sendTimer.isActive())
            m_sendTimer.start();
        return;
    }
    if (!m_closing) {
        m_sendTimer.stop();
        m_readNotifier->setEnabled(m_reading && !m_peerFinished);
        return;
    }

    // Everything is out: our side ends, and the descriptor stays open until
    // the peer's end of stream, since closing it while the peer still sends
    // would reset the connection under the answer.
    if (!m_shutDown) {
        ::shutdown(m_fd, SHUT_WR);
        m_shutDown = true;
    }
    if (m_peerFinished) {
        drop(nullptr);
        return;
    }
    // Read is watched even with reading off, because only the end of stream is awaited now;
    // readPending discards the data and the timer bounds the wait.
    m_readNotifier->setEnabled(true);
    if (!m_sendTimer.isActive())
        m_sendTimer.start();
}

void PeerSocket::dropAfterError(int error)
{
    // A reset or a broken pipe is a peer that went away (a client that quits
    // closes its connections that way): nothing to report.
    drop(error == ECONNRESET || error == EPIPE ? nullptr : std::strerror(error));
}

void PeerSocket::drop(const char *why)
{
    // Makes repeated drops, such as abort() after an error, do nothing.
    if (!isOpen())
        return;
    if (why) {
        qInfo().noquote() << m_owner + QStringLiteral(": connection from") << m_peer.toString()
                          << "dropped:" << why;
    }
    m_closing = true;
    m_sendTimer.stop();
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    // Later, as QTcpSocket reports: the owner may be inside write().
    QMetaObject::invokeMethod(this, &PeerSocket::disconnected, Qt::QueuedConnection);
}
