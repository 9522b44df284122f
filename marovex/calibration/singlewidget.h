/*
 * Declares the boatspeed sensor panel, whose slots take the sensor choice, factor edits, raw
 * readings and button clicks.
 */
#pragma once

#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class SensorConfigComboBox2;
class rawDataClient;
class rawDataReader;

// The installation panel of one boatspeed sensor: the sensor, its factor with
// its raw reading, the factor run and the 3-D correction.
class SingleWidget : public QWidget
{
    Q_OBJECT
public:
    SingleWidget(const QVariantMap &config, rawDataClient *client, QWidget *parent);

    // These return the child widgets the constructor made, which this widget owns through Qt
    // parenting.
    SensorConfigComboBox2 *sensorChoice() const { return m_sensor; }
    QDoubleSpinBox *factorEditor() const { return m_factor; }
    QLabel *readingLabel() const { return m_reading; }
    QPushButton *runButton() const { return m_run; }
    QPushButton *correctionButton() const { return m_correction; }
    QCheckBox *enable3D() const { return m_enable3D; }

public slots:
    void HCorr();
    void FCorr();
    void refreshFactors();
    void updateFactor(double value);
    void toggle3D(bool);
    void newValueReceived(double val);

private:
    QDoubleSpinBox *m_factor;
    QLabel *m_reading;
    QCheckBox *m_enable3D;
    SensorConfigComboBox2 *m_sensor;
    QPushButton *m_run;
    QPushButton *m_correction;
    rawDataReader *m_reader;
    // True only when the current sensor's factor came from the server. It gates factor writes and
    // decides whether the reader follows the sensor.
    bool m_factorRead = false;
};
