#pragma once

#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QString>
#include <QTest>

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

inline QQuickItem *findQuickItem(QQuickWidget *view, const QString &name)
{
    return findQuickItem(view ? view->rootObject() : nullptr, name);
}

// A left click on the item, at that fraction of its width, half its height.
inline void clickQuickItem(QQuickWidget *view, QQuickItem *item, qreal atX = 0.5)
{
    QVERIFY2(item, "no such item");
    const QPointF point = item->mapToScene(QPointF(item->width() * atX, item->height() / 2));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, point.toPoint());
}

// A left click on a button of a pop-up (in the window's overlay, no child
// of the document's items), once it shows and its opening has ended.
inline void clickPopupButton(QQuickWidget *view, const QString &name)
{
    QQuickItem *button = nullptr;
    QTRY_VERIFY((button = findQuickItem(view->quickWindow()->contentItem(), name)));
    QTRY_VERIFY(button->isVisible() && button->opacity() == 1.0);
    clickQuickItem(view, button);
}
