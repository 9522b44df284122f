/*
 * Table-driven checks of the pure RacingMath functions the racing page applies to received values:
 * countdown parsing, sync and rollover values, the end indicator, line tilt, the side of the speed
 * text, the ping point, mark validity, the hold direction and staleness. Each _data slot lists
 * inputs and expected results, and its partner slot fetches one row and compares. Sentinel
 * integers in some columns stand for an empty std::optional, so one table can hold rows with and
 * without a result.
 */
#include "racingmath.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace RacingMath;

namespace {

// Shared non-finite inputs for the rows that check how each function treats NaN and infinity.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

// What the racing page makes of the numbers it receives.
class tst_RacingMath : public QObject
{
    Q_OBJECT
private slots:
    void countdown_data();
    void countdown();
    void syncAndRollover_data();
    void syncAndRollover();
    void endIndicator_data();
    void endIndicator();
    void tilt_data();
    void tilt();
    void speedTextSide_data();
    void speedTextSide();
    void pingPoint_data();
    void pingPoint();
    void markSet_data();
    void markSet();
    void holdDirection_data();
    void holdDirection();
    void staleAfterThreeSeconds();
};

// Rows expect whole numbers kept and doubles rounded half away from zero (-44.5 gives -45).
// Numeric text is parsed after trimming spaces. Anything outside the 32-bit int range, non-finite
// or non-numeric gives NoCountdown.
void tst_RacingMath::countdown_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("seconds");
    QTest::newRow("integer") << QVariant(-45) << -45;
    QTest::newRow("double rounds half away") << QVariant(-44.5) << -45;
    QTest::newRow("long long in range") << QVariant(qlonglong(2147483646)) << 2147483646;
    QTest::newRow("beyond 32 bits") << QVariant(qlonglong(2147483648LL)) << NoCountdown;
    QTest::newRow("below 32 bits") << QVariant(-2147483649.0) << NoCountdown;
    QTest::newRow("NaN") << QVariant(NaN) << NoCountdown;
    QTest::newRow("infinity") << QVariant(-Inf) << NoCountdown;
    QTest::newRow("huge") << QVariant(1e300) << NoCountdown;
    QTest::newRow("number as text") << QVariant(QStringLiteral(" 300 ")) << 300;
    QTest::newRow("other text") << QVariant(QStringLiteral("05:00")) << NoCountdown;
    QTest::newRow("invalid") << QVariant() << NoCountdown;
}

void tst_RacingMath::countdown()
{
    QFETCH(QVariant, value);
    QFETCH(int, seconds);
    QCOMPARE(countdownSeconds(value), seconds);
}

// Rows expect sync to be the remaining time rounded to the nearest multiple of 60, halves up (29
// gives 0, 30 gives 60, 150 gives 180), only for 1 through 86400. Rollover is the remaining time
// plus 300, only for -3600 through 86400 (-3600 gives -3300).
void tst_RacingMath::syncAndRollover_data()
{
    QTest::addColumn<int>("remaining");
    QTest::addColumn<int>("sync"); // -1: nothing sent
    QTest::addColumn<int>("rollover"); // -1000000: nothing sent
    QTest::newRow("29 s") << 29 << 0 << 329;
    QTest::newRow("30 s") << 30 << 60 << 330;
    QTest::newRow("90 s") << 90 << 120 << 390;
    QTest::newRow("150 s") << 150 << 180 << 450;
    QTest::newRow("a day") << 86400 << 86400 << 86700;
    QTest::newRow("a day and a second") << 86401 << -1 << -1000000;
    QTest::newRow("1 s") << 1 << 0 << 301;
    // At exactly 0 there is no sync, but there is still a rollover of 300.
    QTest::newRow("0 s") << 0 << -1 << 300;
    QTest::newRow("an hour past") << -3600 << -1 << -3300;
    QTest::newRow("an hour and a second past") << -3601 << -1 << -1000000;
    QTest::newRow("no value") << NoCountdown << -1 << -1000000;
}

void tst_RacingMath::syncAndRollover()
{
    QFETCH(int, remaining);
    QFETCH(int, sync);
    QFETCH(int, rollover);
    // Building the optional from the sentinel lets QCOMPARE check both presence and value.
    QCOMPARE(syncSeconds(remaining), sync == -1 ? std::nullopt : std::optional<int>(sync));
    QCOMPARE(rolloverSeconds(remaining), rollover == -1000000 ? std::nullopt : std::optional<int>(rollover));
}

