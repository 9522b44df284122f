/*
 * Runs the simulated bus on two nanomsg-compatible sockets: a publisher bound to one port that
 * sends "RAW|" followed by compact JSON, and a subscriber bound to another that takes every
 * message and records it. The raw values are reloaded from the boat's scenario on each
 * scenarioLoaded and can be overwritten with setRawValue. They go out on command, on the publish
 * timer (which skips driven sources), or as a paced numbered stream. Nothing is sent until start()
 * succeeds, and the tref of published raw values counts seconds from the last start(). The
 * subscriber's receive descriptor feeds a QSocketNotifier, so readPending drains messages inside
 * the Qt event loop.
 */
#include "busservice.h"

#include "boatstate.h"
#include "boundedrecord.h"
#include "nanosocket.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <nng/compat/nanomsg/nn.h>
#include <nng/compat/nanomsg/pubsub.h>

#include <cerrno>

namespace {

QString lastError()
{
    // Text of the most recent nanomsg error, so it has to be called right after the failing call,
    // before another nn_ call changes nn_errno.
    return QString::fromLocal8Bit(nn_strerror(nn_errno()));
}

// The message of number n of a stream, as sent.
QByteArray numberedMessage(const BusService::NumberedStream &stream, int n)
{
    // Message n gets firstTref plus n - 1 steps: with the defaults (1.0, 0.001), message 3 carries
    // tref 1.002. From message jumpAt on the jump is added, so jumpAt 3 with jumpBy 5 gives 6.002
    // for message 3.
    double tref = stream.firstTref + double(n - 1) * stream.trefStep;
    if (stream.jumpAt > 0 && n >= stream.jumpAt)
        tref += stream.jumpBy;
    // The value is n itself as a double, so what arrives can be counted and its gaps and repeats
    // seen.
    return "RAW|"
        + QJsonDocument(BusService::rawObject({stream.source, stream.id, QVariant(double(n))}, tref))
              .toJson(QJsonDocument::Compact);
}

} // namespace

BusService::BusService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_publishTimer(new QTimer(this))
    , m_numberedTimer(new QTimer(this))
{
    connect(m_publishTimer, &QTimer::timeout, this, &BusService::publishTick);
    m_numberedTimer->setTimerType(Qt::PreciseTimer);
    connect(m_numberedTimer, &QTimer::timeout, this, &BusService::sendNumbered);
    // Each scenario load replaces the raw value list, which discards values set by hand.
    connect(m_boat, &BoatState::scenarioLoaded, this, &BusService::loadRawValues);
    // Picks up a scenario the boat already holds at construction.
    loadRawValues();
}

BusService::~BusService()
{
    stop();
}

bool BusService::start(const QHostAddress &address, quint16 publishPort, quint16 subscribePort)
{
    // Any earlier sockets and timers are closed first, so start() can be called again with other
    // ports.
    stop();
    m_error.clear();
    const QString host = address.toString();

    m_publisher = nn_socket(AF_SP, NN_PUB);
    m_subscriber = nn_socket(AF_SP, NN_SUB);
    // Every failure path goes through stop(), which closes whichever socket did open and leaves
    // isRunning() false.
    if (m_publisher < 0 || m_subscriber < 0 || !setBusQueues(m_publisher) || !setBusQueues(m_subscriber)) {
        m_error = QStringLiteral("cannot create sockets: %1").arg(lastError());
        stop();
        return false;
    }
    const QByteArray pubAddress = busUrl(host, publishPort).toUtf8();
    if (nn_bind(m_publisher, pubAddress.constData()) < 0) {
        m_error = QStringLiteral("cannot bind %1: %2").arg(QString::fromUtf8(pubAddress), lastError());
        stop();
        return false;
    }
    const QByteArray subAddress = busUrl(host, subscribePort).toUtf8();
    // An empty subscription prefix takes every message, whatever its channel header.
    if (nn_setsockopt(m_subscriber, NN_SUB, NN_SUB_SUBSCRIBE, "", 0) < 0
        || nn_bind(m_subscriber, subAddress.constData()) < 0) {
        m_error = QStringLiteral("cannot bind %1: %2").arg(QString::fromUtf8(subAddress), lastError());
        stop();
        return false;
    }
    int fd = -1;
    size_t fdSize = sizeof(fd);
    // NN_RCVFD gives a descriptor that turns readable when a message is waiting; messages are
    // still read with nn_recv.
    if (nn_getsockopt(m_subscriber, NN_SOL_SOCKET, NN_RCVFD, &fd, &fdSize) < 0) {
        m_error = QStringLiteral("cannot watch the subscriber: %1").arg(lastError());
        stop();
        return false;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BusService::readPending);
    // Zero point of the tref clock for raw values.
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    return true;
}

