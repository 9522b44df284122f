#pragma once

#include "valuerequest.h"

#include <QWidget>

class LiveLines;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class SensorConfigComboBox2;

// The page "attitude": the attitude sensor with its heel, trim and azimuth
// offsets and, where the server compensates motion, the rate gyro and the
// delay of the motion correction; with the live attitude values.
class AttitudeCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit AttitudeCalibration(QWidget *parent);

    SensorConfigComboBox2 *sensor() const { return m_sensor; }
    SensorConfigComboBox2 *gyro() const { return m_gyro; }
    QDoubleSpinBox *heel() const { return m_heel; }
    QDoubleSpinBox *trim() const { return m_trim; }
    QDoubleSpinBox *azimuth() const { return m_azimuth; }
    QSpinBox *delay() const { return m_delay; }
    QPushButton *headingOffsetButton() const { return m_useHeading; }
    // Why "Use Heading Offset" left the azimuth alone (empty when it did not).
    QLabel *azimuthNote() const { return m_azimuthNote; }
    LiveLines *live() const { return m_live; }

public slots:
    void readData(Response res);
    void refreshOffsets(int sensor);
    void updateHeeling(double value);
    void updateTrim(double value);
    void updateDelay(int value);
    void writeAzimuth(double value);
    void AzimuthClicked();

private:
    SensorConfigComboBox2 *m_sensor = nullptr;
    SensorConfigComboBox2 *m_gyro = nullptr;
    QDoubleSpinBox *m_heel;
    QDoubleSpinBox *m_trim;
    QDoubleSpinBox *m_azimuth;
    QSpinBox *m_delay;
    QPushButton *m_useHeading;
    QLabel *m_azimuthNote;
    LiveLines *m_live = nullptr;
};
