#pragma once

#include <QString>
#include <QUrl>

// The installation settings of the update services, each read in this one
// place with its default.
namespace UpdateSettings {

// Group "FTP" key "password": the password of the user "ftp" of the FTP
// service of the server box and the devices.
QString ftpPassword();
// Group "Update" key "cloudHost": the host of the update cloud, optionally
// with ":port". No host is built in.
QString cloudHost();
// Group "Update" key "releaseNotesHost": the host of the release-notes page.
QString releaseNotesHost();

// "https://" + host, or an invalid URL (with a log line) when the host is
// empty, names another scheme or does not parse.
QUrl httpsBase(const QString &host, const char *what);

} // namespace UpdateSettings
