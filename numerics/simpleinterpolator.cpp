/*
 * Fits a smooth surface through a table of (x, y) → value points. setPoints stores the table and
 * records its extent. interpolate scales coordinates and values into 1-based vectors and builds a
 * ShepardFit over them. evaluate clamps each query into the extent, evaluates the fit and undoes
 * the value scaling. The fit is kept only when build succeeds, so evaluate returns 0 until a
 * successful interpolate on the current table.
 */
#include "simpleinterpolator.h"
#include "shepardfit.h"
#include "vector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A boundary run longer than this only comes from an absurd table (a wind
// speed of thousands of knots); it is cut here instead of filling memory.
const int maxBoundaryRun = 10000;

// Limits v to [lo, hi], relying on lo <= hi, which prepareTable's extents always satisfy.
double clampInto(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Maps ShepardFit build statuses onto interpolator statuses; every other code becomes NotFitted.
int toInterpolatorStatus(int fitStatus)
{
    switch (fitStatus) {
    case ShepardFit::Success:
        return SimpleInterpolator::Ready;
    case ShepardFit::TooFewNodes:
        return SimpleInterpolator::NoPoints;
    case ShepardFit::Degenerate:
        return SimpleInterpolator::DegenerateTable;
    case ShepardFit::Duplicate:
        return SimpleInterpolator::DuplicatePoints;
    default:
        return SimpleInterpolator::NotFitted;
    }
}

} // namespace

// Keeps the node vectors together with the fit, because the fit shares their storage and must not
// outlive them.
struct SimpleInterpolator::FitHolder
{
    explicit FitHolder(int n)
        : x(1, n)
        , y(1, n)
        , z(1, n)
    {
    }

    Vector x;
    Vector y;
    Vector z;
    ShepardFit fit;
};

SimpleInterpolator::SimpleInterpolator() = default;
SimpleInterpolator::~SimpleInterpolator() = default;

int SimpleInterpolator::status() const
{
    return m_status;
}

void SimpleInterpolator::setPoints(const PointMap &points)
{
    m_points = points;
    prepareTable();
}

void SimpleInterpolator::setPoints(PointMap &&points)
{
    m_points = std::move(points);
    prepareTable();
}

void SimpleInterpolator::prepareTable()
{
    // Extents start at 0, so the range always covers the origin: x values 2..5 give minX 0 and
    // maxX 5.
    m_minX = m_maxX = m_minY = m_maxY = 0.0;
    if (m_points.isEmpty()) {
        m_status = NoPoints;
        return;
    }
    for (const auto &point : m_points) {
        m_minX = std::min(m_minX, point.first.first);
        m_maxX = std::max(m_maxX, point.first.first);
        m_minY = std::min(m_minY, point.first.second);
        m_maxY = std::max(m_maxY, point.first.second);
    }
    // A new table needs interpolate again; until then evaluate returns 0 even if an older fit is
    // held.
    m_status = NotFitted;
    addBoundaryPoints();
}

void SimpleInterpolator::interpolate()
{
    if (m_points.isEmpty())
        return;
    // Dropped first so that a failed build leaves no fit from a previous table.
    m_fit.reset();
    const int n = m_points.size();
    auto holder = std::make_unique<FitHolder>(n);
    int k = 1;
    for (const auto &point : m_points) {
        holder->x(k) = point.first.first * m_xScale;
        holder->y(k) = point.first.second * m_yScale;
        holder->z(k) = point.second * m_zScale;
        ++k;
    }
    // Neighbour counts are limited to n - 1 and to 35 (fit) or 40 (weights); for example, n = 20
    // gives nq = nw = 19.
    const int nq = n <= 35 ? n - 1 : 35;
    const int nw = n <= 40 ? n - 1 : 40;
    m_status = toInterpolatorStatus(holder->fit.build(holder->x, holder->y, holder->z, nq, nw, 0));
    if (m_status == Ready)
        m_fit = std::move(holder);
}

double SimpleInterpolator::getValue(double x, double y) const
{
    return evaluate(x, y);
}

double SimpleInterpolator::evaluate(double x, double y) const
{
    if (!m_fit || m_status != Ready)
        return 0.0;
    // Out-of-range queries take the value at the nearest table edge rather than extrapolating.
    x = clampInto(x, minX(), maxX());
    y = clampInto(y, minY(), maxY());
    double q = 0.0;
    if (m_fit->fit.value(x * m_xScale, y * m_yScale, q) != ShepardFit::Success)
        return 0.0;
    return q / m_zScale;
}

void SimpleInterpolator::setXRangeFactor(double factor)
{
    // A non-finite or non-positive factor is ignored, keeping the previous one.
    if (std::isfinite(factor) && factor > 0.0)
        m_xRangeFactor = factor;
}

void SimpleInterpolator::setYRangeFactor(double factor)
{
    if (std::isfinite(factor) && factor > 0.0)
        m_yRangeFactor = factor;
}

void SimpleInterpolator::addBoundaryPoints() { }

void SimpleInterpolator::addBoundaryColumn(double first, double last, double step)
{
    // Adds zero-valued points on x = 0 at first, first + step, and so on up to last, at most
    // maxBoundaryRun + 1 of them; the negated test also stops on NaN.
    for (int k = 0; k <= maxBoundaryRun; ++k) {
        const double y = first + k * step;
        if (!(y <= last))
            break;
        m_points.insert(0.0, y, 0.0);
    }
}

void SimpleInterpolator::addBoundaryRow(double step)
{
    // Adds zero-valued points along y = 0 from x = 0 up to maxX in the same way.
    const double last = maxX();
    for (int k = 0; k <= maxBoundaryRun; ++k) {
        const double x = k * step;
        if (!(x <= last))
            break;
        m_points.insert(x, 0.0, 0.0);
    }
}
