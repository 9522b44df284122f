#pragma once

#include "abstractinterpolator.h"
#include "pointmap.h"

#include <memory>

// Smooth surface through a table of points: the points (plus the boundary
// points of a variant) are scaled and fitted with a ShepardFit; getValue
// evaluates the fit with the point clamped into the table's range.
class SimpleInterpolator : public AbstractInterpolator
{
public:
    enum Status {
        Ready = 0,
        NoPoints = 1, // no points, or fewer than the fit needs
        DegenerateTable = 2, // points on one line, or an ill-conditioned local fit
        DuplicatePoints = 3, // two points at the same scaled position
        NotFitted = 4, // points set but not fitted, or any other fit failure
    };

    SimpleInterpolator();
    int status() const override;
    void interpolate() override;
    double getValue(double x, double y) const override;
    virtual ~SimpleInterpolator();

    SimpleInterpolator(const SimpleInterpolator &) = delete;
    SimpleInterpolator &operator=(const SimpleInterpolator &) = delete;

    void setPoints(const PointMap &points);
    // The same, taking over a map that is handed out anyway (a reader's copy).
    void setPoints(PointMap &&points);
    const PointMap &points() const { return m_points; }
    // The fit at (x, y) clamped into [minX, maxX] x [minY, maxY]; 0 unless ready.
    double evaluate(double x, double y) const;

    // The table's extremes (which always include 0) times the range factors.
    double minX() const { return m_minX * m_xRangeFactor; }
    double maxX() const { return m_maxX * m_xRangeFactor; }
    double minY() const { return m_minY * m_yRangeFactor; }
    double maxY() const { return m_maxY * m_yRangeFactor; }

    void setXScale(double scale) { m_xScale = scale; }
    void setYScale(double scale) { m_yScale = scale; }
    void setZScale(double scale) { m_zScale = scale; }
    // Only a finite factor greater than 0 is taken.
    void setXRangeFactor(double factor);
    void setYRangeFactor(double factor);

protected:
    virtual void addBoundaryPoints();
    // (0, y) for y = first, first + step, ... up to last.
    void addBoundaryColumn(double first, double last, double step);
    // (x, 0) for x = 0, step, 2 step, ... up to and including maxX().
    void addBoundaryRow(double step);

private:
    struct FitHolder;

    // The table's extremes and boundary points for the points just set.
    void prepareTable();

    int m_status = NoPoints;
    PointMap m_points;
    double m_minX = 0.0;
    double m_maxX = 0.0;
    double m_minY = 0.0;
    double m_maxY = 0.0;
    std::unique_ptr<FitHolder> m_fit;
    double m_xRangeFactor = 1.0;
    double m_yRangeFactor = 1.0;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    double m_zScale = 1.0;
};
