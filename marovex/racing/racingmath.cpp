/*
 * Turns raw live values into the racing page's numbers. Each function maps odd input (NaN,
 * infinities, out-of-range values, non-numeric variants) to a fixed fallback or an empty optional
 * instead of passing it on. number() is the common reader, and countdownSeconds and endIndicator
 * pass its result through roundedInt. pingPoint, speedTextAbove and holdDirection fold angles
 * through foldDegrees.
 */
#include "racingmath.h"

#include <QtMath>

#include <cmath>
#include <limits>

namespace RacingMath {

namespace {

// The rounded double is checked against these bounds before the int cast, because converting an
// out-of-range double to int is undefined. Both limits are exactly representable as doubles.
constexpr double IntMin = double(std::numeric_limits<int>::min());
constexpr double IntMax = double(std::numeric_limits<int>::max());

// The number rounded half away from zero, when it is finite and the result
// fits signed 32 bits.
std::optional<int> roundedInt(const std::optional<double> &x)
{
    if (!x || !std::isfinite(*x))
        return std::nullopt;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(*x);
    if (rounded < IntMin || rounded > IntMax)
        return std::nullopt;
    return int(rounded);
}

double foldDegrees(double degrees)
{
    // fmod keeps the sign of its input, so -10 stays -10 here and the add turns it into 350.
    double folded = std::fmod(degrees, 360.0);
    if (folded < 0.0)
        folded += 360.0;
    // A tiny negative such as -1e-20 plus 360 rounds to exactly 360.0, which is mapped to 0 so the
    // result stays below 360.
    return folded >= 360.0 ? 0.0 : folded;
}

} // namespace

bool isCurrent(qint64 valuedAtMs, qint64 nowMs)
{
    // Example: a value stamped at 1000 is still current at 4000 (3000 <= 3000) and stale at 4001.
    return valuedAtMs >= 0 && nowMs - valuedAtMs <= StaleAfterMs;
}

std::optional<double> number(const QVariant &value)
{
    // Only the numeric types listed and strings are read; bool, null and invalid variants give
    // none. A string such as " 12.5 " is trimmed first, while "abc" gives none.
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double x = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(x) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

int countdownSeconds(const QVariant &value)
{
    return roundedInt(number(value)).value_or(NoCountdown);
}

std::optional<int> syncSeconds(int remaining)
{
    // Example: 89 s gives round(1.483) = 1, so 60; 90 s gives round(1.5) = 2, so 120; 0 or less
    // gives none.
    if (remaining < 1 || remaining > 86400)
        return std::nullopt;
    return int(std::round(remaining / 60.0)) * 60;
}

std::optional<int> rolloverSeconds(int remaining)
{
    // The upper bound keeps remaining + 300 far inside int range.
    if (remaining < -3600 || remaining > 86400)
        return std::nullopt;
    return remaining + 300;
}

int endIndicator(const QVariant &value)
{
    return roundedInt(number(value)).value_or(NoEnd);
}

std::optional<int> lineTilt(double biasDegrees, int width)
{
    if (!std::isfinite(biasDegrees))
        return std::nullopt;
    // Example: bias 10 degrees and width 832 give tan(10°) ≈ 0.1763 × 600 ≈ 105.8, truncated to
    // 105. The bias sign is dropped, and a width below 232 gives a negative raise.
    const double raise = std::trunc(std::tan(std::abs(biasDegrees) * M_PI / 180.0) * (double(width) - 232.0));
    // qBound would pass NaN through, and converting NaN to int is undefined.
    if (std::isnan(raise))
        return std::nullopt;
    return int(qBound(-32767.0, raise, 32768.0));
}

bool speedTextAbove(double currentDirection, double referenceDirection)
{
    const double difference = currentDirection - referenceDirection;
    if (!std::isfinite(difference))
        return false;
    // Example: current 200 and reference 10 give 190, which is above; -100 folds to 260, above;
    // -80 folds to 280, below.
    const double r = foldDegrees(std::trunc(difference));
    return r >= 91.0 && r <= 269.0;
}

double foldLongitude(double longitude)
{
    // In-range values come back unchanged, so 180 stays 180. Non-finite values pass through for
    // the caller to reject.
    if (!std::isfinite(longitude) || (longitude >= -180.0 && longitude <= 180.0))
        return longitude;
    // Example: 190 folds to fold(370) - 180 = 10 - 180 = -170.
    return foldDegrees(longitude + 180.0) - 180.0;
}

std::optional<GeoPoint> pingPoint(double latitude, double longitude, double heading, double bowDistance)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(heading))
        return std::nullopt;
    // With distance 0, delta is 0 and the result is the GPS position itself.
    const double d = std::isfinite(bowDistance) && bowDistance > 0.0 ? bowDistance : 0.0;
    // Great-circle destination from a start point, a bearing theta and an angular distance delta
    // in radians.
    const double delta = d / EarthRadius;
    const double theta = heading * M_PI / 180.0;
    const double phi1 = latitude * M_PI / 180.0;
    const double sine = std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta);
    // The clamp keeps rounding error from pushing asin's argument past ±1, which would give NaN.
    const double phi2 = std::asin(qBound(-1.0, sine, 1.0));
    const double lambda = std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                     std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    const GeoPoint point {phi2 * 180.0 / M_PI,
                          foldLongitude((longitude * M_PI / 180.0 + lambda) * 180.0 / M_PI)};
    if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude))
        return std::nullopt;
    return point;
}

bool isMarkSet(double latitude, double longitude)
{
    // A coordinate of exactly 0 counts as unset, so a stored zero means no mark.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0
        && std::abs(longitude) <= 180.0 && latitude != 0.0 && longitude != 0.0;
}

int holdDirection(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    // Rounding comes before folding: 359.6 rounds to 360, which folds to 0.
    return int(foldDegrees(std::round(degrees)));
}

} // namespace RacingMath
