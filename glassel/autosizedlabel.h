#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One line of text drawn as large as it fits: at most `factor` of the
// widget's height, and no wider than `factor` of its width, centred on a black
// fill. The owner sets text, colour and factor and asks for the repaint.
class AutoSizedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit AutoSizedLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour) { m_colour = colour; }
    double factor() const { return m_factor; }
    void setFactor(double factor) { m_factor = factor; }

    // The pixel size the text is drawn at in the widget's current size;
    // below 1 nothing but the fill is drawn.
    int textPixelSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour {Qt::white};
    double m_factor = 0.8;
};
