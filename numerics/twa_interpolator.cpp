/*
 * Sets up the true wind angle table: speed scaled by 4.5, speed range widened by 1.15, boundary
 * points added.
 */
#include "twa_interpolator.h"

#include <cmath>

TWA_Interpolator::TWA_Interpolator()
{
    setXScale(4.5);
    setXRangeFactor(1.15);
}

TWA_Interpolator::~TWA_Interpolator() = default;

double TWA_Interpolator::getValue(double x, double y) const
{
    // Angle -40 evaluates like 40.
    return evaluate(x, std::fabs(y));
}

void TWA_Interpolator::addBoundaryPoints()
{
    if (points().isEmpty())
        return;
    addBoundaryColumn(0.0, 180.0, 10.0);
    addBoundaryRow(2.0);
}
