/*
 * Turns the media entries of picture and video settings into URLs to load. Encoder channel names
 * become rtsp URLs on the encoder address kept in QSettings. Entries containing "://" pass only as
 * http, https or rtsp URLs with a host, and anything else is a file name served over HTTP below
 * "/media/". A refused entry gives the empty URL, and log lines go through mediaEntryForLog so
 * that user info is not written.
 */
#include "mediaentries.h"

#include "serverports.h"

#include <QDebug>
#include <QSettings>
#include <QStringList>

namespace {

const QString encoderSetting = QStringLiteral("Video/EncoderAddress");
const QString channelPrefix = QStringLiteral("Q7424-R Channel ");
// 554 is the standard RTSP port.
constexpr int encoderPort = 554;
constexpr int channelCount = 4;

// A URL entry, or the empty URL (logged) when it is not one to use.
QUrl urlEntry(const QString &entry)
{
    const QUrl url(entry, QUrl::TolerantMode);
    if (isAllowedMediaUrl(url))
        return url;
    qWarning().noquote() << "Media entry refused (only http, https and rtsp URLs are used):"
                         << mediaEntryForLog(entry);
    return QUrl();
}

QUrl fileEntry(const QString &entry, const QHostAddress &server)
{
    const QUrl url = mediaFileUrl(server, entry);
    if (url.isEmpty())
        qWarning().noquote() << "Media entry refused (not a file name):" << mediaEntryForLog(entry);
    return url;
}

} // namespace

QString videoEncoderAddress()
{
    return QSettings().value(encoderSetting).toString().trimmed();
}

void setVideoEncoderAddress(const QString &address)
{
    QSettings settings;
    // An empty address removes the setting, so videoEncoderAddress reads it back as empty.
    if (address.isEmpty())
        settings.remove(encoderSetting);
    else
        settings.setValue(encoderSetting, address);
}

QUrl encoderChannelUrl(const QString &encoderAddress, int channel)
{
    QUrl url;
    url.setScheme(QStringLiteral("rtsp"));
    // An IPv6 address gets its brackets from QUrl.
    url.setHost(encoderAddress, QUrl::StrictMode);
    if (encoderAddress.isEmpty() || url.host().isEmpty() || !url.isValid())
        return QUrl();
    url.setPort(encoderPort);
    url.setPath(QStringLiteral("/axis-media/media.amp"));
    url.setQuery(QStringLiteral("videocodec=h264&camera=%1").arg(channel));
    return url;
}

QUrl mediaFileUrl(const QHostAddress &server, const QString &fileName)
{
    // "." and ".." encode to themselves and would name the media folder or its parent rather than
    // a file.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(server.toString());
    // The port is written only when it differs from the default HTTP port.
    if (const quint16 port = ServerPorts::httpPort(); port != ServerPorts::defaultHttpPort)
        url.setPort(port);
    // Every character but letters, digits and "-._~" is encoded, "/" among
    // them: the name stays one segment below "/media/".
    url.setPath(QStringLiteral("/media/") + QString::fromLatin1(QUrl::toPercentEncoding(fileName)),
                QUrl::TolerantMode);
    return url;
}

QString mediaEntryForLog(const QString &entry)
{
    const QUrl url(entry);
    if (url.isValid() && !url.userInfo().isEmpty())
        return url.adjusted(QUrl::RemoveUserInfo).toString();
    // Without parsable user info, everything before the last "@" is cut, so "name@host/x" is
    // logged as "...@host/x".
    const int at = entry.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? entry : QStringLiteral("...") + entry.mid(at);
}

bool isAllowedMediaUrl(const QUrl &url)
{
    static const QStringList schemes {QStringLiteral("http"), QStringLiteral("https"),
                                      QStringLiteral("rtsp")};
    return url.isValid() && schemes.contains(url.scheme()) && !url.host().isEmpty();
}

QUrl resolveVideoEntry(const QString &entry, const QString &encoderAddress, const QHostAddress &server)
{
    // Only channels 1 to 4 are matched; a fifth channel name falls through to the file-name case.
    for (int channel = 1; channel <= channelCount; ++channel) {
        if (entry != channelPrefix + QString::number(channel))
            continue;
        const QUrl url = encoderChannelUrl(encoderAddress, channel);
        if (url.isEmpty())
            qWarning().noquote() << "Video: no usable encoder address (setting" << encoderSetting << "is"
                                 << (encoderAddress.isEmpty() ? QStringLiteral("not set") : encoderAddress)
                                 << ") for" << entry;
        return url;
    }
    if (entry.contains(QLatin1String("://")))
        return urlEntry(entry);
    return fileEntry(entry, server);
}

QUrl resolvePictureEntry(const QString &entry, const QHostAddress &server)
{
    // The two fixed names map to server files without going through fileEntry's refusal log.
    if (entry == QLatin1String("Boat Image"))
        return mediaFileUrl(server, QStringLiteral("boat.png"));
    if (entry == QLatin1String("Standby Image"))
        return mediaFileUrl(server, QStringLiteral("standby.png"));
    if (entry.contains(QLatin1String("://")))
        return urlEntry(entry);
    return fileEntry(entry, server);
}
