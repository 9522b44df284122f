#pragma once

#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QGroupBox;
class QTabWidget;

// The settings menu of a wind instrument element: ten switches of what the
// element draws (its own settings) and six value sources shared by every
// wind instrument ("WindInstrument" globals).
class WindMenu : public QWidget
{
    Q_OBJECT
public:
    WindMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent = nullptr);

signals:
    void SettingChanged();

private slots:
    void writeElement(QString name, QVariant value);
    void changeOVTWA(bool on);
    void changeOVTWS(bool on);
    void changeOVAWA(bool on);
    void changeOVAWS(bool on);
    void changeOVOPTTWA(bool on);
    void changeOVAWARAW(bool on);
    void openValueSelectionTWA();
    void openValueSelectionTWS();
    void openValueSelectionAWA();
    void openValueSelectionAWS();
    void openValueSelectionOPT_TWA();
    void openValueSelectionAWA_RAW();
    void openValueSelection(QString name);
    void selectValue(int DataID);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void writeGlobal(const QString &name, const QVariant &value);

    QGroupBox *m_showPage;
    QGroupBox *m_sourcePage;
    QTabWidget *m_tabs;
    int m_monitorNr;
    int m_presetNr;
    int m_elementNr;
    int m_pendingSource = 0;
};
