#pragma once

#include "background.h"

// Display modes travel as ints between the view and its elements, so that the
// marker for "no mode applied yet" fits beside the Background values.
constexpr int NoBackground = 136;
constexpr int MonochromeBit = 16;
constexpr int LightSchemeBit = 1;

// The opposite scheme of a mode, as an inverted element shows it: Night and Day
// swap, and so do MonoNight and MonoDay; other values stay.
constexpr int swapScheme(int mode)
{
    switch (mode) {
    case Night:
        return Day;
    case Day:
        return Night;
    case MonoNight:
        return MonoDay;
    case MonoDay:
        return MonoNight;
    default:
        return mode;
    }
}
