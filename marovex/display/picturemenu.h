#pragma once

#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QTabWidget;

// The settings menu of a picture element: the picture's file name or address
// and whether it is stretched to the element's area.
class PictureMenu : public QWidget
{
    Q_OBJECT
public:
    PictureMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent = nullptr);

signals:
    void SettingChanged();

private slots:
    void writeElement(QString name, QVariant value);
    void openDialog();
    void Reload();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_monitorNr;
    int m_presetNr;
    int m_elementNr;
    QVariantMap m_settings;
    QString m_source;
    QTabWidget *m_tabs;
    QLabel *m_sourceLabel;
};
