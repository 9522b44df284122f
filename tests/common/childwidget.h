#pragma once

#include <QDebug>
#include <QObject>

// The descendant of that type and object name, or null (and a log line
// naming it, so that a renamed widget shows in the test's output).
template<typename T>
T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}
