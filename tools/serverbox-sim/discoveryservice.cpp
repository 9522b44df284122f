/*
 * Simulates the discovery surface: a list of Device records, each encoded into a heartbeat
 * datagram and served over UDP. start() binds one socket per distinct device address on the
 * request port, plus a group socket when any of them sits on a multicast-capable interface;
 * readPending answers requests and a timer drives sendHeartbeats to the unicast targets and the
 * group. setDevices and the scenario helpers replace the list and rebind the sockets while
 * running, and each accepted request is logged and signalled even when silent.
 */
#include "discoveryservice.h"

#include "hostaddressmetatype.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

namespace {

const quint16 HeartbeatPort = 4020;
const int MaxRequests = 1000;

// Fixed-width text field, cut to size or padded with NUL bytes: a 7-byte serial becomes 7 bytes
// plus 9 NULs, and a 16-byte one has no terminator.
QByteArray padded(const QByteArray &text, int size)
{
    QByteArray out = text.left(size);
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

// The network interface holding an address, if it can carry multicast
// traffic and is not loopback.
QNetworkInterface multicastInterfaceOf(const QHostAddress &address)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // The search stops at the first interface holding the address: if that one is down, loopback
    // or lacks multicast, the result is invalid without looking further.
    for (const QNetworkInterface &interface : interfaces) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip() != address)
                continue;
            const auto flags = interface.flags();
            if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::CanMulticast)
                && !flags.testFlag(QNetworkInterface::IsLoopBack))
                return interface;
            return QNetworkInterface();
        }
    }
    return QNetworkInterface();
}

} // namespace

DiscoveryService::Device DiscoveryService::serverDisplay()
{
    Device device;
    device.kind = 0x20;
    device.serial = "PN2-000117";
    device.firmwareVersion = "2.14a";
    device.ambientLight = 123.456;
    device.supplyVoltage = 12.345f;
    device.landscape = true;
    device.server = true;
    device.systemVersion = "sys 5.2.1";
    device.applicationVersion = "app 3.6.0";
    return device;
}

DiscoveryService::Device DiscoveryService::ePaper()
{
    Device device;
    device.kind = 0x50;
    device.serial = "MU-004711";
    device.firmwareVersion = "0.9";
    device.ambientLight = 8.004;
    device.supplyVoltage = 3.3f;
    device.landscape = false;
    device.systemVersion = "muro-sys 1.1";
    device.applicationVersion = "muro-app 1.7";
    return device;
}

DiscoveryService::Device DiscoveryService::q9(int modelCode, int port1Mode, int port2Mode)
{
    Device device;
    device.kind = 0xE4;
    device.serial = "Q9-2231";
    device.firmwareVersion = "Q9.3.1";
    device.supplyVoltage = 13.8f;
    device.modelCode = qint8(modelCode);
    device.port1Mode = qint8(port1Mode);
    device.port2Mode = qint8(port2Mode);
    device.systemVersion = "q9-sys 4.0";
    device.applicationVersion = "q9-app 2.2";
    return device;
}

DiscoveryService::Device DiscoveryService::tilo()
{
    Device device;
    device.kind = 0x72;
    device.serial = "TL-0815";
    device.supplyVoltage = 11.9f;
    device.systemVersion = "tilo-sys 1.0";
    device.applicationVersion = "tilo-app 1.2";
    return device;
}

DiscoveryService::Device DiscoveryService::oldDisplay()
{
    Device device;
    device.kind = 0x00;
    device.serial = "ZA36-00042";
    // Cut to 30 bytes, this datagram ends inside the ambient light field, which spans offsets 24
    // to 31.
    device.datagram = encode(device).left(30);
    return device;
}

