/*
 * Stateless helpers shared by the chart elements. They pick text size, span and sampling rate from
 * the element's size, keep a history deque of (optionally unwrapped) samples through an
 * AngleUnwrapper the caller owns, and compute shown statistics, folding angle types back into
 * their range. The callers keep the history and the unwrapper between calls and reset them
 * themselves.
 */
#include "charthelpers.h"

#include "angleunwrapper.h"
#include "background.h"
#include "displayhelpers.h"
#include "unit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int DefaultTimespanMs = 30000;
constexpr int ShortestTimespanMs = 10000;
constexpr int FastestIntervalMs = 100;
constexpr int MinuteMs = 60000;
constexpr int HourMs = 3600000;

} // namespace

int chartTextSize(int width, int height)
{
    double factor;
    if (width <= 128)
        factor = 0.055;
    else if (width <= 256)
        factor = height > 255 ? 0.05 : 0.04;
    else if (width <= 512)
        factor = height > 255 ? 0.04 : 0.035;
    else
        factor = height > 400 ? 0.035 : 0.025;
    // Example: width 300 and height 200 give factor 0.035, so int(10.5) = 10 pixels; the result is
    // never below 1.
    return std::max(1, int(width * factor));
}

int chartTimespan(int timespanMs)
{
    return timespanMs <= ShortestTimespanMs ? DefaultTimespanMs : timespanMs;
}

QString chartSpanText(int timespanMs)
{
    const int span = chartTimespan(timespanMs);
    if (span < MinuteMs)
        return QString::number(span / 1000) + QStringLiteral("s");
    if (span < HourMs)
        return QString::number(span / MinuteMs) + QStringLiteral("min");
    return QString::number(span / HourMs) + QStringLiteral("hours");
}

ChartSampling chartSampling(int length, int timespanMs)
{
    const int span = chartTimespan(timespanMs);
    double factor = 1.5;
    ChartSampling sampling;
    sampling.count = std::max(1, int(length * factor));
    // Example: 100 pixels over 30000 ms gives 150 samples every 200 ms. With 1000 pixels, 1500
    // samples would come every 20 ms, so the factor shrinks by 10% per round until the integer
    // interval reaches 100 ms.
    sampling.interval = span / sampling.count;
    // With a single sample the interval is the whole span (over 10 s), so the
    // search always ends.
    while (sampling.interval < FastestIntervalMs) {
        factor *= 0.9;
        sampling.count = std::max(1, int(length * factor));
        sampling.interval = span / sampling.count;
    }
    return sampling;
}

bool isAngleType(int valueType)
{
    return valueType == 3 || valueType == 4;
}

void appendChartSample(std::deque<double> &history, AngleUnwrapper &unwrapper, double value, bool unwrap,
                       int count)
{
    history.push_back(unwrapper.unwrap(value, unwrap));
    // count is the sample count from chartSampling, so the history keeps about one span's worth of
    // samples.
    while (history.size() > std::size_t(count))
        history.pop_front();
}

void replaceChartHistory(std::deque<double> &history, AngleUnwrapper &unwrapper,
                         const QVector<double> &values, bool unwrap, std::uint8_t unit)
{
    history.clear();
    for (const double value : values)
        history.push_back(convertUnit(unwrapper.unwrap(value, unwrap), unit));
}

ChartStatistics chartStatistics(const std::deque<double> &history, int valueType)
{
    ChartStatistics statistics;
    double sum = 0.0;
    for (const double v : history) {
        statistics.largest = std::max(statistics.largest, v);
        statistics.smallest = std::min(statistics.smallest, v);
        sum += v;
    }
    // The loop has already run, so an empty history keeps the infinities and NaNs the struct
    // starts with.
    if (history.empty())
        return statistics;
    statistics.average = sum / double(history.size());
    statistics.shownMax = foldStatistic(statistics.largest, valueType);
    statistics.shownMin = foldStatistic(statistics.smallest, valueType);
    // Folding can reverse the order: stored extremes 350 and 370 for type 3 fold to 350 and 10,
    // which are swapped to min 10 and max 350.
    if (statistics.shownMin > statistics.shownMax)
        std::swap(statistics.shownMin, statistics.shownMax);
    return statistics;
}

double foldStatistic(double value, int valueType)
{
    if (!isAngleType(valueType))
        return value;
    // floor keeps the result non-negative even for negative input: -10 gives 350, and with type 4,
    // 350 becomes -10.
    double folded = value - std::floor(value / 360.0) * 360.0;
    if (valueType == 4 && folded > 180.0)
        folded -= 360.0;
    return folded;
}

ChartColours chartColours(int mode, const QColor &nightColour, const QColor &dayColour)
{
    const bool whiteFill = mode == Day || mode == MonoDay;
    return {colorForMode(mode, nightColour, dayColour), whiteFill ? Qt::white : Qt::black};
}

double chartNumber(const QVariant &value)
{
    // Only numeric variant types count as numbers; a bool, a string holding digits or an invalid
    // variant all give NaN.
    switch (static_cast<int>(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

QString chartPlaceholder()
{
    return QStringLiteral("--");
}
