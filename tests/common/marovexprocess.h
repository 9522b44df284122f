#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The built program as scripts/run starts it, for the suites that run it:
// headless, with its settings ("config/Veltora/Marovex.conf"), data
// ("data/Veltora/Marovex") and cache in folders of home, nothing of the user's.
namespace MarovexProcess {

inline QString configFolder(const QString &home)
{
    return home + QStringLiteral("/config");
}

inline QString dataFolder(const QString &home)
{
    return home + QStringLiteral("/data");
}

inline QProcessEnvironment environment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder(home));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder(home));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    return environment;
}

inline void start(QProcess &process, const QString &program, const QString &home, const QStringList &arguments = {})
{
    process.setProcessEnvironment(environment(home));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
}

// Asks the program to end, and ends it when it does not.
inline void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace MarovexProcess
