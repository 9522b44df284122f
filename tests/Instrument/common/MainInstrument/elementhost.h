#pragma once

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

private:
    QQuickView m_view;
};
