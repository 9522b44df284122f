/*
 * Decodes discovery heartbeats and decides which network interfaces take part in discovery. parse
 * reads the fixed header first. It reads the detail part only when the datagram is long enough and
 * flags details, and it checks both length-prefixed version texts against the size before filling
 * any detail field. InterfaceInfo::from reduces a QNetworkInterface to the few facts that
 * joinsGroupOn and sendsRequestOn test, so those rules can be checked on plain values.
 */
#include "heartbeatprotocol.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace HeartbeatProtocol {

namespace {

// Text of a zero-padded field: up to the first zero byte.
QByteArray paddedField(const char *data, int size)
{
    // A field without a zero byte uses its full size, for example all 16 serial bytes.
    const void *zero = std::memchr(data, 0, size_t(size));
    return QByteArray(data, zero ? int(static_cast<const char *>(zero) - data) : size);
}

} // namespace

QHostAddress multicastGroup()
{
    return QHostAddress(QStringLiteral("239.255.83.77"));
}

double roundReading(double value)
{
    // Example: 3.14159 becomes round(314.159) / 100 = 3.14, and -0.5 becomes 0.
    if (value < 0.0)
        return 0.0;
    return std::round(value * 100.0) / 100.0;
}

ParseResult parse(const QByteArray &datagram, Heartbeat *heartbeat)
{
    const int size = datagram.size();
    // Fewer than 18 bytes cannot hold the kind, the serial and the details flag.
    if (size < HeaderSize)
        return ParseResult::TooShort;

    const char *data = datagram.constData();
    const uchar *bytes = reinterpret_cast<const uchar *>(data);
    heartbeat->kind = bytes[OffsetKind];
    heartbeat->serial = QString::fromUtf8(paddedField(data + OffsetSerial, SerialSize));
    heartbeat->detailsFlag = bytes[OffsetDetailsFlag] != 0;
    // The header fields are already filled, so a caller can use them with HeaderOnly as well.
    // Datagrams of 40 bytes or more also cover the system length byte at 38.
    if (size < MinDetailsSize || !heartbeat->detailsFlag)
        return ParseResult::HeaderOnly;

    // Both version texts and the second one's length byte lie inside the datagram.
    const int systemLength = bytes[OffsetSystemVersion];
    // Example: a 5-byte system text puts the application length byte at 38 + 1 + 5 = 44. The
    // datagram then needs at least 45 bytes, and 45 plus the application length to hold that text.
    const int applicationLengthAt = OffsetSystemVersion + 1 + systemLength;
    if (applicationLengthAt + 1 > size)
        return ParseResult::TextOutOfBounds;
    const int applicationLength = bytes[applicationLengthAt];
    if (applicationLengthAt + 1 + applicationLength > size)
        return ParseResult::TextOutOfBounds;

    heartbeat->firmwareVersion = QString::fromUtf8(paddedField(data + OffsetFirmware, FirmwareSize));
    // The light reading is an 8-byte double at 24 and the voltage a 4-byte float at 32. Both end
    // by byte 36, inside the 40-byte minimum.
    heartbeat->ambientLight = roundReading(qFromLittleEndian<double>(bytes + OffsetLight));
    heartbeat->supplyVoltage = roundReading(double(qFromLittleEndian<float>(bytes + OffsetVoltage)));
    // These are signed bytes, so 0xFF reads as -1.
    heartbeat->modelCode = qint8(bytes[OffsetModelCode]);
    heartbeat->port1Mode = qint8(bytes[OffsetPort1Mode]);
    heartbeat->port2Mode = qint8(bytes[OffsetPort2Mode]);
    heartbeat->landscape = bytes[OffsetOrientation] != 0;
    heartbeat->server = bytes[OffsetServerFlag] != 0;
    // The version texts are decoded as Latin-1, while the serial and firmware are decoded as
    // UTF-8.
    heartbeat->systemVersion = QString::fromLatin1(data + OffsetSystemVersion + 1, systemLength);
    heartbeat->applicationVersion = QString::fromLatin1(data + applicationLengthAt + 1, applicationLength);
    return ParseResult::Complete;
}

bool isForeignDisplaySerial(const QString &serial)
{
    return serial.contains(QLatin1String("KR508")) || serial.contains(QLatin1String("ZA36"))
        || serial.contains(QLatin1String("VUNT"));
}

bool isOlderGenerationDisplay(const QString &serial, int datagramSize)
{
    // A datagram of 38 bytes or fewer is below MinDetailsSize, so parse can only give TooShort or
    // HeaderOnly for it.
    return (serial.contains(QLatin1String("KR508")) || serial.contains(QLatin1String("ZA36")))
        && datagramSize <= 38;
}

InterfaceInfo InterfaceInfo::from(const QNetworkInterface &interface)
{
    InterfaceInfo info;
    info.valid = interface.isValid();
    info.humanReadableName = interface.humanReadableName();
    info.flags = interface.flags();
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        // One IPv4 entry is enough. An interface with only IPv6 entries keeps hasIpv4 false and
        // fails both rules below.
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            info.hasIpv4 = true;
            break;
        }
    }
    return info;
}

namespace {

bool multicastCapable(const InterfaceInfo &interface)
{
    return interface.valid && interface.hasIpv4 && interface.flags.testFlag(QNetworkInterface::IsUp)
        && interface.flags.testFlag(QNetworkInterface::CanMulticast)
        && !interface.flags.testFlag(QNetworkInterface::IsLoopBack);
}

} // namespace

bool joinsGroupOn(const InterfaceInfo &interface)
{
    // Joining needs two more conditions than sending: the interface must be running, and its name
    // must not begin with "virtual" in any letter case.
    return multicastCapable(interface) && interface.flags.testFlag(QNetworkInterface::IsRunning)
        && !interface.humanReadableName.startsWith(QLatin1String("virtual"), Qt::CaseInsensitive);
}

bool sendsRequestOn(const InterfaceInfo &interface)
{
    return multicastCapable(interface);
}

} // namespace HeartbeatProtocol
