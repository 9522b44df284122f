/*
 * Builds the sensors page. It has six correction rows on one raw-data client, each with a title,
 * value id, raw id and units {deg, 0, 0}, laid out in the order listed.
 */
#include "sensorcalibration.h"

#include "configsensorwidget.h"
#include "rawdataclient.h"
#include "sensorpagerows.h"

SensorCalibration::SensorCalibration(QWidget *parent)
    : QWidget(parent)
    , m_client(new rawDataClient(this))
{
    const int deg = 3;
    const QVector<SensorPageRows::Row> rows = {
        {"Rudder Angle", 100, 20, {deg, 0, 0}},   {"Mast Rotation", 141, 24, {deg, 0, 0}},
        {"Boom Position", 107, 137, {deg, 0, 0}}, {"Trimtab Position", 125, 27, {deg, 0, 0}},
        {"Canard Angle", 138, 26, {deg, 0, 0}},   {"Keel Angle", 152, 25, {deg, 0, 0}},
    };
    m_rows = SensorPageRows::build(this, m_client, rows, {0, 1, 2, 3, 4, 5});
}
