/*
 * Listens for device heartbeats on two UDP sockets, one bound to the heartbeat port and one to an
 * ephemeral port for answers, and keeps records of the screens, one Q9 device and one Tilo device,
 * from which it picks the server address. Each tick drains both sockets, then ages the records: it
 * polls silent ones by unicast, removes expired ones and re-evaluates the server. It also sends
 * multicast requests when they are due, and replaces the sockets when nothing has been heard for
 * renewAfterMs. Signals are emitted synchronously, so after an emission the code checks a QPointer
 * to this, because a receiver may delete the client; retired sockets are deleted later for the
 * same reason.
 */
#include "udphbclient.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

using namespace HeartbeatProtocol;

namespace {

// Runs once during static initialisation so that ScreenDevice and QHostAddress can travel through
// queued connections; the constructor's Q_UNUSED keeps the variable referenced.
const int metaTypes = [] {
    qRegisterMetaType<ScreenDevice>();
    qRegisterMetaType<QHostAddress>();
    return 0;
}();

// Bound on the senders remembered by logDropped; when a new sender would pass it, the whole map is
// cleared, so earlier senders may be logged again.
const int MaxDropReasons = 256;

// Later code builds URLs from these: never "::ffff:a.b.c.d".
QHostAddress plainIpv4(const QHostAddress &address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4) : address;
}

// The sender last dropped as a second address of the present Q9 device,
// shared by every client of the process so that it is logged once.
QHostAddress &lastFilteredQ9Sender()
{
    // Starts null, so the first filtered sender always differs from it and is logged.
    static QHostAddress address;
    return address;
}

// The sender, the time heard and the identity every device record takes
// from an accepted heartbeat.
template<typename Device>
void takeIdentity(Device &device, const Heartbeat &heartbeat, const QHostAddress &from)
{
    device.address = from;
    // Restarting lastSeen makes tick measure the record's age from this heartbeat.
    device.lastSeen.start();
    device.serial = heartbeat.serial;
    device.systemVersion = heartbeat.systemVersion;
    device.applicationVersion = heartbeat.applicationVersion;
}

// The fields every display and e-paper heartbeat carries.
ScreenDevice screenFrom(const Heartbeat &heartbeat, const QHostAddress &from, const QString &type)
{
    ScreenDevice screen;
    takeIdentity(screen, heartbeat, from);
    screen.type = type;
    screen.ambientLight = heartbeat.ambientLight;
    screen.landscape = heartbeat.landscape;
    return screen;
}

QByteArray requestDatagram()
{
    // The same one-byte datagram serves as the multicast request and the unicast poll.
    return QByteArray(1, RequestByte);
}

} // namespace

udpHBClient::udpHBClient(Mode mode, QObject *parent)
    : udpHBClient(mode, Settings(), parent)
{
}

