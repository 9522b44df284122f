#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

// One thumbnail of the display configuration's layout panel: the outline of
// the display and the element rectangles of one layout, scaled from the
// display model to the thumbnail, drawn red while the layout is the current
// one. A press reports the layout number.
class LayoutButton : public QWidget
{
    Q_OBJECT
public:
    // `rects` in pixels of the display model named by `layoutType`. For a
    // model that screenModelSize does not know, the layout's own extent is
    // scaled to the thumbnail.
    LayoutButton(const QList<QRect> &rects, int layoutNr, const QString &layoutType, int width, int height,
                 QWidget *parent = nullptr);

    int layoutNr() const { return m_layoutNr; }
    bool isSelected() const { return m_selected; }
    QList<QRect> scaledRects() const { return m_rects; }

signals:
    void clicked(int LayoutNr);

public slots:
    void selectLayout(int Layout);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
    int m_layoutNr;
    QColor m_lineColor;
    QList<QRect> m_rects;
};
