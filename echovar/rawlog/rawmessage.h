#pragma once

#include "logrecord.h"

#include <QJsonObject>

// The check of one "RAW" message of the server's message bus before it is
// recorded: "source" (sensor id) and "id" (raw data id) as integers, 0 when
// absent, not a number or not a whole number in range; "tref" (seconds) as a
// number, 0 when absent or not a number; "value" as the bus carried it (a
// number as a double, a text as a text, true or false as a bool, anything
// else null).
namespace RawMessage {

enum class Fault {
    None,
    Source, // "source" below 1
    Id, // "id" below 0
    Time, // "tref" not above 0, or its milliseconds do not fit 64 bits
};

// The record the message stands for, and None; or the first fault found
// (the record is then filled as far as it was read).
Fault read(const QJsonObject &message, LogRecord *record);

} // namespace RawMessage