// Rows expect numbers and numeric text to be accepted, with the fraction dropped (1.2 gives 1).
// Unknown ends such as 7 are kept. NaN, values beyond the int range and non-numeric text give
// NoEnd.
void tst_RacingMath::endIndicator_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("end");
    QTest::newRow("left") << QVariant(0) << 0;
    QTest::newRow("right as text") << QVariant(QStringLiteral("1")) << 1;
    QTest::newRow("right as double") << QVariant(1.2) << 1;
    QTest::newRow("another number") << QVariant(7) << 7;
    QTest::newRow("NaN") << QVariant(NaN) << NoEnd;
    QTest::newRow("beyond 32 bits") << QVariant(1e12) << NoEnd;
    QTest::newRow("text") << QVariant(QStringLiteral("left")) << NoEnd;
}

void tst_RacingMath::endIndicator()
{
    QFETCH(QVariant, value);
    QFETCH(int, end);
    QCOMPARE(RacingMath::endIndicator(value), end);
}

void tst_RacingMath::tilt_data()
{
    QTest::addColumn<double>("bias");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("raise"); // -1000000: no tilt
    QTest::newRow("5 degrees") << 5.0 << 1022 << 69;
    QTest::newRow("-5 degrees alike") << -5.0 << 1022 << 69;
    QTest::newRow("30 degrees") << 30.0 << 1022 << 456;
    QTest::newRow("0") << 0.0 << 1022 << 0;
    QTest::newRow("90 degrees limited") << 90.0 << 1022 << 32768;
    QTest::newRow("just under 90 limited") << 89.9999999 << 1022 << 32768;
    QTest::newRow("narrow header") << 30.0 << 100 << -76;
    QTest::newRow("very narrow, 90 degrees") << 90.0 << 100 << -32767;
    QTest::newRow("NaN") << NaN << 1022 << -1000000;
    QTest::newRow("infinity") << Inf << 1022 << -1000000;
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << 1022 << -1000000;
}

void tst_RacingMath::tilt()
{
    QFETCH(double, bias);
    QFETCH(int, width);
    QFETCH(int, raise);
    QCOMPARE(lineTilt(bias, width), raise == -1000000 ? std::nullopt : std::optional<int>(raise));
}

// Rows expect the difference current − reference to be folded into [0, 360), and "above" to hold
// for 91 through 269 inclusive. For example, 0 − 1000 = -1000 folds to 80 (below), and 0 − 900
// folds to 180 (above). NaN and infinity are never above.
void tst_RacingMath::speedTextSide_data()
{
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("reference");
    QTest::addColumn<bool>("above");
    QTest::newRow("180") << 200.0 << 20.0 << true;
    QTest::newRow("0") << 20.0 << 20.0 << false;
    QTest::newRow("90") << 110.0 << 20.0 << false;
    QTest::newRow("91") << 111.0 << 20.0 << true;
    QTest::newRow("269") << 289.0 << 20.0 << true;
    QTest::newRow("270") << 290.0 << 20.0 << false;
    QTest::newRow("-180") << 0.0 << 180.0 << true;
    QTest::newRow("-1000 folds to 80") << 0.0 << 1000.0 << false;
    QTest::newRow("-900 folds to 180") << 0.0 << 900.0 << true;
    // The expected value is computed with the same fmod, so the row holds for whatever 1e300 folds
    // to.
    QTest::newRow("1e300") << 1e300 << 0.0
                           << (std::fmod(1e300, 360.0) >= 91.0 && std::fmod(1e300, 360.0) <= 269.0);
    QTest::newRow("NaN") << NaN << 0.0 << false;
    QTest::newRow("infinity") << 0.0 << Inf << false;
}

void tst_RacingMath::speedTextSide()
{
    QFETCH(double, current);
    QFETCH(double, reference);
    QFETCH(bool, above);
    QCOMPARE(speedTextAbove(current, reference), above);
}

// Rows expect the point to be moved along the heading by the distance: 10 m north shifts the
// latitude by about 0.0000899 degrees. Going east at the equator leaves only a rounding residue of
// 5.5e-21 in the latitude. A distance that is not positive and finite returns the start point.
// Longitude wraps across ±180. Passing the pole reflects the latitude and sets the longitude to
// 180.
void tst_RacingMath::pingPoint_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("pingLatitude"); // NaN: no point
    QTest::addColumn<double>("pingLongitude"); // NaN: any (at the pole)

    QTest::newRow("north, 10 m") << 0.0 << 0.0 << 0.0 << 10.0 << 0.00008993216059187306 << 0.0;
    QTest::newRow("east, 10 m") << 0.0 << 0.0 << 90.0 << 10.0 << 5.5e-21 << 0.00008993216059187306;
    QTest::newRow("no distance") << 54.3 << 10.1 << 45.0 << 0.0 << 54.3 << 10.1;
    QTest::newRow("negative distance") << 54.3 << 10.1 << 45.0 << -4.0 << 54.3 << 10.1;
    QTest::newRow("NaN distance") << 54.3 << 10.1 << 45.0 << NaN << 54.3 << 10.1;
    QTest::newRow("infinite distance") << 54.3 << 10.1 << 45.0 << Inf << 54.3 << 10.1;
    QTest::newRow("across the date line") << 0.0 << 180.0 << 90.0 << 10.0 << 0.0 << -179.99991006783941;
    QTest::newRow("westward across it") << 0.0 << -180.0 << 270.0 << 10.0 << 0.0 << 179.99991006783941;
    // Near the pole the sine of the new latitude comes to 1 within rounding.
    QTest::newRow("over the pole") << 89.99995 << 0.0 << 0.0 << 10.0
                                   << 180.0 - 89.99995 - 0.00008993216059187306 << 180.0;
    // At the pole every longitude is equally right, so NaN in the longitude column skips only that
    // check.
    QTest::newRow("at the pole") << 90.0 << 0.0 << 0.0 << 10.0 << 90.0 - 0.00008993216059187306 << NaN;
    QTest::newRow("no heading") << 54.3 << 10.1 << NaN << 10.0 << NaN << NaN;
    QTest::newRow("no latitude") << NaN << 10.1 << 0.0 << 10.0 << NaN << NaN;
    QTest::newRow("infinite longitude") << 54.3 << -Inf << 0.0 << 10.0 << NaN << NaN;
}

