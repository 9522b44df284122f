#include "marovexquicktest.h"

#include <QtQuickTest>

// The Qt Quick tests of the QML controls, keypads, value pickers and value texts.
MAROVEX_QUICK_TEST_MAIN(qmlcontrols)
