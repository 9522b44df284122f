#pragma once

#include "udphbclient.h"

// The discovery client's times, five times faster than the network's; its
// addresses and ports as the network has them.
inline udpHBClient::Settings fastUdpHbSettings()
{
    udpHBClient::Settings settings;
    settings.tickMs = 200;
    settings.requestIntervalMs = 800;
    settings.pollAfterMs = 800;
    settings.removeAfterMs = 1400;
    settings.renewAfterMs = 1600;
    settings.multipleServersMs = 500;
    return settings;
}
