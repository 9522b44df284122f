/*
 * Gives the 3-D plot the boat speed at each grid point by asking the interpolator it was given. It
 * returns 0 when there is no interpolator or the result is not finite.
 */
#include "targetfunction.h"

#include "abstractinterpolator.h"
#include "simpleinterpolator.h"

#include <cmath>

TargetFunction::TargetFunction(const SimpleInterpolator *interpolator)
    : m_interpolator(interpolator)
{
}

TargetFunction::~TargetFunction() = default;

double TargetFunction::operator()(double x, double y)
{
    if (!m_interpolator)
        return 0.0;
    // Through the interpolator interface: (TWS, TWA).
    const AbstractInterpolator *interpolator = m_interpolator;
    const double value = interpolator->getValue(y, x);
    return std::isfinite(value) ? value : 0.0;
}
