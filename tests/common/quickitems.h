#pragma once

#include <QQuickItem>
#include <QString>

// Finds an item by objectName along the visual tree: list delegates and
// repeated items are no QObject children of their view.
inline QQuickItem *findQuickItem(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findQuickItem(child, name))
            return found;
    }
    return nullptr;
}
