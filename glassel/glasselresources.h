#pragma once

// Makes Glassel's QML page (qrc:/ScreenSelection.qml) and the logo it shows
// (qrc:/icons/Veltora_logo.png) available; a static library's resources need
// an explicit start.
void initGlasselResources();
