/*
 * Turns the start-line marks, the wind and the boat's state into the line's values on a flat
 * east–north plane around the port mark, folding angles with wrap360 and wrap180 and turning
 * compass bearings into unit vectors with direction. compute fills LineValues in stages and
 * returns as soon as an input for the next stage is missing or out of range, so later fields stay
 * empty. remainingSeconds is a separate countdown helper.
 */
#include "racinggeometry.h"

#include <QtMath>

#include <cmath>

namespace RacingGeometry {

namespace {

bool finite(const std::optional<double> &value)
{
    // Both an empty optional and a NaN or infinite value count as missing.
    return value && std::isfinite(*value);
}

bool finite(const std::optional<Position> &position)
{
    return position && std::isfinite(position->latitude) && std::isfinite(position->longitude);
}

// A value that is a finite number, else none.
std::optional<double> checked(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

double dot(const Offset &a, const Offset &b)
{
    return a.east * b.east + a.north * b.north;
}

Offset direction(double degrees)
{
    // Compass degrees clockwise from north: 0 gives (0, 1), due north; 90 gives (1, 0), due east.
    const double radians = qDegreesToRadians(degrees);
    return {std::sin(radians), std::cos(radians)};
}

} // namespace

double wrap360(double degrees)
{
    double folded = std::fmod(degrees, 360.0);
    if (folded < 0.0)
        folded += 360.0;
    // fmod of a tiny negative number plus 360 rounds to 360 itself.
    return folded >= 360.0 ? 0.0 : folded;
}

double wrap180(double degrees)
{
    const double folded = wrap360(degrees);
    // 190 becomes -170; 180 stays 180, and -180 becomes 180 because wrap360 maps it there.
    return folded > 180.0 ? folded - 360.0 : folded;
}

bool isMarkSet(double latitude, double longitude)
{
    // Zero in either coordinate counts as unset, so a mark on the equator or the prime meridian is
    // never set.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0
        && std::abs(longitude) <= 180.0 && latitude != 0.0 && longitude != 0.0;
}

Offset offset(const Position &origin, const Position &point)
{
    // A local flat approximation: 0.001 degrees of latitude is about 111.2 m, and east is scaled
    // by the cosine of the origin's latitude; from 179.9 to -179.9 the difference -359.8 folds to
    // 0.2 degrees.
    const double metresPerRadian = EarthRadius;
    const double north = qDegreesToRadians(point.latitude - origin.latitude) * metresPerRadian;
    const double east = qDegreesToRadians(wrap180(point.longitude - origin.longitude))
        * std::cos(qDegreesToRadians(origin.latitude)) * metresPerRadian;
    return {east, north};
}

LineValues compute(const LineInput &input)
{
    LineValues values;
    if (!finite(input.port) || !finite(input.starboard))
        return values;
    const Position port = *input.port;
    const Offset line = offset(port, *input.starboard);
    const double length = std::hypot(line.east, line.north);
    if (!std::isfinite(length) || length < MinLineLength)
        return values;
    values.length = length;

    // atan2(east, north) is the compass bearing: with starboard due east of port, the bearing is
    // 90 and the reference 0, north.
    const double bearing = qRadiansToDegrees(std::atan2(line.east, line.north));
    const double reference = wrap360(bearing - 90.0);
    values.reference = checked(reference);
    const Offset up = direction(reference);

    if (finite(input.windDirection)) {
        // With reference 0 and wind 10, the bias is 10, starboard is favoured, and a 100 m line
        // gives an advantage of 100 * sin 10° ≈ 17.4 m.
        const double bias = wrap180(*input.windDirection - reference);
        values.bias = checked(bias);
        values.advantage = checked(length * std::sin(qDegreesToRadians(std::abs(bias))));
        values.favouredEnd = bias > 0.0 ? 1 : bias < 0.0 ? 0 : NoEnd;
    }

    if (!finite(input.gps) || !finite(input.heading))
        return values;
    const double ahead
        = std::isfinite(input.bowDistance) && input.bowDistance > 0.0 ? input.bowDistance : 0.0;
    const Offset gps = offset(port, *input.gps);
    const Offset forward = direction(*input.heading);
    const Offset bow {gps.east + ahead * forward.east, gps.north + ahead * forward.north};
    // Minus the bow's component along up: a bow 50 m south of the port mark with up north gives
    // dot -50 and distance 50, behind the line.
    const double distance = -dot(bow, up);
    values.distance = checked(distance);
    if (!values.distance || !finite(input.speedOverGround) || !finite(input.courseOverGround))
        return values;

    const Offset course = direction(*input.courseOverGround);
    const double alongUp = *input.speedOverGround * dot(course, up);
    // A distance of exactly 0 counts as behind. Continuing the example, course 0 at 5 m/s gives
    // alongUp 5 and a time of 50 / 5 = 10 s; moving away makes toward negative and gives no time.
    const double toward = distance >= 0.0 ? alongUp : -alongUp;
    if (toward >= MinApproachSpeed)
        values.timeToLine = checked(std::abs(distance) / toward);
    return values;
}

qint64 remainingSeconds(qint64 startMs, qint64 nowMs)
{
    const qint64 remaining = startMs - nowMs;
    // Rounds up for positive remainders and toward zero for the rest: 299001 ms gives 300, 0 gives
    // 0, -999 gives 0 and -1500 gives -1.
    return remaining > 0 ? (remaining + 999) / 1000 : -((-remaining) / 1000);
}

} // namespace RacingGeometry
