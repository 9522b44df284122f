#pragma once

#include <QVector>
#include <QWidget>

class configSensorWidget;
class rawDataClient;

// The page "sensors": sensor choice and linear correction of the rudder,
// mast rotation, boom, trim tab, canard and keel angles.
class SensorCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit SensorCalibration(QWidget *parent);

    rawDataClient *rawClient() const { return m_client; }
    // In the order they are laid out.
    QVector<configSensorWidget *> rows() const { return m_rows; }

private:
    rawDataClient *m_client;
    QVector<configSensorWidget *> m_rows;
};
