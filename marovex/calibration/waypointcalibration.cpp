/*
 * Shows a page with the waypoint navigation source chooser (configuration 12) above seven waypoint
 * values laid out by SourcePage::setValues.
 */
#include "waypointcalibration.h"

#include "sensorconfigcombobox2.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

WaypointCalibration::WaypointCalibration(QWidget *parent)
    : SourcePage(parent)
    , m_source(new SensorConfigComboBox2(12, QStringLiteral("sensor"), this))
{
    // Unit codes passed with the values; the distance rows use 22 and the bearing rows use 3.
    const int deg = 3;
    const int nm = 22;
    const QVector<Value> values = {
        {172, deg, "Bearing to Waypoint Great Circle", 2, 3, 0},
        {173, deg, "Bearing to Waypoint Rhumb Line", 2, 4, 0},
        {170, nm, "Distance to Waypoint Great Circle", 2, 6, 0},
        {171, nm, "Distance to Waypoint Rhumb Line", 2, 7, 0},
        {174, 34, "Time to Waypoint", 0, 9, 0},
        {1357, 13, "Waypoint Latitude", 0, 11, 0},
        {1358, 16, "Waypoint Longitude", 0, 12, 0},
    };
    grid()->addWidget(new QLabel(QStringLiteral("Waypoint Navigation Source"), this), 0, 0);
    grid()->addWidget(m_source, 1, 0);
    grid()->addItem(new QSpacerItem(0, 50, QSizePolicy::Minimum, QSizePolicy::Minimum), 2, 0);
    // Empty 20-pixel rows 5, 8 and 10 separate the bearing, distance, time and position groups
    // (value rows 3–4, 6–7, 9, 11–12).
    for (const int row : {5, 8, 10})
        grid()->addItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Minimum), row, 0);
    setValues(values, 1);
    // The expanding spacer below the last value row keeps the content at the top of the page.
    grid()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 13, 0);
}
