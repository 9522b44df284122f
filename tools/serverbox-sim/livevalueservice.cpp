/*
 * Answers live-value request datagrams on a UDP socket with values taken from the boat state. A
 * request is a little-endian 32-bit request id, a count byte, then four bytes per value: a 16-bit
 * data id, a unit byte and one further byte. readPending records each request, runs the
 * before-reply hook, builds the answer with replyFor, counts down the scripted fault and sends the
 * answer back to the sender's address and port. The reply echoes the id and count, then for each
 * value its data id, type, size, data and status, each altered as the current fault says.
 * requests() parses the recorded datagrams again on demand.
 */
#include "livevalueservice.h"

#include "boatstate.h"
#include "unit.h"

#include <QDataStream>
#include <QtEndian>
#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cmath>

namespace {

// Cap on m_received; when it is full, readPending drops the oldest datagram before storing the new
// one.
const int MaxRecords = 1000;

void appendLittleEndian16(QByteArray &out, quint16 v)
{
    // Low byte first, matching the little-endian request and reply fields.
    out.append(char(v & 0xff)).append(char(v >> 8));
}

// Appends type, size, data and status of one value in the requested unit.
void appendValue(QByteArray &out, const SimValue *v, quint8 unit, quint8 *typeAt)
{
    QByteArray data;
    quint8 type = 0;
    // Text is type 1, cut to at most 40 bytes of UTF-8 so that its size fits the limit the
    // OversizeAt fault exceeds.
    if (v && v->format == SimValue::Text) {
        type = 1;
        data = v->value.toString().toUtf8().left(40);
    } else if (v && v->format == SimValue::Integer) {
        // Integers are type 2 and sent as decimal text of the rounded, converted value, e.g. 12.6
        // gives "13", two bytes.
        type = 2;
        data = QByteArray::number(qRound64(convertUnit(v->value.toDouble(), unit)));
    } else {
        // Unknown ids answer a zero double with status "no data".
        const double d = v ? convertUnit(v->value.toDouble(), unit) : 0.0;
        // Every other case is type 0: eight bytes of a little-endian double.
        data.resize(8);
        qToLittleEndian<double>(d, data.data());
    }
    *typeAt = quint8(out.size());
    out.append(char(type)).append(char(data.size())).append(data).append(char(v ? v->status : 0));
}

} // namespace

LiveValueService::LiveValueService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
{
}

// Calls stop first, so a second start closes the old socket before binding again. On a failed bind
// the socket is deleted and false is returned.
bool LiveValueService::start(const QHostAddress &address, quint16 port)
{
    stop();
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(address, port)) {
        qWarning() << "serverbox-sim: cannot bind live values to" << address.toString() << port
                   << m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &LiveValueService::readPending);
    return true;
}

void LiveValueService::stop()
{
    delete m_socket;
    m_socket = nullptr;
}

// Decodes each stored datagram. One shorter than five bytes keeps request id 0 and no raw values.
QVector<LiveValueService::RequestRecord> LiveValueService::requests() const
{
    QVector<RequestRecord> records;
    for (const Received &received : m_received) {
        RequestRecord record;
        record.datagram = received.datagram;
        record.senderPort = received.senderPort;
        const QByteArray &request = received.datagram;
        if (request.size() >= 5) {
            const uchar *in = reinterpret_cast<const uchar *>(request.constData());
            record.requestId = qFromLittleEndian<quint32>(in);
            // Reads a value only while all four of its bytes are present, so a short datagram
            // yields fewer raw entries than its count byte claims.
            for (int i = 0; i < in[4] && 5 + 4 * (i + 1) <= request.size(); ++i)
                record.raw.append(qFromLittleEndian<quint32>(in + 5 + 4 * i));
        }
        records.append(record);
    }
    return records;
}

// Also resets requestCount, so the count and the records start again together.
void LiveValueService::clearRecords()
{
    m_received.clear();
    m_requestCount = 0;
}

// Gives an empty answer when the five-byte header is missing, when the fault is Silence, or when
// the declared count needs more bytes than arrived. For example, count 3 needs 5 + 12 = 17 bytes.
QByteArray LiveValueService::replyFor(const QByteArray &request) const
{
    if (request.size() < 5 || m_fault.kind == Fault::Silence)
        return QByteArray();
    const uchar *in = reinterpret_cast<const uchar *>(request.constData());
    const quint32 requestId = qFromLittleEndian<quint32>(in);
    const int count = in[4];
    if (request.size() < 5 + 4 * count)
        return QByteArray();

    QByteArray reply;
    // Only a size hint for the buffer; the reply grows as needed.
    reply.reserve(5 + 45 * count);
    reply.resize(4);
    qToLittleEndian<quint32>(m_fault.kind == Fault::WrongRequestId ? requestId + 1 : requestId, reply.data());
    reply.append(char(m_fault.kind == Fault::WrongCount ? count + 1 : count));
    for (int i = 0; i < count; ++i) {
        const uchar *r = in + 5 + 4 * i;
        // The data id is read as signed 16 bits for the lookup, and r[2] is the unit each value is
        // converted into.
        const qint16 dataId = qFromLittleEndian<qint16>(r);
        // A fault index outside 0..count-1 matches no value, so the per-value faults then change
        // nothing.
        const bool faulty = i == m_fault.index;
        appendLittleEndian16(reply, quint16(faulty && m_fault.kind == Fault::WrongDataIdAt ? dataId + 1 : dataId));
        quint8 typeAt = 0;
        appendValue(reply, m_boat->find(dataId), r[2], &typeAt);
        if (faulty && m_fault.kind == Fault::UnknownTypeAt) {
            reply[typeAt] = char(5);
        } else if (faulty && m_fault.kind == Fault::OversizeAt) {
            const int size = quint8(reply[typeAt + 1]);
            reply[typeAt + 1] = char(41);
            reply.insert(typeAt + 2 + size, QByteArray(41 - size, '\0'));
        }
    }
    // A length at or beyond the reply's size leaves it whole.
    if (m_fault.kind == Fault::Truncate)
        reply.truncate(m_fault.length);
    return reply;
}

void LiveValueService::readPending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QByteArray request = datagram.data();
        // Counts every datagram, including malformed ones that get no answer.
        ++m_requestCount;

        if (m_received.size() >= MaxRecords)
            m_received.pop_front();
        m_received.push_back({request, quint16(datagram.senderPort())});

        // Runs before replyFor so the answer carries values brought up to date by the hook.
        if (m_beforeReply)
            m_beforeReply();
        const QByteArray reply = replyFor(request);
        // The fault's remaining count falls once per request, even when no answer was sent. It
        // clears the fault on reaching zero. A remaining of -1 or 0 never counts down, so that
        // fault lasts until it is replaced.
        if (m_fault.kind != Fault::None && m_fault.remaining > 0 && --m_fault.remaining == 0)
            m_fault = Fault();
        // An empty answer sends no datagram at all.
        if (!reply.isEmpty())
            m_socket->writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
        emit requestReceived(request);
    }
}
