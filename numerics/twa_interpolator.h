#pragma once

#include "simpleinterpolator.h"

// True wind angle correction table: correction (z) over true wind speed (x,
// knots) and true wind angle (y, degrees), symmetric in the angle.
class TWA_Interpolator : public SimpleInterpolator
{
public:
    TWA_Interpolator();
    double getValue(double x, double y) const override;
    ~TWA_Interpolator() override;

protected:
    void addBoundaryPoints() override;
};
