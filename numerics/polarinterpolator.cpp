#include "polarinterpolator.h"

#include <cmath>

namespace {

const double pi = 3.141592653589793;

} // namespace

PolarInterpolator::PolarInterpolator()
{
    setXScale(4.5);
    setXRangeFactor(1.1);
}

PolarInterpolator::~PolarInterpolator() = default;

double PolarInterpolator::getValue(double x, double y) const
{
    return evaluate(x, std::fabs(y));
}

void PolarInterpolator::addBoundaryPoints()
{
    if (points().isEmpty())
        return;
    addBoundaryColumn(0.0, 180.0, 5.0);
    addBoundaryRow(1.0);
}

VmgPoint PolarInterpolator::optimalVmg(bool upwind, double tws) const
{
    VmgPoint best;
    // Only a finite VMG can win: an infinite one would win at every step
    // and carry the fine search on without end.
    const auto consider = [this, tws, &best](double angle) {
        const double speed = getValue(tws, angle);
        const double vmg = std::fabs(std::cos(angle * pi / 180.0) * speed);
        if (std::isfinite(vmg) && vmg >= best.vmg)
            best = {speed, angle, vmg};
    };

    const int first = upwind ? 20 : 90;
    const int last = upwind ? 90 : 180;
    for (int angle = first; angle <= last; angle += 2)
        consider(angle);
    if (!(best.vmg > 0.0))
        return {};

    // Fine search in tenths from 2 degrees below the coarse best to 2 degrees
    // beyond the best found so far, at most one full turn.
    const double start = best.angle - 2.0;
    for (int k = 0; k <= 3600; ++k) {
        const double angle = start + k * 0.1;
        if (!(angle <= best.angle + 2.0))
            break;
        consider(angle);
    }
    return best;
}
