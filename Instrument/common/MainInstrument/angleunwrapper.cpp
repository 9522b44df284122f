/*
 * Tracks the angle's last raw value and a running offset in whole turns, which is added to every
 * value.
 */
#include "angleunwrapper.h"

#include <cmath>

void AngleUnwrapper::reset()
{
    m_offset = 0.0;
    m_lastRaw = std::numeric_limits<double>::quiet_NaN();
}

double AngleUnwrapper::unwrap(double value, bool enabled)
{
    if (enabled && !std::isnan(m_lastRaw)) {
        // Example: the last value is 350 and the new one 5, so the step is -345, the offset
        // becomes +360 and the result is 365.
        const double step = value - m_lastRaw;
        if (step > 180.0)
            m_offset -= 360.0;
        else if (step < -180.0)
            m_offset += 360.0;
    }
    m_lastRaw = value;
    return value + m_offset;
}
