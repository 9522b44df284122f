#pragma once

#include <QMetaType>

// Display mode of a dashboard and of its elements. The bit of value 16 marks a
// monochrome (e-paper) display, the bit of value 1 the light scheme.
enum Background : int {
    Night = 0,
    Day = 1,
    MonoNight = 16,
    MonoDay = 17,
};

// Not a mode: marks that no mode has been applied yet.
constexpr int NoBackground = 136;
constexpr int MonochromeBit = 16;
constexpr int LightSchemeBit = 1;

Q_DECLARE_METATYPE(Background)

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
