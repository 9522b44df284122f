#pragma once

#include <QImage>
#include <QRect>

// The number of letters of a drawn word mark: runs of image columns inside
// `area` that hold an opaque pixel, separated by columns that hold none.
inline int wordMarkLetters(const QImage &image, const QRect &area)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRect inside = area & argb.rect();
    int letters = 0;
    bool inLetter = false;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        bool inked = false;
        for (int y = inside.top(); y <= inside.bottom() && !inked; ++y)
            inked = qAlpha(argb.pixel(x, y)) > 128;
        if (inked && !inLetter)
            ++letters;
        inLetter = inked;
    }
    return letters;
}
