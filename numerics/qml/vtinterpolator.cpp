/*
 * Exposes one of three correction-table interpolators to QML behind a single object. Points
 * collect in a PointMap owned here; setType swaps the interpolator and drops the collected points,
 * and interpolate hands them over and fits. Without an interpolator, as after choosing PolarTable,
 * status reads NotFitted and getValue returns 0.0.
 */
#include "vtinterpolator.h"
#include "bs_interpolator.h"
#include "twa_interpolator.h"
#include "tws_interpolator.h"

#include <QDebug>
#include <QtQml>

VtInterpolator::VtInterpolator(QObject *parent)
    : QObject(parent)
{
}

VtInterpolator::~VtInterpolator() = default;

void VtInterpolator::registerQmlType()
{
    qmlRegisterType<VtInterpolator>("VtInterpolator", 1, 0, "VtInterpolator");
}

int VtInterpolator::status() const
{
    return m_interpolator ? m_interpolator->status() : SimpleInterpolator::NotFitted;
}

bool VtInterpolator::ready() const
{
    return status() == SimpleInterpolator::Ready;
}

double VtInterpolator::getValue(double x, double y) const
{
    return m_interpolator ? m_interpolator->getValue(x, y) : 0.0;
}

void VtInterpolator::setType(VtInterpolator::TableType type)
{
    // Points are dropped on every type change, so a page must set the type before adding points.
    m_points.clear();
    m_type = type;
    switch (type) {
    case TableType::BSTable:
        m_interpolator = std::make_unique<BS_Interpolator>();
        break;
    case TableType::TWATable:
        m_interpolator = std::make_unique<TWA_Interpolator>();
        break;
    case TableType::TWSTable:
        m_interpolator = std::make_unique<TWS_Interpolator>();
        break;
    case TableType::PolarTable:
        m_interpolator.reset();
        break;
    default:
        break; // an unknown type keeps the interpolator
    }
    emit typeChanged();
    emit readyChanged();
}

void VtInterpolator::clear()
{
    m_points.clear();
}

void VtInterpolator::addPoint(const QVector3D &point)
{
    const double x = point.x();
    const double y = point.y();
    const double z = point.z();
    if (!PointMap::isFinitePoint(x, y, z)) {
        qWarning() << "VtInterpolator: dropped a point that is not finite:" << x << y << z;
        return;
    }
    // A repeated position is refused without a warning: the first value given for it stays.
    m_points.insert(x, y, z);
}

void VtInterpolator::interpolate()
{
    if (!m_interpolator)
        return;
    // The fit reads the points handed over here; readyChanged fires whatever status results.
    m_interpolator->setPoints(m_points);
    m_interpolator->interpolate();
    emit readyChanged();
}
