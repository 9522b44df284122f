#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>

// Wire format of device discovery: a one-byte request to UDP 4019 (multicast
// or unicast) and the heartbeat datagrams the devices answer with on 4020 and
// on the requesting socket. Multi-byte numbers are little-endian.
namespace HeartbeatProtocol {

constexpr quint16 RequestPort = 4019;
constexpr quint16 HeartbeatPort = 4020;
constexpr int MulticastTtl = 3;
constexpr char RequestByte = 0x00;
QHostAddress multicastGroup(); // 239.255.83.77

enum Kind : quint8 {
    KindDisplay = 0x00,
    KindDisplay2 = 0x20,
    KindEPaper = 0x50,
    KindTilo = 0x72,
    KindQ9 = 0xE4,
};

// Offsets of the fields; the detail part starts at DetailsOffset.
enum Offset {
    OffsetKind = 0,
    OffsetSerial = 1,
    SerialSize = 16,
    OffsetDetailsFlag = 17,
    HeaderSize = 18, // a datagram must be longer than HeaderSize - 1 to count
    OffsetFirmware = 18,
    FirmwareSize = 6,
    OffsetLight = 24,
    OffsetModelCode = 29,
    OffsetPort1Mode = 30,
    OffsetPort2Mode = 31,
    OffsetVoltage = 32,
    OffsetOrientation = 36,
    OffsetServerFlag = 37,
    OffsetSystemVersion = 38, // length byte, then the text
    MinDetailsSize = 40,
};

enum class ParseResult {
    TooShort, // 17 bytes or fewer: not a heartbeat at all
    HeaderOnly, // kind, serial and details flag; no detail part (short or flag 0)
    Complete, // header and detail part
    TextOutOfBounds, // detail part announced, but a version text (or its length) lies past the end
};

struct Heartbeat
{
    quint8 kind = 0;
    QString serial;
    bool detailsFlag = false;
    // Detail part, valid with ParseResult::Complete.
    QString firmwareVersion;
    double ambientLight = 0.0; // lux, negative read as 0, two decimals
    double supplyVoltage = 0.0; // volts, negative read as 0, two decimals
    qint8 modelCode = 0;
    qint8 port1Mode = 0;
    qint8 port2Mode = 0;
    bool landscape = false;
    bool server = false;
    QString systemVersion;
    QString applicationVersion;
};

// Parses a datagram without ever reading past its end. *heartbeat is filled as
// far as the result says.
ParseResult parse(const QByteArray &datagram, Heartbeat *heartbeat);

// A reading as the client keeps it: negative values become 0, the rest are
// rounded half away from zero to two decimals.
double roundReading(double value);

// Kind 0x00 heartbeats whose serial names these are not displays of this
// generation. The first two answer with short heartbeats (38 bytes or fewer)
// when they are displays of the older generation.
bool isForeignDisplaySerial(const QString &serial);
bool isOlderGenerationDisplay(const QString &serial, int datagramSize);

// What the client needs to know of a network interface to choose where to join
// the heartbeat group and where to send requests.
struct InterfaceInfo
{
    bool valid = false;
    QString humanReadableName;
    QNetworkInterface::InterfaceFlags flags;
    bool hasIpv4 = false; // the interface holds an IPv4 address entry

    static InterfaceInfo from(const QNetworkInterface &interface);
};

// Join on interfaces that are up, running, can multicast, are not loopback,
// have an IPv4 address and whose name does not begin with "virtual".
bool joinsGroupOn(const InterfaceInfo &interface);
// Send requests on interfaces that are up, can multicast, are not loopback
// and have an IPv4 address.
bool sendsRequestOn(const InterfaceInfo &interface);

} // namespace HeartbeatProtocol
