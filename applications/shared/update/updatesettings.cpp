#include "updatesettings.h"

#include <QDebug>
#include <QSettings>

namespace UpdateSettings {

namespace {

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

QUrl httpsBase(const QString &host, const char *what)
{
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
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || authority.contains(QLatin1Char('/'))) {
        qWarning().noquote() << "UpdateSettings: the" << what << "host is not usable:" << authority;
        return QUrl();
    }
    url.setPath(QStringLiteral("/"));
    return url;
}

} // namespace UpdateSettings
