#pragma once

#include "pointmap.h"

// Source of interpolation points. reload() empties the map and lets the
// subclass's read() fill it; points() hands out a copy.
class IpPointReader
{
public:
    IpPointReader();
    virtual ~IpPointReader();

    int reload();
    PointMap points() const;

    // Inserts the source's points with PointMap semantics (the first value
    // for a position wins); 0 on success, nonzero on failure (the map may
    // then hold part of the points).
    virtual int read() = 0;

protected:
    PointMap m_points;
};
