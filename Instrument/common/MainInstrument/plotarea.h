#pragma once

#include <QColor>
#include <QQuickPaintedItem>

#include <deque>
#include <limits>

// The painted trace of the strip chart: a grid and one polyline through the
// samples of its element's history, oldest at the left, `count` samples
// across the width, between `min` at the bottom and `max` at the top (turned
// over when `inverted`). It reads the history in place; the element hands it
// over and takes it back before the history goes.
class PlotArea : public QQuickPaintedItem
{
    Q_OBJECT
    // Plain properties without change signals: the face writes them.
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted)
    Q_PROPERTY(double min READ min WRITE setMin)
    Q_PROPERTY(double max READ max WRITE setMax)

public:
    explicit PlotArea(QQuickItem *parent = nullptr);
    ~PlotArea() override;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int count() const { return m_count; }
    void setCount(int count);
    bool inverted() const { return m_inverted; }
    void setInverted(bool inverted);
    double min() const { return m_min; }
    void setMin(double min) { m_min = min; }
    double max() const { return m_max; }
    void setMax(double max) { m_max = max; }

    // The samples to draw, oldest first; not owned. Null draws the grid only.
    void setHistory(const std::deque<double> *history);
    const std::deque<double> *history() const { return m_history; }

    void paint(QPainter *painter) override;

private:
    const std::deque<double> *m_history = nullptr;
    QColor m_color {Qt::red};
    int m_count = 1;
    bool m_inverted = false;
    double m_min = std::numeric_limits<double>::infinity();
    double m_max = -std::numeric_limits<double>::infinity();
};
