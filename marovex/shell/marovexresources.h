#pragma once

// Makes the shell's QML documents (qrc:/DashBoard.qml, qrc:/TopElement.qml),
// its images (:down_arrow_small, :down_arrow_small_bl) and the font
// :fonts/NimbusSans-Regular.otf (from Veltora::QtWidgets) available. Idempotent.
void initMarovexShellResources();
