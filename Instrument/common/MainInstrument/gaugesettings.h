#pragma once

#include "elementconfig.h"
#include "valuerequest.h"

#include <optional>

class QQuickItem;

// Settings shared by the gauge, bar gauge and seven-segment elements.

// Overlays the settings on the `options` map of a dial or bar face: every key
// the map already holds takes the settings' value, then "name" and "unitText"
// (both empty with "NoDescription") and "textSizeFactor" are written, and the
// map goes back to the face, which repaints its scale.
void applyScaleOptions(QQuickItem *face, const ElementConfig &config, double textSizeFactor);

// The number a reply shows: a finite double with a status other than 0 (no
// data). Empty for anything else, which the faces show as no data.
std::optional<double> numberOf(const Response &res);
