#pragma once

#include <QVariant>

// One raw value in memory: recorded from the message bus, stored in a raw
// log and replayed from it.
struct LogRecord
{
    int sensorId = 0;
    int rawId = 0;
    // What the bus message carried when recording; the column value as the
    // driver returns it (integer or floating point) when read back.
    QVariant value;
    // Time of the value in seconds.
    double time = 0.0;
};
