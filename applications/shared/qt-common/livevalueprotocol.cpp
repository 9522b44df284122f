/*
 * Encodes a request datagram of live-value ids and decodes the reply that answers it. A request is
 * a 4-byte id, a 1-byte count and 4 bytes per value (data id, unit, flag). The reply repeats the
 * id and count, then gives each value a 4-byte head (data id, type, size), size data bytes and a
 * status byte. Decoding walks the reply with Reader, which never reads past the datagram, checks
 * each head against the request at the same index and converts the data by its type.
 */
#include "livevalueprotocol.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace LiveValueProtocol {

namespace {

// Bounded little-endian reader: bytes past the end read as zero.
class Reader
{
public:
    // Keeps only a pointer into data, so the QByteArray must outlive the Reader.
    explicit Reader(const QByteArray &data)
        : m_data(data.constData())
        , m_size(data.size())
    {
    }

    // Past the end the position still advances, so every later read keeps its offset and also
    // yields zero.
    quint8 u8() { return m_pos < m_size ? static_cast<quint8>(m_data[m_pos++]) : (m_pos++, 0); }

    quint16 u16()
    {
        // The low byte is read in its own statement because the two u8() calls inside one
        // expression could run in either order.
        const quint16 lo = u8();
        return static_cast<quint16>(lo | (u8() << 8));
    }

    quint32 u32()
    {
        // The low half is read first, for the same reason as in u16.
        const quint32 lo = u16();
        return lo | (quint32(u16()) << 16);
    }

    // Points at size bytes of data: in place when they lie inside the
    // datagram, else copied into spare with the missing bytes zero.
    const char *bytes(char *spare, int size)
    {
        const char *result = m_data + m_pos;
        // Example: with a 10-byte datagram, position 8 and size 4, two bytes are copied, two are
        // zeroed and the position becomes 12. Once the position is past the end, qBound keeps
        // available at 0.
        if (m_pos + size > m_size) {
            const int available = qBound(0, m_size - m_pos, size);
            if (available > 0)
                std::memcpy(spare, m_data + m_pos, size_t(available));
            std::memset(spare + available, 0, size_t(size - available));
            result = spare;
        }
        m_pos += size;
        return result;
    }

private:
    const char *m_data;
    int m_size;
    int m_pos = 0;
};

} // namespace

QByteArray encodeRequest(quint32 requestId, const QVector<ValueRequest> &requests)
{
    const int count = qMin(requests.size(), MaxRequests);
    // Five bytes of id and count, then four per request, so three requests make 17 bytes. The
    // count is at most MaxRequests (128), so it fits the count byte.
    QByteArray datagram(5 + 4 * count, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(datagram.data());
    qToLittleEndian<quint32>(requestId, out);
    out[4] = static_cast<uchar>(count);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // A request's memory is its wire form.
    if (count > 0)
        std::memcpy(out + 5, requests.constData(), 4 * size_t(count));
#else
    for (int i = 0; i < count; ++i) {
        uchar *r = out + 5 + 4 * i;
        qToLittleEndian<qint16>(requests[i].dataId, r);
        r[2] = requests[i].unit;
        r[3] = requests[i].flag;
    }
#endif
    return datagram;
}

int parseIntegerText(const char *data, int size)
{
    int i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'
                        || data[i] == '\v' || data[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < size && (data[i] == '+' || data[i] == '-')) {
        negative = data[i] == '-';
        ++i;
    }
    qint64 magnitude = 0;
    // The negative limit is one larger. "-2147483648" clamps to 2147483648, and negating that
    // gives the int minimum. "99999999999" gives the int maximum.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min())
                                  : qint64(std::numeric_limits<int>::max());
    for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (data[i] - '0');
        if (magnitude > limit)
            magnitude = limit; // clamp, keep consuming digits
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

DecodedReply decodeReply(const QByteArray &datagram, quint32 requestId,
                         const QVector<ValueRequest> &requests)
{
    DecodedReply reply;
    Reader in(datagram);
    reply.receivedId = in.u32();
    reply.receivedCount = in.u8();
    // The id is checked before the count, but both are read first, so receivedCount is reported
    // either way.
    if (reply.receivedId != requestId) {
        reply.error = ReplyError::IdMismatch;
        return reply;
    }
    if (reply.receivedCount != requests.size()) {
        reply.error = ReplyError::CountMismatch;
        return reply;
    }

    // The records are made in place and cut back to those produced.
    reply.values.resize(requests.size());
    // out advances only for values that are produced, so a skipped unknown type leaves no gap: the
    // next produced value takes its slot.
    Response *out = reply.values.data();
    // One buffer serves every value. MaxDataSize bounds it because a larger size stops the walk
    // before any read into spare.
    char spare[MaxDataSize];
    for (int i = 0; i < requests.size(); ++i) {
        const ValueRequest &request = requests[i];
        // Data id, type and size in one bounded read.
        char spareHead[4];
        const uchar *head = reinterpret_cast<const uchar *>(in.bytes(spareHead, 4));
        const qint16 dataId = qFromLittleEndian<qint16>(head);
        const quint8 type = head[2];
        const quint8 size = head[3];
        if (dataId != request.dataId) {
            reply.error = ReplyError::DataIdMismatch;
            break;
        }
        if (size > MaxDataSize) {
            reply.error = ReplyError::SizeOutOfBounds;
            reply.badSize = size;
            break;
        }
        const char *data = in.bytes(spare, size);
        // The status is read before the type is checked, so an unknown type still moves past its
        // whole record.
        const int status = in.u8();

        switch (type) {
        case TypeDouble:
            if (size >= 8) {
                out->value.setValue(qFromLittleEndian<double>(data));
            } else {
                // Fewer than eight bytes: the missing high bytes count as zero.
                uchar raw[8] = {};
                std::memcpy(raw, data, size_t(size));
                out->value.setValue(qFromLittleEndian<double>(raw));
            }
            break;
        case TypeText:
            // The text ends at the first NUL byte or after size bytes, whichever comes first.
            out->value = QString::fromUtf8(data, int(qstrnlen(data, size)));
            break;
        case TypeIntegerText:
            out->value.setValue(parseIntegerText(data, size));
            break;
        default:
            reply.unknownTypeIndexes.append(i);
            continue;
        }
        out->request = request;
        out->status = status;
        ++out;
    }
    // Drops the unused tail left by unknown types or by a walk that stopped early.
    reply.values.resize(int(out - reply.values.constData()));
    return reply;
}

} // namespace LiveValueProtocol
