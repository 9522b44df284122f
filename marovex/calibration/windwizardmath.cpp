#include "windwizardmath.h"

#include <cmath>

namespace WindWizardMath {

bool usableNumber(const Response &res, double *value)
{
    if (res.status == Response::NoData)
        return false;
    const int type = res.value.userType();
    if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong
        && type != QMetaType::Float && type != QMetaType::UInt)
        return false;
    const double v = res.value.toDouble();
    if (!std::isfinite(v))
        return false;
    *value = v;
    return true;
}

double wrap180(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    if (a > 180.0)
        a -= 360.0;
    else if (a < -180.0)
        a += 360.0;
    return a;
}

double wrap360(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0)
        a += 360.0;
    return a >= 360.0 ? 0.0 : a;
}

double smooth(double average, double value, double alpha)
{
    if (std::fabs(average) < 0.0001)
        return value;
    // (1 - alpha) a + alpha v, written so that a steady value stays exact.
    return average + alpha * (value - average);
}

double smoothAngle(double average, double value, double alpha)
{
    if (std::fabs(average) < 0.0001)
        return value;
    double moved = average + alpha * wrap180(value - average);
    // Folded into -180..360, which holds both ranges sensors send in.
    if (moved >= 360.0)
        moved -= 360.0;
    else if (moved < -180.0)
        moved += 360.0;
    return moved;
}

int twsClass(double knots)
{
    return int(std::round(knots / 5.0)) * 5;
}

void TwsQuality::add(double knots)
{
    ++m_count;
    m_sum += knots;
    m_sumOfSquares += knots * knots;
    // The scatter is kept as the running mean and sum of squared distances
    // from it: sum of squares - sum^2 / n cancels badly in a steady wind
    // (a little above or below 0, never the 100 a constant wind is worth).
    const double delta = knots - m_mean;
    m_mean += delta / m_count;
    m_squaredDistances += delta * (knots - m_mean);
    if (m_count < 2)
        return;
    m_deviation = std::sqrt(std::max(0.0, m_squaredDistances / (m_count - 1)));
}

int TwsQuality::percent() const
{
    if (m_count < 2)
        return -1;
    // A hair added so that 9.5 x 10 computed as 94.999... still shows 95.
    const double value = std::trunc((10.0 - m_deviation) * 10.0 + 1e-9);
    return int(std::min(100.0, std::max(0.0, value)));
}

QString notStoredText()
{
    return QStringLiteral("Offset NOT stored: the server does not hold the new value.");
}

} // namespace WindWizardMath
