/*
 * Draws one value's recent history as a trace inside a framed box, with the value across and the
 * samples climbing up, and keeps the texts of its current value and statistics. setup starts over.
 * loadHistory replaces the history with the server's, and appendSample adds the current value;
 * both then call Plot, which recomputes the scale and statistics and schedules a repaint. setValue
 * writes the texts from the statistics the last Plot left, so the minimum, maximum and average
 * texts lag the newest sample until the next setValue.
 */
#include "windprofileplotarea.h"

#include "charthelpers.h"
#include "displayhelpers.h"
#include "serverinterface.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// Non-finite statistics show the chart placeholder instead of a number, such as the NaN that Plot
// leaves for an empty history.
QString statisticText(double value, int leadingDigits, int decimals)
{
    return std::isfinite(value) ? formatFixed(value, leadingDigits, decimals) : chartPlaceholder();
}

} // namespace

WindProfilePlotArea::WindProfilePlotArea(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Paints into a framebuffer object with a black fill; opaque painting tells the scene graph
    // that nothing beneath the item shows through.
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setFillColor(Qt::black);
    setOpaquePainting(true);
}

WindProfilePlotArea::~WindProfilePlotArea() = default;

void WindProfilePlotArea::setColor(const QColor &color)
{
    m_color = color;
    // The colour only changes the trace, so a repaint is enough; the property has no change
    // signal.
    update();
}

void WindProfilePlotArea::setValName(const QString &text)
{
    m_valName = text;
    emit valNameChanged();
}

void WindProfilePlotArea::setMinText(const QString &text)
{
    m_minText = text;
    emit minTextChanged();
}

void WindProfilePlotArea::setMaxText(const QString &text)
{
    m_maxText = text;
    emit maxTextChanged();
}

void WindProfilePlotArea::setValText(const QString &text)
{
    m_valText = text;
    emit valTextChanged();
}

void WindProfilePlotArea::setAvgText(const QString &text)
{
    m_avgText = text;
    emit avgTextChanged();
}

void WindProfilePlotArea::setMagnetic(const QString &text)
{
    m_magnetic = text;
    emit magneticChanged();
}

void WindProfilePlotArea::setup(const ValueRequest &request, int valueType, int pointCount, int interval)
{
    m_request = request;
    m_valueType = valueType;
    // Clamped to at least 1, so a zero or negative count never reaches the history handling or the
    // vertical step.
    m_pointCount = std::max(1, pointCount);
    m_sampleInterval = interval;
    // NaN makes appendSample do nothing until setValue delivers a value for the new request, and
    // the cleared unwrapper and history keep the old value's samples out.
    m_currentValue = NaN;
    m_unwrapper.reset();
    m_history.clear();
}

void WindProfilePlotArea::setValue(double x, int leadingDigits, int decimals)
{
    m_currentValue = x;
    setValText(formatFixed(x, leadingDigits, decimals));
    // These are the statistics of the history as of the last Plot, not of x.
    setMinText(statisticText(m_shownMin, leadingDigits, decimals));
    setMaxText(statisticText(m_shownMax, leadingDigits, decimals));
    setAvgText(statisticText(m_shownAverage, leadingDigits, decimals));
}

void WindProfilePlotArea::appendSample()
{
    // Before the first setValue after setup, the current value is still NaN, so nothing is
    // appended and nothing is replotted.
    if (!std::isfinite(m_currentValue))
        return;
    appendChartSample(m_history, m_unwrapper, m_currentValue, isAngleType(m_valueType), m_pointCount);
    Plot();
}

void WindProfilePlotArea::loadHistory()
{
    const QVector<double> values
        = ServerInterface::getHistoryData(m_request.dataId, m_pointCount, m_sampleInterval);
    replaceChartHistory(m_history, m_unwrapper, values, isAngleType(m_valueType), m_request.unit);
    Plot();
}

void WindProfilePlotArea::Plot()
{
    const ChartStatistics statistics = chartStatistics(m_history, m_valueType);
    m_scaleMax = statistics.largest;
    m_scaleMin = statistics.smallest;
    // An empty history tells nothing yet: the texts show placeholders.
    m_average = statistics.average;
    m_shownMax = statistics.shownMax;
    m_shownMin = statistics.shownMin;
    // The average of the unwrapped history is folded back for its text, while m_average stays
    // unwrapped so its line lines up with the stored samples.
    m_shownAverage = m_history.empty() ? NaN : foldStatistic(m_average, m_valueType);
    update();
}

void WindProfilePlotArea::paint(QPainter *painter)
{
    const double w = width();
    const double h = height();

    QPen pen(QColor(192, 192, 192));
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidth(2);
    painter->setPen(pen);
    // A 2-pixel grey frame; the bottom edge sits at h - 1 so it stays inside the item.
    painter->drawLine(QPointF(0, 0), QPointF(w, 0));
    painter->drawLine(QPointF(0, h - 1), QPointF(w, h - 1));
    painter->drawLine(QPointF(0, 0), QPointF(0, h - 1));
    painter->drawLine(QPointF(w, 0), QPointF(w, h - 1));

    // At least two samples are needed for a line. The negated comparison also rejects a NaN scale
    // end, because NaN compares false.
    if (m_history.size() < 2 || !(m_scaleMin <= m_scaleMax))
        return;

    // Example: w = 200 and a scale of 10..30 give plotWidth 198, so v = 20 maps to x = 99. With
    // range 0, every sample maps to x = 99.
    const double plotWidth = w - 2;
    const double plotHeight = h - 1;
    const double range = m_scaleMax - m_scaleMin;
    // A steady value (no range) runs up the middle.
    const auto xOf
        = [&](double v) { return range > 0.0 ? (v - m_scaleMin) * plotWidth / range : plotWidth / 2; };

    QPen averagePen(Qt::red);
    averagePen.setWidth(1);
    averagePen.setDashPattern({16, 4, 4, 4});
    painter->setPen(averagePen);
    // The average line uses the same mapping as the samples, so it passes through the trace's mean
    // position.
    const double averageX = xOf(m_average);
    painter->drawLine(QPointF(averageX, 0), QPointF(averageX, plotHeight));

    // Example: h = 300 and 60 points give a step of 5 px. The first sample of the history sits at
    // plotHeight, and each following one 5 px higher.
    const double step = h / std::max(1, m_pointCount);
    QPolygonF points;
    points.reserve(int(m_history.size()));
    int n = 0;
    for (const double v : m_history) {
        points.append(QPointF(xOf(v), plotHeight - n * step));
        ++n;
    }
    pen.setColor(m_color);
    painter->setPen(pen);
    painter->drawPolyline(points);
}