DiscoveryService::Device DiscoveryService::malformed(Malformation malformation)
{
    Device device = serverDisplay();
    device.serial = "PN2-BROKEN";
    QByteArray datagram = encode(device);
    // Offsets from encode: kind 0, serial 1-16, details flag 17, firmware 18-23, light 24-31,
    // voltage 32-35, landscape 36, server 37, system length 38. The 9-byte system text here ends
    // at 47, so SecondLengthMissing cuts to 48 bytes, just before the application length; the full
    // datagram is 58 bytes and ApplicationTextPastEnd drops its last one.
    switch (malformation) {
    case Malformation::Short:
        datagram.truncate(17);
        break;
    case Malformation::HeaderOnly:
        datagram.truncate(18);
        break;
    case Malformation::NoDetailsFlag:
        datagram[17] = '\0';
        break;
    case Malformation::SystemTextPastEnd:
        // A length of 200 claims far more system text than the datagram holds after byte 38.
        datagram[38] = char(200);
        break;
    case Malformation::SecondLengthMissing:
        datagram.truncate(39 + device.systemVersion.size());
        break;
    case Malformation::ApplicationTextPastEnd:
        datagram.chop(1);
        break;
    }
    device.datagram = datagram;
    return device;
}

QByteArray DiscoveryService::encode(const Device &device)
{
    QByteArray out;
    out.append(char(device.kind));
    out.append(padded(device.serial, 16));
    out.append(char(device.details ? 1 : 0));
    out.append(padded(device.firmwareVersion, 6));
    char light[8];
    qToLittleEndian<double>(device.ambientLight, light);
    out.append(light, 8);
    // The three mode bytes overwrite the top bytes of the little-endian light value at 29-31, so
    // for this kind the light field no longer carries ambientLight.
    if (device.kind == 0xE4) {
        out[29] = char(device.modelCode);
        out[30] = char(device.port1Mode);
        out[31] = char(device.port2Mode);
    }
    char voltage[4];
    qToLittleEndian<float>(device.supplyVoltage, voltage);
    out.append(voltage, 4);
    out.append(char(device.landscape ? 1 : 0));
    out.append(char(device.server ? 1 : 0));
    // Each version text is capped at 255 bytes so its length fits the single length byte before
    // it.
    const QByteArray system = device.systemVersion.left(255);
    const QByteArray application = device.applicationVersion.left(255);
    out.append(char(system.size())).append(system);
    out.append(char(application.size())).append(application);
    return out;
}

DiscoveryService::DiscoveryService(QObject *parent)
    : QObject(parent)
    , m_devices {serverDisplay()}
    , m_targets {{QHostAddress(QHostAddress::LocalHost), HeartbeatPort}}
    , m_group(QStringLiteral("239.255.83.77"))
    , m_timer(new QTimer(this))
{
    qRegisterMetaType<QHostAddress>(); // requestReceived crosses threads in tests
    // Defaults: one server display, heard on localhost port 4020 once a second; nothing is bound
    // until start().
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &DiscoveryService::sendHeartbeats);
}

DiscoveryService::~DiscoveryService()
{
    stop();
}

bool DiscoveryService::start(const QHostAddress &address, quint16 requestPort)
{
    // Stopping first lets start() be called again for another address or port; a failed bind
    // leaves everything closed and isRunning() false.
    stop();
    m_address = address;
    m_requestPort = requestPort;
    if (!openSockets()) {
        stop();
        return false;
    }
    m_timer->start();
    return true;
}

void DiscoveryService::stop()
{
    m_timer->stop();
    closeSockets();
}

void DiscoveryService::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

int DiscoveryService::interval() const
{
    return m_timer->interval();
}

QHostAddress DiscoveryService::secondAddress(const QHostAddress &given) const
{
    // Adds one to the numeric IPv4 value, so the last octet steps up and an octet of 255 carries
    // into the one before it.
    return given.isNull() ? QHostAddress(m_address.toIPv4Address() + 1) : given;
}

void DiscoveryService::setScenario(Scenario scenario, const QHostAddress &second)
{
    // Every scenario but Silence clears silence, including silence set earlier through setSilent.
    m_silent = false;
    switch (scenario) {
    case Scenario::ServerDisplay:
        setDevices({serverDisplay()});
        break;
    case Scenario::EPaper: {
        Device muro = ePaper();
        muro.address = secondAddress(second);
        setDevices({serverDisplay(), muro});
        break;
    }
    case Scenario::Q9:
        setDevices({q9()});
        break;
    case Scenario::Tilo:
        setDevices({serverDisplay(), tilo()});
        break;
    case Scenario::OldDisplay:
        setDevices({oldDisplay()});
        break;
    case Scenario::TwoServers: {
        Device other = serverDisplay();
        other.serial = "PN2-000118";
        other.address = secondAddress(second);
        setDevices({serverDisplay(), other});
        break;
    }
    case Scenario::Silence:
        setDevices({serverDisplay()});
        m_silent = true;
        break;
    case Scenario::Malformed:
        setDevices({malformed(Malformation::Short), malformed(Malformation::HeaderOnly),
                    malformed(Malformation::NoDetailsFlag), malformed(Malformation::SystemTextPastEnd),
                    malformed(Malformation::SecondLengthMissing),
                    malformed(Malformation::ApplicationTextPastEnd)});
        break;
    }
}

