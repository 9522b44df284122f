#pragma once

#include <QMetaType>

// The display mode of a dashboard. The bit of value 16 marks a monochrome
// display, the bit of value 1 the light scheme. The value 136 is not a mode:
// it marks that no mode has been applied yet.
enum Background {
    Night = 0,
    Day = 1,
    MonoNight = 16,
    MonoDay = 17,
};

Q_DECLARE_METATYPE(Background)
