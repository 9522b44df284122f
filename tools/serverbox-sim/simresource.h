#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file the simulator carries in its resources (":/serverbox-sim/..."), or
// the fallback when it cannot be read.
inline QByteArray readSimResource(const QString &path, const QByteArray &fallback)
{
    Q_INIT_RESOURCE(serverboxsim);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    return file.readAll();
}
