#pragma once

#include <limits>

// Keeps a trace of an angle running on across north instead of jumping: a
// step of more than 180 degrees between two values is taken as a turn through
// north, and every later value is moved by whole turns to match.
class AngleUnwrapper
{
public:
    // Forgets the last value and the turns counted so far.
    void reset();

    // The value moved by the turns counted so far. With `enabled` set (an
    // angle chart), a step of more than 180 degrees from the last value counts
    // one more turn first. Either way the value becomes the last value.
    double unwrap(double value, bool enabled);

    double offset() const { return m_offset; }
    double lastRaw() const { return m_lastRaw; }

private:
    double m_offset = 0.0; // a multiple of 360
    double m_lastRaw = std::numeric_limits<double>::quiet_NaN(); // NaN until the first value
};
