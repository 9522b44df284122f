/*
 * Builds the environment page from four SensorPageRows rows that share one rawDataClient, keeping
 * the built widgets in their on-screen order.
 */
#include "envcalibration.h"

#include "configsensorwidget.h"
#include "rawdataclient.h"
#include "sensorpagerows.h"

EnvCalibration::EnvCalibration(QWidget *parent)
    : QWidget(parent)
    , m_client(new rawDataClient(this))
{
    const int celsius = 4;
    const int fahrenheit = 5;
    // Built with the pressure before the humidity, laid out the other way.
    const QVector<SensorPageRows::Row> rows = {
        {"Water Temperature", 129, 35, {celsius, fahrenheit, 0}},
        {"Air Temperature", 130, 34, {celsius, fahrenheit, 0}},
        {"Barometric Pressure", 131, 37, {18, 20, 27}},
        {"Relative Humidity", 133, 36, {25, 0, 0}},
    };
    const QVector<configSensorWidget *> built = SensorPageRows::build(this, m_client, rows, {0, 1, 3, 2});
    // build returns the rows in table order, so built[2] is pressure and built[3] humidity.
    // Swapping them stores water, air, humidity, pressure, which is the order rows() promises.
    m_rows = {built[0], built[1], built[3], built[2]};
}
