#pragma once

#include "logcapture.h"

#include <QDebug>
#include <QStringList>
#include <QVariant>

// Writes the signals a test follows into the Qt log, so that one LogCapture
// shows them in order with the log lines of the code under test.
namespace SignalTrace {

inline QString variantText(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("invalid");
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
}

inline void trace(const QString &line)
{
    qDebug().noquote() << QStringLiteral("signal ") + line;
}

// The traced signals and the lines beginning with one of the prefixes, in order.
inline QStringList lines(const LogCapture &log, const QStringList &prefixes = {})
{
    QStringList result;
    for (const QString &line : log.lines()) {
        if (line.startsWith(QStringLiteral("signal ")))
            result << line.mid(7);
        for (const QString &prefix : prefixes) {
            if (line.startsWith(prefix))
                result << line;
        }
    }
    return result;
}

} // namespace SignalTrace
