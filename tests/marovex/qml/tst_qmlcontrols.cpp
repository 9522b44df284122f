#include "marovexquicktest.h"

#include <QtQuickTest>

// The Qt Quick tests of the QML controls, keypads, value pickers and value texts.
QUICK_TEST_MAIN_WITH_SETUP(qmlcontrols, MarovexQuickTestSetup)
