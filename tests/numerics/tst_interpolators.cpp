/*
 * Checks the PointMap container and the interpolators built on SimpleInterpolator: polar, "bs",
 * TWS and TWA tables. Most tests use the same call order: setPoints, then interpolate, then status
 * and getValue. They expect getValue to answer 0 until a fit succeeds. Data-driven rows pick the
 * interpolator by a kind string through make. ScriptedPolar replaces getValue with a test-chosen
 * function of the angle, so that optimalVmg's coarse and fine angle search can be steered into
 * exact ties, rising VMG and non-finite speeds.
 */
#include "pointmap.h"
#include <QMetaType>
// Registers PointMap with Qt's metatype system so that QTest::addColumn<PointMap> and QFETCH can
// carry whole tables in data rows.
Q_DECLARE_METATYPE(PointMap)
#include "bs_interpolator.h"
#include "polarinterpolator.h"
#include "simpleinterpolator.h"
#include "twa_interpolator.h"
#include "tws_interpolator.h"

#include <QTest>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

namespace {

const double pi = 3.141592653589793;

// A smooth polar: boat speed 0.4 * tws * sin(twa). Its best VMG lies at 45
// degrees upwind and 135 degrees downwind, at 0.2 * tws.
PointMap syntheticPolar()
{
    // 9 wind speeds (4 to 20) times 16 angles (30 to 180) give 144 points. At tws 10, twa 90 the
    // speed is 0.4 * 10 * 1 = 4.0, which lifecycle checks against the fit.
    PointMap points;
    for (int tws = 4; tws <= 20; tws += 2) {
        for (int twa = 30; twa <= 180; twa += 10)
            points.insert(tws, twa, 0.4 * tws * std::sin(twa * pi / 180.0));
    }
    return points;
}

// A correction table with a tilt in x and y.
PointMap correctionTable(double yFirst, double yLast, double yStep)
{
    PointMap points;
    // x takes 4, 8, 12 and 16. For example, correctionTable(0, 30, 10) gives 4 by 4 = 16 points,
    // and at (4, 10) the value is 0.4 + 0.1 + 0.08 = 0.58. Steps of whole numbers keep the
    // accumulated y exact, so the last value is reached.
    for (int x = 4; x <= 16; x += 4) {
        for (double y = yFirst; y <= yLast; y += yStep)
            points.insert(x, y, 0.1 * x + 0.01 * y + 0.002 * x * y);
    }
    return points;
}

// Any string not listed, including "simple", falls back to a plain SimpleInterpolator.
std::unique_ptr<SimpleInterpolator> make(const QString &kind)
{
    if (kind == QLatin1String("polar"))
        return std::make_unique<PolarInterpolator>();
    if (kind == QLatin1String("bs"))
        return std::make_unique<BS_Interpolator>();
    if (kind == QLatin1String("tws"))
        return std::make_unique<TWS_Interpolator>();
    if (kind == QLatin1String("twa"))
        return std::make_unique<TWA_Interpolator>();
    return std::make_unique<SimpleInterpolator>();
}

// Polar whose speeds the test chooses angle by angle.
class ScriptedPolar : public PolarInterpolator
{
public:
    // Must be assigned before optimalVmg or getValue runs, since calling an empty std::function
    // throws std::bad_function_call.
    std::function<double(double)> speed;
    // Ignores the wind speed, so every speed seen by the search depends only on the angle it asks
    // for.
    double getValue(double, double y) const override { return speed(y); }
};

// The absolute value counts downwind angles as positive VMG. For example, 60 degrees at speed 2
// gives 1.0, and 120 degrees at speed 2 also gives 1.0.
double vmgOf(double angle, double speed)
{
    return std::fabs(std::cos(angle * pi / 180.0) * speed);
}

} // namespace

class tst_Interpolators : public QObject
{
    Q_OBJECT
private slots:
    void pointMap();
    void lifecycle();
    void status_data();
    void status();
    void boundaryPoints_data();
    void boundaryPoints();
    void boundaryKeepsTableValues();
    void absurdRangeEnds();
    void polarRangeAndClamping();
    void symmetry_data();
    void symmetry();
    void scales();
    void rangeFactors();
    void optimalVmg_data();
    void optimalVmg();
    void optimalVmgNotReady();
    void optimalVmgCoarseTieTakesLaterAngle();
    void optimalVmgFollowsImprovements();
    void optimalVmgIgnoresNonFiniteSpeeds();
};

