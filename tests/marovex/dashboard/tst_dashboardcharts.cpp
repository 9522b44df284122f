#include "marovexquicktest.h"

#include <QtQuickTest>

// The Qt Quick tests of the strip chart, the line plot, the wind histories and
// the dashboard's texts.
MAROVEX_QUICK_TEST_MAIN(dashboardcharts)
