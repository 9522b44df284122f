// Paint cost of the chart items at realistic sizes: the strip chart's plot
// area (1024 x 300, a full trace), the polar plot (400 x 400, three full
// trails) and the wind profile's two plots (an element 300 x 600, full
// histories). Each runs beside a bare QPainter baseline that draws the same
// line segments with the same pens from points computed up front, in the same
// run; the ratios at the end are the items' own cost over that floor.
#include "charthelpers.h"
#include "plotarea.h"
#include "polarplot.h"
#include "windprofileplotarea.h"
#include "common/offscreen.h"
#include "common/ratioreporter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// One hour in milliseconds: the span of the strip chart; the wind profile takes six.
constexpr int HourMs = 3600000;

// Two sines about 6 with amplitudes 2 and 0.5, so values stay within 3.5 to 8.5, inside the strip
// chart's 3 to 9 scale; over count samples they run 6 and 35.5 periods.
double wave(int i, int count)
{
    return 6.0 + 2.0 * std::sin(12.0 * M_PI * i / count) + 0.5 * std::sin(71.0 * M_PI * i / count);
}

// Filling first gives every iteration the same clean start, so only the item's paint() is timed
// beyond the fill.
void paintInto(QImage &image, QQuickPaintedItem &item)
{
    image.fill(item.fillColor());
    QPainter painter(&image);
    item.paint(&painter);
}

// --- strip chart -----------------------------------------------------------

const QSize stripSize(1024, 300);

// history is declared before area, so it outlives the area that holds a pointer to it.
struct StripChart
{
    std::deque<double> history;
    PlotArea area;

    StripChart()
    {
        // The sample count for a full hour at 1024 pixels wide, so the trace spans the whole plot.
        const int count = chartSampling(stripSize.width(), HourMs).count;
        for (int i = 0; i < count; ++i)
            history.push_back(wave(i, count));
        area.setSize(stripSize);
        area.setHistory(&history);
        area.setCount(count);
        area.setColor(Qt::green);
        area.setMin(3.0);
        area.setMax(9.0);
    }
};

