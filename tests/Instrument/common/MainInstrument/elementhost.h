#pragma once

#include "abstractelement.h"
#include "backgroundmode.h"
#include "maininstrumentresources.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

// The instrument root (qrc:/QML/instrument.qml) in a window of its own, so
// that element faces can be created in its context without a whole view.
class ElementHost
{
public:
    ElementHost()
    {
        initMainInstrumentResources();
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
        m_view.resize(640, 480);
    }

    QQmlEngine *engine() { return m_view.engine(); }
    QQuickItem *root() { return m_view.rootObject(); }
    QQuickView &view() { return m_view; }

    // Makes the element's item on the root, places it at (0, 0) in the size,
    // shows (or hides) it, configures it and applies the display mode, as a
    // view's build does. False when the face could not be made.
    bool place(AbstractElement &element, const ElementConfig &config, const QSize &size, bool visible = true,
               int mode = Night)
    {
        element.createItem(engine(), root());
        if (!element.item())
            return false;
        element.setGeometry(0, 0, size.width(), size.height());
        element.item()->setParentItem(root());
        element.item()->setVisible(visible);
        element.configure(config, 1.0);
        element.setBackground(mode);
        return true;
    }

private:
    QQuickView m_view;
};
