#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QSocketNotifier;

// One accepted TCP connection of a simulated surface, driven on its
// descriptor. QTcpSocket closes the descriptor as soon as it reads the
// peer's end of stream, and what it still holds to write is lost: a client
// that shuts its sending side down after its requests would miss the tail of
// every answer beyond the socket buffers. Here the end of stream only stops
// the reading; what was written still goes out, and disconnectFromHost()
// closes once it is out. A peer that takes nothing of it (or, after our
// side has ended, does not end its own) for the send time-out is dropped.
class PeerSocket : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultSendTimeoutMs = 30000;

    // Takes over the connected descriptor; `owner` begins its log lines.
    PeerSocket(qintptr descriptor, const QString &owner, QObject *parent = nullptr);
    ~PeerSocket() override;

    QHostAddress peerAddress() const { return m_peer; }
    void setSendTimeout(int ms) { m_sendTimer.setInterval(ms); }

    // What has arrived since the last call.
    QByteArray readAll();
    // Off: what the peer sends waits in the system's buffers.
    void setReading(bool on);
    bool peerFinished() const { return m_peerFinished; }

    // Queued and sent as the peer takes it; nothing once closing.
    void write(const QByteArray &bytes);
    qint64 bytesToWrite() const { return m_output.size() - m_written; }

    // Ends our side once everything written is out, then closes at the
    // peer's end of stream; what the peer still sends is discarded.
    void disconnectFromHost();
    // Closes at once.
    void abort();
    bool isOpen() const { return m_fd >= 0; }

signals:
    void readyRead();
    // The peer's end of stream was read.
    void readChannelFinished();
    // Everything written has been handed to the system.
    void bytesWritten();
    // Closed, by either side; emitted once, from the event loop.
    void disconnected();

private:
    void readPending();
    void writePending();
    void update();
    void dropAfterError(int error);
    void drop(const char *why);

    int m_fd;
    QString m_owner;
    QHostAddress m_peer;
    QSocketNotifier *m_readNotifier;
    QSocketNotifier *m_writeNotifier;
    // Runs while the peer is waited for: restarted whenever it takes bytes.
    QTimer m_sendTimer;
    QByteArray m_input;
    QByteArray m_output; // not yet handed to the system from m_written on
    qint64 m_written = 0;
    bool m_reading = true;
    bool m_closing = false;
    bool m_peerFinished = false;
    bool m_shutDown = false;
};

// A listening socket that hands each accepted descriptor on as it is, to
// become a PeerSocket.
class PeerServer : public QTcpServer
{
public:
    PeerServer(std::function<void(qintptr)> accept, QObject *parent)
        : QTcpServer(parent)
        , m_accept(std::move(accept))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

private:
    std::function<void(qintptr)> m_accept;
};
