#include "configlinkprotocol.h"

#include <QtEndian>

namespace ConfigLinkProtocol {

FrameHeader parseHeader(const QByteArray &data)
{
    FrameHeader header;
    if (data.size() < HeaderSize)
        return header;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    header.marker = bytes[0];
    header.length = qFromBigEndian<quint16>(bytes + 1);
    header.command = bytes[3];
    return header;
}

QByteArray encodeFrame(quint8 marker, quint8 command, const QByteArray &payload)
{
    Q_ASSERT(payload.size() <= MaxPayload);
    QByteArray frame(HeaderSize, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<uchar *>(frame.data());
    bytes[0] = marker;
    qToBigEndian<quint16>(quint16(payload.size()), bytes + 1);
    bytes[3] = command;
    frame.append(payload);
    return frame;
}

} // namespace ConfigLinkProtocol