QStringList DiscoveryService::scenarioNames()
{
    return {QStringLiteral("server-display"), QStringLiteral("e-paper"),     QStringLiteral("q9"),
            QStringLiteral("tilo"),           QStringLiteral("old-display"), QStringLiteral("two-servers"),
            QStringLiteral("silence"),        QStringLiteral("malformed")};
}

bool DiscoveryService::applyScenario(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char(':'));
    const int index = scenarioNames().indexOf(parts.first());
    // The list index becomes the enum value, so scenarioNames must keep Scenario's order. Only
    // "q9" takes parameters, at most three.
    if (index < 0 || (parts.size() > 1 && parts.first() != QLatin1String("q9")) || parts.size() > 4)
        return false;
    const Scenario scenario = Scenario(index);
    if (scenario != Scenario::Q9) {
        setScenario(scenario);
        return true;
    }
    // Missing parameters keep the q9() defaults: "q9:2:-3" gives model 2 and port modes -3 and 0.
    // Each must fit a signed byte.
    int numbers[3] = {1, 0, 0};
    for (int i = 1; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i - 1] = parts[i].toInt(&ok);
        if (!ok || numbers[i - 1] < -128 || numbers[i - 1] > 127)
            return false;
    }
    // Set directly rather than through setScenario, so silence is cleared here as well.
    m_silent = false;
    setDevices({q9(numbers[0], numbers[1], numbers[2])});
    return true;
}

bool DiscoveryService::setDevices(const QVector<Device> &devices)
{
    m_devices = devices;
    // Stopped, the list is kept and bound on the next start(). Running, all sockets are rebuilt,
    // and a failed bind leaves the service with no sockets.
    if (!isRunning())
        return true;
    closeSockets();
    if (!openSockets()) {
        closeSockets();
        return false;
    }
    return true;
}

QHostAddress DiscoveryService::addressOf(const Device &device) const
{
    return device.address.isNull() ? m_address : device.address;
}

bool DiscoveryService::openSockets()
{
    // The box's own address is bound first even when no device uses it, so requests to it still
    // arrive; addresses are compared as text to drop duplicates.
    QStringList addresses {m_address.toString()};
    for (const Device &device : qAsConst(m_devices)) {
        const QString address = addressOf(device).toString();
        if (!addresses.contains(address))
            addresses.append(address);
    }

    QList<QNetworkInterface> multicastInterfaces;
    for (const QString &text : qAsConst(addresses)) {
        const QHostAddress address(text);
        auto *socket = new QUdpSocket(this);
        // A bind failure returns at once; sockets already bound stay in m_sockets for the caller's
        // closeSockets().
        if (!socket->bind(address, m_requestPort)) {
            qWarning().noquote() << "serverbox-sim: cannot bind discovery to" << text << m_requestPort
                                 << socket->errorString();
            delete socket;
            return false;
        }
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPending(socket); });
        m_sockets.insert(text, socket);

        // Only addresses on a multicast-capable interface send to and hear the group; a null group
        // turns this off for all of them.
        const QNetworkInterface interface = multicastInterfaceOf(address);
        if (interface.isValid() && !m_group.isNull()) {
            socket->setMulticastInterface(interface);
            socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 3);
            multicastInterfaces.append(interface);
            m_multicastAddresses.append(text);
            if (!m_multicastInterfaces.contains(interface.name()))
                m_multicastInterfaces.append(interface.name());
        }
    }

    // One group socket serves every interface: it is bound to the group address on the request
    // port with address sharing, then joins the group once per interface found.
    if (!multicastInterfaces.isEmpty()) {
        m_groupSocket = new QUdpSocket(this);
        // Bound to the group itself: it shares the port with the devices' sockets.
        if (!m_groupSocket->bind(m_group, m_requestPort,
                                 QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            qWarning().noquote() << "serverbox-sim: cannot bind multicast discovery on port" << m_requestPort
                                 << m_groupSocket->errorString();
            return false;
        }
        for (const QNetworkInterface &interface : qAsConst(multicastInterfaces))
            m_groupSocket->joinMulticastGroup(m_group, interface);
        connect(m_groupSocket, &QUdpSocket::readyRead, this, [this] { readPending(m_groupSocket); });
    }
    return true;
}

