#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>

// Whether this process runs in the network namespace that
// tests/common/run-in-netns makes: loopback and its veth pair (vt0 with
// 10.77.0.1, vt1) and no other interface. Only there may a test take a port
// that is the whole machine's (HTTPS's own, 443) or reach the network beyond
// loopback.
inline bool inTestNetworkNamespace()
{
    bool veth = false;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (interface.name() == QLatin1String("vt1"))
            continue;
        if (interface.name() != QLatin1String("vt0"))
            return false;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            veth = veth || entry.ip() == QHostAddress(QStringLiteral("10.77.0.1"));
    }
    return veth;
}
