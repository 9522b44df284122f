#pragma once

// A surface z(x, y) built from points given before interpolate().
// Not owned through this interface: the destructor is protected.
class AbstractInterpolator
{
public:
    // 0 when the interpolator can answer, otherwise a status code.
    virtual int status() const = 0;
    virtual void interpolate() = 0;
    virtual double getValue(double x, double y) const = 0;

protected:
    AbstractInterpolator() = default;
    AbstractInterpolator(const AbstractInterpolator &) = default;
    AbstractInterpolator &operator=(const AbstractInterpolator &) = default;
    ~AbstractInterpolator() = default;
};
