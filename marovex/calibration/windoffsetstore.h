#pragma once

#include <QString>
#include <QVariant>

// How the wind offset wizards make sure that what they sent is stored: the
// writes go out as notifications without a reply, so each wizard reads the
// value back and tells the user what the server holds.
namespace WindOffsetStore {

// What the server said of a value written to it.
enum class Stored {
    Held, // it holds the value
    NotHeld, // it answered with another one
    NotConfirmed, // no answer: the link to it was lost (or the call was not sent)
};

// Whether the server's linear correction of the raw quantity is (k, d).
Stored sensorCorrectionStored(int sensorId, int rawId, double k, double d);
// True when the server's linear correction of the raw quantity is (k, d).
bool sensorCorrectionHeld(int sensorId, int rawId, double k, double d);
// True when the server's correction table of the type holds z at (x, y).
bool correctionPointHeld(const char *type, double x, double y, double z);

// Writes the point into the table "default" of the type (x and y travel as
// the variants hold them: integers or numbers), reads it back and reports
// "Offset written to calibration table!" or that it is not stored.
void storeCorrectionPoint(const char *type, const QVariant &x, const QVariant &y, double z);

// The information box with the text when held, else the box saying that
// the offset is not stored.
void report(bool held, const QString &storedText);

} // namespace WindOffsetStore
