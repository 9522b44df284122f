#pragma once

#include "configmanager.h"

#include <QHostAddress>
#include <QSignalSpy>

#include <memory>

// Makes the program's configuration link to the server box at that address,
// as the main window does, and waits for it: false when it is not up within
// the time (the link is kept either way).
inline bool connectConfigLink(std::unique_ptr<ConfigManager> &link, const QHostAddress &address,
                              int timeoutMs = 10000)
{
    link = std::make_unique<ConfigManager>();
    QSignalSpy up(link.get(), &ConfigManager::connectionToServer);
    ConfigManager::setServerAddress(address);
    return up.wait(timeoutMs);
}
