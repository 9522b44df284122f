/*
 * Pins down, row by row, the pure helpers of WindWizardMath that the wind offset wizards rely on.
 * Each _data slot lists inputs with a hand-computed expectation, and its paired slot feeds them
 * through smooth, smoothAngle, the wrap helpers, twsClass, TwsQuality or usableNumber. No page,
 * timer or server is involved, so every expected value is plain arithmetic. Exact comparisons are
 * used where the arithmetic is direct, and a 1e-9 tolerance where angle wrapping adds terms.
 */
#include "windwizardmath.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace WindWizardMath;

// The arithmetic of the wind offset wizards: the exponential averages, the
// angles across 0/360 and +-180, the wind speed classes, the quality bar and
// which replies may enter them.
class tst_WindWizardMath : public QObject
{
    Q_OBJECT
private slots:
    void smoothing_data();
    void smoothing();
    void angles_data();
    void angles();
    void classes_data();
    void classes();
    void quality_data();
    void quality();
    void usableReplies_data();
    void usableReplies();
};

// alpha is the weight of the new value, so a value v after an average a gives (1 - alpha) * a +
// alpha * v; for example 0.995 * 10 + 0.005 * 20 = 10.05.
void tst_WindWizardMath::smoothing_data()
{
    QTest::addColumn<double>("alpha");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("expected");

    QTest::newRow("first sample starts it") << 0.005 << QVector<double> {12.3} << 12.3;
    QTest::newRow("second blends") << 0.005 << QVector<double> {10.0, 20.0} << 0.995 * 10.0 + 0.005 * 20.0;
    QTest::newRow("fast filter") << 0.05 << QVector<double> {10.0, 20.0} << 0.95 * 10.0 + 0.05 * 20.0;
    // An average of exactly 0.0 counts as not started, so the next value replaces it instead of
    // blending; the following row shows that an average as small as 0.00005 is treated the same
    // way, while -3.0 in the last row blends normally.
    QTest::newRow("restart at 0.0") << 0.005 << QVector<double> {0.0, 7.0} << 7.0;
    QTest::newRow("below the threshold restarts") << 0.005 << QVector<double> {0.00005, 7.0} << 7.0;
    QTest::newRow("negative values") << 0.005 << QVector<double> {-3.0, -5.0} << 0.995 * -3.0 + 0.005 * -5.0;
}

void tst_WindWizardMath::smoothing()
{
    QFETCH(double, alpha);
    QFETCH(QVector<double>, values);
    QFETCH(double, expected);

    // Starting from 0.0 means the first value always restarts the average, which is what the
    // "first sample starts it" row expects.
    double average = 0.0;
    for (double v : values)
        average = smooth(average, v, alpha);
    // QCOMPARE on doubles is fuzzy, so the blend may differ from the row's own expression in its
    // last bits.
    QCOMPARE(average, expected);
}

void tst_WindWizardMath::angles_data()
{
    QTest::addColumn<double>("average");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    // The same blends as plain numbers, away from the wrap.
    QTest::newRow("plain") << 200.0 << 196.0 << 0.995 * 200.0 + 0.005 * 196.0;
    // The blend takes the short way across north: from 2 toward 358 is a step of -4, so 2 - 0.005
    // * 4 = 1.98, not a pull toward 180.
    QTest::newRow("north from the east side") << 2.0 << 358.0 << 2.0 - 0.005 * 4.0;
    QTest::newRow("north from the west side") << 358.0 << 2.0 << 358.0 + 0.005 * 4.0;
    // From 359.99 toward 10 is a step of +10.01, giving 360.04005, which wraps back to 0.04005;
    // "below -180" mirrors it: -180.04005 + 360 = 179.95995.
    QTest::newRow("over 360") << 359.99 << 10.0 << 359.99 + 0.005 * 10.01 - 360.0;
    // 179 to -179 is a step of +2 across the +-180 seam, so the result 179.01 stays on the
    // positive side.
    QTest::newRow("across 180") << 179.0 << -179.0 << 179.0 + 0.005 * 2.0;
    QTest::newRow("below -180") << -179.99 << 170.0 << -179.99 - 0.005 * 10.01 + 360.0;
    QTest::newRow("0..360 sensor") << 333.0 << 334.0 << 0.995 * 333.0 + 0.005 * 334.0;
    // An average of 0.0 restarts here too, so 358 is taken whole.
    QTest::newRow("first sample") << 0.0 << 358.0 << 358.0;
}