udpHBClient::udpHBClient(Mode mode, const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_settings(settings)
    , m_tickTimer(new QTimer(this))
{
    Q_UNUSED(metaTypes);
    connect(m_tickTimer, &QTimer::timeout, this, &udpHBClient::tick);
    // The first tick comes tickMs after construction; createSockets below already sends a first
    // request and starts the renewal clock.
    m_tickTimer->start(m_settings.tickMs);
    createSockets();
}

udpHBClient::~udpHBClient()
{
    // A receiver may delete the client from within a socket's readyRead: the
    // sockets must outlive that emission.
    retireSocket(m_listenSocket);
    retireSocket(m_responseSocket);
}

void udpHBClient::retireSocket(QUdpSocket *socket)
{
    if (!socket)
        return;
    // Disconnecting stops further readyRead into this client, clearing the parent keeps the
    // client's destruction from deleting the socket at once, and close() moves it out of
    // BoundState, which ends any readDatagrams loop still running on it.
    socket->disconnect(this);
    socket->close();
    socket->setParent(nullptr);
    socket->deleteLater();
}

std::optional<ScreenDevice> udpHBClient::serverScreen() const
{
    if (m_serverAddress.isNull())
        return std::nullopt;
    // Matched by address among the screens only, so a Q9 chosen as server yields nullopt here.
    for (const ScreenDevice &screen : m_screens) {
        if (screen.address == m_serverAddress)
            return screen;
    }
    return std::nullopt;
}

QString udpHBClient::q9ModelName(int modelCode)
{
    switch (modelCode) {
    case 1:
        return QStringLiteral("Q9 White");
    case 2:
        return QStringLiteral("Q9 Silver");
    case 3:
        return QStringLiteral("Q9 Black");
    case 4:
        return QStringLiteral("Q9 Station");
    case 5:
        return QStringLiteral("Q9 Coachboat");
    // Any code outside 1 to 5, including 0, reads as "Unknown".
    default:
        return QStringLiteral("Unknown");
    }
}

void udpHBClient::tick()
{
    QPointer<udpHBClient> self(this);
    // Both sockets are drained before ageing so that records heard meanwhile count as fresh; each
    // read may emit signals that delete the client.
    readBroadcastDatagrams();
    if (!self)
        return;
    readResponseDatagrams();
    if (!self)
        return;

    // Measured from the last datagram processHeartbeat accepted or from the last socket creation;
    // e.g. with renewAfterMs 10000, 10001 ms of silence recreates the sockets and skips this
    // tick's ageing.
    if (m_lastDatagramTimer.elapsed() > m_settings.renewAfterMs) {
        qDebug() << "udpHB: nothing heard for" << m_lastDatagramTimer.elapsed() << "ms, renewing the sockets";
        createSockets();
        emit heartbeatTick();
        return;
    }

    // In RequestPeriodically mode a multicast request is due every requestIntervalMs, otherwise
    // only while no server is known; silent records below make it due in any mode, though
    // sendRequest sends nothing in ListenOnly mode.
    bool requestDue = m_requestTimer.elapsed() > m_settings.requestIntervalMs
        && (m_mode == RequestPeriodically || m_serverAddress.isNull());

    // Take the timed-out records out first: receivers of the signals below may
    // call back into the client and must find the list consistent.
    QList<ScreenDevice> removed;
    QList<QHostAddress> silent;
    for (auto it = m_screens.begin(); it != m_screens.end();) {
        const qint64 age = it->lastSeen.elapsed();
        // The removal threshold is checked first: a record older than removeAfterMs goes without a
        // poll, while one between pollAfterMs and removeAfterMs gets a unicast request and makes a
        // multicast one due.
        if (age > m_settings.removeAfterMs) {
            removed.append(*it);
            it = m_screens.erase(it);
            continue;
        }
        if (age > m_settings.pollAfterMs) {
            silent.append(it->address);
            requestDue = true;
        }
        ++it;
    }

    // The Q9 and Tilo records age alike; true when the record timed out.
    const auto age = [&](bool &present, QHostAddress &address, const QElapsedTimer &lastSeen) {
        if (!present)
            return false;
        if (lastSeen.elapsed() > m_settings.removeAfterMs) {
            present = false;
            address.clear();
            return true;
        }
        if (lastSeen.elapsed() > m_settings.pollAfterMs) {
            silent.append(address);
            requestDue = true;
        }
        return false;
    };
    const bool q9TimedOut = age(m_q9.present, m_q9.address, m_q9.lastSeen);
    const bool tiloTimedOut = age(m_tilo.present, m_tilo.address, m_tilo.lastSeen);

    // Emitted only after m_screens has its final contents; any emission may delete the client.
    for (const ScreenDevice &screen : qAsConst(removed)) {
        qDebug().noquote() << "udpHB: Instrument" << screen.address.toString() << "timed out";
        emit screenRemoved(screen.serial);
        if (!self)
            return;
    }
    for (const QHostAddress &address : qAsConst(silent))
        sendRequestTo(address);
    if (q9TimedOut) {
        // The same signal as a new beacon also reports the loss, so receivers must read the
        // present flag.
        emit q9BeaconReceived();
        if (!self)
            return;
    }
    if (tiloTimedOut) {
        emit tiloBeaconReceived();
        if (!self)
            return;
    }

    // Runs every tick so that the multiple-servers grace time can expire and a timed-out server is
    // dropped even when no heartbeat arrives.
    updateServerList();
    if (!self)
        return;
    emit heartbeatTick();
    if (!self)
        return;
    // Only screen removals change the list that listUpdated reports; Q9 and Tilo timeouts do not.
    if (!removed.isEmpty()) {
        emit listUpdated();
        if (!self)
            return;
    }
    if (requestDue)
        sendRequest();
}

void udpHBClient::readBroadcastDatagrams()
{
    readDatagrams(m_listenSocket);
}

void udpHBClient::readResponseDatagrams()
{
    readDatagrams(m_responseSocket);
}

void udpHBClient::readDatagrams(QUdpSocket *socket)
{
    // Receivers may renew the sockets or delete the client.
    QPointer<udpHBClient> self(this);
    QPointer<QUdpSocket> guard(socket);
    // The state test skips a socket that failed to bind and stops on one a receiver retired; the
    // guard covers a socket already deleted.
    while (self && guard && guard->state() == QAbstractSocket::BoundState && guard->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = guard->receiveDatagram();
        processHeartbeat(datagram.data(), datagram.senderAddress());
    }
}

void udpHBClient::processHeartbeat(const QByteArray &datagram, const QHostAddress &sender)
{
    const QHostAddress from = plainIpv4(sender);
    Heartbeat heartbeat;
    const ParseResult result = parse(datagram, &heartbeat);
    // Only a too-short datagram is not counted as traffic; malformed details and unknown kinds
    // still restart the renewal clock.
    if (result == ParseResult::TooShort) {
        logDropped(from, QStringLiteral("datagram of %1 bytes is too short").arg(datagram.size()));
        return;
    }
    m_lastDatagramTimer.restart();

    // Accepts only a Complete parse; otherwise it logs whether the version texts overran the
    // datagram or the details were missing.
    const auto requireDetails = [&] {
        if (result == ParseResult::Complete)
            return true;
        if (result == ParseResult::TextOutOfBounds)
            logDropped(from,
                       QStringLiteral("version texts of kind 0x%1 run past the end of %2 bytes")
                           .arg(heartbeat.kind, 2, 16, QLatin1Char('0'))
                           .arg(datagram.size()));
        else
            logDropped(from,
                       QStringLiteral("kind 0x%1 without details (%2 bytes, details flag %3)")
                           .arg(heartbeat.kind, 2, 16, QLatin1Char('0'))
                           .arg(datagram.size())
                           .arg(int(heartbeat.detailsFlag)));
        return false;
    };

    switch (heartbeat.kind) {
    case KindDisplay:
        // A KindDisplay heartbeat with a foreign serial is never stored; incompatibleDevice is
        // emitted for each one that also looks like an older generation by serial and size.
        if (isForeignDisplaySerial(heartbeat.serial)) {
            if (isOlderGenerationDisplay(heartbeat.serial, datagram.size()))
                emit incompatibleDevice();
            return;
        }
        // Every other KindDisplay heartbeat is handled as KindDisplay2, with the type name chosen
        // from the kind.
        Q_FALLTHROUGH();
    case KindDisplay2: {
        if (!requireDetails())
            return;
        ScreenDevice screen = screenFrom(
            heartbeat, from, heartbeat.kind == KindDisplay ? QStringLiteral("PANOLA") : QStringLiteral("PANOLA2"));
        screen.firmwareVersion = heartbeat.firmwareVersion;
        screen.supplyVoltage = heartbeat.supplyVoltage;
        screen.server = heartbeat.server;
        // Only displays carry a server flag, so only they re-evaluate the server list; e-paper
        // screens pass false.
        storeScreen(screen, "udpHB: Screen IP", true);
        return;
    }
    case KindEPaper: {
        if (!requireDetails())
            return;
        const ScreenDevice screen = screenFrom(heartbeat, from, QStringLiteral("MURO"));
        storeScreen(screen, "udpHB: Muro IP", false);
        return;
    }
    case KindQ9:
        if (requireDetails())
            processQ9(heartbeat, from);
        return;
    case KindTilo:
        if (requireDetails())
            processTilo(heartbeat, from);
        return;
    default:
        // Other devices of the network; they still count as traffic.
        return;
    }
}

void udpHBClient::storeScreen(const ScreenDevice &screen, const char *newScreenLog, bool updatesServers)
{
    QPointer<udpHBClient> self(this);
    // Records are keyed by address: a screen that changes address gets a second record while the
    // old one ages out.
    auto it = std::find_if(m_screens.begin(), m_screens.end(),
                           [&](const ScreenDevice &known) { return known.address == screen.address; });
    if (it != m_screens.end()) {
        *it = screen;
        emit screenUpdated(screen);
    } else {
        m_screens.append(screen);
        qDebug().noquote() << newScreenLog << screen.address.toString();
        emit listUpdated();
        if (!self)
            return;
        emit screenUpdated(screen);
    }
    if (self && updatesServers)
        updateServerList();
}

void udpHBClient::processQ9(const Heartbeat &heartbeat, const QHostAddress &sender)
{
    // A Q9 heartbeat is dropped only when a Q9 is present and the sender is a new address with the
    // same serial and application version, unless the known address is link-local (169.254.x.x),
    // in which case the new address replaces it.
    if (!m_q9.present) {
        qDebug().noquote() << "udpHB: Q9 IP" << sender.toString();
    } else if (sender != m_q9.address && !m_q9.address.toString().startsWith(QLatin1String("169.254."))
               && heartbeat.serial == m_q9.serial
               && heartbeat.applicationVersion == m_q9.applicationVersion) {
        // The same device heard on a second address.
        if (lastFilteredQ9Sender() != sender) {
            lastFilteredQ9Sender() = sender;
            qDebug().noquote() << "udpHB: Filtered duplicate Q9 heartbeat from:" << sender.toString();
        }
        return;
    }

    takeIdentity(m_q9, heartbeat, sender);
    m_q9.present = true;
    m_q9.modelCode = heartbeat.modelCode;
    m_q9.port1Mode = heartbeat.port1Mode;
    m_q9.port2Mode = heartbeat.port2Mode;
    m_q9.firmwareVersion = heartbeat.firmwareVersion;
    m_q9.supplyVoltage = heartbeat.supplyVoltage;

    QPointer<udpHBClient> self(this);
    // The Q9 is always a server candidate, so the server is re-evaluated before the beacon is
    // reported.
    updateServerList();
    if (self)
        emit q9BeaconReceived();
}

void udpHBClient::processTilo(const Heartbeat &heartbeat, const QHostAddress &sender)
{
    if (!m_tilo.present)
        qDebug().noquote() << "udpHB: Tilo IP" << sender.toString();
    takeIdentity(m_tilo, heartbeat, sender);
    m_tilo.present = true;
    m_tilo.supplyVoltage = heartbeat.supplyVoltage;
    emit tiloBeaconReceived();
}

void udpHBClient::updateServerList()
{
    // Candidates are the flagged screens in list order, then the Q9.
    QList<QHostAddress> candidates;
    for (const ScreenDevice &screen : qAsConst(m_screens)) {
        if (screen.server)
            candidates.append(screen.address);
    }
    if (m_q9.present)
        candidates.append(m_q9.address);

    QPointer<udpHBClient> self(this);
    // Several servers are declared only after they have been seen on calls spanning more than
    // multipleServersMs; e.g. with 3000, two candidates first seen at t=0 are declared on the
    // first call after t=3000. The timer then restarts, so serverRemoved and multipleServers
    // repeat about every 3000 ms while the conflict persists.
    if (candidates.size() > 1) {
        if (!m_multipleServersTimer.isValid())
            m_multipleServersTimer.start();
        if (m_multipleServersTimer.elapsed() > m_settings.multipleServersMs) {
            m_serverAddress.clear();
            m_multipleServersTimer.invalidate();
            m_multipleServers = true;
            qDebug() << "udpHB: multiple servers detected.";
            emit serverRemoved();
            if (self)
                emit multipleServers();
        }
        return;
    }

    // A call with one or no candidate cancels the grace time, so the conflict must be seen without
    // a break.
    m_multipleServersTimer.invalidate();
    m_multipleServers = false;
    if (candidates.isEmpty()) {
        if (m_serverAddress.isNull())
            return;
        qDebug().noquote() << "udpHB: Server removed:" << m_serverAddress.toString();
        m_serverAddress.clear();
        emit serverRemoved();
        if (self)
            emit listUpdated();
    } else if (candidates.first() != m_serverAddress) {
        m_serverAddress = candidates.first();
        qDebug().noquote() << "udpHB: Server changed:" << m_serverAddress.toString();
        // The copy keeps the signal's argument fixed if a receiver changes m_serverAddress.
        const QHostAddress address = m_serverAddress;
        emit serverChanged(address);
        if (self)
            emit listUpdated();
    }
}

void udpHBClient::createSockets()
{
    retireSocket(m_listenSocket);
    m_listenSocket = new QUdpSocket(this);
    // The listen socket binds the configured heartbeat port with ShareAddress so other sockets may
    // bind it too; the response socket takes an ephemeral port for unicast answers.
    joinHeartbeatGroup(m_listenSocket, m_settings.heartbeatPort);
    connect(m_listenSocket, &QUdpSocket::readyRead, this, &udpHBClient::readBroadcastDatagrams);

    retireSocket(m_responseSocket);
    m_responseSocket = new QUdpSocket(this);
    joinHeartbeatGroup(m_responseSocket, 0);
    connect(m_responseSocket, &QUdpSocket::readyRead, this, &udpHBClient::readResponseDatagrams);

    m_lastDatagramTimer.start();
    sendRequest();
}

void udpHBClient::joinHeartbeatGroup(QUdpSocket *socket, quint16 port)
{
    // On failure the socket stays unbound, and reading and sending skip it.
    if (!socket->bind(m_settings.bindAddress, port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qDebug() << "Problem binding udpSocket on port" << port << socket->errorString();
        return;
    }
    // Without a group nothing is joined, and sendRequest sends nothing.
    if (m_settings.multicastGroup.isNull())
        return;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (joinsGroupOn(InterfaceInfo::from(interface)))
            socket->joinMulticastGroup(m_settings.multicastGroup, interface);
    }
}

void udpHBClient::sendRequest()
{
    // Restarted even when nothing is sent, so the request interval counts from this call.
    m_requestTimer.start();
    if (m_mode == ListenOnly || m_settings.multicastGroup.isNull())
        return;
    sendHeartbeatRequest(requestDatagram(), m_settings.requestPort, m_responseSocket, m_listenSocket);
}

void udpHBClient::sendHeartbeatRequest(const QByteArray &request, quint16 port, QUdpSocket *first,
                                       QUdpSocket *second)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!sendsRequestOn(InterfaceInfo::from(interface)))
            continue;
        // Sent from both sockets on each chosen interface, so answers may come back to either.
        for (QUdpSocket *socket : {first, second}) {
            // A socket that could not bind stays deaf and silent.
            if (!socket || socket->state() != QAbstractSocket::BoundState)
                continue;
            socket->setMulticastInterface(interface);
            socket->setSocketOption(QAbstractSocket::MulticastTtlOption, MulticastTtl);
            socket->writeDatagram(request, m_settings.multicastGroup, port);
        }
    }
}

void udpHBClient::sendRequestTo(const QHostAddress &target)
{
    if (m_mode == ListenOnly || !m_responseSocket || m_responseSocket->state() != QAbstractSocket::BoundState)
        return;
    // Polls go from the response socket only, to the target's plain IPv4 form.
    m_responseSocket->writeDatagram(requestDatagram(), plainIpv4(target), m_settings.requestPort);
}

void udpHBClient::logDropped(const QHostAddress &sender, const QString &reason)
{
    auto it = m_lastDropReason.find(sender);
    // One log line per sender and reason: a repeat of the same reason stays silent until a
    // different reason is logged.
    if (it != m_lastDropReason.end() && it.value() == reason)
        return;
    // The map is cleared only to add a new sender, never to update a known one.
    if (it == m_lastDropReason.end() && m_lastDropReason.size() >= MaxDropReasons)
        m_lastDropReason.clear();
    m_lastDropReason.insert(sender, reason);
    qDebug().noquote() << "udpHB: dropped heartbeat from" << sender.toString() << "-" << reason;
}
