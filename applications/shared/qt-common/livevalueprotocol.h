#pragma once

#include "valuerequest.h"

#include <QByteArray>

// Wire format of the live-value channel (UDP 6150, little-endian).
namespace LiveValueProtocol {

constexpr quint16 Port = 6150;
constexpr int MaxRequests = 128;
constexpr int MaxDataSize = 40;

enum ValueType : quint8 { TypeDouble = 0, TypeText = 1, TypeIntegerText = 2 };

QByteArray encodeRequest(quint32 requestId, const QVector<ValueRequest> &requests);

enum class ReplyError {
    None,
    IdMismatch,    // request id differs: nothing parsed
    CountMismatch, // count differs from the requests held: nothing parsed
    DataIdMismatch, // walk stopped at a value whose data id differs
    SizeOutOfBounds, // walk stopped at a value larger than MaxDataSize
};

struct DecodedReply
{
    ReplyError error = ReplyError::None;
    quint32 receivedId = 0;
    int receivedCount = 0;
    int badSize = 0;                  // with SizeOutOfBounds
    QVector<int> unknownTypeIndexes;  // values skipped for an unknown type
    ResponseValues values;            // the values before any fault, in request order
};

// Parses one reply against the requests it answers. Never reads past the
// datagram: fields beyond its end read as zero.
DecodedReply decodeReply(const QByteArray &datagram, quint32 requestId,
                         const QVector<ValueRequest> &requests);

// Decimal integer text: optional leading white space and sign, digits up to the
// first other character, clamped to the int range; no digits give 0.
int parseIntegerText(const char *data, int size);

} // namespace LiveValueProtocol
