#pragma once

#include "maininstrumentresources.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>

// The instrument root in a widget, as the instrument view shows it, for tests
// that look at the pixels of a face (the offscreen platform grabs widgets,
// not windows).
class WidgetHost
{
public:
    explicit WidgetHost(const QSize &size)
    {
        initMainInstrumentResources();
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
        m_widget.setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_widget.setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
        m_widget.resize(size);
        m_widget.show();
    }

    QQmlEngine *engine() { return m_widget.engine(); }
    QQuickItem *root() { return m_widget.rootObject(); }
    QImage grab(const QColor &background)
    {
        m_widget.setClearColor(background);
        return m_widget.grabFramebuffer();
    }

private:
    QQuickWidget m_widget;
};