void tst_Interpolators::pointMap()
{
    PointMap points;
    QVERIFY(points.insert(5, 40, 6.1));
    QVERIFY(!points.insert(5, 40, 7.0));
    QCOMPARE(points.value(5, 40), 6.1);
    QVERIFY(points.insert(5, 30, 1.0));
    QVERIFY(points.insert(4, 90, 2.0));
    QVERIFY(points.insert(-0.0, 0.0, 3.0));
    QVERIFY(!points.insert(0.0, -0.0, 4.0)); // the same position
    QVERIFY(!points.insert(std::nan(""), 1.0, 1.0));
    QVERIFY(!points.insert(1.0, std::numeric_limits<double>::infinity(), 1.0));
    QVERIFY(!points.insert(1.0, 1.0, -std::numeric_limits<double>::infinity()));
    QCOMPARE(points.size(), 4);

    // Ordered by x, then by y.
    QList<QPair<double, double>> keys;
    for (const auto &p : points)
        keys.append({p.first.first, p.first.second});
    const QList<QPair<double, double>> expected {{0.0, 0.0}, {4.0, 90.0}, {5.0, 30.0}, {5.0, 40.0}};
    QCOMPARE(keys, expected);
    QVERIFY(points.contains(4, 90));
    // An absent position answers the given default instead of a stored value.
    QCOMPARE(points.value(9, 9, -1.0), -1.0);

    // After the last point, and the last point again.
    QVERIFY(points.insert(5, 50, 1.5));
    QVERIFY(!points.insert(5, 50, 9.0));
    QCOMPARE(points.value(5, 50), 1.5);
    QVERIFY(points.insert(6, 0, 2.5));
    QVERIFY(points.insert(5.5, 0, 0.5));
    QCOMPARE(points.size(), 7);
    QCOMPARE(std::prev(points.end())->first, PointMap::Key(6.0, 0.0));
}

// Status 1 means no points and 4 means points set but not fitted; 0 follows a successful
// interpolate. Outside status 0, getValue answers 0.
void tst_Interpolators::lifecycle()
{
    PolarInterpolator polar;
    QCOMPARE(polar.status(), 1);
    QCOMPARE(polar.getValue(10, 45), 0.0);
    polar.interpolate(); // no points: nothing happens
    QCOMPARE(polar.status(), 1);

    polar.setPoints(syntheticPolar());
    QCOMPARE(polar.status(), 4);
    QCOMPARE(polar.getValue(10, 90), 0.0);
    polar.interpolate();
    QCOMPARE(polar.status(), 0);
    const double at90 = polar.getValue(10, 90);
    QVERIFY2(std::fabs(at90 - 4.0) < 0.02, qPrintable(QString::number(at90)));
    // A table point is reproduced.
    QVERIFY(std::fabs(polar.getValue(12, 60) - 0.4 * 12 * std::sin(pi / 3)) < 1e-9);

    // New points return to "not fitted" and answer 0 until fitted again.
    polar.setPoints(syntheticPolar());
    QCOMPARE(polar.status(), 4);
    QCOMPARE(polar.getValue(10, 90), 0.0);
    polar.interpolate();
    // Refitting the same points must give the same value bit for bit.
    QCOMPARE(polar.getValue(10, 90), at90);
    polar.setPoints(PointMap());
    QCOMPARE(polar.status(), 1);
    QCOMPARE(polar.getValue(10, 90), 0.0);
}

