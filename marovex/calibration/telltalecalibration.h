#pragma once

#include "valuerequest.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class SensorConfigComboBox2;
class rawDataClient;
class rawDataReader;
class smallDataClient;

// The page "telltales": assigns a telltale sensor to one of twelve telltale
// value slots (value 1500 + 2(i - 1), its state the next id), names the slot,
// shows the sensor's raw input with the slot's value and state, and edits the
// analysis duration and deviation limits common to all telltales.
class TelltaleCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit TelltaleCalibration(QWidget *parent);

    int dataId() const { return m_dataId; }
    SensorConfigComboBox2 *sensor() const { return m_sensor; }
    QComboBox *slotChoice() const { return m_slot; }
    QLineEdit *description() const { return m_description; }
    QLabel *rawLine() const { return m_rawLine; }
    QLabel *valueLine() const { return m_valueLine; }
    QLabel *stateLine() const { return m_stateLine; }
    QSpinBox *duration() const { return m_duration; }
    QDoubleSpinBox *furled() const { return m_furled; }
    QDoubleSpinBox *laminar() const { return m_laminar; }
    rawDataReader *reader() const { return m_reader; }
    smallDataClient *valueClient() const { return m_values; }

    // The configuration that holds a slot's sensor.
    static int slotConfig(int valueId);

public slots:
    void readData(Response res);
    void refreshOffsets(int sensorId);
    void refreshSensor();
    void refreshLimits();
    void updateDescription(QString text);
    void newValueReceived(double val);
    void changeDataID(int index);
    void updateTime(int value);
    void updateLaminar(double value);
    void updateFurled(double value);

private:
    int m_dataId = 0;
    rawDataClient *m_rawClient;
    rawDataReader *m_reader = nullptr;
    smallDataClient *m_values = nullptr;
    SensorConfigComboBox2 *m_sensor = nullptr;
    QComboBox *m_slot = nullptr;
    QLineEdit *m_description = nullptr;
    QLabel *m_rawLine = nullptr;
    QLabel *m_valueLine = nullptr;
    QLabel *m_stateLine = nullptr;
    QLabel *m_slotLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QSpinBox *m_duration = nullptr;
    QDoubleSpinBox *m_furled = nullptr;
    QDoubleSpinBox *m_laminar = nullptr;
};
