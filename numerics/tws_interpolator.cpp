/*
 * Sets up the true wind speed table: speed scaled by 4.5, its range widened by 1.15.
 */
#include "tws_interpolator.h"

#include <cmath>

TWS_Interpolator::TWS_Interpolator()
{
    setXScale(4.5);
    setXRangeFactor(1.15);
}

TWS_Interpolator::~TWS_Interpolator() = default;

double TWS_Interpolator::getValue(double x, double y) const
{
    // Folds negative angles, so -90 evaluates like 90.
    return evaluate(x, std::fabs(y));
}

void TWS_Interpolator::addBoundaryPoints()
{
    if (points().isEmpty())
        return;
    addBoundaryColumn(0.0, 180.0, 10.0);
    addBoundaryRow(2.0);
}
