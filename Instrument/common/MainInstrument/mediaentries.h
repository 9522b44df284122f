#pragma once

#include <QHostAddress>
#include <QString>
#include <QUrl>

// Where the picture and video elements fetch what their settings name. An
// entry is a standard name (an encoder channel, a standard picture), a URL
// ("://" in it) or a file name in the server's media folder. Entries come
// from the server, so a URL is used as given only with the scheme http, https
// or rtsp, and a file name is percent-encoded into one path segment below
// "/media/". A refused entry gives the empty URL and a log line.

// The video encoder's address: a setting of the program ("Video/EncoderAddress"),
// empty until it is set.
QString videoEncoderAddress();
void setVideoEncoderAddress(const QString &address);

// "rtsp://<encoder>:554/axis-media/media.amp?videocodec=h264&camera=<channel>";
// empty for an address that is not a host name or IP address.
QUrl encoderChannelUrl(const QString &encoderAddress, int channel);

// "http://<server>/media/<file name, percent-encoded>", with the server's
// HTTP port (setting "Network/HttpPort") when it is not 80; empty for the
// names "." and "..", which are no files.
QUrl mediaFileUrl(const QHostAddress &server, const QString &fileName);

// The entry as a log line may name it: a URL without its user info, other
// text with "..." for what stands before its last "@" (a user's, perhaps).
QString mediaEntryForLog(const QString &entry);

// A URL entry is used unchanged when it parses and its scheme is http, https
// or rtsp with a host; anything else is refused.
bool isAllowedMediaUrl(const QUrl &url);

// "Q7424-R Channel 1" to "... Channel 4" (exact, letter case counts) are the
// encoder's channels; then URLs; any other entry is a media file.
QUrl resolveVideoEntry(const QString &entry, const QString &encoderAddress, const QHostAddress &server);

// "Boat Image" is "boat.png", "Standby Image" "standby.png" of the media
// folder (exact, letter case counts); then URLs; any other entry is a media
// file.
QUrl resolvePictureEntry(const QString &entry, const QHostAddress &server);
