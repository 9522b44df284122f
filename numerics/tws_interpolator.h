#pragma once

#include "simpleinterpolator.h"

// True wind speed correction table: correction (z) over true wind speed (x,
// knots) and true wind angle (y, degrees), symmetric in the angle.
class TWS_Interpolator : public SimpleInterpolator
{
public:
    TWS_Interpolator();
    double getValue(double x, double y) const override;
    ~TWS_Interpolator() override;

protected:
    void addBoundaryPoints() override;
};
