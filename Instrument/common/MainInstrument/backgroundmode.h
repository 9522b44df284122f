#pragma once

#include "background.h"

// Display modes travel as ints between the view and its elements, so that the
// marker for "no mode applied yet" fits beside the Background values.
constexpr int NoBackground = 136;
constexpr int MonochromeBit = 16;
constexpr int LightSchemeBit = 1;
