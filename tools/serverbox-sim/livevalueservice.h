#pragma once

#include <QHostAddress>
#include <QObject>
#include <QVector>

#include <deque>
#include <functional>

class BoatState;
class QUdpSocket;

// The server box's live-value surface: one reply datagram per request datagram
// on UDP 6150, values converted into the requested units.
class LiveValueService : public QObject
{
    Q_OBJECT
public:
    // A scripted fault applied to every reply until it is cleared.
    struct Fault
    {
        enum Kind {
            None,
            WrongRequestId, // reply id = request id + 1
            WrongCount,     // count = requested + 1
            WrongDataIdAt,  // value at index carries another data id
            UnknownTypeAt,  // value at index has type 5
            OversizeAt,     // value at index declares size 41
            Truncate,       // reply cut to `length` bytes
            Silence,        // no reply at all
        };
        Kind kind = None;
        int index = 0;
        int length = 0;
        int remaining = -1; // replies it applies to; -1 until cleared
    };

    struct RequestRecord
    {
        quint32 requestId = 0;
        quint16 senderPort = 0;
        QVector<quint32> raw; // per value: data id | unit << 16 | flag << 24
        QByteArray datagram;
    };

    LiveValueService(BoatState *boat, QObject *parent = nullptr);

    bool start(const QHostAddress &address, quint16 port = 6150);
    void stop();

    void setFault(const Fault &fault) { m_fault = fault; }
    // Called before each reply is made: brings computed values up to date.
    void setBeforeReply(std::function<void()> update) { m_beforeReply = std::move(update); }
    Fault fault() const { return m_fault; }

    // The requests received since the last clearRecords (the latest 1000).
    QVector<RequestRecord> requests() const;
    int requestCount() const { return m_requestCount; }
    void clearRecords();

    // The reply the service would send for a request datagram (empty when the
    // request is malformed or the fault is Silence).
    QByteArray replyFor(const QByteArray &request) const;

signals:
    void requestReceived(const QByteArray &datagram);

private:
    void readPending();

    BoatState *m_boat;
    QUdpSocket *m_socket = nullptr;
    Fault m_fault;
    std::function<void()> m_beforeReply;
    struct Received
    {
        QByteArray datagram;
        quint16 senderPort;
    };
    std::deque<Received> m_received;
    int m_requestCount = 0;
};
