#pragma once

#include <QWidget>

class ConfigDoubleSpinBox2;
class QLabel;
class QTabWidget;
class SensorConfigComboBox2;
class rawDataClient;
class rawDataReader;

// One measured quantity on a sensor page: which sensor delivers it (stored by
// the sensor choice under "sensor" of the value's configuration), the linear
// correction (gain k, offset d) the server applies to one raw value of that
// sensor, and the raw and corrected reading in up to three display units.
// A correction is written whole at every entry of either editor (a button
// step, or typing that ended); a correction that could not be read is never
// written over.
class configSensorWidget : public QWidget
{
    Q_OBJECT
public:
    configSensorWidget(int valueId, int rawID, QWidget *parent, rawDataClient *client, QString title,
                       int unit1, int unit2, int unit3);

    int valueId() const { return m_valueId; }
    int rawID() const { return m_rawID; }
    // Null for a value id without a definition.
    SensorConfigComboBox2 *sensorChoice() const { return m_sensor; }
    ConfigDoubleSpinBox2 *offsetEditor() const { return m_offset; }
    ConfigDoubleSpinBox2 *gainEditor() const { return m_gain; }
    QLabel *readingLine(int index) const { return m_lines[index]; }

public slots:
    void refreshcb(int sensor);
    void updateLinear(QString, QString);
    void newValueReceived(double val);

private:
    int m_valueId;
    int m_rawID;
    int m_units[3];
    QTabWidget *m_tabs;
    SensorConfigComboBox2 *m_sensor = nullptr;
    ConfigDoubleSpinBox2 *m_offset;
    ConfigDoubleSpinBox2 *m_gain;
    rawDataReader *m_reader = nullptr;
    QLabel *m_lines[3];
    // The shown correction is the server's (not a failed read's presets).
    bool m_correctionRead = false;
};
