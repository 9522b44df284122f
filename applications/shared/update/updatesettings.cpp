/*
 * Reads the update services' settings and prepares requests to the update cloud. A request whose
 * HTTPS origin matches the configured cloud or release-notes host gets the configured PEM
 * certificates added to the system's authorities, and its redirects are switched to user
 * verification. get() sends such a request and judges each redirect, following only those on the
 * same origin and aborting the rest. httpsBase() turns a configured host into the origin URL that
 * the trust check compares with. Each call reads the settings afresh, so a change applies from the
 * next request.
 */
#include "updatesettings.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace UpdateSettings {

namespace {

// Each call opens the application's default QSettings; the value, or the fallback for a missing
// key, comes back trimmed, so " host " reads as "host".
QString text(const char *group, const char *key, const QString &fallback = QString())
{
    QSettings settings;
    settings.beginGroup(QLatin1String(group));
    return settings.value(QLatin1String(key), fallback).toString().trimmed();
}

} // namespace

QString ftpPassword()
{
    // The devices' own password, the default of the setting.
    return text("FTP", "password", QStringLiteral("jxq"));
}

QString cloudHost()
{
    return text("Update", "cloudHost");
}

QString releaseNotesHost()
{
    return text("Update", "releaseNotesHost");
}

QString cloudCertificate()
{
    return text("Update", "cloudCertificate");
}

void trustCloudCertificate(QNetworkRequest &request)
{
    const QString path = cloudCertificate();
    const QUrl url = request.url();
    // Without a configured file, or on plain HTTP, the request is left as it is and trusts the
    // system's authorities alone.
    if (path.isEmpty() || url.scheme() != QLatin1String("https"))
        return;
    const auto isOrigin = [&url](const QString &host, const char *what) {
        const QUrl base = httpsBase(host, what);
        return base.isValid() && base.host() == url.host() && base.port(443) == url.port(443);
    };
    // An unset host gives an invalid base and never matches, so only a configured origin gains the
    // extra trust.
    if (!isOrigin(cloudHost(), "update cloud") && !isOrigin(releaseNotesHost(), "release notes"))
        return;
    // On a read failure or an empty file the request stays unchanged; it is still sent, with the
    // system's authorities alone.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "UpdateSettings: the update cloud's certificate cannot be read:" << path << "-"
                             << file.errorString();
        return;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty()) {
        qWarning().noquote() << "UpdateSettings: the update cloud's certificate file holds no PEM certificate:"
                             << path;
        return;
    }
    // Setting the authorities ends the loading of the system's on demand:
    // they are taken along here.
    QSslConfiguration configuration = request.sslConfiguration();
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + certificates);
    request.setSslConfiguration(configuration);
    // A redirect keeps the request's configuration: it may not take the
    // trust to another origin. Qt's own check (SameOriginRedirectPolicy)
    // takes the ports as written, "host" and "host:443" as two origins:
    // judgeRedirects() judges them instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

namespace {

// Why target is not on the origin of from; empty when it is.
QString otherOrigin(const QUrl &from, const QUrl &target)
{
    const QString https = QStringLiteral("https");
    // A redirect from HTTPS to HTTP on the same host is refused too.
    if (from.scheme() != https || target.scheme() != https)
        return QStringLiteral("not HTTPS");
    if (target.host().isEmpty() || target.host() != from.host())
        return QStringLiteral("another host");
    // HTTPS's own port named or not.
    if (target.port(443) != from.port(443))
        return QStringLiteral("another port");
    // Credentials in the target refuse it even on the same host and port.
    if (!target.userInfo().isEmpty())
        return QStringLiteral("user information in it");
    return QString();
}

// Follows or refuses each redirect of a trusted request (see get()).
void judgeRedirects(QNetworkReply *reply, const std::function<void()> &refused)
{
    // Only requests that trustCloudCertificate() switched to user verification get a handler; the
    // redirects of the others stay with Qt's policy.
    const QNetworkRequest request = reply->request();
    if (request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt()
        != QNetworkRequest::UserVerifiedRedirectPolicy)
        return;
    const QUrl origin = request.url();
    // The reply is the connection's context, so the handler goes with the reply; origin is
    // captured by value.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin, refused](const QUrl &target) {
        const QString other = otherOrigin(origin, target);
        if (other.isEmpty()) {
            reply->redirectAllowed();
            return;
        }
        qWarning().noquote() << "UpdateSettings: refused a redirect of"
                             << origin.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString() << "to"
                             << target.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString()
                             << "- another origin:" << other;
        // The caller's callback runs before abort(), so the caller can record the cause before the
        // aborted reply reports its error.
        if (refused)
            refused();
        reply->abort();
    });
}

} // namespace

// The request is taken by value, so the caller's copy keeps its own configuration and attributes.
QNetworkReply *get(QNetworkAccessManager *manager, QNetworkRequest request, const std::function<void()> &refused)
{
    trustCloudCertificate(request);
    QNetworkReply *reply = manager->get(request);
    judgeRedirects(reply, refused);
    return reply;
}

QUrl httpsBase(const QString &host, const char *what)
{
    // An empty host gives an invalid URL without a log line.
    if (host.isEmpty())
        return QUrl();
    QString authority = host;
    const int schemeEnd = authority.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0) {
        if (authority.left(schemeEnd).compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            qWarning().noquote() << "UpdateSettings: the" << what << "host must be reached over HTTPS, refused:"
                                 << authority.left(schemeEnd);
            return QUrl();
        }
        authority = authority.mid(schemeEnd + 3);
    }
    while (authority.endsWith(QLatin1Char('/')))
        authority.chop(1);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(authority, QUrl::StrictMode);
    // A path such as "host/api", user information or an empty host makes the setting unusable.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || authority.contains(QLatin1Char('/'))) {
        qWarning().noquote() << "UpdateSettings: the" << what << "host is not usable:" << authority;
        return QUrl();
    }
    // HTTPS's own port in one form: not named.
    if (url.port() == 443)
        url.setPort(-1);
    // With 443 dropped above, "host:443" and "host" give the same base; the path "/" makes it the
    // root of the origin.
    url.setPath(QStringLiteral("/"));
    return url;
}

} // namespace UpdateSettings
