#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QVector>

class QTimer;
class QUdpSocket;

// The discovery surface of the server box and the devices around it: every
// device answers the one-byte request on UDP 4019 with its heartbeat to the
// requesting socket, and sends a heartbeat every second to the heartbeat
// targets (127.0.0.1:4020 unless set) and, from a device whose address is on a
// multicast-capable network interface other than loopback, to the group
// 239.255.83.77 port 4020, where it also answers multicast requests.
//
// Devices normally share the box's address; a device may have an address of
// its own (a second server), for which the service binds a socket of its own.
class DiscoveryService : public QObject
{
    Q_OBJECT
public:
    struct Device
    {
        quint8 kind = 0x20;
        QByteArray serial;
        bool details = true;
        QByteArray firmwareVersion;
        double ambientLight = 0.0;
        float supplyVoltage = 0.0f;
        qint8 modelCode = 0; // Q9: bytes 29-31 overlay the ambient light
        qint8 port1Mode = 0;
        qint8 port2Mode = 0;
        bool landscape = true;
        bool server = false;
        QByteArray systemVersion;
        QByteArray applicationVersion;
        QHostAddress address; // null: the box's own address
        QByteArray datagram; // when set, sent as is in place of the encoded heartbeat
    };

    struct Target
    {
        QHostAddress address;
        quint16 port;
    };

    enum class Scenario {
        ServerDisplay, // one second-generation display, the server
        EPaper, // the server display and an e-paper display (second address)
        Q9, // a Q9 device as the server
        Tilo, // the server display and a Tilo device
        OldDisplay, // a display of the older generation (short kind-0x00 heartbeat)
        TwoServers, // two displays, both flagged as the server
        Silence, // the server display, but nothing is sent or answered
        Malformed, // heartbeats cut short or with texts past their end
    };

    enum class Malformation {
        Short, // 17 bytes
        HeaderOnly, // 18 bytes
        NoDetailsFlag, // complete, details flag 0
        SystemTextPastEnd, // first length byte 200
        SecondLengthMissing, // the second length byte lies just past the end
        ApplicationTextPastEnd,
    };

    static Device serverDisplay();
    static Device ePaper();
    static Device q9(int modelCode = 1, int port1Mode = 0, int port2Mode = 0);
    static Device tilo();
    static Device oldDisplay();
    static Device malformed(Malformation malformation);
    // The heartbeat datagram of a device.
    static QByteArray encode(const Device &device);

    explicit DiscoveryService(QObject *parent = nullptr);
    ~DiscoveryService() override;

    bool start(const QHostAddress &address, quint16 requestPort = 4019);
    void stop();
    bool isRunning() const { return !m_sockets.isEmpty(); }
    QHostAddress address() const { return m_address; }

    // A second address for TwoServers and EPaper: null takes the box's address + 1.
    void setScenario(Scenario scenario, const QHostAddress &secondAddress = QHostAddress());
    // A scenario by name (see scenarioNames), "q9" optionally followed by
    // ":model:port1:port2". Returns false for an unknown name.
    bool applyScenario(const QString &name);
    static QStringList scenarioNames();
    // Replaces the devices; returns false when an address of its own cannot be bound.
    bool setDevices(const QVector<Device> &devices);
    QVector<Device> devices() const { return m_devices; }

    // Silent: no heartbeats, no answers (the requests are still counted).
    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }

    void setHeartbeatTargets(const QVector<Target> &targets) { m_targets = targets; }
    QVector<Target> heartbeatTargets() const { return m_targets; }
    // Null switches the multicast heartbeats and requests off.
    void setMulticastGroup(const QHostAddress &group) { m_group = group; }
    QHostAddress multicastGroup() const { return m_group; }
    void setInterval(int ms);
    int interval() const;

    struct Request
    {
        QHostAddress sender;
        quint16 senderPort = 0;
        bool multicast = false; // came to the group, not to a device's address
    };
    // Requests received since the last clearRequests (the latest 1000).
    QVector<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // One line: what is served where.
    QString describe() const;

signals:
    void requestReceived(const QHostAddress &sender, quint16 senderPort, bool multicast);

public slots:
    // One round of periodic heartbeats, now.
    void sendHeartbeats();

private:
    bool openSockets();
    void closeSockets();
    void readPending(QUdpSocket *socket);
    QHostAddress addressOf(const Device &device) const;
    QHostAddress secondAddress(const QHostAddress &given) const;

    QHostAddress m_address;
    quint16 m_requestPort = 4019;
    QVector<Device> m_devices;
    bool m_silent = false;
    QVector<Target> m_targets;
    QHostAddress m_group;
    QHash<QString, QUdpSocket *> m_sockets; // per device address
    QUdpSocket *m_groupSocket = nullptr; // multicast requests
    QStringList m_multicastInterfaces; // interfaces the group is served on
    QStringList m_multicastAddresses; // device addresses on those interfaces
    QVector<Request> m_requests;
    QTimer *m_timer;
};

Q_DECLARE_METATYPE(DiscoveryService::Device)
