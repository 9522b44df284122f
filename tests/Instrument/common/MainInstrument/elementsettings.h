#pragma once

#include <QVariantMap>

#include <initializer_list>
#include <utility>

// An element's settings written as a list of key and value pairs.
inline QVariantMap settings(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap map;
    for (const auto &entry : entries)
        map.insert(QString::fromLatin1(entry.first), entry.second);
    return map;
}
