#pragma once

#include <QWidget>

#include <memory>

class SimpleInterpolator;
class TargetFunction;

namespace Qwt3D {
class SurfacePlot;
}

// The boat speed of the current sail as a 3-D surface over true wind angle
// (25 to 180 degrees) and true wind speed (0 to the interpolator's largest
// wind speed), drawn with OpenGL on an 80 by 80 grid; negative speeds show
// as 0. replot() draws the interpolator's current state; while the view is
// hidden it only notes that the surface is to be made when it is shown.
class Polar3DView : public QWidget
{
    Q_OBJECT
public:
    // The interpolator is not owned; it must outlive the view.
    explicit Polar3DView(SimpleInterpolator *interpolator, QWidget *parent = nullptr);
    ~Polar3DView() override;

    Qwt3D::SurfacePlot *plot() const { return m_plot; }
    const TargetFunction *function() const { return m_function.get(); }
    // A replot waits for the view to be shown.
    bool isPending() const { return m_pending; }

public slots:
    void replot();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupPlot();

    SimpleInterpolator *m_interpolator;
    Qwt3D::SurfacePlot *m_plot;
    std::unique_ptr<TargetFunction> m_function;
    bool m_pending = false;
};
