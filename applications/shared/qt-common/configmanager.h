#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

// The program's one TCP link to the server box's configuration service. It
// checks the protocol version, keeps the link alive, registers for the
// server's notifications and turns them into signals, and carries JSON-RPC
// requests. The link state is process-wide, so the static operations can be
// used from anywhere; they need the one instance to exist and do nothing (or
// fail) without it.
class ConfigManager : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 port = 6151;
        int retryIntervalMs = 5000; // reconnect, and keep-alive after this much silence
        int responseGapMs = 4000; // longest silence while a response is awaited
    };

    explicit ConfigManager(QObject *parent = nullptr);
    ConfigManager(const Options &options, QObject *parent = nullptr);
    ~ConfigManager() override;

    // The working instance, null while there is none.
    static ConfigManager *instance();

    static void setServerAddress(const QHostAddress &address);
    static QHostAddress serverAddress();
    static bool isConnected();
    static int protocolVersion();

    // One version check exchange (also the keep-alive).
    static bool checkVersion();
    // One JSON-RPC exchange. On success reply holds the uncompressed reply
    // text; on failure it is left as it was. Fails at once while another
    // exchange waits for its response.
    static bool rpcCall(const QByteArray &request, QByteArray &reply);

signals:
    void connectionToServer();
    void connectionToServerLost();
    void serverProtocolMismatch();
    void configurationReload();
    void backlightReload();
    void screenModeReload();
    void eventReload();

public slots:
    void registerForUpdates(QString serialnumber = QString());

private slots:
    void stateChanged(QAbstractSocket::SocketState state);
    void disconnected();
    void tcpError();
    void retryTCP();
    void readyRead();

private:
    enum class FrontFrame { Incomplete, Response, OldServer, BadMarker };

    // Frame primitives the exchanges are built from.
    static void beginRequest(quint8 command);
    static bool sendRequest();
    static bool readResponse(QByteArray &payload);
    // One request (with its argument, if any) and its response; the caller
    // holds the exchange.
    static bool exchange(quint8 command, const QByteArray *argument, QByteArray &payload);

    static bool waitForBytes(qint64 count, const char *timeoutMessage, int size = -1);
    static FrontFrame takeNotifications();
    static void handleNotification(quint8 command);

    bool m_active = false; // false for an inert second object
};
