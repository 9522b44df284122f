#include "polarplot.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Trail colours, in trail order.
const QColor trailColours[] = {
    QColor(100, 100, 255), // true wind angle
    QColor(255, 50, 50), // apparent wind angle
    QColor(50, 204, 50), // optimal true wind angle
};

} // namespace

PolarPlot::PolarPlot(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_tickTimer(new QTimer(this))
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    for (TrailData &trail : m_trails) {
        trail.cosines.reserve(MaxSamples + 1);
        trail.sines.reserve(MaxSamples + 1);
    }
    connect(m_tickTimer, &QTimer::timeout, this, &PolarPlot::tick);
    m_tickTimer->start(TickMs);
}

PolarPlot::~PolarPlot() = default;

int PolarPlot::trailLength(Trail trail) const
{
    return m_trails[trail].cosines.size();
}

void PolarPlot::tick()
{
    for (TrailData &trail : m_trails) {
        const double angle = trail.angle;
        // An angle of exactly 0 is never recorded (it means no value); an
        // angle that is not a number cannot be drawn and is skipped too.
        if (!trail.on || angle == 0.0 || !std::isfinite(angle))
            continue;
        const double radians = angle * M_PI / 180.0;
        trail.cosines.append(float(std::cos(radians)));
        trail.sines.append(float(std::sin(radians)));
        if (trail.cosines.size() > MaxSamples) {
            trail.cosines.removeFirst();
            trail.sines.removeFirst();
        }
    }
    update();
}

void PolarPlot::paint(QPainter *painter)
{
    const QRectF bounds = boundingRect();
    const double halfWidth = bounds.width() / 2.0;
    const double halfHeight = bounds.height() / 2.0;
    painter->save();
    painter->translate(bounds.center());

    const int halfSize = int(std::max(halfWidth, halfHeight));
    QPen pen;
    pen.setWidthF(std::ceil(halfSize * 3 / 150.0));
    pen.setCapStyle(Qt::RoundCap);
    painter->setRenderHint(QPainter::Antialiasing, true);

    // The newest sample lies on this circle, 0 degrees straight up and the
    // angles running clockwise.
    const double outerRadius = 0.98 * halfWidth;
    QPolygonF points;
    for (int t = 0; t < 3; ++t) {
        const TrailData &trail = m_trails[t];
        const int count = trail.cosines.size();
        if (!trail.on || count < 3)
            continue;
        // From the newest sample down to the second oldest; the oldest is not
        // drawn.
        const int n = count - 1;
        points.resize(n);
        for (int i = 0; i < n; ++i) {
            const int k = n - i;
            const double radius = (1.0 - i / double(MaxSamples)) * outerRadius;
            points[i] = QPointF(radius * trail.sines.at(k), -radius * trail.cosines.at(k));
        }
        pen.setColor(trailColours[t]);
        painter->setPen(pen);
        painter->drawPolyline(points);
    }
    painter->restore();
}
