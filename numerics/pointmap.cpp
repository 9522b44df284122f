#include "pointmap.h"

#include <cmath>

bool PointMap::insert(double x, double y, double z)
{
    if (!isFinitePoint(x, y, z))
        return false;
    const Key key(x, y);
    // Points mostly come in order (a polar file's index, a table read row
    // by row): one after the last goes in at the end without a search.
    if (!m_points.empty() && m_points.rbegin()->first < key) {
        m_points.emplace_hint(m_points.end(), key, z);
        return true;
    }
    return m_points.emplace(key, z).second;
}

bool PointMap::contains(double x, double y) const
{
    return m_points.count(Key(x, y)) != 0;
}

double PointMap::value(double x, double y, double defaultValue) const
{
    const auto it = m_points.find(Key(x, y));
    return it == m_points.end() ? defaultValue : it->second;
}

bool PointMap::isFinitePoint(double x, double y, double z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}
