#pragma once

#include <QVariantMap>
#include <QWidget>

// The settings panel of one dashboard element: holds the settings menu of the
// element's type (a widget menu, or a settings page of the program's QML
// engine) and passes its change notices on as SettingsChanged(). A type
// without a menu, or a page that does not load, leaves the panel empty.
class ElementMenu : public QWidget
{
    Q_OBJECT
public:
    ElementMenu(const QString &elementType, int monitorNr, int presetNr, int elementNr, const QVariantMap &settings,
                QWidget *parent = nullptr);

signals:
    void SettingsChanged();
};
