/*
 * Builds a QML point table page through MenuManager, hands it its properties, asks it to read and
 * pushes it.
 */
#include "pointtablepage.h"

#include "menumanager.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWidget>

QQuickWidget *openPointTablePage(const QString &path, const QVariantMap &properties)
{
    if (properties.value(QStringLiteral("sensorID")).toInt() < 1)
        return nullptr;
    MenuManager *menus = MenuManager::instance();
    QQuickWidget *page = menus->createQmlPage(path);
    QQuickItem *root = page ? page->rootObject() : nullptr;
    if (!root) {
        qWarning().noquote() << "PointTable: page" << path << "not loaded:" << (page ? page->errors() : QList<QQmlError>());
        delete page;
        return nullptr;
    }
    // The properties are set before read is invoked, so the page reads with its sensorID already
    // in place.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        root->setProperty(it.key().toLatin1().constData(), it.value());
    QMetaObject::invokeMethod(root, "read");
    menus->pushPage(page, path);
    return page;
}
