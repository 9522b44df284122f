#pragma once

#include <QString>
#include <QUrl>

// The installation settings of the update services, each read in this one
// place with its default.
namespace UpdateSettings {

// Group "FTP" key "password": the password of the user "ftp" of the FTP
// service of the server box and the devices.
QString ftpPassword();
// Group "Network" key "FtpPort": the port of that FTP service (21).
quint16 ftpPort();
// Group "Network" key "HttpPort": the port of the server box's web server (80).
quint16 httpPort();
// Group "Update" key "cloudHost": the host of the update cloud, optionally
// with ":port". No host is built in.
QString cloudHost();
// Group "Update" key "releaseNotesHost": the host of the release-notes page.
QString releaseNotesHost();

// "https://" + host, or an invalid URL (with a log line) when the host is
// empty, names another scheme or does not parse.
QUrl httpsBase(const QString &host, const char *what);

} // namespace UpdateSettings
