#pragma once

#include "elementconfig.h"
#include "valuerequest.h"

#include <optional>

class QQuickItem;

// Settings shared by the gauge, bar gauge and seven-segment elements.

// The value request an element's settings ask for: "ValueID" (0 selects data
// id 103) in the unit "Unit" (a code outside the table counts as 0), flag 1.
// Empty for an id the data id type refuses; the warning names the element.
std::optional<ValueRequest> requestFromSettings(const ElementConfig &config, const char *element);

// Overlays the settings on the `options` map of a dial or bar face: every key
// the map already holds takes the settings' value, then "name" and "unitText"
// (both empty with "NoDescription") and "textSizeFactor" are written, and the
// map goes back to the face, which repaints its scale.
void applyScaleOptions(QQuickItem *face, const ElementConfig &config, double textSizeFactor);

// The number a reply shows: a finite double with a status other than 0 (no
// data). Empty for anything else, which the faces show as no data.
std::optional<double> numberOf(const Response &res);
