/*
 * Sets up the boat-speed table on SimpleInterpolator and answers getValue from its evaluate().
 */
#include "bs_interpolator.h"

BS_Interpolator::BS_Interpolator()
{
    setXRangeFactor(1.15);
}

BS_Interpolator::~BS_Interpolator() = default;

double BS_Interpolator::getValue(double x, double y) const
{
    return evaluate(x, y);
}

void BS_Interpolator::addBoundaryPoints()
{
    // No points, no boundary column.
    if (points().isEmpty())
        return;
    addBoundaryColumn(-30.0, 30.0, 3.0);
}
