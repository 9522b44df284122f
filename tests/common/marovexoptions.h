#pragma once

#include "marovex.h"
#include "marovextestmain.h"
#include "networkinfo.h"

#include <QHostAddress>

// Marovex's window as the suites run it: discovery on the suite's client
// address without multicast and with short ticks, a lost link that stays
// lost within a case, no successor program started, and a network state
// that only the case feeds.
inline Marovex::Options marovexTestOptions(const QHostAddress &client)
{
    Marovex::Options options;
    options.discovery.bindAddress = client;
    options.discovery.multicastGroup = QHostAddress();
    options.discovery.tickMs = 100;
    options.discovery.pollAfterMs = 300;
    options.link.retryIntervalMs = 60000;
    options.notifier.startDetached = [](const QString &, const QStringList &) { return false; };
    options.followSystemNetwork = false;
    return options;
}

// The network state a suite feeds the window (it does not follow the
// system's): a wired network.
inline void feedWiredNetwork(Marovex &window)
{
    NetworkInfo::Configuration ethernet;
    ethernet.bearer = NetworkInfo::Configuration::Bearer::Ethernet;
    ethernet.name = QStringLiteral("eth0");
    window.networkInfo()->evaluate({ethernet});
}

