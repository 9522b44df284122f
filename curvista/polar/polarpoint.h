#pragma once

#include <QMetaType>

// One point of a text polar: boat speed over true wind speed and angle, and
// the line of the file it was read from (0 when it has none).
struct PolarPoint
{
    double tws = 0.0; // knots
    double twa = 0.0; // degrees
    double boatspeed = 0.0; // knots
    int line = 0;
};
Q_DECLARE_METATYPE(PolarPoint)

// The highest true wind speed an import takes, knots: beyond any wind a boat
// sails in (hurricane force begins at 64 kn).
constexpr double maxImportWindSpeed = 100.0;

// Order of the two numbers of each pair in a table line.
enum FileFormat {
    SpeedThenAngle = 0,
    AngleThenSpeed = 1,
};