void BusService::stop()
{
    m_publishTimer->stop();
    m_numberedTimer->stop();
    // The notifier goes before the subscriber, so it is not left watching a descriptor that
    // nn_close releases.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_publisher >= 0)
        nn_close(m_publisher);
    if (m_subscriber >= 0)
        nn_close(m_subscriber);
    m_publisher = -1;
    m_subscriber = -1;
}

bool BusService::publish(const QByteArray &bytes)
{
    // Nothing is sent before start() or after stop(). A failed send is only logged and reported as
    // false.
    if (m_publisher < 0)
        return false;
    if (nn_send(m_publisher, bytes.constData(), size_t(bytes.size()), 0) < 0) {
        qWarning() << "serverbox-sim: bus publish failed:" << lastError();
        return false;
    }
    return true;
}

bool BusService::publishRaw(const QJsonObject &object)
{
    return publish("RAW|" + QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool BusService::publishRaw(const QJsonArray &array)
{
    return publish("RAW|" + QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool BusService::publishRawValue(int source, int id)
{
    // Only the first entry with this source and id is published; an unknown pair sends nothing and
    // gives false.
    for (const RawValue &raw : qAsConst(m_rawValues)) {
        if (raw.source == source && raw.id == id)
            return publishRaw(rawObject(raw, tref()));
    }
    return false;
}

bool BusService::publishAllRawValues()
{
    if (m_rawValues.isEmpty())
        return false;
    // All values share one tref taken once and go out as a single array message.
    const double t = tref();
    QJsonArray array;
    for (const RawValue &raw : qAsConst(m_rawValues))
        array.append(rawObject(raw, t));
    return publishRaw(array);
}

void BusService::publishTick()
{
    const double t = tref();
    QJsonArray array;
    for (const RawValue &raw : qAsConst(m_rawValues)) {
        // Driven sources are left out; when every value is driven, no message goes out at all.
        if (!m_drivenSources.contains(raw.source))
            array.append(rawObject(raw, t));
    }
    if (!array.isEmpty())
        publishRaw(array);
}

void BusService::setPublishInterval(int intervalMs)
{
    // A positive interval starts or restarts the timer. Zero or a negative interval stops it, and
    // publishInterval() then reports 0.
    if (intervalMs > 0)
        m_publishTimer->start(intervalMs);
    else
        m_publishTimer->stop();
}

int BusService::publishInterval() const
{
    return m_publishTimer->isActive() ? m_publishTimer->interval() : 0;
}

bool BusService::startNumberedStream(const NumberedStream &stream)
{
    stopNumberedStream();
    // Any running stream is stopped first, even when the new one is refused: not started, no
    // messages, a negative rate, or a burst below 1.
    if (m_publisher < 0 || stream.count <= 0 || stream.perSecond < 0 || stream.burst < 1)
        return false;
    m_numbered = stream;
    m_numberedSent = 0;
    m_numberedClock.start();
    // The first burst goes out at once; the 1 ms timer only polls for the rest.
    sendNumbered();
    if (m_numberedSent < m_numbered.count)
        m_numberedTimer->start(1);
    return true;
}

void BusService::stopNumberedStream()
{
    m_numberedTimer->stop();
}

void BusService::sendNumbered()
{
    // Those due by now, whole bursts at a time.
    qint64 due = m_numbered.count;
    if (m_numbered.perSecond > 0) {
        // Messages due after the elapsed ms at perSecond, counting the first at time 0, rounded up
        // to a whole burst and capped at count. Example: perSecond 100, burst 10 and 25 ms elapsed
        // give 2500/1000 + 1 = 3 due by time, rounded up to 10.
        const qint64 byTime = m_numberedClock.elapsed() * m_numbered.perSecond / 1000 + 1;
        due = qMin<qint64>(due, (byTime + m_numbered.burst - 1) / m_numbered.burst * m_numbered.burst);
    }
    while (m_numberedSent < due) {
        // A failed send ends this round without counting the message, so the next tick tries the
        // same number again.
        if (!publish(numberedMessage(m_numbered, m_numberedSent + 1)))
            break;
        ++m_numberedSent;
    }
    // Finishing stops the timer; stopping a stream by hand emits nothing.
    if (m_numberedSent >= m_numbered.count) {
        m_numberedTimer->stop();
        emit numberedStreamFinished(m_numberedSent);
    }
}

void BusService::setRawValue(int source, int id, const QVariant &value)
{
    // Overwrites the first matching pair or appends a new one. The new value goes out only on the
    // next tick or command.
    for (RawValue &raw : m_rawValues) {
        if (raw.source == source && raw.id == id) {
            raw.value = value;
            return;
        }
    }
    m_rawValues.append({source, id, value});
}

QJsonObject BusService::rawObject(const RawValue &raw, double tref)
{
    // QJsonValue::fromVariant turns a double into a JSON number and a QString into JSON text.
    return {
        {QStringLiteral("source"), raw.source},
        {QStringLiteral("id"), raw.id},
        {QStringLiteral("tref"), tref},
        {QStringLiteral("value"), QJsonValue::fromVariant(raw.value)},
    };
}

QVector<QByteArray> BusService::received() const
{
    // A copy in arrival order, oldest first.
    return QVector<QByteArray>(m_received.begin(), m_received.end());
}

void BusService::clearReceived()
{
    m_received.clear();
    // The count restarts too, so receivedCount() and received() both cover what came since this
    // clear; the count keeps rising past the record's bound.
    m_receivedCount = 0;
}

void BusService::loadRawValues()
{
    m_rawValues.clear();
    // A missing or non-number source or id becomes 0. A value that is not text becomes a double, 0
    // when it is absent or not a number.
    const QJsonArray list = m_boat->scenario().value(QLatin1String("rawValues")).toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject o = entry.toObject();
        const QJsonValue value = o.value(QLatin1String("value"));
        m_rawValues.append({o.value(QLatin1String("source")).toInt(), o.value(QLatin1String("id")).toInt(),
                            value.isString() ? QVariant(value.toString()) : QVariant(value.toDouble())});
    }
}

void BusService::readPending()
{
    // The notifier only signals readiness, so every waiting message is drained here. The loop ends
    // when nn_recv reports nothing more (EAGAIN) or fails.
    while (m_subscriber >= 0) {
        char *buffer = nullptr;
        // NN_MSG makes nanomsg allocate the buffer, which is released with nn_freemsg once the
        // bytes are copied.
        const int size = nn_recv(m_subscriber, &buffer, NN_MSG, NN_DONTWAIT);
        if (size < 0) {
            if (nn_errno() != EAGAIN)
                qWarning() << "serverbox-sim: bus receive failed:" << lastError();
            return;
        }
        const QByteArray bytes(buffer, size);
        nn_freemsg(buffer);
        // The signal carries the whole message, while the record keeps at most MaxEntryBytes of it
        // and only the latest MaxEntries messages.
        ++m_receivedCount;
        BoundedRecord::append(m_received, bytes.left(BoundedRecord::MaxEntryBytes));
        emit messageReceived(bytes);
    }
}

double BusService::tref() const
{
    // Seconds since start() in millisecond steps; before any start, m_startMs is 0 and this counts
    // from the epoch.
    return (QDateTime::currentMSecsSinceEpoch() - m_startMs) / 1000.0;
}
