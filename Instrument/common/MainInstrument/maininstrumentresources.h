#pragma once

// Makes the faces, images and fonts of the dashboard library available under
// qrc:/QML/ and :/fonts/ (a static library's resources need an explicit start),
// and the root item's type to QML.
void initMainInstrumentResources();
