#pragma once

#include <QVector>
#include <QWidget>

class configSensorWidget;
class rawDataClient;

// The page "environment": sensor choice and linear correction of the water
// and air temperature, relative humidity and barometric pressure.
class EnvCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit EnvCalibration(QWidget *parent);

    rawDataClient *rawClient() const { return m_client; }
    // In the order they are laid out.
    QVector<configSensorWidget *> rows() const { return m_rows; }

private:
    rawDataClient *m_client;
    QVector<configSensorWidget *> m_rows;
};
