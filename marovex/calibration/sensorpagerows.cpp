/*
 * Makes one configSensorWidget per row, all owned by the page and sharing its client, and stacks
 * them in a single grid column.
 */
#include "sensorpagerows.h"

#include "configsensorwidget.h"

#include <QGridLayout>

namespace SensorPageRows {

QVector<configSensorWidget *> build(QWidget *page, rawDataClient *client, const QVector<Row> &rows,
                                    const QVector<int> &layoutOrder)
{
    QVector<configSensorWidget *> widgets;
    for (const Row &row : rows) {
        widgets << new configSensorWidget(row.valueId, row.rawID, page, client,
                                          QString::fromLatin1(row.title), row.units[0], row.units[1],
                                          row.units[2]);
    }
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(18, 12, 18, 12);
    grid->setVerticalSpacing(20);
    int gridRow = 0;
    // A row whose index is not in layoutOrder is made but never laid out. gridRow counts up from 0
    // whatever the indexes are.
    for (const int index : layoutOrder)
        grid->addWidget(widgets.at(index), gridRow++, 0);
    return widgets;
}

} // namespace SensorPageRows