void tst_RacingMath::pingPoint()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    QFETCH(double, distance);
    QFETCH(double, pingLatitude);
    QFETCH(double, pingLongitude);

    const std::optional<GeoPoint> point = RacingMath::pingPoint(latitude, longitude, heading, distance);
    // A NaN expected latitude means the row expects no point at all.
    if (std::isnan(pingLatitude)) {
        QVERIFY(!point);
        return;
    }
    QVERIFY(point);
    // The arcsine near 1 keeps about a centimetre.
    const double tolerance = std::abs(pingLatitude) > 89.0 ? 1e-7 : 1e-12;
    QVERIFY2(std::abs(point->latitude - pingLatitude) <= tolerance,
             qPrintable(QString::number(point->latitude, 'g', 17)));
    if (!std::isnan(pingLongitude))
        QVERIFY2(std::abs(point->longitude - pingLongitude) <= 1e-9,
                 qPrintable(QString::number(point->longitude, 'g', 17)));
    // Any returned point must lie in the valid ranges, which checks the date-line wrapping and the
    // pole reflection.
    QVERIFY(point->latitude >= -90.0 && point->latitude <= 90.0);
    QVERIFY(point->longitude >= -180.0 && point->longitude <= 180.0);
}

// Rows expect a mark to count as set only when both coordinates are finite, non-zero and within
// ±90 and ±180 inclusive. A zero in either coordinate reads as no mark.
void tst_RacingMath::markSet_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("set");
    QTest::newRow("both") << 54.3 << 10.1 << true;
    QTest::newRow("the range's edges") << -90.0 << 180.0 << true;
    QTest::newRow("longitude 0") << 43.7 << 0.0 << false;
    QTest::newRow("latitude 0") << 0.0 << 10.1 << false;
    QTest::newRow("NaN") << NaN << 10.1 << false;
    QTest::newRow("infinity") << 54.3 << Inf << false;
    QTest::newRow("latitude beyond 90") << 90.5 << 10.1 << false;
    QTest::newRow("longitude beyond 180") << 54.3 << -180.5 << false;
}

void tst_RacingMath::markSet()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, set);
    QCOMPARE(isMarkSet(latitude, longitude), set);
}

void tst_RacingMath::holdDirection_data()
{
    QTest::addColumn<double>("offered");
    QTest::addColumn<int>("shown");
    QTest::newRow("359.6 is north") << 359.6 << 0;
    QTest::newRow("-10") << -10.0 << 350;
    QTest::newRow("359.4") << 359.4 << 359;
    QTest::newRow("725") << 725.0 << 5;
    QTest::newRow("-0.4") << -0.4 << 0;
    QTest::newRow("NaN") << NaN << 0;
    QTest::newRow("infinity") << -Inf << 0;
    QTest::newRow("huge") << 1e300 << int(std::fmod(1e300, 360.0));
}

void tst_RacingMath::holdDirection()
{
    QFETCH(double, offered);
    QFETCH(int, shown);
    QCOMPARE(RacingMath::holdDirection(offered), shown);
}

// A stamp is current while now − stamp is at most 3000 ms, so 1000 against 4000 is current and
// against 4001 is not. A stamp of -1 is never current.
void tst_RacingMath::staleAfterThreeSeconds()
{
    QVERIFY(isCurrent(1000, 4000));
    QVERIFY(!isCurrent(1000, 4001));
    QVERIFY(!isCurrent(-1, 0));
}

// Runs under QTEST_GUILESS_MAIN, so these checks need no widgets.
QTEST_GUILESS_MAIN(tst_RacingMath)
#include "tst_racingmath.moc"
