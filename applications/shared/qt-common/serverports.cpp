/*
 * Reads the server ports from QSettings and falls back to the compiled defaults when a setting is
 * missing or is not a port. Each read opens a fresh QSettings, so a changed setting takes effect
 * on the next call.
 */
#include "serverports.h"

#include <QDebug>
#include <QSettings>

namespace ServerPorts {

namespace {

quint16 port(const QString &key, quint16 fallback)
{
    const QVariant value = QSettings().value(key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const int port = value.toInt(&ok);
    // "8080" is accepted; "0", "70000" or "http" log a warning and give the fallback.
    if (!ok || port < 1 || port > 65535) {
        qWarning().noquote() << QStringLiteral("Setting \"%1\" is no port: \"%2\"; using %3")
                                    .arg(key, value.toString())
                                    .arg(fallback);
        return fallback;
    }
    return static_cast<quint16>(port);
}

} // namespace

QString httpPortKey()
{
    return QStringLiteral("Network/HttpPort");
}

quint16 httpPort()
{
    return port(httpPortKey(), defaultHttpPort);
}

QString ftpPortKey()
{
    return QStringLiteral("Network/FtpPort");
}

quint16 ftpPort()
{
    return port(ftpPortKey(), defaultFtpPort);
}

} // namespace ServerPorts
