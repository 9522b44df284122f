/*
 * Formatting and colour rules shared by the elements, with no state. Values are rounded, wrapped
 * into their angle range and padded as their value configuration asks. Colours are brightened for
 * night or darkened for day so they stay readable on black or white. Screen sizes are looked up by
 * model name and by nearest aspect ratio.
 */
#include "displayhelpers.h"

#include "background.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

const char *const screenModels[] = {"KR508", "ZA36"};

int scaledChannel(int channel, double divisor)
{
    // Truncated toward zero and kept in range, as the scaling may round either way.
    return std::clamp(static_cast<int>(channel / divisor), 0, 255);
}

} // namespace

double roundValue(double value, int kind, int decimals)
{
    const double p = std::pow(10.0, decimals);
    // Example: value 359.96 with kind 3 and one decimal rounds to 360.0 and wraps to 0.
    double r = std::round(value * p) / p; // std::round takes halves away from zero
    if (kind == 3) {
        if (r < 0)
            r += 360.0;
        if (r >= 360.0)
            r -= 360.0;
    } else if (kind == 4) {
        if (r < -180.0)
            r += 360.0;
        if (r > 180.0)
            r -= 360.0;
    }
    // Assigning the literal turns -0.0 into 0.0, so a value such as -0.04 shown with one decimal
    // prints "0.0" rather than "-0.0".
    if (r == 0.0)
        r = 0.0; // drops the sign of a negative zero
    return r;
}

QString formatFixed(double value, int leading, int decimals)
{
    decimals = std::max(decimals, 0);
    QString text = QString::number(value, 'f', decimals);
    if (leading > 0) {
        const bool negative = text.startsWith(QLatin1Char('-'));
        // n counts the integer digits only. Example: -3.5 with leading 3 and one decimal gives n =
        // 1, so two zeros go in after the sign: "-003.5".
        int n = text.size() - (negative ? 1 : 0) - decimals - (decimals > 0 ? 1 : 0);
        while (n < leading) {
            text.insert(negative ? 1 : 0, QLatin1Char('0'));
            ++n;
        }
    }
    return text;
}

QString formatByValueConfig(double value, const QVariantMap &valueConfig)
{
    const int kind = valueConfig.value(QStringLiteral("Type")).toInt();
    const int leading = valueConfig.value(QStringLiteral("LeadingDigits")).toInt();
    const int decimals = valueConfig.value(QStringLiteral("TrailingDigits")).toInt();
    return formatFixed(roundValue(value, kind, decimals), leading, decimals);
}

QColor adaptColorNight(const QColor &color)
{
    const int r = color.red();
    const int g = color.green();
    const int b = color.blue();
    // A colour this close to black would vanish on a night background, so it is replaced by white.
    // Past this point the brightest channel is at least 7, so the divisor is never zero.
    if (r + g + b <= 20)
        return QColor(255, 255, 255);
    const int m = std::max({r, g, b});
    if (m < 115) {
        // The divisor is below 1, so the brightest channel is raised to 115: (50, 25, 0) becomes
        // (115, 57, 0).
        const double divisor = m / 115.0;
        return QColor(scaledChannel(r, divisor), scaledChannel(g, divisor), scaledChannel(b, divisor));
    }
    return color;
}

QColor adaptColorDay(const QColor &color)
{
    const int r = color.red();
    const int g = color.green();
    const int b = color.blue();
    // Only colours within 15 of pure white reach this sum; they are replaced by black.
    if (r + g + b >= 750)
        return QColor(0, 0, 0);
    const int m = std::max({r, g, b});
    if (m > 200) {
        // Example: (255, 100, 0) has divisor 1.275 and becomes (200, 78, 0).
        const double divisor = m / 200.0;
        return QColor(scaledChannel(r, divisor), scaledChannel(g, divisor), scaledChannel(b, divisor));
    }
    return color;
}

QColor colorForMode(int mode, const QColor &nightColor, const QColor &dayColor)
{
    switch (mode) {
    case Day:
        return adaptColorDay(dayColor);
    case MonoNight:
        return Qt::white;
    case MonoDay:
        return Qt::black;
    // Night, NoBackground and any other value use the night adaption.
    default:
        return adaptColorNight(nightColor);
    }
}

QSize screenModelSize(const QString &name)
{
    QSize size(-1, -1);
    if (name.startsWith(QLatin1String("KR508")))
        size = QSize(1024, 768);
    else if (name.startsWith(QLatin1String("ZA36")))
        size = QSize(1280, 800);
    // A trailing 'P' swaps width and height; an unknown name stays (-1, -1).
    if (name.endsWith(QLatin1Char('P')))
        size.transpose();
    return size;
}

double fitScale(const QSize &a, const QSize &b)
{
    // Sides of b that are zero or negative are ignored; when both are, the scale is 1. Example: a
    // 1280x800 into b 1024x768 gives min(1.0417, 1.25) = 1.0417.
    const bool byHeight = b.height() > 0;
    const bool byWidth = b.width() > 0;
    const double h = byHeight ? double(a.height()) / b.height() : 0.0;
    const double w = byWidth ? double(a.width()) / b.width() : 0.0;
    if (byHeight && byWidth)
        return std::min(h, w);
    if (byHeight)
        return h;
    if (byWidth)
        return w;
    return 1.0;
}

QString nearestScreenModel(const QSize &size)
{
    int width = size.width();
    int height = size.height();
    // Orientation is ignored by comparing both sizes in landscape form.
    if (width < height)
        std::swap(width, height);
    if (height <= 0)
        return QString();
    const double ratio = double(width) / height;

    double best = 999.0;
    QString result;
    for (const char *model : screenModels) {
        const QSize modelSize = screenModelSize(QLatin1String(model) + QLatin1Char('L'));
        const double d = std::abs(ratio - double(modelSize.width()) / modelSize.height());
        // Strictly smaller wins, so on a tie the earlier model in the list is kept. Example:
        // 1920x1080 (ratio 1.778) is 0.444 from 4:3 and 0.178 from 16:10, so the second model
        // wins.
        if (d < best) {
            best = d;
            result = QLatin1String(model);
        }
    }
    return result;
}

QSize makeSize(int width, int height)
{
    return QSize(width, height);
}

void setDistanceFieldFontEnv()
{
    // These calls change only the process environment, so they affect text rendering only if they
    // run before Qt reads these variables.
    qputenv("QT_DISTANCEFIELD_DEFAULT_BASEFONTSIZE", "80");
    qputenv("QT_DISTANCEFIELD_DEFAULT_SCALE", "10");
    qputenv("QT_DISTANCEFIELD_DEFAULT_RADIUS", "60");
}
