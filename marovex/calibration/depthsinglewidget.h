#pragma once

#include <QWidget>

class QDoubleSpinBox;
class SensorConfigComboBox2;

// The panel of the single (or aft) depth sensor installation: the main depth
// sensor with its mounting offset, the draft and the water depth alarm, and
// the optional aft depth sensor with its offset, the rudder draft and the aft
// depth alarm. Every edit is written at once; refreshes write nothing.
class DepthSingleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DepthSingleWidget(QWidget *parent);

    SensorConfigComboBox2 *sensor() const { return m_sensor; }
    SensorConfigComboBox2 *aftSensor() const { return m_aftSensor; }
    QDoubleSpinBox *offset() const { return m_offset; }
    QDoubleSpinBox *draft() const { return m_draft; }
    QDoubleSpinBox *alarm() const { return m_alarm; }
    QDoubleSpinBox *aftOffset() const { return m_aftOffset; }
    QDoubleSpinBox *rudderDraft() const { return m_rudderDraft; }
    QDoubleSpinBox *aftAlarm() const { return m_aftAlarm; }

public slots:
    void updateOffset(double value);
    void writeDraft(double value);
    void writeAlarm(double value);
    void writeRudderDraft(double value);
    void writeRudderAlarm(double value);
    void updateAftOffset(double value);
    void refreshOffset();
    void refreshAftOffset();

private:
    SensorConfigComboBox2 *m_sensor = nullptr;
    SensorConfigComboBox2 *m_aftSensor = nullptr;
    QDoubleSpinBox *m_offset;
    QDoubleSpinBox *m_draft;
    QDoubleSpinBox *m_alarm;
    QDoubleSpinBox *m_aftOffset;
    QDoubleSpinBox *m_rudderDraft;
    QDoubleSpinBox *m_aftAlarm;
};
