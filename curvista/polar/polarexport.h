#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class PolarInterpolator;

// Text polars for other navigation software, sampled from the interpolated
// polar on a grid: wind speeds 2, 4, ... up to maxX, angles 20, 30, ... 180.
// Numbers with two decimals, grid values and counts as integers, every line
// ended by CR LF. The file is written through a temporary file and replaces
// the target only when complete.
//
// Both writers return 0 and leave an existing file unchanged, with the
// reason in error, when the interpolator is missing or not ready, the polar
// reaches no wind speed of 2 kn (maxX < 2) or goes beyond 1000 kn, or the
// file cannot be written.

// Seatrack polar: the counts, the grids, the 17 x N speeds and the upwind and
// downwind optimum blocks. Returns 17 x N.
int writeSeatrackPolar(const PolarInterpolator *interpolator, const QString &path, QString *error = nullptr);

// Expedition polar text: a header line, then one line per wind speed with 19
// (TWA, boat speed) pairs sorted by angle. Returns 17 x the number of lines
// after the header.
int writeExpeditionPolar(const PolarInterpolator *interpolator, const QString &path, QString *error = nullptr);

// One line of an Expedition polar text without its line end: the wind speed,
// then the (TWA, boat speed) pairs sorted by angle and, for equal angles, by
// speed, each number preceded by four blanks.
QByteArray expeditionRow(int tws, std::vector<std::pair<double, double>> pairs);

// Why the interpolator cannot be exported, or "" when it can.
QString polarExportProblem(const PolarInterpolator *interpolator);