void BM_StripChart(benchmark::State &state)
{
    StripChart chart;
    QImage image(stripSize, QImage::Format_RGB32);
    for (auto _ : state)
        paintInto(image, chart.area);
    // The trace's size − 1 segments plus 6 lines: the two frame lines and the four grid lines that
    // the baseline also draws.
    state.counters["segments"] = double(chart.history.size() - 1 + 6);
}
BENCHMARK(BM_StripChart)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StripChartBaseline(benchmark::State &state)
{
    StripChart chart;
    const double w = stripSize.width();
    const double h = stripSize.height();
    QPolygonF trace;
    int i = 0;
    for (const double v : chart.history) {
        // x is i × w / count; y maps 3 to 9 onto h − 2 pixels, so at h 300 a value of 9 lands at y
        // 0 and 3 at y 298.
        trace.append(QPointF(i * w / chart.area.count(), (h - 2) - (v - 3.0) * (h - 2) / 6.0));
        ++i;
    }
    QImage image(stripSize, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        QPen pen(QColor(128, 128, 128), 2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, 0), QPointF(w, 0));
        painter.drawLine(QPointF(0, h - 1), QPointF(w, h - 1));
        pen.setWidth(1);
        painter.setPen(pen);
        // Grid lines at fifths of the height: y 60, 120, 180 and 240 at h 300.
        for (int line = 1; line <= 4; ++line)
            painter.drawLine(QPointF(0, line * 0.2 * h), QPointF(w, line * 0.2 * h));
        painter.setPen(QPen(Qt::green, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawPolyline(trace);
    }
}
BENCHMARK(BM_StripChartBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- polar plot ------------------------------------------------------------

const QSize polarSize(400, 400);

struct Polar
{
    PolarPlot plot;

    Polar()
    {
        // The plot's own timer is stopped so that only the explicit tick() calls below add
        // samples.
        plot.findChild<QTimer *>()->stop();
        plot.setSize(polarSize);
        plot.setTwaOn(true);
        plot.setAwaOn(true);
        plot.setOptOn(true);
        // MaxSamples ticks leave each of the three trails full.
        for (int i = 0; i < PolarPlot::MaxSamples; ++i) {
            plot.setTwaHist(40.0 + 5.0 * std::sin(i / 20.0));
            plot.setAwaHist(-30.0 + 4.0 * std::sin(i / 15.0));
            plot.setOptHist(44.0 + 2.0 * std::sin(i / 40.0));
            plot.tick();
        }
    }
};

void BM_PolarPlot(benchmark::State &state)
{
    Polar polar;
    QImage image(polarSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paintInto(image, polar.plot);
    // Three trails of MaxSamples − 1 points, MaxSamples − 2 segments each, as in the baseline.
    state.counters["segments"] = 3.0 * (PolarPlot::MaxSamples - 2);
}
BENCHMARK(BM_PolarPlot)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PolarPlotBaseline(benchmark::State &state)
{
    // 0.98 of half the width: 196 pixels at a width of 400.
    const double radius = 0.98 * polarSize.width() / 2;
    std::vector<QPolygonF> trails;
    for (const double centre : {40.0, -30.0, 44.0}) {
        QPolygonF trail;
        for (int i = 0; i < PolarPlot::MaxSamples - 1; ++i) {
            // Angles run clockwise from straight up (x = s·sin a, y = −s·cos a), and each trail
            // swings ±5 degrees about its centre.
            const double a = (centre + 5.0 * std::sin(i / 20.0)) * M_PI / 180.0;
            // The radius shrinks by 1/300 of the full radius per sample: sample 150 lies halfway
            // to the centre.
            const double s = (1.0 - i / 300.0) * radius;
            trail.append(QPointF(s * std::sin(a), -s * std::cos(a)));
        }
        trails.push_back(trail);
    }
    const QColor colours[] = {QColor(100, 100, 255), QColor(255, 50, 50), QColor(50, 204, 50)};
    QImage image(polarSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(polarSize.width() / 2.0, polarSize.height() / 2.0);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (std::size_t t = 0; t < trails.size(); ++t) {
            painter.setPen(QPen(colours[t], 4, Qt::SolidLine, Qt::RoundCap));
            painter.drawPolyline(trails[t]);
        }
    }
}
BENCHMARK(BM_PolarPlotBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- wind profile ----------------------------------------------------------

// The face of a 300 x 600 element: two plots 140 wide below number blocks of
// a fifth of the height; time runs up the 600 pixels.
const QSize profilePlotSize(140, 480);
// The sample count follows the element's 600-pixel height, while each plot is 480 tall, below
// number blocks of 120.
const int profileElementHeight = 600;

struct Profile
{
    WindProfilePlotArea direction;
    WindProfilePlotArea speed;
    int count;

    Profile()
        : count(chartSampling(profileElementHeight, 6 * HourMs).count)
    {
        direction.setup(ValueRequest(115, 3, 1), 3, count, 1000);
        speed.setup(ValueRequest(112, 12, 1), 1, count, 1000);
        for (WindProfilePlotArea *plot : {&direction, &speed}) {
            plot->setSize(profilePlotSize);
            plot->setColor(Qt::yellow);
        }
        for (int i = 0; i < count; ++i) {
            // fmod wraps across north: wave values of 3.5 to 8.5 give 364 to 384 degrees, stored
            // as 4 to 24.
            direction.setValue(std::fmod(350.0 + 4.0 * wave(i, count), 360.0), 3, 0);
            direction.appendSample();
            // Speeds run from 7 to 17.
            speed.setValue(2.0 * wave(i, count), 0, 1);
            speed.appendSample();
        }
    }
};

void BM_WindProfile(benchmark::State &state)
{
    Profile profile;
    QImage image(profilePlotSize, QImage::Format_RGB32);
    for (auto _ : state) {
        paintInto(image, profile.direction);
        paintInto(image, profile.speed);
    }
    // Two plots of count − 1 trace segments plus 5 lines each: the four frame sides and the
    // average line.
    state.counters["segments"] = 2.0 * (profile.count - 1 + 5);
}
BENCHMARK(BM_WindProfile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WindProfileBaseline(benchmark::State &state)
{
    Profile profile;
    const double w = profilePlotSize.width();
    const double h = profilePlotSize.height();
    std::vector<std::pair<QPolygonF, double>> plots;
    for (const WindProfilePlotArea *plot : {&profile.direction, &profile.speed}) {
        const double range = plot->scaleMaximum() - plot->scaleMinimum();
        QPolygonF trace;
        double sum = 0.0;
        int n = 0;
        for (const double v : plot->history()) {
            trace.append(
                QPointF((v - plot->scaleMinimum()) * (w - 2) / range, (h - 1) - n * h / profile.count));
            sum += v;
            ++n;
        }
        // The average line's x is the history's mean mapped onto the same w − 2 pixels as the
        // trace.
        plots.emplace_back(trace, (sum / n - plot->scaleMinimum()) * (w - 2) / range);
    }
    QImage image(profilePlotSize, QImage::Format_RGB32);
    for (auto _ : state) {
        for (const auto &plot : plots) {
            // Both plots paint into the one image in turn, as paintInto() does for the items.
            image.fill(Qt::black);
            QPainter painter(&image);
            QPen frame(QColor(192, 192, 192), 2, Qt::SolidLine, Qt::RoundCap);
            painter.setPen(frame);
            painter.drawLine(QPointF(0, 0), QPointF(w, 0));
            painter.drawLine(QPointF(0, h - 1), QPointF(w, h - 1));
            painter.drawLine(QPointF(0, 0), QPointF(0, h - 1));
            painter.drawLine(QPointF(w, 0), QPointF(w, h - 1));
            QPen average(Qt::red, 1);
            average.setDashPattern({16, 4, 4, 4});
            painter.setPen(average);
            painter.drawLine(QPointF(plot.second, 0), QPointF(plot.second, h - 1));
            frame.setColor(Qt::yellow);
            painter.setPen(frame);
            painter.drawPolyline(plot.first);
        }
    }
}
BENCHMARK(BM_WindProfileBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // This comes before QGuiApplication is constructed, because the application picks its platform
    // when it is constructed.
    useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    std::printf("paint time over a bare QPainter drawing the same segments:\n");
    for (const std::string item : {"StripChart", "PolarPlot", "WindProfile"}) {
        // Each item's real time over its baseline's; a negative ratio is printed as n/a.
        const double ratio = reporter.ratio("BM_" + item + "/real_time", "BM_" + item + "Baseline/real_time");
        if (ratio < 0.0)
            std::printf("  %-16s n/a\n", item.c_str());
        else
            std::printf("  %-16s %.2f\n", item.c_str(), ratio);
    }
    // Shutdown comes after the ratios are printed from the reporter.
    benchmark::Shutdown();
    return 0;
}
