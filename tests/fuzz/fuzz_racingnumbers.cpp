// The numbers the racing page receives, in any combination: the countdown
// and the end indicator from a live value of any kind, and the tilt, the
// speed text's side, the ping point, the mark check and the offered hold
// direction from any doubles. A result that breaks its promise aborts.
//
// Input: a kind byte (0 double, 1 int, 2 text, 3 long long), a little-endian
// 16-bit header width, six little-endian doubles (latitude, longitude,
// heading, distance or bias, current direction, reference direction), and
// the rest as the text of a text value. Missing bytes read as 0.
#include "fuzzsetup.h"
#include "racingmath.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool promise)
{
    if (!promise)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    std::uint8_t head[51] = {};
    std::memcpy(head, data, size < sizeof(head) ? size : sizeof(head));
    const int kind = head[0] % 4;
    const int width = std::int16_t(head[1] | (head[2] << 8));
    double d[6];
    std::memcpy(d, head + 3, sizeof(d));
    qint64 integer;
    std::memcpy(&integer, head + 3, sizeof(integer));
    const QString text = size > sizeof(head)
        ? QString::fromUtf8(reinterpret_cast<const char *>(data) + sizeof(head), int(size - sizeof(head)))
        : QString();

    QVariant value;
    switch (kind) {
    case 0:
        value = d[0];
        break;
    case 1:
        value = int(integer);
        break;
    case 2:
        value = text;
        break;
    default:
        value = qlonglong(integer);
        break;
    }

    const int remaining = RacingMath::countdownSeconds(value);
    if (const std::optional<int> sync = RacingMath::syncSeconds(remaining))
        require(*sync % 60 == 0 && *sync >= 0 && *sync <= 86400);
    if (const std::optional<int> rollover = RacingMath::rolloverSeconds(remaining))
        require(*rollover >= -3300 && *rollover <= 86700);
    RacingMath::endIndicator(value);

    const std::optional<int> tilt = RacingMath::lineTilt(d[3], width);
    require(!tilt || (*tilt >= -32767 && *tilt <= 32768));
    require(std::isfinite(d[3]) || !tilt);
    RacingMath::speedTextAbove(d[4], d[5]);

    if (const std::optional<RacingMath::GeoPoint> point = RacingMath::pingPoint(d[0], d[1], d[2], d[3])) {
        require(std::isfinite(point->latitude) && std::isfinite(point->longitude));
        require(std::abs(point->latitude) <= 90.0 && std::abs(point->longitude) <= 180.0);
    }
    if (RacingMath::isMarkSet(d[0], d[1]))
        require(std::abs(d[0]) <= 90.0 && std::abs(d[1]) <= 180.0 && d[0] != 0.0 && d[1] != 0.0);
    const int direction = RacingMath::holdDirection(d[2]);
    require(direction >= 0 && direction < 360);
    const double longitude = RacingMath::foldLongitude(d[1]);
    require(!std::isfinite(d[1]) || std::abs(longitude) <= 180.0);
    return 0;
}
