#pragma once

#include <QByteArray>

// Wire format of the configuration link (TCP 6151). Every frame is a marker
// byte, a big-endian 16-bit payload length (the 4-byte header not counted), a
// command byte and the payload.
namespace ConfigLinkProtocol {

constexpr quint16 Port = 6151;
constexpr int HeaderSize = 4;
constexpr int MaxPayload = 0xFFFF;

// Markers
constexpr quint8 RequestMarker = 0xA5; // a client request and the server's response to it
constexpr quint8 NotificationMarker = 0xA4; // a notification started by the server
constexpr quint8 OldServerMarker = 0x00; // responses of servers before protocol 5

// Client commands
constexpr quint8 CheckVersion = 0xA6;
constexpr quint8 Register = 0xA7;
constexpr quint8 JsonRpc = 0x5C;

// Server notifications
constexpr quint8 ReloadConfiguration = 0x80;
constexpr quint8 ReloadBacklight = 0x81;
constexpr quint8 ChangeScreenMode = 0x82;
constexpr quint8 ReloadEvents = 0x83;

// The version check's answer: this value, then the protocol version.
constexpr qint16 VersionMagic = 1234;
constexpr qint16 ProtocolVersion = 6;

// The largest uncompressed size a JSON-RPC reply may declare. A frame holds at
// most 64 KiB of zlib data, which cannot inflate to much more than 64 MiB.
constexpr quint32 MaxReplySize = 64u * 1024u * 1024u;

struct FrameHeader
{
    quint8 marker = 0;
    quint16 length = 0;
    quint8 command = 0;
};

// Reads the header at the start of data, which must hold HeaderSize bytes.
FrameHeader parseHeader(const QByteArray &data);

// One whole frame. The payload must not be longer than MaxPayload.
QByteArray encodeFrame(quint8 marker, quint8 command, const QByteArray &payload = QByteArray());

// Takes the first frame off the front of a stream buffer when it is whole and
// begins with the expected marker. Incomplete and WrongMarker leave the
// buffer as it was.
enum class TakeResult { Incomplete, Taken, WrongMarker };
TakeResult takeFrame(QByteArray &buffer, quint8 expectedMarker, FrameHeader &header, QByteArray &payload);

// The payload of a JSON-RPC response: a QDataStream byte array holding the
// qCompress'ed reply text (its first four bytes the uncompressed size, big-
// endian), or an empty array for an empty reply.
enum class ReplyResult {
    Ok,
    Unreadable, // not a byte array: the stream is out of step
    TooShort, // fewer than the four size bytes
    TooLarge, // declares more than MaxReplySize
    NotCompressed, // qUncompress failed
};
// detail, when given, gets the block's size (TooShort) or the declared size
// (TooLarge).
ReplyResult decodeRpcReply(const QByteArray &payload, QByteArray &reply, quint32 *detail = nullptr);

} // namespace ConfigLinkProtocol
