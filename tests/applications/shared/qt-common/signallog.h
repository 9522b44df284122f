#pragma once

#include "configmanager.h"

#include <QObject>
#include <QStringList>

// Records a ConfigManager's signals by name, in order. A signal that comes
// while inCall is set (around an exchange a test runs) is marked, so that a
// test sees when a notification was not held back until the call returned.
class SignalLog : public QObject
{
public:
    static inline bool inCall = false;

    SignalLog() = default;
    explicit SignalLog(ConfigManager *manager) { attach(manager); }

    void attach(ConfigManager *manager)
    {
        add(manager, &ConfigManager::connectionToServer, "connectionToServer");
        add(manager, &ConfigManager::connectionToServerLost, "connectionToServerLost");
        add(manager, &ConfigManager::serverProtocolMismatch, "serverProtocolMismatch");
        add(manager, &ConfigManager::configurationReload, "configurationReload");
        add(manager, &ConfigManager::backlightReload, "backlightReload");
        add(manager, &ConfigManager::screenModeReload, "screenModeReload");
        add(manager, &ConfigManager::eventReload, "eventReload");
    }

    QStringList names;

private:
    void add(ConfigManager *manager, void (ConfigManager::*signal)(), const char *name)
    {
        connect(manager, signal, this, [this, name] {
            names << (inCall ? QStringLiteral("during call: ") : QString()) + QLatin1String(name);
        });
    }
};