// Each row gives the status expected after setXScale, setPoints and interpolate. A row with five
// points reports 1, as the empty table does. A single x column and an x scale of 0 both give 2.
void tst_Interpolators::status_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<PointMap>("points");
    QTest::addColumn<double>("xScale");
    QTest::addColumn<int>("status");

    QTest::newRow("empty") << "simple" << PointMap() << 1.0 << 1;
    PointMap five;
    for (int i = 0; i < 5; ++i)
        five.insert(i, i * i, i);
    QTest::newRow("five points") << "simple" << five << 1.0 << 1;
    PointMap line;
    for (int i = 0; i < 10; ++i)
        line.insert(3.0, i, i);
    QTest::newRow("one x") << "simple" << line << 1.0 << 2;
    QTest::newRow("x scale 0") << "simple" << correctionTable(0, 30, 10) << 0.0 << 2;
    PointMap close;
    for (double x : {1.0, 1.2, 3.0}) {
        for (int y = 0; y < 4; ++y)
            close.insert(x, y, x + y);
    }
    // Scaled down to the smallest subnormal, x 1 and 1.2 land on one position.
    QTest::newRow("duplicates after scaling")
        << "simple" << close << std::numeric_limits<double>::denorm_min() << 3;
    // 16 * 1e308 overflows to infinity.
    QTest::newRow("scaled x overflows") << "simple" << correctionTable(0, 30, 10) << 1e308 << 4;
    QTest::newRow("ready") << "simple" << correctionTable(0, 30, 10) << 1.0 << 0;
    PointMap one;
    one.insert(5.0, 10.0, 0.3);
    // The bs table gains boundary points when set, so one table point is enough for a fit.
    QTest::newRow("bs, one point") << "bs" << one << 1.0 << 0;
}

void tst_Interpolators::status()
{
    QFETCH(QString, kind);
    QFETCH(PointMap, points);
    QFETCH(double, xScale);
    QFETCH(int, status);

    auto interpolator = make(kind);
    interpolator->setXScale(xScale);
    interpolator->setPoints(points);
    interpolator->interpolate();
    QCOMPARE(interpolator->status(), status);
    // An interpolator that did not reach status 0 answers 0 everywhere.
    if (status != 0)
        QCOMPARE(interpolator->getValue(2.0, 1.0), 0.0);
}

// Lists the zero-valued boundary points each kind adds: a column at x 0 over columnYs and a row at
// y 0 over rowXs. The polar row runs to 22 = 20 * 1.1, matching maxX in polarRangeAndClamping.
void tst_Interpolators::boundaryPoints_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<PointMap>("table");
    QTest::addColumn<QList<double>>("columnYs"); // (0, y)
    QTest::addColumn<QList<double>>("rowXs"); // (x, 0)

    PointMap polarTable;
    for (int tws = 6; tws <= 20; tws += 2)
        polarTable.insert(tws, 90, 7.0);
    QList<double> polarYs, polarXs;
    for (int y = 0; y <= 180; y += 5)
        polarYs << y;
    for (int x = 0; x <= 22; ++x)
        polarXs << x;
    QTest::newRow("polar") << "polar" << polarTable << polarYs << polarXs;

    PointMap windTable;
    windTable.insert(20, 40, 0.5);
    QList<double> windYs, windXs;
    for (int y = 0; y <= 180; y += 10)
        windYs << y;
    for (int x = 0; x <= 22; x += 2) // 20 * 1.15 = 23
        windXs << x;
    QTest::newRow("tws") << "tws" << windTable << windYs << windXs;
    QTest::newRow("twa") << "twa" << windTable << windYs << windXs;

    PointMap bsTable;
    bsTable.insert(5.0, 10.0, 0.3);
    QList<double> bsYs;
    for (int y = -30; y <= 30; y += 3)
        bsYs << y;
    // 21 angles from -30 to 30 in steps of 3, plus the one table point, give the 22 points checked
    // below.
    QTest::newRow("bs") << "bs" << bsTable << bsYs << QList<double>();
    QTest::newRow("simple") << "simple" << bsTable << QList<double>() << QList<double>();
}

void tst_Interpolators::boundaryPoints()
{
    QFETCH(QString, kind);
    QFETCH(PointMap, table);
    QFETCH(QList<double>, columnYs);
    QFETCH(QList<double>, rowXs);

    auto interpolator = make(kind);
    interpolator->setPoints(table);
    // Insert skips positions already present, so a boundary point never replaces a table value.
    // (0, 0) appears in both lists but is counted once.
    PointMap expected = table;
    for (double y : columnYs)
        expected.insert(0.0, y, 0.0);
    for (double x : rowXs)
        expected.insert(x, 0.0, 0.0);
    QCOMPARE(interpolator->points().size(), expected.size());
    QVERIFY(interpolator->points() == expected);
    if (kind == QLatin1String("bs"))
        QCOMPARE(interpolator->points().size(), 22);
}

