#pragma once

#include "valuerequest.h"

#include <QString>

// The text of one live reading on a calibration page: the caption (Latin-1,
// may be null or empty; one ending in "\n" puts the value on the next line),
// the value with the given decimals and its unit, and the state ("no data",
// "unreliable", "ALARM").
QString formatResponse(const Response &reply, const char *label, int decimals);
