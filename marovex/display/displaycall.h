#pragma once

#include <QVariant>
#include <QVariantMap>

// The blocking server calls of the display list, its tiles and the display
// menu. A call waits in a local event loop, where timers go on firing, and the
// configuration link refuses a second exchange while one waits: a refresh
// that finds a call of these pages waiting leaves its turn out instead of
// reading refused calls as an empty system.
namespace DisplayCall {

// ServerInterface::callServer, counted while it waits.
QVariant call(const char *method, const QVariantMap &params = {});
// True while a call of these pages waits for its answer.
bool waiting();

} // namespace DisplayCall
