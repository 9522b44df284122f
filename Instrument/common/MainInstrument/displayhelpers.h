#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QVariantMap>

// Value text, colour and display-model helpers shared by the elements, the
// instrument view and the application shell. None of them keeps state.

// Rounds to the given decimals (halves away from zero) and folds angles:
// kind 3 into [0, 360), kind 4 into [-180, 180]. Never returns negative zero.
double roundValue(double value, int kind, int decimals);

// Fixed-point text with the given decimals, padded with zeros after the sign
// to at least `leading` digits before the point.
QString formatFixed(double value, int leading, int decimals);

// roundValue and formatFixed driven by the "Type", "LeadingDigits" and
// "TrailingDigits" of a value configuration (missing keys count as 0).
QString formatByValueConfig(double value, const QVariantMap &valueConfig);

// A colour legible on black (night) and on white (day).
QColor adaptColorNight(const QColor &color);
QColor adaptColorDay(const QColor &color);

// A value's colour in a display mode: the day colour adapted to white in Day,
// pure white in MonoNight and black in MonoDay, and the night colour adapted
// to black in any other mode.
QColor colorForMode(int mode, const QColor &nightColor, const QColor &dayColor);
inline QColor colorForMode(int mode, const QColor &color)
{
    return colorForMode(mode, color, color);
}

// Pixel size of a display model ("KR508", "ZA36") or layout type ("KR508L",
// "ZA36P"); (-1, -1) for an unknown model.
QSize screenModelSize(const QString &name);

// The scale that fits b into a: the smaller of a.height / b.height and
// a.width / b.width. A side of b that is zero or negative sets no limit; with
// neither side usable the scale is 1.0.
double fitScale(const QSize &a, const QSize &b);

// The display model whose aspect ratio is nearest to the size's (orientation
// ignored); empty for a size without area.
QString nearestScreenModel(const QSize &size);

QSize makeSize(int width, int height);

// Environment for Qt Quick's distance-field text; call before any QML loads.
void setDistanceFieldFontEnv();
