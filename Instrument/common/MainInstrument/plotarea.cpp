/*
 * Paints the chart's grid and trace: 2-px lines at the top and bottom edges, four 1-px lines at
 * 20% steps of the height, and a 4-px polyline through the history, scaled so min sits at the
 * bottom and max at the top.
 */
#include "plotarea.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

PlotArea::PlotArea(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Opaque painting with a black fill color means the item clears its own background before each
    // paint.
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setFillColor(Qt::black);
    setOpaquePainting(true);
}

PlotArea::~PlotArea() = default;

void PlotArea::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void PlotArea::setCount(int count)
{
    m_count = count;
    update();
}

void PlotArea::setInverted(bool inverted)
{
    m_inverted = inverted;
    update();
}

void PlotArea::setHistory(const std::deque<double> *history)
{
    m_history = history;
    update();
}

void PlotArea::paint(QPainter *painter)
{
    const double w = width();
    const double h = height();

    QPen pen(QColor(128, 128, 128));
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidth(2);
    painter->setPen(pen);
    painter->drawLine(QPointF(0, 0), QPointF(w, 0));
    painter->drawLine(QPointF(0, h - 1), QPointF(w, h - 1));
    pen.setWidth(1);
    painter->setPen(pen);
    for (int i = 1; i <= 4; ++i) {
        const double y = i * 0.2 * h;
        painter->drawLine(QPointF(0, y), QPointF(w, y));
    }

    // A manual range turned upside down (or not yet known) draws no trace.
    if (!m_history || m_history->size() < 2 || !(m_min <= m_max) || !std::isfinite(m_min)
        || !std::isfinite(m_max))
        return;

    // The trace keeps clear of the 2-px border lines at the top and bottom.
    const double plotHeight = h - 2;
    const double range = m_max - m_min;
    // Example: 300 px wide with a count of 150 gives 2 px per sample; a count of 0 or below counts
    // as 1.
    const double step = w / std::max(1, m_count);
    QPolygonF points;
    points.reserve(int(m_history->size()));
    int i = 0;
    for (const double v : *m_history) {
        double y;
        // Example: min 0 and max 10 on a plot height of 98 put v = 10 at y 0 and v = 0 at y 98;
        // when inverted, the two are swapped.
        if (range <= 0.0)
            y = plotHeight / 2; // a flat series runs through the middle
        else if (m_inverted)
            y = plotHeight - (m_max - v) * plotHeight / range;
        else
            y = plotHeight - (v - m_min) * plotHeight / range;
        points.append(QPointF(i * step, y));
        ++i;
    }
    pen.setColor(m_color);
    pen.setWidth(4);
    painter->setPen(pen);
    painter->drawPolyline(points);
}
