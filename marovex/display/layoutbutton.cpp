/*
 * Builds one layout thumbnail. The constructor scales each element rectangle once, from the
 * display model's pixels to the widget's fixed size, and paintEvent only draws the stored result.
 * selectLayout compares a broadcast layout number with the button's own and repaints, turning the
 * outline red on a match. A press emits the button's own number through clicked.
 */
#include "layoutbutton.h"

#include "displayhelpers.h"

#include <QApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// Truncates toward zero, so a scaled edge never rounds outward. For example, 100 × 0.25 gives 25,
// and 99 × 0.25 = 24.75 gives 24.
int scaled(int value, double factor)
{
    return static_cast<int>(std::trunc(value * factor));
}

} // namespace

LayoutButton::LayoutButton(const QList<QRect> &rects, int layoutNr, const QString &layoutType, int width,
                           int height, QWidget *parent)
    : QWidget(parent)
    , m_layoutNr(layoutNr)
    , m_lineColor(QApplication::palette().color(QPalette::Current, QPalette::WindowText))
{
    // At least one pixel each way, so the divisions below never divide by zero. A requested width
    // of 0 becomes 1.
    setFixedSize(std::max(width, 1), std::max(height, 1));

    QSize model = screenModelSize(layoutType);
    if (model.width() <= 0 || model.height() <= 0) {
        // No model to scale by: the layout's own extent fills the thumbnail.
        model = QSize(0, 0);
        for (const QRect &rect : rects) {
            // The extent is the furthest right and bottom edge. Rects (0,0,100,50) and
            // (100,0,60,50) give a model of 160 × 50.
            model.setWidth(std::max(model.width(), rect.x() + rect.width()));
            model.setHeight(std::max(model.height(), rect.y() + rect.height()));
        }
        // An empty list, or rectangles that reach no further than the origin, leaves m_rects
        // empty, and only the outline is drawn.
        if (model.width() <= 0 || model.height() <= 0)
            return;
    }
    // A 1920 × 1080 model in a 192 × 108 button gives sx = sy = 0.1, so (960, 0, 960, 540) becomes
    // (96, 0, 96, 54).
    const double sx = double(this->width()) / model.width();
    const double sy = double(this->height()) / model.height();
    for (const QRect &rect : rects)
        m_rects << QRect(scaled(rect.x(), sx), scaled(rect.y(), sy), scaled(rect.width(), sx),
                         scaled(rect.height(), sy));
}

void LayoutButton::selectLayout(int Layout)
{
    // Every button can receive the same number: only the matching one becomes selected, and the
    // rest clear.
    m_selected = Layout == m_layoutNr;
    update();
}

void LayoutButton::mousePressEvent(QMouseEvent *)
{
    emit clicked(m_layoutNr);
}

void LayoutButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(m_selected ? QColor(255, 0, 0) : m_lineColor, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width(), height()));
    for (const QRect &rect : qAsConst(m_rects))
        painter.drawRect(rect);
}
