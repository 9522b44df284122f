#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <deque>
#include <limits>

class AngleUnwrapper;

// Rules shared by the history charts (strip chart and wind profile): text
// size, time span, sampling and the folding of angle statistics. None of them
// keeps state.

// Pixel size of a chart's texts for an element of the given size.
int chartTextSize(int width, int height);

// The span a chart shows, in milliseconds: "Timespan", with 10000 ms or less
// (missing, zero or negative included) taken as 30000 ms.
int chartTimespan(int timespanMs);

// The span as text: whole seconds below a minute ("30s"), whole minutes below
// an hour ("1min"), else whole hours ("2hours").
QString chartSpanText(int timespanMs);

// How many samples span `length` pixels of a chart showing `timespanMs`, and
// how often one is taken: about 1.5 samples per pixel, fewer where that would
// sample faster than every 100 ms. Never fewer than one sample, so that a
// chart without size neither divides by zero nor searches forever.
struct ChartSampling
{
    int count = 1;
    int interval = 1000; // milliseconds
};
ChartSampling chartSampling(int length, int timespanMs);

// Whether a value type is an angle (3 runs over [0, 360), 4 over (-180, 180]):
// its chart unwraps the trace across north and folds the statistics back.
bool isAngleType(int valueType);

// Appends one sample to a chart's history (oldest first), unwrapped when
// `unwrap` is set, and drops the oldest samples beyond `count`.
void appendChartSample(std::deque<double> &history, AngleUnwrapper &unwrapper, double value, bool unwrap,
                       int count);

// Replaces a chart's history with the server's samples, each unwrapped when
// `unwrap` is set and then converted to `unit`.
void replaceChartHistory(std::deque<double> &history, AngleUnwrapper &unwrapper,
                         const QVector<double> &values, bool unwrap, std::uint8_t unit);

// What a chart tells of its history: the extremes and the average as stored,
// and the minimum and maximum as shown (folded by the value type, the smaller
// one first). An empty history leaves the extremes at the infinities and the
// rest unknown (NaN).
struct ChartStatistics
{
    double largest = -std::numeric_limits<double>::infinity();
    double smallest = std::numeric_limits<double>::infinity();
    double average = std::numeric_limits<double>::quiet_NaN();
    double shownMin = std::numeric_limits<double>::quiet_NaN();
    double shownMax = std::numeric_limits<double>::quiet_NaN();
};
ChartStatistics chartStatistics(const std::deque<double> &history, int valueType);

// A statistic as shown: value type 3 folds into [0, 360), type 4 into
// (-180, 180]; other types stay as they are.
double foldStatistic(double value, int valueType);

// The colours of a chart in a display mode: its trace (the night colour
// adapted to black, the day colour adapted to white, pure white or black on a
// monochrome display) and the fill behind it.
struct ChartColours
{
    QColor trace;
    QColor fill;
};
ChartColours chartColours(int mode, const QColor &nightColour, const QColor &dayColour);

// A live value's reply as a number: NaN for a text or anything else that is
// not a number.
double chartNumber(const QVariant &value);

// Shown in place of a statistic of an empty history.
QString chartPlaceholder();
