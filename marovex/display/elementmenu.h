#pragma once

#include <QVariantMap>
#include <QWidget>

// The settings panel of one dashboard element: holds the settings menu of the
// element's type and passes its change notices on as SettingsChanged().
class ElementMenu : public QWidget
{
    Q_OBJECT
public:
    ElementMenu(const QString &elementType, int monitorNr, int presetNr, int elementNr, const QVariantMap &settings,
                QWidget *parent = nullptr);


signals:
    void SettingsChanged();
};
