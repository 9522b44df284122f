/*
 * Builds a labelled spin box for the true wind speed, from 1 kn upwards with one decimal and
 * starting at 10, and passes each change on as changeTWS. replot takes the upper limit from the
 * interpolator's maxX; tws and setTWS read and set the box.
 */
#include "windselection.h"

#include "simpleinterpolator.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

WindSelection::WindSelection(SimpleInterpolator *interpolator, QWidget *parent)
    : QWidget(parent)
    , m_interpolator(interpolator)
    , m_spinBox(new QDoubleSpinBox(this))
{
    m_spinBox->setObjectName(QStringLiteral("twsSpinBox"));
    m_spinBox->setSuffix(QStringLiteral(" kn"));
    m_spinBox->setDecimals(1);
    m_spinBox->setMinimum(1.0);
    m_spinBox->setValue(10.0);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("True Wind Speed"), this));
    layout->addWidget(m_spinBox);
    connect(m_spinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &WindSelection::changeTWS);
    replot();
}

WindSelection::~WindSelection() = default;

double WindSelection::tws() const
{
    return m_spinBox->value();
}

void WindSelection::setTWS(double tws)
{
    m_spinBox->setValue(tws);
}

void WindSelection::replot()
{
    const double maxX = m_interpolator ? m_interpolator->maxX() : 0.0;
    // Below the minimum the spin box would lower its minimum too.
    m_spinBox->setMaximum(std::isfinite(maxX) ? std::max(maxX, m_spinBox->minimum()) : m_spinBox->minimum());
}
