#pragma once

#include <QQuickItem>

// The root item of a dashboard (qrc:/QML/instrument.qml). Its mouse area
// raises the signals with the point in root coordinates; the view connects to
// them.
class InstrumentRoot : public QQuickItem
{
    Q_OBJECT
public:
    using QQuickItem::QQuickItem;

signals:
    void clicked(int x, int y);
    void pressAndHold(int x, int y);
};
