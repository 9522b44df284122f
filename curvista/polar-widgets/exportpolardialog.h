#pragma once

#include <QString>

class PolarInterpolator;
class QWidget;

// Exports the interpolated polar as a text file: format 0 Seatrack, 1
// Expedition. Says at once when there is nothing to export; otherwise asks
// for the file (settings key Dialogs/export), appends the pattern's extension
// when the name does not contain it (asking before a file of that name is
// replaced) and reports the result. The main window passes ("Seatrack
// Polar", "*.Pol") and ("Expedition Polar", "*.txt").
void exportPolarFile(const PolarInterpolator *interpolator, int format, const QString &title, const QString &pattern,
                     QWidget *parent);
