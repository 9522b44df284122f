#pragma once

#include "simpleinterpolator.h"

// Boat-speed correction table: correction (z) over boat speed (x) and heel
// (y, degrees, signed).
class BS_Interpolator : public SimpleInterpolator
{
public:
    BS_Interpolator();
    double getValue(double x, double y) const override;
    ~BS_Interpolator() override;

protected:
    void addBoundaryPoints() override;
};
