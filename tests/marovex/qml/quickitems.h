#pragma once

#include <QQuickItem>
#include <QQuickWidget>
#include <QtTest>

// The item of that objectName in the view's visual tree (list delegates are
// no QObject children of their view), breadth first.
inline QQuickItem *findQuickItem(QQuickWidget *view, const QString &name)
{
    QList<QQuickItem *> todo{view ? view->rootObject() : nullptr};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (!item)
            continue;
        if (item->objectName() == name)
            return item;
        todo += item->childItems();
    }
    return nullptr;
}

// A left click on the item, at that fraction of its width, half its height.
inline void clickQuickItem(QQuickWidget *view, QQuickItem *item, qreal atX = 0.5)
{
    QVERIFY2(item, "no such item");
    const QPointF point = item->mapToScene(QPointF(item->width() * atX, item->height() / 2));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, point.toPoint());
}
