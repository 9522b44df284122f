/*
 * Builds and splits the link's frames and unpacks JSON-RPC reply payloads. encodeFrame writes the
 * 4-byte header in front of a payload. takeFrame uses parseHeader to cut one whole frame off the
 * front of a stream buffer. decodeRpcReply reads the QDataStream byte array in a payload and
 * inflates it.
 */
#include "configlinkprotocol.h"

#include <QDataStream>
#include <QtEndian>

namespace ConfigLinkProtocol {

FrameHeader parseHeader(const QByteArray &data)
{
    FrameHeader header;
    if (data.size() < HeaderSize)
        return header;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    header.marker = bytes[0];
    // Bytes 1 and 2 hold the payload length, high byte first.
    header.length = qFromBigEndian<quint16>(bytes + 1);
    header.command = bytes[3];
    return header;
}

QByteArray encodeFrame(quint8 marker, quint8 command, const QByteArray &payload)
{
    // Callers must keep payloads within MaxPayload, because the length field has 16 bits.
    Q_ASSERT(payload.size() <= MaxPayload);
    QByteArray frame(HeaderSize, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<uchar *>(frame.data());
    bytes[0] = marker;
    qToBigEndian<quint16>(quint16(payload.size()), bytes + 1);
    bytes[3] = command;
    frame.append(payload);
    return frame;
}

TakeResult takeFrame(QByteArray &buffer, quint8 expectedMarker, FrameHeader &header, QByteArray &payload)
{
    if (buffer.size() < HeaderSize)
        return TakeResult::Incomplete;
    header = parseHeader(buffer);
    if (header.marker != expectedMarker)
        return TakeResult::WrongMarker;
    // Example: a header declaring 10 payload bytes needs 14 buffered bytes before the frame is
    // taken.
    if (buffer.size() < HeaderSize + header.length)
        return TakeResult::Incomplete;
    payload = buffer.mid(HeaderSize, header.length);
    buffer.remove(0, HeaderSize + header.length);
    return TakeResult::Taken;
}

ReplyResult decodeRpcReply(const QByteArray &payload, QByteArray &reply, quint32 *detail)
{
    QDataStream in(payload);
    QByteArray block;
    in >> block;
    if (in.status() != QDataStream::Ok)
        return ReplyResult::Unreadable;
    // An empty block stands for an empty reply, not an error.
    if (block.isEmpty()) {
        reply.clear();
        return ReplyResult::Ok;
    }
    if (block.size() < 4) {
        if (detail)
            *detail = quint32(block.size());
        return ReplyResult::TooShort;
    }
    // qCompress puts the uncompressed size in the first four bytes. It is checked before
    // qUncompress, so an absurd size never reaches the allocation.
    const quint32 declared = qFromBigEndian<quint32>(block.constData());
    if (declared > MaxReplySize) {
        if (detail)
            *detail = declared;
        return ReplyResult::TooLarge;
    }
    QByteArray text = qUncompress(block);
    // An empty result is accepted only when the declared size is 0.
    if (text.isEmpty() && declared != 0)
        return ReplyResult::NotCompressed;
    reply = text;
    return ReplyResult::Ok;
}

} // namespace ConfigLinkProtocol
