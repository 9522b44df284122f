#pragma once

#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class SensorConfigComboBox2;
class rawDataClient;

// The installation panel of a port and a starboard boatspeed sensor (switched
// by wind angle or by heel): both sensors and their factors, the factor run
// and the 3-D correction.
class DualWidget : public QWidget
{
    Q_OBJECT
public:
    DualWidget(const QVariantMap &config, rawDataClient *client, QWidget *parent);

    SensorConfigComboBox2 *portChoice() const { return m_port; }
    SensorConfigComboBox2 *starboardChoice() const { return m_starboard; }
    QDoubleSpinBox *portFactor() const { return m_portFactor; }
    QDoubleSpinBox *starboardFactor() const { return m_starboardFactor; }
    QPushButton *runButton() const { return m_run; }
    QPushButton *correctionButton() const { return m_correction; }
    QCheckBox *enable3D() const { return m_enable3D; }

    // Follows the choice of the other port-starboard panel, which wrote it.
    void followPort(int sensorId);
    void followStarboard(int sensorId);

public slots:
    void HCorr();
    void FCorr();
    void updatePortFactor(double value);
    void updateSBoardFactor(double value);
    void refreshPortFactors();
    void refreshSBoardFactors();
    void toggle3D(bool);

private:
    void enableRun();

    QDoubleSpinBox *m_portFactor;
    QDoubleSpinBox *m_starboardFactor;
    QCheckBox *m_enable3D;
    QPushButton *m_run;
    QPushButton *m_correction;
    SensorConfigComboBox2 *m_port = nullptr;
    SensorConfigComboBox2 *m_starboard = nullptr;
    bool m_portRead = false;
    bool m_starboardRead = false;
};
