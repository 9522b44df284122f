#include "polar3dview.h"

#include "simpleinterpolator.h"
#include "targetfunction.h"

#include <QVBoxLayout>

#include <qwt3d_surfaceplot.h>

#include <cmath>

namespace {

constexpr unsigned meshSize = 80;
constexpr double minTwa = 25.0;
constexpr double maxTwa = 180.0;

} // namespace

Polar3DView::Polar3DView(SimpleInterpolator *interpolator, QWidget *parent)
    : QWidget(parent)
    , m_interpolator(interpolator)
    , m_plot(new Qwt3D::SurfacePlot(this))
    , m_function(std::make_unique<TargetFunction>(interpolator))
{
    m_plot->setObjectName(QStringLiteral("plot"));
    m_function->assign(m_plot);
    m_function->setMesh(meshSize, meshSize);
    m_function->setMinZ(0.0);
    setupPlot();
    replot();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_plot);
}

Polar3DView::~Polar3DView()
{
    delete m_plot;
}

void Polar3DView::setupPlot()
{
    Qwt3D::CoordinateSystem *coordinates = m_plot->coordinates();
    for (Qwt3D::Axis &axis : coordinates->axes) {
        axis.setMajors(5);
        axis.setMinors(4);
        axis.setLabelColor(Qwt3D::RGBA(0, 0, 0.4, 1));
    }
    coordinates->setLineWidth(1, 0.9, 0.5);
    coordinates->setLineSmooth(true);
    coordinates->setGridLines(true, true, Qwt3D::BACK);
    coordinates->setGridLinesColor(Qwt3D::RGBA(0, 0, 0.5, 1));
    coordinates->setNumberColor(Qwt3D::RGBA(0, 0, 0.5, 1));
    coordinates->setNumberFont(QStringLiteral("Mono"), 10, QFont::Normal);
    coordinates->setLabelFont(QStringLiteral("Mono"), 11, QFont::Bold);
    coordinates->adjustLabels(10);

    m_plot->setRotation(30, 0, 35);
    m_plot->setScale(1, 3, 5);
    m_plot->setShift(0, 0, 0);
    m_plot->setZoom(0.75);
    m_plot->setMeshLineWidth(1);
    m_plot->setCoordinateStyle(Qwt3D::BOX);
    coordinates->setStyle(Qwt3D::BOX, Qwt3D::X1, Qwt3D::Y1, Qwt3D::Z1);
    m_plot->makeCurrent();
}

void Polar3DView::replot()
{
    // A hidden surface is drawn when it is shown: no grid, no drawing data.
    if (!isVisible()) {
        m_pending = true;
        return;
    }
    m_pending = false;
    // Without points the wind speed span would be 0 to 0: the grid needs a width.
    const double maxTws = m_interpolator ? m_interpolator->maxX() : 0.0;
    const double topTws = std::isfinite(maxTws) && maxTws > 0.0 ? maxTws : 1.0;
    m_function->setDomain(minTwa, maxTwa, 0.0, topTws);
    // The plot draws itself when it takes new data, before the labels are
    // set again: it is drawn once, below.
    m_plot->setUpdatesEnabled(false);
    m_function->create();

    Qwt3D::CoordinateSystem *coordinates = m_plot->coordinates();
    coordinates->axes[Qwt3D::X1].setLabelString(QStringLiteral("TWA [°]"));
    coordinates->axes[Qwt3D::Y1].setLabelString(QStringLiteral("TWS [kn]"));
    for (Qwt3D::AXIS axis : {Qwt3D::Z1, Qwt3D::Z2, Qwt3D::Z3, Qwt3D::Z4})
        coordinates->axes[axis].setLabelString(QStringLiteral("BS [kn]"));
    m_plot->setUpdatesEnabled(true);
    // Drawn once per turn of the event loop, however many replots came.
    m_plot->update();
}

void Polar3DView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_pending)
        replot();
}
