/*
 * Returns read()'s status from reload(); points() returns m_points by value.
 */
#include "ippointreader.h"

IpPointReader::IpPointReader() = default;
IpPointReader::~IpPointReader() = default;

int IpPointReader::reload()
{
    m_points.clear();
    return read();
}

PointMap IpPointReader::points() const
{
    return m_points;
}
