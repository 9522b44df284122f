#pragma once

#include <QtGlobal>

#include <optional>

// What the simulated server box computes for the start line, from the two
// marks of configuration group 8, the wind the line is judged by and the
// boat. Pure functions, so that tables test them.
//
// Positions are degrees on a sphere of radius EarthRadius; distances within a
// start area are measured on the local plane around the port mark (east and
// north in metres, longitudes folded across 180 degrees).
//
// With P the port mark, S the starboard mark, L = |PS| and beta the bearing
// from P to S:
//   reference (193)  r = beta - 90, folded into [0, 360): the direction
//                    square to the line on its course side, the header's
//                    "up";
//   bias (191)       b = w - r, folded into (-180, 180], w the wind
//                    direction (177);
//   favoured end     (190) 1 (starboard, right) when b > 0, 0 (port, left)
//                    when b < 0, 2 when b = 0 or there is no wind;
//   advantage (192)  L * sin |b|, metres: how much further upwind the
//                    favoured end lies;
//   distance (168)   of the bow B from the line through P and S, metres,
//                    positive behind the line (away from r), negative over
//                    it; B lies "DistanceBowGps" ahead of the GPS position
//                    along the heading (101);
//   time (169)       |distance| / s, seconds, with s the speed over ground
//                    (104 along 105) toward the line: its component along r
//                    behind the line, against r over it; none unless s is
//                    at least MinApproachSpeed.
// A missing mark or a line under MinLineLength gives end 2 and nothing else;
// no wind gives no bias, advantage or favoured end; no position or heading
// gives no distance; nothing computed is a non-finite number.
namespace RacingGeometry {

constexpr double EarthRadius = 6371000.0;
constexpr double MinLineLength = 1.0;
constexpr double MinApproachSpeed = 0.01; // m/s
constexpr int NoEnd = 2;

struct Position
{
    double latitude = 0.0;
    double longitude = 0.0;
};

// East and north of an origin, metres.
struct Offset
{
    double east = 0.0;
    double north = 0.0;
};

// Degrees folded into [0, 360) and into (-180, 180]; NaN stays NaN.
double wrap360(double degrees);
double wrap180(double degrees);

// A mark is set when both coordinates are finite, the latitude within
// +-90, the longitude within +-180, and neither is 0 (a deleted mark is 0, 0).
bool isMarkSet(double latitude, double longitude);

Offset offset(const Position &origin, const Position &point);

struct LineInput
{
    std::optional<Position> port;
    std::optional<Position> starboard;
    std::optional<double> windDirection; // degrees, where the wind comes from
    std::optional<Position> gps;
    std::optional<double> heading; // degrees
    double bowDistance = 0.0; // metres; not finite or below 0 counts as 0
    std::optional<double> speedOverGround; // m/s
    std::optional<double> courseOverGround; // degrees
};

struct LineValues
{
    int favouredEnd = NoEnd;
    std::optional<double> length;
    std::optional<double> reference;
    std::optional<double> bias;
    std::optional<double> advantage;
    std::optional<double> distance;
    std::optional<double> timeToLine;
};

LineValues compute(const LineInput &input);

// The remaining whole seconds of a countdown that reaches 0 at startMs,
// rounded up: 300 just after a five-minute start was set, 0 at the start,
// -1 one second after it.
qint64 remainingSeconds(qint64 startMs, qint64 nowMs);

} // namespace RacingGeometry
