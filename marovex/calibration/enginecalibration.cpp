/*
 * Builds the engine source page on SourcePage. It has two source choices in configuration 13, then
 * one row per engine or transmission quantity. Each quantity gives two Value entries on the same
 * grid row: engine 1 in column 0 with the caption, engine 2 in column 1 with an empty caption.
 * setValues lays out and requests them all.
 */
#include "enginecalibration.h"

#include "sensorconfigcombobox2.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

EngineCalibration::EngineCalibration(QWidget *parent)
    : SourcePage(parent)
    , m_engine1(new SensorConfigComboBox2(13, QStringLiteral("sensor1"), this))
    , m_engine2(new SensorConfigComboBox2(13, QStringLiteral("sensor2"), this))
{
    struct Pair
    {
        int gridRow;
        int unit;
        const char *label;
        int decimals;
    };
    const int bar = 2;
    const int percent = 24;
    const int celsius = 4;
    const Pair pairs[] = {
        {3, 26, "RPM", 0},
        {4, bar, "Boost Pressure", 1},
        {5, percent, "Tilt/Trim", 1},
        {6, bar, "Oil Pressure", 1},
        {7, celsius, "Oil Temperature", 1},
        {8, celsius, "Engine Temperature", 1},
        {9, 35, "Alternator Volts", 1},
        {10, 14, "Fuel Rate", 1},
        {11, 10, "Engine Hours", 1},
        {12, bar, "Coolant Pressure", 1},
        {13, bar, "Fuel Pressure", 1},
        {14, percent, "Engine Load", 1},
        {15, percent, "Engine Torque Load", 1},
        {17, 43, "Transmission Gear", 0},
        {18, bar, "Transmission Oil Pressure", 1},
        {19, celsius, "Transmission Oil Temperature", 1},
    };
    QVector<Value> values;
    // Ids are handed out in array order, two per row. Pair k gets 1301+2k for engine 1 and 1302+2k
    // for engine 2. So RPM is 1301/1302, Boost Pressure 1303/1304, and the sixteenth row,
    // Transmission Oil Temperature, is 1331/1332. Reordering the array changes which id each
    // caption shows.
    int id = 1301;
    for (const Pair &pair : pairs) {
        values << Value {id++, pair.unit, pair.label, pair.decimals, pair.gridRow, 0};
        values << Value {id++, pair.unit, "", pair.decimals, pair.gridRow, 1};
    }

    grid()->addWidget(new QLabel(QStringLiteral("Engine 1 (Port / Center)"), this), 0, 0);
    grid()->addWidget(new QLabel(QStringLiteral("Engine 2 (Starboard)"), this), 0, 1);
    grid()->addWidget(m_engine1, 1, 0);
    grid()->addWidget(m_engine2, 1, 1);
    // Row 2 is a gap under the choice boxes. Row 16 separates the engine rows (3 to 15) from the
    // transmission rows (17 to 19).
    grid()->setRowMinimumHeight(2, 20);
    grid()->setRowMinimumHeight(16, 20);
    setValues(values, 0);
    // The expanding spacer at row 20, below the last value row, keeps the rows packed at the top.
    grid()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 20, 0, 1, 2);
}
