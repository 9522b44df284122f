#pragma once

#include "valuerequest.h"

#include <QString>

// The arithmetic the wind offset wizards share: exponential averages of
// numbers and of angles, the scatter of the wind speed during a tack, the wind
// speed classes of the correction tables, and which replies may enter them.
namespace WindWizardMath {

// The number a reply carries, when it may enter an average: a status other
// than 0 (no data) and a finite number (not a text).
bool usableNumber(const Response &res, double *value);

// An angle taken to -180..180 and to 0..360 (360 itself becomes 0).
double wrap180(double degrees);
double wrap360(double degrees);

// The exponential average: an average below 0.0001 in size takes the value
// (so the first sample after a reset starts it), else it moves by alpha
// towards the value.
double smooth(double average, double value, double alpha);
// The same on the circle: the average moves along the shorter arc; the
// result lies in -180..360, which holds a sensor's 0..360 and -180..180.
double smoothAngle(double average, double value, double alpha);

// A wind speed class of the correction tables: the speed to the nearest
// multiple of 5 kn, halves away from zero.
int twsClass(double knots);

// The scatter of the raw wind speed samples of one tack and the quality bar
// it gives: (10 - standard deviation) x 10, 0 to 100.
class TwsQuality
{
public:
    void add(double knots);
    void reset() { *this = TwsQuality(); }

    int count() const { return m_count; }
    double sum() const { return m_sum; }
    double sumOfSquares() const { return m_sumOfSquares; }
    double deviation() const { return m_deviation; }
    // The bar's value, or -1 while fewer than two samples give no scatter.
    int percent() const;

private:
    int m_count = 0;
    double m_sum = 0.0;
    double m_sumOfSquares = 0.0;
    double m_deviation = 0.0;
    double m_mean = 0.0;
    double m_squaredDistances = 0.0;
};

// "Offset NOT stored" and its box, shared by the wizards.
QString notStoredText();

} // namespace WindWizardMath
