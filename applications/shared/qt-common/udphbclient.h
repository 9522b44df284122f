#pragma once

#include "heartbeatprotocol.h"
#include "hostaddressmetatype.h"
#include "q9device.h"
#include "screendevice.h"
#include "tilodevice.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <optional>

class QTimer;
class QUdpSocket;

// Finds the server box and the devices on the local network: multicasts a
// one-byte request, keeps one record per display (and e-paper display), one for
// the Q9 device and one for the Tilo device from their heartbeats, and decides
// which address is the server. A tick drains the sockets, ages the records,
// polls silent devices directly and renews the sockets after a silence.
class udpHBClient : public QObject
{
    Q_OBJECT
public:
    // When the client asks for heartbeats (the numbers are the network's).
    enum Mode {
        RequestPeriodically = 0, // a multicast request every request interval
        RequestWhileNoServer = 1, // ... only while no server is known
        ListenOnly = 2, // no request at all, neither multicast nor unicast
    };

    // Where and how often. The defaults are the network's; tests bind a
    // loopback address of their own, switch multicast off (null group) and
    // shorten the times.
    struct Settings
    {
        QHostAddress bindAddress {QHostAddress::AnyIPv4};
        QHostAddress multicastGroup = HeartbeatProtocol::multicastGroup(); // null: unicast only
        quint16 requestPort = HeartbeatProtocol::RequestPort;
        quint16 heartbeatPort = HeartbeatProtocol::HeartbeatPort;
        int tickMs = 1000;
        int requestIntervalMs = 4000; // periodic multicast request
        int pollAfterMs = 4000; // a device silent this long gets a unicast request
        int removeAfterMs = 7000; // ... and this long is removed
        int renewAfterMs = 8000; // no datagram at all this long: new sockets
        int multipleServersMs = 2500; // several servers this long: none is taken
    };

    explicit udpHBClient(Mode mode, QObject *parent = nullptr);
    udpHBClient(Mode mode, const Settings &settings, QObject *parent = nullptr);
    ~udpHBClient() override;

    Mode mode() const { return m_mode; }
    const Settings &settings() const { return m_settings; }

    // Null while there is no server. The reference stays valid as long as the client.
    const QHostAddress &serverAddress() const { return m_serverAddress; }
    bool hasMultipleServers() const { return m_multipleServers; }
    // Copies: records are removed by the tick, a caller's copy stays valid.
    QList<ScreenDevice> screenList() const { return m_screens; }
    // The display record of the server, if the server is a display.
    std::optional<ScreenDevice> serverScreen() const;
    const Q9Device &q9Device() const { return m_q9; }
    bool hasQ9() const { return m_q9.present; }
    const TiloDevice &tiloDevice() const { return m_tilo; }
    bool hasTilo() const { return m_tilo.present; }

    static QString q9ModelName(int modelCode);

signals:
    void heartbeatTick();
    void serverChanged(const QHostAddress &address);
    void serverRemoved();
    void listUpdated();
    void screenUpdated(const ScreenDevice &screen);
    void screenRemoved(const QString &serial);
    void q9BeaconReceived();
    void tiloBeaconReceived();
    void incompatibleDevice();
    void multipleServers();

public slots:
    void tick();
    void readBroadcastDatagrams();
    void readResponseDatagrams();
    void processHeartbeat(const QByteArray &datagram, const QHostAddress &sender);
    void createSockets();
    void sendRequest();
    void sendRequestTo(const QHostAddress &target);

private:
    void readDatagrams(QUdpSocket *socket);
    void joinHeartbeatGroup(QUdpSocket *socket, quint16 port);
    void sendHeartbeatRequest(const QByteArray &request, quint16 port, QUdpSocket *first, QUdpSocket *second);
    void storeScreen(const ScreenDevice &screen, const char *newScreenLog, bool updatesServers);
    void processQ9(const HeartbeatProtocol::Heartbeat &heartbeat, const QHostAddress &sender);
    void processTilo(const HeartbeatProtocol::Heartbeat &heartbeat, const QHostAddress &sender);
    void updateServerList();
    void logDropped(const QHostAddress &sender, const QString &reason);
    void retireSocket(QUdpSocket *socket);

    const Mode m_mode;
    const Settings m_settings;
    QHostAddress m_serverAddress;
    bool m_multipleServers = false;
    QList<ScreenDevice> m_screens; // in order of first appearance
    Q9Device m_q9;
    TiloDevice m_tilo;
    QUdpSocket *m_listenSocket = nullptr;
    QUdpSocket *m_responseSocket = nullptr;
    QElapsedTimer m_multipleServersTimer;
    QElapsedTimer m_requestTimer;
    QElapsedTimer m_lastDatagramTimer;
    QTimer *m_tickTimer;
    // Last reason a sender's datagram was dropped for, so that a device
    // repeating the same fault is logged once (bounded).
    QHash<QHostAddress, QString> m_lastDropReason;
};
