/*
 * Sizes and paints the label's single line. textPixelSize measures the text once at a fixed
 * 32-pixel font and scales that width linearly to the widget. paintEvent fills black and draws the
 * text centred at the size it gets.
 */
#include "autosizedlabel.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Reference font size for measuring; the width at another size is taken to grow in proportion to
// it.
constexpr int MeasureSize = 32;

QFont labelFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

AutoSizedLabel::AutoSizedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
}

int AutoSizedLabel::textPixelSize() const
{
    const int w32 = QFontMetrics(labelFont(MeasureSize)).horizontalAdvance(m_text);
    double size = height() * m_factor;
    if (w32 > 0)
        size = std::min(size, width() * m_factor * MeasureSize / w32);
    // Truncated toward zero; a widget of any size gives a size in int's range.
    if (!(size >= 1.0))
        return 0;
    // Capped at 2^24 = 16777216 so the cast cannot overflow.
    return static_cast<int>(std::trunc(std::min(size, double(1 << 24))));
}

void AutoSizedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int pixelSize = textPixelSize();
    if (pixelSize < 1)
        return;
    painter.setFont(labelFont(pixelSize));
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