// Table points lying on the boundary column or row keep their values. Other boundary positions,
// such as (0, 95), hold 0.
void tst_Interpolators::boundaryKeepsTableValues()
{
    PointMap table = syntheticPolar();
    table.insert(0.0, 90.0, 1.5);
    table.insert(7.0, 0.0, 0.25);
    PolarInterpolator polar;
    polar.setPoints(table);
    QCOMPARE(polar.points().value(0.0, 90.0), 1.5);
    QCOMPARE(polar.points().value(7.0, 0.0), 0.25);
    QCOMPARE(polar.points().value(0.0, 95.0, -1.0), 0.0);
}

// 1.7e308 * 1.1 overflows, so maxX is infinite. The size bound checks that filling the boundary
// row does not run without end.
void tst_Interpolators::absurdRangeEnds()
{
    // A wind speed near the largest double makes the boundary range
    // infinite; setting the points still ends, with a bounded run.
    PointMap table;
    table.insert(1.7e308, 90.0, 5.0);
    table.insert(10.0, 90.0, 5.0);
    PolarInterpolator polar;
    polar.setPoints(table);
    QVERIFY(std::isinf(polar.maxX()));
    QVERIFY(polar.points().size() < 10100);

    TWS_Interpolator wind;
    PointMap huge;
    huge.insert(1e15, 40.0, 1.0);
    wind.setPoints(huge);
    QVERIFY(wind.points().size() < 10100);
}

void tst_Interpolators::polarRangeAndClamping()
{
    PointMap table;
    for (int tws = 6; tws <= 20; tws += 2) {
        for (int twa = 40; twa <= 170; twa += 10)
            table.insert(tws, twa, 0.3 * tws * std::sin(twa * pi / 180.0) + 0.5);
    }
    PolarInterpolator polar;
    polar.setPoints(table);
    // The x range starts at 0 and ends at 20 * 1.1. The y range ends at the largest table angle,
    // 170, not at 180.
    QCOMPARE(polar.minX(), 0.0);
    QCOMPARE(polar.maxX(), 20 * 1.1);
    QCOMPARE(polar.minY(), 0.0);
    QCOMPARE(polar.maxY(), 170.0);
    polar.interpolate();
    QCOMPARE(polar.status(), 0);
    // Queries are clamped into the range: x above maxX, below 0 or infinite is read at the range
    // end, and an angle of 200 is read at 170. A NaN x answers 0.
    QCOMPARE(polar.getValue(30, 90), polar.getValue(polar.maxX(), 90));
    QCOMPARE(polar.getValue(-3, 90), polar.getValue(0, 90));
    QCOMPARE(polar.getValue(10, 200), polar.getValue(10, 170));
    QCOMPARE(polar.getValue(std::numeric_limits<double>::infinity(), 90), polar.getValue(polar.maxX(), 90));
    QCOMPARE(polar.getValue(std::nan(""), 90), 0.0);
    // The clamp goes to the widened end 22, not to the last table speed 20.
    QVERIFY(polar.getValue(polar.maxX(), 90) != polar.getValue(20, 90));

    // The correction tables widen the clamping range by 1.15.
    TWS_Interpolator wind;
    wind.setPoints(correctionTable(30, 180, 30));
    QCOMPARE(wind.maxX(), 16 * 1.15);
    wind.interpolate();
    QCOMPARE(wind.status(), 0);
    QCOMPARE(wind.getValue(40, 60), wind.getValue(16 * 1.15, 60));
}

void tst_Interpolators::symmetry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("symmetric");
    QTest::newRow("polar") << "polar" << true;
    QTest::newRow("tws") << "tws" << true;
    QTest::newRow("twa") << "twa" << true;
    QTest::newRow("bs") << "bs" << false;
}

