/*
 * Fills a LogRecord from one bus message with the helpers below, reading every field first and
 * checking afterwards. The checks run in the order sensor id, raw id, time, so the first fault
 * found is returned and a faulty record is still filled in full.
 */
#include "rawmessage.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// Example: 3.0 gives 3, while 2.5, 3e10, a text or an absent field give 0, which read() then
// reports as a fault for source.
int wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

QVariant valueOf(const QJsonValue &value)
{
    // An array, object or null gives an invalid QVariant, which is stored as null.
    if (value.isDouble() || value.isString() || value.isBool())
        return value.toVariant();
    return {};
}

} // namespace

namespace RawMessage {

Fault read(const QJsonObject &message, LogRecord *record)
{
    record->sensorId = wholeNumber(message.value(QLatin1String("source")));
    record->rawId = wholeNumber(message.value(QLatin1String("id")));
    const QJsonValue tref = message.value(QLatin1String("tref"));
    record->time = tref.isDouble() ? tref.toDouble() : 0.0;
    record->value = valueOf(message.value(QLatin1String("value")));

    if (record->sensorId < 1)
        return Fault::Source;
    if (record->rawId < 0)
        return Fault::Id;
    // Stored as whole milliseconds in 64 bits (2^63 is exactly a double).
    if (!(record->time > 0.0) || !(record->time * 1000.0 < std::ldexp(1.0, 63)))
        return Fault::Time;
    return Fault::None;
}

} // namespace RawMessage
