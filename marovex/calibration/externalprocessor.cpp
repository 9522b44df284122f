/*
 * Builds the external processor page on SourcePage. It has one source choice in configuration 14
 * and ten values with ids 1400 to 1409, all in column 0 on rows 3 to 12. setValues places and
 * requests them.
 */
#include "externalprocessor.h"

#include "sensorconfigcombobox2.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

ExternalProcessor::ExternalProcessor(QWidget *parent)
    : SourcePage(parent)
    , m_source(new SensorConfigComboBox2(14, QStringLiteral("sensor1"), this))
{
    const int deg = 3;
    const int kn = 12;
    // Requested by id; heel shows between boatspeed and depth.
    const QVector<Value> values = {
        {1400, deg, "AWA - External Processor", 0, 3, 0},
        {1401, kn, "AWS - External Processor", 1, 4, 0},
        {1402, kn, "Boatspeed - External Processor", 2, 5, 0},
        {1403, 1, "Depth - External Processor", 2, 7, 0},
        {1404, deg, "TWA - External Processor", 0, 8, 0},
        {1405, kn, "TWS - External Processor", 1, 9, 0},
        {1406, deg, "TWD - External Processor", 0, 10, 0},
        {1407, deg, "Magnetic Wind Direction - External Processor", 0, 11, 0},
        {1408, deg, "Heel - External Processor", 1, 6, 0},
        {1409, deg, "Rudder Angle - External Processor", 1, 12, 0},
    };
    // The blank line from "\n\n" separates the sentence from the caption above the source box.
    // Word wrap lets the long sentence fit one column.
    auto *title = new QLabel(
        QStringLiteral(
            "Data from any external Processor can be displayed directly by Veltora.\n\nExternal Processor"),
        this);
    title->setWordWrap(true);
    grid()->addWidget(title, 0, 0);
    grid()->addWidget(m_source, 1, 0);
    // Row 2 is an empty gap between the source box and the first value on row 3.
    grid()->setRowMinimumHeight(2, 30);
    setValues(values, 0);
    // The spacer sits at row 14, below the last value row (12), and keeps the rows packed at the
    // top.
    grid()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 14, 0);
}
