#pragma once

#include <QColor>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QTabWidget;

// The settings menu of the value and seven-segment elements: the shown value,
// its colour (the value's own configuration), inverted background, direction
// indicator (every "Value" element) and the value's description.
class ValueMenu : public QWidget
{
    Q_OBJECT
public:
    ValueMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent = nullptr);

signals:
    void SettingChanged();

public slots:
    void writeElement(QString key, QVariant value);
    void writeID(QString key, QString text);
    void selectValue(int valueid);
    void openValueSelection();
    void openColorSelection();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_valueId;
    int m_monitorNr;
    int m_presetNr;
    int m_elementNr;
    QColor m_color;
    QTabWidget *m_tabs;
};
