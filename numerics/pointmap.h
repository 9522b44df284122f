#pragma once

#include <map>
#include <utility>

// Interpolation points (x, y) -> z, ordered by x and then by y. A position
// that is present keeps its value: the first value given for it wins. Points
// with a coordinate or value that is not a finite number are refused (they
// have no place in the order and no meaning to a fit).
class PointMap
{
public:
    using Key = std::pair<double, double>;
    using Map = std::map<Key, double>;
    using const_iterator = Map::const_iterator;

    // True when the point was added; false when the position was present
    // or the point is not finite.
    bool insert(double x, double y, double z);
    bool contains(double x, double y) const;
    // The value at (x, y), or defaultValue when there is no point there.
    double value(double x, double y, double defaultValue = 0.0) const;

    int size() const { return int(m_points.size()); }
    bool isEmpty() const { return m_points.empty(); }
    void clear() { m_points.clear(); }
    const_iterator begin() const { return m_points.begin(); }
    const_iterator end() const { return m_points.end(); }

    bool operator==(const PointMap &other) const { return m_points == other.m_points; }
    bool operator!=(const PointMap &other) const { return m_points != other.m_points; }

    static bool isFinitePoint(double x, double y, double z);

private:
    Map m_points;
};
