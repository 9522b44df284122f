#pragma once

#include "elementconfig.h"

#include <QObject>
#include <QString>

class QQmlEngine;
class QQuickItem;

// Base of every instrument element. An element owns one Qt Quick item made
// from its QML face and is driven by the instrument view only through the
// virtual operations below, in this order: createItem, configure, updateFont,
// setBackground, setGeometry. Elements talk to their faces only by writing
// named properties of the face's root item.
class AbstractElement : public QObject
{
    Q_OBJECT
public:
    AbstractElement(const QString &qmlFile, QObject *parent = nullptr);
    ~AbstractElement() override;

    // Builds the item from the face, in the QML context of the view's root
    // item. Does nothing when the item exists; leaves it null (with a warning
    // listing the QML errors) when the face cannot be loaded.
    virtual void createItem(QQmlEngine *engine, QQuickItem *root);
    // Applies the settings of one layout position and adds the element's value
    // requests to its live-value channel; textSizeFactor scales its texts.
    virtual void configure(const ElementConfig &config, double textSizeFactor) = 0;
    // Tells the face that the user font changed.
    virtual void updateFont();
    // Applies a display mode (a Background value, or NoBackground).
    virtual void setBackground(int mode);
    // Places the item in view coordinates.
    virtual void setGeometry(int x, int y, int width, int height);

    QQuickItem *item() const { return m_item; }
    QString qmlFile() const { return m_qmlFile; }
    const ElementConfig &config() const { return m_config; }
    int background() const { return m_background; }
    bool monochrome() const { return m_monochrome; }

protected:
    // Writes a property of the face's root item; nothing without an item.
    void setFaceProperty(const char *name, const QVariant &value);

    QQuickItem *m_item = nullptr;
    QString m_qmlFile;
    ElementConfig m_config;
    int m_background;
    bool m_monochrome = false;
};

// Overlays the server's settings on an option map: every key of `options` that
// `config` also holds takes the value from `config`; no key is added.
void mergeOptions(QVariantMap &options, const ElementConfig &config);