// Polar, TWS and TWA give the same value for an angle and its negative. The bs table spans
// negative angles itself and tilts with y, so its sign matters.
void tst_Interpolators::symmetry()
{
    QFETCH(QString, kind);
    QFETCH(bool, symmetric);
    auto interpolator = make(kind);
    if (kind == QLatin1String("bs"))
        interpolator->setPoints(correctionTable(-25, 25, 10));
    else if (kind == QLatin1String("polar"))
        interpolator->setPoints(syntheticPolar());
    else
        interpolator->setPoints(correctionTable(30, 180, 30));
    interpolator->interpolate();
    QCOMPARE(interpolator->status(), 0);
    const double plus = interpolator->getValue(10, 45);
    const double minus = interpolator->getValue(10, -45);
    QVERIFY(plus != 0.0);
    if (symmetric)
        QCOMPARE(minus, plus);
    else
        QVERIFY(std::fabs(minus - plus) > 0.1);
}

// A z scale of 2 and a y scale of 0.5 must not move the fit off any table point beyond 1e-12.
void tst_Interpolators::scales()
{
    SimpleInterpolator plain;
    SimpleInterpolator scaled;
    scaled.setZScale(2.0);
    scaled.setYScale(0.5);
    const PointMap table = correctionTable(0, 30, 10);
    plain.setPoints(table);
    scaled.setPoints(table);
    plain.interpolate();
    scaled.interpolate();
    QCOMPARE(scaled.status(), 0);
    // Table points are reproduced whatever the scales.
    for (const auto &p : table) {
        QVERIFY(std::fabs(scaled.getValue(p.first.first, p.first.second) - p.second) < 1e-12);
        QVERIFY(std::fabs(plain.getValue(p.first.first, p.first.second) - p.second) < 1e-12);
    }
}

// Range factors multiply the range ends: maxX 16 * 2 = 32 and minY -20 * 0.5 = -10. Zero,
// negative, infinite and NaN factors are ignored, so 32 stays and maxY is 20 * 0.5 = 10.
void tst_Interpolators::rangeFactors()
{
    SimpleInterpolator interpolator;
    interpolator.setPoints(correctionTable(-20, 20, 10));
    QCOMPARE(interpolator.maxX(), 16.0);
    QCOMPARE(interpolator.minY(), -20.0);
    interpolator.setXRangeFactor(2.0);
    interpolator.setYRangeFactor(0.5);
    QCOMPARE(interpolator.maxX(), 32.0);
    QCOMPARE(interpolator.minY(), -10.0);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        interpolator.setXRangeFactor(bad);
        interpolator.setYRangeFactor(bad);
    }
    QCOMPARE(interpolator.maxX(), 32.0);
    QCOMPARE(interpolator.maxY(), 10.0);
}

void tst_Interpolators::optimalVmg_data()
{
    QTest::addColumn<bool>("upwind");
    QTest::addColumn<double>("tws");
    QTest::addColumn<double>("angle");
    QTest::newRow("upwind 8") << true << 8.0 << 45.0;
    QTest::newRow("upwind 14") << true << 14.0 << 45.0;
    QTest::newRow("downwind 10") << false << 10.0 << 135.0;
    QTest::newRow("downwind 18") << false << 18.0 << 135.0;
}

// The tolerances allow for the fit and a search of finite step. boatSpeed and vmg must match
// getValue and vmgOf exactly at the returned angle.
void tst_Interpolators::optimalVmg()
{
    QFETCH(bool, upwind);
    QFETCH(double, tws);
    QFETCH(double, angle);
    PolarInterpolator polar;
    polar.setPoints(syntheticPolar());
    polar.interpolate();
    QCOMPARE(polar.status(), 0);

    const VmgPoint best = polar.optimalVmg(upwind, tws);
    QVERIFY2(std::fabs(best.angle - angle) < 1.5, qPrintable(QString::number(best.angle)));
    QVERIFY2(std::fabs(best.vmg - 0.2 * tws) < 0.01 * tws, qPrintable(QString::number(best.vmg)));
    QCOMPARE(best.boatSpeed, polar.getValue(tws, best.angle));
    QCOMPARE(best.vmg, vmgOf(best.angle, best.boatSpeed));
    // No angle of the fine search's tenths around it beats it.
    for (int j = -20; j <= 20; ++j) {
        const double a = best.angle + j * 0.1;
        QVERIFY(vmgOf(a, polar.getValue(tws, a)) <= best.vmg * (1.0 + 1e-9));
    }
}

