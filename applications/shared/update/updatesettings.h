#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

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

// Group "Update" key "cloudCertificate": a PEM file of certificates that
// the update cloud's host may present besides those signed by the system's
// authorities (an update cloud of one's own, such as the simulator's). Empty:
// the system's authorities alone.
QString cloudCertificate();
// Makes a request to the update cloud or the release notes trust the
// certificates of cloudCertificate() besides the system's authorities: only
// when its URL is HTTPS on the host and port of cloudHost() or
// releaseNotesHost(), and then with redirects kept on that origin, which the
// program judges (UserVerifiedRedirectPolicy: a redirect of a request sent
// otherwise than by get() below waits for ever). Every other request, and
// every other connection of the program, trusts the system's authorities
// alone. A file that cannot be read or holds no certificate is logged and
// adds nothing.
void trustCloudCertificate(QNetworkRequest &request);
// Sends the request, its own attributes set, as trustCloudCertificate()
// makes it. A redirect of a trusted request is followed on the request's
// origin (HTTPS on the same host and port, HTTPS's own port 443 named or not,
// no user information); any other is refused with a log line, calling
// refused (for the caller's error, InsecureRedirectError) before the reply
// is aborted. Other requests' redirects Qt judges.
QNetworkReply *get(QNetworkAccessManager *manager, QNetworkRequest request,
                   const std::function<void()> &refused = {});

// "https://" + host, without the port when it is HTTPS's own (443), or an
// invalid URL (with a log line) when the host is empty, names another scheme
// or does not parse.
QUrl httpsBase(const QString &host, const char *what);

} // namespace UpdateSettings
