#pragma once

#include <QVector>

class QWidget;
class configSensorWidget;
class rawDataClient;

// The rows of a sensor page: one sensor correction row per measured quantity,
// all on the page's one raw-data client.
namespace SensorPageRows {

struct Row
{
    const char *title;
    int valueId;
    int rawID;
    int units[3];
};

// Builds the rows in the order of `rows` and lays them out on the page in
// the order of `layoutOrder` (indexes into `rows`), one per grid row.
QVector<configSensorWidget *> build(QWidget *page, rawDataClient *client, const QVector<Row> &rows,
                                    const QVector<int> &layoutOrder);

} // namespace SensorPageRows