// Without a fit, and also after setPoints but before interpolate, the search returns an all-zero
// point.
void tst_Interpolators::optimalVmgNotReady()
{
    PolarInterpolator polar;
    VmgPoint best = polar.optimalVmg(true, 10.0);
    QCOMPARE(best.boatSpeed, 0.0);
    QCOMPARE(best.angle, 0.0);
    QCOMPARE(best.vmg, 0.0);
    polar.setPoints(syntheticPolar());
    best = polar.optimalVmg(false, 10.0);
    QCOMPARE(best.angle, 0.0);
    QCOMPARE(best.vmg, 0.0);
}

// Coarse angles 40 and 42 tie, and the test expects the later one to win. From 42 the fine search
// starts at 40, so the larger VMG at 38.5 must stay unseen.
void tst_Interpolators::optimalVmgCoarseTieTakesLaterAngle()
{
    // VMG 1 at exactly 40 and 42 degrees, 2 at 38.5 (only reached when the
    // fine search starts at 38), 0.1 elsewhere.
    const double at40 = 1.0 / std::cos(40.0 * pi / 180.0);
    const double v40 = vmgOf(40.0, at40);
    double at42 = v40 / std::cos(42.0 * pi / 180.0);
    // Steps at42 one double at a time until its VMG equals v40 bit for bit. The first loop climbs
    // until it is no longer below; the second descends until it is no longer above.
    while (vmgOf(42.0, at42) < v40)
        at42 = std::nextafter(at42, 10.0);
    while (vmgOf(42.0, at42) > v40)
        at42 = std::nextafter(at42, 0.0);
    QCOMPARE(vmgOf(42.0, at42), v40);

    ScriptedPolar polar;
    polar.speed = [&](double a) {
        if (a == 40.0)
            return at40;
        if (a == 42.0)
            return at42;
        if (a == 38.5)
            return 2.0 / std::cos(38.5 * pi / 180.0);
        return 0.1;
    };
    const VmgPoint best = polar.optimalVmg(true, 10.0);
    QCOMPARE(best.angle, 42.0);
    QCOMPARE(best.boatSpeed, at42);
}

void tst_Interpolators::optimalVmgFollowsImprovements()
{
    // VMG growing up to 95 degrees: the upwind search leaves its coarse range
    // and follows the improvements.
    ScriptedPolar polar;
    // VMG equals the angle up to 95 degrees and is 0 beyond. The 1e-12 floor on the cosine keeps
    // the speed finite at 90 degrees.
    polar.speed = [](double a) {
        const double c = std::fabs(std::cos(a * pi / 180.0));
        return a <= 95.0 ? a / std::max(c, 1e-12) : 0.0;
    };
    const VmgPoint best = polar.optimalVmg(true, 10.0);
    QVERIFY2(best.angle > 94.8 && best.angle <= 95.0, qPrintable(QString::number(best.angle)));
}

void tst_Interpolators::optimalVmgIgnoresNonFiniteSpeeds()
{
    ScriptedPolar polar;
    // Every speed is infinite, so no angle may count and the VMG stays 0.
    polar.speed = [](double) { return std::numeric_limits<double>::infinity(); };
    VmgPoint best = polar.optimalVmg(true, 10.0);
    QCOMPARE(best.vmg, 0.0);
    // Speeds of 1 make upwind VMG cos(angle), which is largest at the smallest angle reached.
    // Infinite speeds above 60 must be skipped rather than win.
    polar.speed = [](double a) { return a > 60.0 ? std::numeric_limits<double>::infinity() : 1.0; };
    best = polar.optimalVmg(true, 10.0);
    QCOMPARE(best.angle, 18.0); // the fine search reaches 2 degrees below the coarse best
    // NaN speeds below 50 are skipped. Downwind, cos(180) = -1 gives VMG 1 at 180.
    polar.speed = [](double a) { return a < 50.0 ? std::nan("") : 1.0; };
    best = polar.optimalVmg(false, 10.0);
    QCOMPARE(best.angle, 180.0);
    QCOMPARE(best.vmg, 1.0);
}

// Generates main without creating a Qt application object; these tests need no event loop.
QTEST_APPLESS_MAIN(tst_Interpolators)
#include "tst_interpolators.moc"
