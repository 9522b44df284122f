#pragma once

#include <QWidget>

class QDoubleSpinBox;
class SimpleInterpolator;

// A true wind speed chooser: a label and a spin box from 1 kn up to the
// interpolator's largest wind speed.
class WindSelection : public QWidget
{
    Q_OBJECT
public:
    // The interpolator is not owned; it must outlive the widget.
    explicit WindSelection(SimpleInterpolator *interpolator, QWidget *parent = nullptr);
    ~WindSelection() override;

    double tws() const;

signals:
    void changeTWS(double tws);

public slots:
    void setTWS(double tws);
    void replot();

private:
    SimpleInterpolator *m_interpolator;
    QDoubleSpinBox *m_spinBox;
};
