#pragma once

#include <QList>
#include <QQuickWidget>
#include <QString>

// The full-window list of the screens the server offers, on
// "qrc:/ScreenSelection.qml": a tap on a row reports that screen's serial, the
// "Muro mode" switch the new colour scheme. The rows (DataObject) become the
// selection's children: they live exactly as long as it shows them.
class ScreenSelection : public QQuickWidget
{
    Q_OBJECT
public:
    ScreenSelection(const QList<QObject *> &screens, bool muromode, QWidget *parent = nullptr);

signals:
    void ElementSelected(const QString &serial);
    void ModeChanged(bool muro);
};