void tst_WindWizardMath::angles()
{
    QFETCH(double, average);
    QFETCH(double, value);
    QFETCH(double, expected);

    const double result = smoothAngle(average, value, 0.005);
    QVERIFY2(std::fabs(result - expected) < 1e-9, qPrintable(QString::number(result, 'f', 9)));
    // Results must stay from -180 up to but not including 360, so both the +-180 and the 0..360
    // sensor forms pass through unchanged.
    QVERIFY(result >= -180.0 && result < 360.0);

    // These wrap checks do not depend on the row: wrap180 maps 358 to -2 and -190 to 170, and
    // wrap360 maps -2 to 358, 360 itself to 0 and 725 = 2 * 360 + 5 to 5.
    QCOMPARE(wrap180(360.0 - 2.0), -2.0);
    QCOMPARE(wrap180(-190.0), 170.0);
    QCOMPARE(wrap360(-2.0), 358.0);
    QCOMPARE(wrap360(360.0), 0.0);
    QCOMPARE(wrap360(725.0), 5.0);
}

void tst_WindWizardMath::classes_data()
{
    QTest::addColumn<double>("knots");
    QTest::addColumn<int>("expected");

    // twsClass rounds to the nearest multiple of 5, with halves going away from zero: 12.4 gives
    // 10, 12.5 gives 15, and -2.5 gives -5.
    QTest::newRow("12.4") << 12.4 << 10;
    QTest::newRow("12.5, half away from zero") << 12.5 << 15;
    QTest::newRow("2.4") << 2.4 << 0;
    QTest::newRow("37.5") << 37.5 << 40;
    QTest::newRow("-2.5") << -2.5 << -5;
}

void tst_WindWizardMath::classes()
{
    QFETCH(double, knots);
    QFETCH(int, expected);
    QCOMPARE(twsClass(knots), expected);
}

void tst_WindWizardMath::quality_data()
{
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<int>("percent");

    // One sample has no scatter, so percent reports -1; reset returns to that same state.
    QTest::newRow("one sample: no scatter yet") << QVector<double> {12.0} << -1;
    QTest::newRow("constant") << QVector<double>(50, 12.3) << 100;
    // 0.1 + 0.2 is not exactly 0.3 in binary, yet 1000 copies of it must still give a finite
    // deviation and a full 100.
    QTest::newRow("steady wind with rounding") << QVector<double>(1000, 0.1 + 0.2) << 100;
    // The rows fit a sample standard deviation (divided by n - 1) turned into 100 minus ten per
    // unit of deviation: here the squared deviations sum to 1, 1 / 4 = 0.25, the deviation is 0.5
    // and the percent 95; deviation 11 would go below zero and reads 0.
    QTest::newRow("deviation 0.5") << QVector<double> {9.5, 10.5, 9.5, 10.5, 10.0} << 95;
    QTest::newRow("deviation 3") << QVector<double> {7.0, 10.0, 13.0} << 70;
    QTest::newRow("deviation 11") << QVector<double> {-1.0, 21.0, -1.0, 21.0, 10.0} << 0;
}

void tst_WindWizardMath::quality()
{
    QFETCH(QVector<double>, samples);
    QFETCH(int, percent);

    TwsQuality quality;
    for (double v : samples)
        quality.add(v);
    QCOMPARE(quality.percent(), percent);
    QVERIFY(std::isfinite(quality.deviation()));
    QCOMPARE(quality.count(), samples.size());
    quality.reset();
    QCOMPARE(quality.count(), 0);
    QCOMPARE(quality.percent(), -1);
}

void tst_WindWizardMath::usableReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("usable");

    // Statuses 1, 2 and 3 all yield a number, and integer variants are accepted; status 0, text,
    // NaN, infinity and an empty variant are refused.
    QTest::newRow("number") << 1 << QVariant(12.5) << true;
    QTest::newRow("integer") << 1 << QVariant(12) << true;
    QTest::newRow("unreliable") << 2 << QVariant(12.5) << true;
    QTest::newRow("alarm") << 3 << QVariant(12.5) << true;
    QTest::newRow("no data") << 0 << QVariant(12.5) << false;
    QTest::newRow("text") << 1 << QVariant(QStringLiteral("12.5")) << false;
    QTest::newRow("NaN") << 1 << QVariant(std::numeric_limits<double>::quiet_NaN()) << false;
    QTest::newRow("infinite") << 1 << QVariant(std::numeric_limits<double>::infinity()) << false;
    QTest::newRow("empty") << 1 << QVariant() << false;
}

void tst_WindWizardMath::usableReplies()
{
    QFETCH(int, status);
    QFETCH(QVariant, value);
    QFETCH(bool, usable);

    Response res;
    res.request = ValueRequest(112, 12, 1);
    res.status = status;
    res.value = value;
    double v = -1.0;
    QCOMPARE(usableNumber(res, &v), usable);
    if (usable)
        QCOMPARE(v, value.toDouble());
}

QTEST_GUILESS_MAIN(tst_WindWizardMath)
#include "tst_windwizardmath.moc"
