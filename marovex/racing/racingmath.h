#pragma once

#include <QVariant>
#include <QtGlobal>

#include <optional>

// What the racing page makes of the numbers it receives: the countdown, the
// tilt of the start line, the side of the current's speed text, the point a
// mark is pinged at and whether a stored mark is set. Pure functions, so that
// any number a peer sends can be thrown at them (tests/fuzz).
namespace RacingMath {

// The countdown's "no value".
constexpr int NoCountdown = 2147483647;
// A value whose last reply with a value is older is no longer known.
constexpr qint64 StaleAfterMs = 3000;
// The end indicator's "no end".
constexpr int NoEnd = 2;
// The sphere marks are pinged on, metres.
constexpr double EarthRadius = 6371000.0;

// Whether a value last received at valuedAtMs (negative: never) is still
// known at nowMs.
bool isCurrent(qint64 valuedAtMs, qint64 nowMs);

// A number from a live value: a double, an integer or a text that reads as a
// number; none for anything else (NaN and infinities pass as they are).
std::optional<double> number(const QVariant &value);

// The countdown in whole seconds from a live value: an integer, or a finite
// number rounded half away from zero, within signed 32 bits; NoCountdown for
// anything else.
int countdownSeconds(const QVariant &value);

// The start time a Sync sends: the remaining seconds rounded to whole minutes
// (halves away from zero), only for 1 to 86400 seconds remaining.
std::optional<int> syncSeconds(int remaining);
// The start time a Rollover sends: five minutes more, only for -3600 to 86400
// seconds remaining.
std::optional<int> rolloverSeconds(int remaining);

// The end indicator from a live value: the number as an integer; NoEnd for a
// value that is no finite number within signed 32 bits.
int endIndicator(const QVariant &value);

// How far the start line header raises one end of the tilted line, in
// pixels, for a header `width` pixels wide: trunc(tan(|bias|) * (width -
// 232)), limited to -32767 .. 32768 before it becomes an integer (tan 90
// degrees is huge); none for a bias that is no finite number.
std::optional<int> lineTilt(double biasDegrees, int width);

// Whether the current's speed text goes above the header's centre: the
// direction difference, truncated to whole degrees and folded into
// [0, 360), lies within 91 to 269 (the arrow then points up from the
// centre). Not finite: below.
bool speedTextAbove(double currentDirection, double referenceDirection);

// Longitude folded into [-180, 180].
double foldLongitude(double longitude);

struct GeoPoint
{
    double latitude = 0.0;
    double longitude = 0.0;
};

// The point bowDistance metres ahead of the GPS position along the heading,
// on the sphere: where a mark is pinged. A bow distance that is no finite
// number, or not above 0, counts as 0. None when the position or heading is
// no finite number, or the result would not be one.
std::optional<GeoPoint> pingPoint(double latitude, double longitude, double heading, double bowDistance);

// Whether a stored mark counts as set: both coordinates finite, within +-90
// and +-180, and neither 0.
bool isMarkSet(double latitude, double longitude);

// The wind direction the hold dialog offers: rounded to whole degrees and
// folded into [0, 360) (359.6 gives 0, -10 gives 350); 0 when it is no
// finite number.
int holdDirection(double degrees);

} // namespace RacingMath
