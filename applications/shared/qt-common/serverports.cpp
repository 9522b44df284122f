#include "serverports.h"

#include <QDebug>
#include <QSettings>

namespace ServerPorts {

QString httpPortKey()
{
    return QStringLiteral("Network/HttpPort");
}

quint16 httpPort()
{
    const QVariant value = QSettings().value(httpPortKey());
    if (!value.isValid())
        return defaultHttpPort;
    bool ok = false;
    const int port = value.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        qWarning().noquote() << QStringLiteral("Setting \"%1\" is no port: \"%2\"; using %3")
                                    .arg(httpPortKey(), value.toString())
                                    .arg(defaultHttpPort);
        return defaultHttpPort;
    }
    return static_cast<quint16>(port);
}

} // namespace ServerPorts
