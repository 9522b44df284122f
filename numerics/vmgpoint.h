#pragma once

// Best velocity made good on a polar: boat speed, true wind angle in degrees
// and the VMG itself.
struct VmgPoint
{
    double boatSpeed = 0.0;
    double angle = 0.0;
    double vmg = 0.0;
};
