#pragma once

#include <qwt3d_function.h>

class SimpleInterpolator;

// The boat speed surface for the 3-D plot: x is the true wind angle in
// degrees, y the true wind speed in knots, the value the interpolator's boat
// speed in knots. Without an interpolator, and where the interpolator gives
// no finite number, the value is 0.
class TargetFunction : public Qwt3D::Function
{
public:
    // The interpolator is not owned; it must outlive the function.
    explicit TargetFunction(const SimpleInterpolator *interpolator);
    ~TargetFunction() override;

    // Not const: the plot library declares it so.
    double operator()(double x, double y) override;

    // The u (TWA) and v (TWS) extents of the grid last set.
    double minU() const { return minu_p; }
    double maxU() const { return maxu_p; }
    double minV() const { return minv_p; }
    double maxV() const { return maxv_p; }

private:
    const SimpleInterpolator *m_interpolator;
};
