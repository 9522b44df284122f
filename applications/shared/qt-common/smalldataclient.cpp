#include "smalldataclient.h"

#include "livevalueprotocol.h"

#include <QDebug>
#include <QMetaMethod>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr qint64 WatchdogMs = 1000;

QHostAddress &valueServerAddress()
{
    static QHostAddress address(QHostAddress::LocalHost);
    return address;
}

const int metaTypes = [] {
    qRegisterMetaType<ValueRequest>();
    qRegisterMetaType<Response>();
    qRegisterMetaType<ResponseValues>();
    return 0;
}();

} // namespace

smallDataClient::smallDataClient(QObject *parent)
    : QObject(parent)
    , m_requestId(QRandomGenerator::global()->generate())
    , m_watchdog(new QTimer(this))
{
    Q_UNUSED(metaTypes);
    m_watchdog->setInterval(int(WatchdogMs));
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, &smallDataClient::checkWatchdog);
    m_clock.start();
    createSocket();
}

smallDataClient::~smallDataClient()
{
    // A receiver may delete the client from within the socket's readyRead:
    // the socket must outlive that emission.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->setParent(nullptr);
        m_socket->deleteLater();
    }
}

void smallDataClient::setServerAddress(const QHostAddress &address)
{
    valueServerAddress() = address;
}

QHostAddress smallDataClient::serverAddress()
{
    return valueServerAddress();
}

bool smallDataClient::addValueRequest(const ValueRequest &request)
{
    if (m_requests.size() >= LiveValueProtocol::MaxRequests) {
        qDebug() << "smallDataClient: not enough value requests possible";
        return false;
    }
    if (!m_requests.contains(request))
        m_requests.append(request);
    return true;
}

void smallDataClient::clearValueRequests()
{
    m_requests.clear();
}

void smallDataClient::getServerData()
{
    const QHostAddress address = valueServerAddress();
    if (address.isNull() || m_requests.isEmpty())
        return;

    m_socket->writeDatagram(LiveValueProtocol::encodeRequest(m_requestId, m_requests), address,
                            LiveValueProtocol::Port);
    QPointer<smallDataClient> self(this);
    readPendingDatagrams();
    if (!self)
        return;
    // The watchdog measures from the first request that has gone unanswered.
    // Replies only clear that mark: the timer is not stopped and restarted per
    // reply, it checks the mark when it fires.
    if (m_unansweredSince < 0)
        m_unansweredSince = m_clock.elapsed();
    if (!m_watchdog->isActive())
        m_watchdog->start(int(WatchdogMs));
}

void smallDataClient::checkWatchdog()
{
    if (m_unansweredSince < 0)
        return;
    const qint64 waited = m_clock.elapsed() - m_unansweredSince;
    if (waited < WatchdogMs) {
        m_watchdog->start(int(WatchdogMs - waited));
        return;
    }
    m_unansweredSince = -1;
    createSocket();
}

void smallDataClient::readPendingDatagrams()
{
    QPointer<smallDataClient> self(this);
    // The socket can be replaced or the client deleted by a receiver.
    while (self && m_socket && m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        QByteArray datagram(int(qMax<qint64>(size, 0)), Qt::Uninitialized);
        const qint64 read = m_socket->readDatagram(datagram.data(), datagram.size());
        if (read < 0)
            datagram.clear();
        else if (read < datagram.size())
            datagram.truncate(int(read));
        m_unansweredSince = -1; // any datagram counts as an answer
        handleDatagram(datagram);
    }
}

void smallDataClient::handleDatagram(const QByteArray &datagram)
{
    using namespace LiveValueProtocol;
    // Receivers run synchronously and may change the request list or delete
    // this client, so the reply is decoded against a copy and emitted after.
    const QVector<ValueRequest> requests = m_requests;
    DecodedReply reply = decodeReply(datagram, m_requestId, requests);

    switch (reply.error) {
    case ReplyError::IdMismatch:
        qDebug() << "smallDataClient: request id" << m_requestId << "!= reply id" << reply.receivedId;
        return;
    case ReplyError::CountMismatch:
        qDebug() << "smallDataClient: received malformed reply - requested" << requests.size()
                 << ", received:" << reply.receivedCount;
        return;
    case ReplyError::DataIdMismatch:
        qDebug() << "smallDataClient: reply id mismatch";
        break;
    case ReplyError::SizeOutOfBounds:
        qDebug() << "smallDataClient: data size out of bounds" << reply.badSize;
        break;
    case ReplyError::None:
        break;
    }
    for (int i = 0; i < reply.unknownTypeIndexes.size(); ++i)
        qDebug() << "smallDataClient: received unkown type";

    // The decoded values are the reply's list as they stand. Without a
    // receiver of ServerValue no code runs during the walk, so it is skipped.
    const ResponseValues list = std::move(reply.values);
    static const QMetaMethod serverValue = QMetaMethod::fromSignal(&smallDataClient::ServerValue);
    if (isSignalConnected(serverValue)) {
        QPointer<smallDataClient> self(this);
        for (const Response &response : list) {
            emit ServerValue(response);
            if (!self)
                return;
        }
    }
    emit dataReceived(list);
}

void smallDataClient::createSocket()
{
    if (m_socket) {
        qDebug() << "smalDataClient: recreating udp socket";
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(QHostAddress::AnyIPv4, 0))
        qDebug() << "smallDataClient: Binding Problem";
    connect(m_socket, &QUdpSocket::readyRead, this, &smallDataClient::readPendingDatagrams);
}
