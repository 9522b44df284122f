#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class PeerSocket;
class QTcpServer;

// The server box's configuration link surface on TCP 6151: answers the version
// check, records registrations without answering them, answers every JSON-RPC
// frame with the handler's reply in compressed form, and pushes notifications
// on demand. Faults can be scripted into the responses. A client that shuts its
// sending side down after its requests gets every reply before the connection
// closes (peersocket.h).
class ConfigLinkService : public QObject
{
    Q_OBJECT
public:
    using RpcHandler = std::function<QByteArray(const QByteArray &requestJson)>;

    // A scripted fault applied to the responses of the requests it matches.
    struct Fault
    {
        enum Kind {
            None,
            VersionReply, // the version check answers `first` and `second`
            RawReply, // `data` is sent instead of the response
            GarbageMarker, // the response's marker byte is `marker`
            NotificationAhead, // the frame `data` goes just before the response; with
                               // splitAt > 0 its first splitAt bytes go first, the
                               // rest and the response intervalMs later
            NotificationBehind, // the frame `data` follows the response in the same write
            Trickle, // the response goes out in pieces of `chunk` bytes,
                     // one every intervalMs
            Delay, // the response goes out intervalMs late
            Hold, // the response waits for releaseHeld()
            Silence, // no response at all
        };
        Kind kind = None;
        quint8 command = 0; // the request command it applies to; 0 for every one answered
        qint16 first = 1234;
        qint16 second = 6;
        quint8 marker = 0x5A;
        QByteArray data;
        int splitAt = 0;
        int chunk = 1;
        int intervalMs = 0;
        int remaining = -1; // responses it applies to; -1 until cleared
    };

    // One frame received from a client.
    struct Frame
    {
        quint8 command = 0;
        QByteArray payload;
    };

    explicit ConfigLinkService(QObject *parent = nullptr);
    ~ConfigLinkService() override;

    bool start(const QHostAddress &address, quint16 port = 6151);
    void stop();
    quint16 port() const;

    // Answers the JSON-RPC requests; an empty handler restores the echo.
    void setRpcHandler(RpcHandler handler);
    // The default reply: "result" holds the request's "params" (null when
    // absent), "id" the request's id; text that is not a JSON object gets a
    // parse error.
    static QByteArray echoReply(const QByteArray &requestJson);
    // The response payload to the payload of one JSON-RPC frame.
    QByteArray rpcResponse(const QByteArray &payload) const;

    void setFault(const Fault &fault) { m_fault = fault; }
    Fault fault() const { return m_fault; }
    // Sends the responses held by a Hold fault.
    void releaseHeld();

    // To every connected client.
    void pushNotification(quint8 command, const QByteArray &payload = QByteArray());
    void sendRaw(const QByteArray &bytes);
    void closeClients();

    int clientCount() const { return m_clients.size(); }
    int connectionCount() const { return m_connectionCount; }
    // The frames received since the last clearRecords: a bounded record
    // (boundedrecord.h), payloads cut to its entry size.
    QVector<Frame> frames() const { return m_frames; }
    QVector<quint8> commands() const;
    void clearRecords() { m_frames.clear(); }

signals:
    void frameReceived(quint8 command);

private:
    struct Client
    {
        QByteArray input;
        QVector<QByteArray> held;
    };

    void acceptClient(qintptr descriptor);
    void readClient(PeerSocket *socket);
    void handleFrame(PeerSocket *socket, quint8 command, const QByteArray &payload);
    void respond(PeerSocket *socket, quint8 command, const QByteArray &payload);
    void writeLater(PeerSocket *socket, const QByteArray &bytes, int delayMs);
    void trickle(PeerSocket *socket, const QByteArray &bytes, int chunk, int intervalMs);

    QTcpServer *m_server = nullptr;
    QHash<PeerSocket *, Client> m_clients;
    RpcHandler m_rpcHandler;
    Fault m_fault;
    QVector<Frame> m_frames;
    int m_connectionCount = 0;
};
