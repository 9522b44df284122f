#pragma once

#include "simpleinterpolator.h"
#include "vmgpoint.h"

// Polar table: boat speed (z) over true wind speed (x, knots) and true wind
// angle (y, degrees), symmetric in the angle. Zero boat speed along no wind
// and along the wind's eye bound the table.
class PolarInterpolator : public SimpleInterpolator
{
public:
    PolarInterpolator();
    double getValue(double x, double y) const override;
    ~PolarInterpolator() override;

    // The angle of best VMG upwind (20..90 degrees) or downwind (90..180)
    // at the wind speed tws; (0, 0, 0) when there is none.
    VmgPoint optimalVmg(bool upwind, double tws) const;

protected:
    void addBoundaryPoints() override;
};
