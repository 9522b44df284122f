#pragma once

#include "sourcepage.h"

class SensorConfigComboBox2;

// The page "waypoints": the waypoint navigation source (configuration 12)
// and the bearing, distance, time and position of the active waypoint.
class WaypointCalibration : public SourcePage
{
    Q_OBJECT
public:
    explicit WaypointCalibration(QWidget *parent);

    SensorConfigComboBox2 *source() const { return m_source; }

private:
    SensorConfigComboBox2 *m_source;
};
