#pragma once

#include <QVariantMap>

// One element's settings as the server's "getView" returns them for one layout
// position; "Element" holds the element type name.
using ElementConfig = QVariantMap;

// The settings of one display position as "getMonitorConfig" returns them
// ("Preset", "Preset%1", "DayBackground", "Frame", "TextSizeFactor").
using MonitorConfig = QVariantMap;