void DiscoveryService::closeSockets()
{
    // The multicast bookkeeping is cleared with the sockets, so the next openSockets recomputes it
    // from the current devices.
    qDeleteAll(m_sockets);
    m_sockets.clear();
    delete m_groupSocket;
    m_groupSocket = nullptr;
    m_multicastInterfaces.clear();
    m_multicastAddresses.clear();
}

void DiscoveryService::readPending(QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram request = socket->receiveDatagram();
        // The sender is reduced to its IPv4 value, which turns an IPv4-mapped IPv6 sender into a
        // plain IPv4 address.
        const QHostAddress sender(request.senderAddress().toIPv4Address());
        const quint16 port = quint16(request.senderPort());
        // Only a single zero byte is a request; anything else is logged and dropped without being
        // counted.
        if (request.data() != QByteArray(1, '\0')) {
            qDebug() << "serverbox-sim: discovery ignores a request of" << request.data().size() << "bytes";
            continue;
        }
        const bool multicast = socket == m_groupSocket;
        // The log keeps the latest 1000 requests by dropping the oldest first.
        if (m_requests.size() >= MaxRequests)
            m_requests.removeFirst();
        m_requests.append({sender, port, multicast});
        emit requestReceived(sender, port, multicast);
        if (m_silent)
            continue;

        // Unicast: the devices of that address answer. Multicast: every device
        // on a multicast interface answers.
        const QString local = socket->localAddress().toString();
        // Each answer leaves from the answering device's own socket, so its source address is the
        // device's; a device whose address has no socket is skipped.
        for (const Device &device : qAsConst(m_devices)) {
            const QString address = addressOf(device).toString();
            QUdpSocket *from = m_sockets.value(address);
            if (!from)
                continue;
            if (multicast ? !m_multicastAddresses.contains(address) : address != local)
                continue;
            // A scripted datagram, if set, is sent instead of the encoded heartbeat.
            from->writeDatagram(device.datagram.isEmpty() ? encode(device) : device.datagram, sender, port);
        }
    }
}

void DiscoveryService::sendHeartbeats()
{
    if (m_silent)
        return;
    // Devices sharing an address send through the same socket, one datagram each; each goes to
    // every unicast target and, when its address is on a multicast interface, also to the group on
    // port 4020.
    for (const Device &device : qAsConst(m_devices)) {
        const QString address = addressOf(device).toString();
        QUdpSocket *from = m_sockets.value(address);
        if (!from)
            continue;
        const QByteArray datagram = device.datagram.isEmpty() ? encode(device) : device.datagram;
        for (const Target &target : qAsConst(m_targets))
            from->writeDatagram(datagram, target.address, target.port);
        if (m_multicastAddresses.contains(address))
            from->writeDatagram(datagram, m_group, HeartbeatPort);
    }
}

QString DiscoveryService::describe() const
{
    QStringList targets;
    for (const Target &target : m_targets)
        targets << QStringLiteral("%1:%2").arg(target.address.toString()).arg(target.port);
    // The interfaces are those recorded by the last openSockets, so before start() this reports no
    // multicast.
    const QString multicast = m_multicastInterfaces.isEmpty()
        ? QStringLiteral("no multicast on this address")
        : QStringLiteral("multicast %1 on %2")
              .arg(m_group.toString(), m_multicastInterfaces.join(QLatin1String(", ")));
    return QStringLiteral("discovery        UDP %1:%2 (%3 devices, heartbeats every %4 ms to %5; %6)")
        .arg(m_address.toString())
        .arg(m_requestPort)
        .arg(m_devices.size())
        .arg(m_timer->interval())
        .arg(targets.isEmpty() ? QStringLiteral("no unicast target") : targets.join(QLatin1String(", ")),
             multicast);
}
