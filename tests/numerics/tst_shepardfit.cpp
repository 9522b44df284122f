/*
 * Checks ShepardFit, a quadratic Shepard interpolator for scattered (x, y, f) nodes. The tests use
 * both the build, value and valueAndGradient object interface and the static routines that work on
 * arrays owned by the caller. Evaluation needs a successful build. After a build failing with
 * status 7 the object answers 5, while builds rejected with 2 or 3 keep the previous fit.
 * RoutineArrays owns the cell grid, node links, squared radii and coefficients that
 * fitQuadraticShepard fills. FullScan evaluates the fit again from those arrays, as a reference
 * the object's results must match bit for bit.
 */
#include "shepardfit.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace {

// Lets error bounds be stated in units of machine epsilon.
const double eps = std::numeric_limits<double>::epsilon();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Three parallel vectors indexed from 1: node k lies at (x(k), y(k)) with value f(k).
struct Nodes
{
    Vector x;
    Vector y;
    Vector f;
};

// Needs perSide of at least 2, since the spacing divides by perSide - 1. Nodes run row by row with
// y outer. For example, with perSide 6 the spacing is 0.2 and node 8 sits at (0.2, 0.2).
Nodes grid(int perSide, const std::function<double(double, double)> &fn)
{
    const int n = perSide * perSide;
    Nodes nodes {Vector(1, n), Vector(1, n), Vector(1, n)};
    int k = 1;
    for (int j = 0; j < perSide; ++j) {
        for (int i = 0; i < perSide; ++i, ++k) {
            nodes.x(k) = double(i) / (perSide - 1);
            nodes.y(k) = double(j) / (perSide - 1);
            nodes.f(k) = fn(nodes.x(k), nodes.y(k));
        }
    }
    return nodes;
}

Nodes scattered(int n, unsigned seed, const std::function<double(double, double)> &fn)
{
    // A fixed seed gives the same node set on every run, so failures can be repeated.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Nodes nodes {Vector(1, n), Vector(1, n), Vector(1, n)};
    for (int k = 1; k <= n; ++k) {
        nodes.x(k) = unit(random);
        nodes.y(k) = unit(random);
        nodes.f(k) = fn(nodes.x(k), nodes.y(k));
    }
    return nodes;
}

// Franke's test function, a common benchmark surface for scattered-data interpolation on the unit
// square.
double franke(double x, double y)
{
    return 0.75 * std::exp(-((9 * x - 2) * (9 * x - 2) + (9 * y - 2) * (9 * y - 2)) / 4)
        + 0.75 * std::exp(-(9 * x + 1) * (9 * x + 1) / 49 - (9 * y + 1) / 10)
        + 0.5 * std::exp(-((9 * x - 7) * (9 * x - 7) + (9 * y - 3) * (9 * y - 3)) / 4)
        - 0.2 * std::exp(-(9 * x - 4) * (9 * x - 4) - (9 * y - 7) * (9 * y - 7));
}

// Runs the routine on arrays of the given shapes.
struct RoutineArrays
{
    // Builds an nr by nr cell grid, n links, n squared radii and a 5 by n coefficient matrix, all
    // indexed from 1.
    RoutineArrays(int n, int nr)
        : RoutineArrays(IntMatrix(1, nr, 1, nr), IntVector(1, n), Vector(1, n), Matrix(1, 5, 1, n))
    {
    }
    RoutineArrays(IntMatrix cells, IntVector next, Vector rsq, Matrix a)
        : cells(std::move(cells))
        , next(std::move(next))
        , rsq(std::move(rsq))
        , a(std::move(a))
    {
    }
    IntMatrix cells;
    IntVector next;
    Vector rsq;
    Matrix a;
    // These start at -1 so a test can see whether the routine wrote them, even on failure.
    double xmin = -1.0;
    double ymin = -1.0;
    double dx = -1.0;
    double dy = -1.0;
    double rmax = -1.0;

    // Every array and scalar is passed by reference, so the routine's outputs land in these
    // members.
    int run(const Vector &x, const Vector &y, const Vector &f, int nq, int nw)
    {
        return ShepardFit::fitQuadraticShepard(x, y, f, nq, nw, cells, next, xmin, ymin, dx, dy, rmax, rsq,
                                               a);
    }
    int run(const Nodes &nodes, int nq, int nw) { return run(nodes.x, nodes.y, nodes.f, nq, nw); }
};

// A polar's shape: boat speed over wind speed (x) and angle (y, 25 to 180
// degrees), nothing in the band of angles below 25, so that the nodes next
// to the band keep wide radii while the cells shrink with N.
Nodes polarShaped(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> speed(2.0, 30.0);
    std::uniform_real_distribution<double> angle(25.0, 180.0);
    Nodes nodes {Vector(1, n), Vector(1, n), Vector(1, n)};
    // Node 1 at the origin holds value 0.
    nodes.x(1) = 0.0; // the zero-wind corner stretches the grid over the band
    nodes.y(1) = 0.0;
    nodes.f(1) = 0.0;
    for (int k = 2; k <= n; ++k) {
        nodes.x(k) = speed(random);
        nodes.y(k) = angle(random);
        nodes.f(k) = 8.0 * (1.0 - std::exp(-nodes.x(k) / 7.0)) * std::sin(nodes.y(k) * 3.141592653589793 / 180.0);
    }
    return nodes;
}

// The evaluation as the method publishes it, over the routine's arrays:
// every cell within rmax of the point, rows j outer, cells i inner, each
// cell's nodes along their links. The reference for the fit's evaluation.
struct FullScan
{
    // Held by reference, so the nodes and arrays must outlive the FullScan.
    const Nodes &nodes;
    const RoutineArrays &arrays;

    // Maps an offset from the grid origin to a cell number counted from 1. For example, offset
    // 0.25 with step 0.1 gives q 2.5 and cell 3, and offset -0.05 gives q -0.5, int 0, cell 1. NaN
    // and q at or below -1 give 0. Large q is capped at 1e9 so the int conversion cannot overflow.
    static int cell(double offset, double step)
    {
        const double q = offset / step;
        if (!(q > -1.0))
            return 0;
        return q < 1.0e9 ? int(q) + 1 : 1000000000;
    }

    void value(double px, double py, double &q, double &qx, double &qy) const
    {
        const int nr = arrays.cells.rows();
        // Widens the point by rmax on each side, so every cell that could hold a node whose radius
        // reaches the point is visited. The result is then clamped to cells 1 to nr.
        const int imin = std::max(1, cell(px - arrays.xmin - arrays.rmax, arrays.dx));
        const int imax = std::min(nr, cell(px - arrays.xmin + arrays.rmax, arrays.dx));
        const int jmin = std::max(1, cell(py - arrays.ymin - arrays.rmax, arrays.dy));
        const int jmax = std::min(nr, cell(py - arrays.ymin + arrays.rmax, arrays.dy));
        double sw = 0, swx = 0, swy = 0, swq = 0, swqx = 0, swqy = 0;
        for (int j = jmin; j <= jmax; ++j) {
            for (int i = imin; i <= imax; ++i) {
                // Each cell's nodes form a chain through next. A node linking to itself ends the
                // chain.
                for (int k = arrays.cells(i, j); k != 0;) {
                    const double delx = px - nodes.x(k);
                    const double dely = py - nodes.y(k);
                    const double ds = delx * delx + dely * dely;
                    const double rs = arrays.rsq(k);
                    const double c[5] = {arrays.a(1, k), arrays.a(2, k), arrays.a(3, k), arrays.a(4, k),
                                         arrays.a(5, k)};
                    if (ds < rs) {
                        // On a node the weight is unbounded, so the node's own value is returned.
                        // The gradient is its linear coefficients a(4) and a(5), which are the
                        // derivative of its quadratic at the node.
                        if (ds == 0.0) {
                            q = nodes.f(k);
                            qx = c[3];
                            qy = c[4];
                            return;
                        }
                        // With r and d the square roots of rs and ds, w = (r - d)^2 / (r d)^2 =
                        // (1/d - 1/r)^2, which falls to 0 at the radius. t * delx and t * dely are
                        // its partial derivatives in px and py. For example, rs 4 and ds 1 give w
                        // = (4 + 1 - 4) / 4 = 0.25.
                        const double rds = rs * ds;
                        const double rd = std::sqrt(rds);
                        const double w = (rs + ds - rd - rd) / rds;
                        const double t = 2.0 * (rd - rs) / (ds * rds);
                        const double wx = delx * t;
                        const double wy = dely * t;
                        // The node's local quadratic in the offset from the node, anchored at its
                        // own value.
                        const double qk = nodes.f(k) + c[0] * (delx * delx) + c[1] * delx * dely
                            + c[2] * (dely * dely) + c[3] * delx + c[4] * dely;
                        const double qkx = 2.0 * c[0] * delx + c[1] * dely + c[3];
                        const double qky = 2.0 * c[2] * dely + c[1] * delx + c[4];
                        sw += w;
                        swx += wx;
                        swy += wy;
                        swq += w * qk;
                        swqx += wx * qk + w * qkx;
                        swqy += wy * qk + w * qky;
                    }
                    const int following = arrays.next(k);
                    k = following == k ? 0 : following;
                }
            }
        }
        // No node has a radius reaching the point, so value and gradient are 0.
        if (sw == 0.0) {
            q = qx = qy = 0.0;
            return;
        }
        q = swq / sw;
        // Quotient rule on swq / sw.
        qx = (swqx * sw - swq * swx) / (sw * sw);
        qy = (swqy * sw - swq * swy) / (sw * sw);
    }
};

} // namespace

class tst_ShepardFit : public QObject
{
    Q_OBJECT
private slots:
    void publishedTest();
    void reproducesQuadraticsOnScatteredNodes();
    void gradientMatchesFiniteDifferences();
    void illConditionedFitsStillReproducePlanes();
    void buildStatus_data();
    void buildStatus();
    void routineStatus_data();
    void routineStatus();
    void degenerateOutputsAreSet();
    void lowestFailingNodeDecides();
    void defaultGrid();
    void evaluationEdges();
    void failedBuildIsNotEvaluated();
    void rejectedBuildKeepsFit();
    void nearestNodeMatchesBruteForce();
    void givensRotation();
    void evaluationAgreesWithFullScan_data();
    void evaluationAgreesWithFullScan();
    void onePassNeighboursAsRepeatedSearches_data();
    void onePassNeighboursAsRepeatedSearches();
};

// Unit-square grid with nq 13, nw 19 and 3 cells per side. The quadratic must come back to within
// 4 eps in value and 5e-13 in gradient at all 100 points.
void tst_ShepardFit::publishedTest()
{
    // 36 nodes on a 6 x 6 grid of the unit square, f = ((x + 2y) / 3)^2,
    // evaluated on a 10 x 10 grid: the quadratic is reproduced.
    const auto fn = [](double x, double y) { return (x + 2 * y) * (x + 2 * y) / 9.0; };
    const Nodes nodes = grid(6, fn);
    ShepardFit fit;
    QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 3), 0);
    QCOMPARE(fit.cellsPerSide(), 3);

    double valueError = 0.0;
    double gradientError = 0.0;
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 10; ++i) {
            const double px = i / 9.0;
            const double py = j / 9.0;
            double q = notANumber;
            QCOMPARE(fit.value(px, py, q), 0);
            valueError = std::max(valueError, std::fabs(q - fn(px, py)));
            double qg = notANumber;
            double qx = notANumber;
            double qy = notANumber;
            QCOMPARE(fit.valueAndGradient(px, py, qg, qx, qy), 0);
            QCOMPARE(qg, q);
            gradientError = std::max(gradientError, std::fabs(qx - 2.0 * (px + 2 * py) / 9.0));
            gradientError = std::max(gradientError, std::fabs(qy - 4.0 * (px + 2 * py) / 9.0));
        }
    }
    qInfo("value error %.2f eps, gradient error %.3g", valueError / eps, gradientError);
    QVERIFY2(valueError <= 4.0 * eps, qPrintable(QString::number(valueError / eps)));
    QVERIFY2(gradientError <= 5.0e-13, qPrintable(QString::number(gradientError)));
}

void tst_ShepardFit::reproducesQuadraticsOnScatteredNodes()
{
    const auto fn = [](double x, double y) {
        return 1.5 - 2.0 * x + 0.5 * y + 3.0 * x * x - 1.25 * x * y + 0.75 * y * y;
    };
    for (int n : {30, 200, 1000}) {
        const Nodes nodes = scattered(n, 7u + unsigned(n), fn);
        ShepardFit fit;
        // A cell count of 0 lets build choose the grid. Points stay in 0.2 to 0.8, away from the
        // edges where the nodes thin out.
        QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0), 0);
        std::mt19937 random(99);
        std::uniform_real_distribution<double> inner(0.2, 0.8);
        for (int t = 0; t < 200; ++t) {
            const double px = inner(random);
            const double py = inner(random);
            double q = 0.0;
            QCOMPARE(fit.value(px, py, q), 0);
            QVERIFY2(std::fabs(q - fn(px, py)) < 1e-11,
                     qPrintable(
                         QStringLiteral("n %1 at (%2, %3): %4").arg(n).arg(px).arg(py).arg(q - fn(px, py))));
        }
    }
}

void tst_ShepardFit::gradientMatchesFiniteDifferences()
{
    const Nodes nodes = scattered(100, 3u, franke);
    ShepardFit fit;
    QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0), 0);
    // Central differences with step 1e-6 have error of order h squared, well inside the relative
    // tolerance of 1e-6.
    const double h = 1e-6;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> inner(0.1, 0.9);
    for (int t = 0; t < 100; ++t) {
        const double px = inner(random);
        const double py = inner(random);
        double q = 0.0, qx = 0.0, qy = 0.0;
        QCOMPARE(fit.valueAndGradient(px, py, q, qx, qy), 0);
        double value = 0.0;
        QCOMPARE(fit.value(px, py, value), 0);
        QVERIFY(std::fabs(q - value) < 1e-14);
        double left = 0.0, right = 0.0, down = 0.0, up = 0.0;
        fit.value(px - h, py, left);
        fit.value(px + h, py, right);
        fit.value(px, py - h, down);
        fit.value(px, py + h, up);
        const double fdx = (right - left) / (2 * h);
        const double fdy = (up - down) / (2 * h);
        QVERIFY2(std::fabs(qx - fdx) < 1e-6 * std::max(1.0, std::fabs(fdx)),
                 qPrintable(QStringLiteral("qx %1 fd %2").arg(qx).arg(fdx)));
        QVERIFY2(std::fabs(qy - fdy) < 1e-6 * std::max(1.0, std::fabs(fdy)),
                 qPrintable(QStringLiteral("qy %1 fd %2").arg(qy).arg(fdy)));
    }
    // The fit follows the function it was built from.
    double q = 0.0;
    fit.value(0.5, 0.5, q);
    QVERIFY(std::fabs(q - franke(0.5, 0.5)) < 0.05);
}

void tst_ShepardFit::illConditionedFitsStillReproducePlanes()
{
    // Nodes on three far apart lines: the nearest neighbours of every node
    // lie on its own line, so the local systems start ill-conditioned and the
    // build has to widen them (and damp them). A plane is still reproduced.
    const auto plane = [](double x, double y) { return 1.0 + 2.0 * x - 3.0 * y; };
    const int perLine = 30;
    Nodes nodes {Vector(1, 3 * perLine), Vector(1, 3 * perLine), Vector(1, 3 * perLine)};
    int k = 1;
    for (int line = 0; line < 3; ++line) {
        for (int i = 0; i < perLine; ++i, ++k) {
            nodes.x(k) = i / double(perLine - 1);
            nodes.y(k) = line * 5.0;
            nodes.f(k) = plane(nodes.x(k), nodes.y(k));
        }
    }
    for (int nq : {5, 13, 35}) {
        ShepardFit fit;
        QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, nq, 19, 0), 0);
        for (double px : {0.1, 0.37, 0.8}) {
            for (double py : {0.0, 5.0, 10.0}) {
                double q = 0.0;
                QCOMPARE(fit.value(px, py, q), 0);
                QVERIFY2(std::fabs(q - plane(px, py)) < 1e-10,
                         qPrintable(QStringLiteral("nq %1 (%2, %3): %4").arg(nq).arg(px).arg(py).arg(q)));
            }
        }
    }
}

// Shape codes: 0 leaves the scattered nodes, 1 puts every x at 0.25, 2 every y at 0.25, 3 copies
// node 20 onto node 7, 4 makes x(3) NaN and 5 makes f(3) infinite. Row "lengths differ before too
// few" shows that the length check comes before the node count.
void tst_ShepardFit::buildStatus_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("yCount");
    QTest::addColumn<int>("nq");
    QTest::addColumn<int>("nw");
    QTest::addColumn<int>("shape"); // 0 grid, 1 one x, 2 one y, 3 duplicate, 4 NaN, 5 infinite f
    QTest::addColumn<int>("status");

    QTest::newRow("ok") << 36 << 36 << 13 << 19 << 0 << 0;
    QTest::newRow("lengths differ") << 36 << 35 << 13 << 19 << 0 << 1;
    QTest::newRow("lengths differ before too few") << 5 << 4 << 13 << 19 << 0 << 1;
    QTest::newRow("five nodes") << 5 << 5 << 5 << 5 << 0 << 2;
    QTest::newRow("six nodes, LMAX 5") << 6 << 6 << 5 << 5 << 0 << 0;
    QTest::newRow("NQ 4") << 36 << 36 << 4 << 19 << 0 << 3;
    QTest::newRow("NQ beyond N - 1") << 6 << 6 << 6 << 5 << 0 << 3;
    QTest::newRow("NQ beyond 40") << 100 << 100 << 41 << 19 << 0 << 3;
    QTest::newRow("NW 0") << 36 << 36 << 13 << 0 << 0 << 4;
    QTest::newRow("NW beyond N - 1") << 10 << 10 << 5 << 10 << 0 << 4;
    QTest::newRow("one x") << 36 << 36 << 13 << 19 << 1 << 6;
    QTest::newRow("one y") << 36 << 36 << 13 << 19 << 2 << 6;
    QTest::newRow("duplicate") << 36 << 36 << 13 << 19 << 3 << 7;
    QTest::newRow("NaN node") << 36 << 36 << 13 << 19 << 4 << 11;
    QTest::newRow("infinite value") << 36 << 36 << 13 << 19 << 5 << 11;
}

void tst_ShepardFit::buildStatus()
{
    QFETCH(int, n);
    QFETCH(int, yCount);
    QFETCH(int, nq);
    QFETCH(int, nw);
    QFETCH(int, shape);
    QFETCH(int, status);

    Nodes nodes = scattered(n, 11u, [](double x, double y) { return x * y; });
    // A y of another length is filled with 0.5, so only its length matters.
    const Vector y = yCount != n ? Vector(1, yCount, 0.5) : nodes.y;
    if (shape == 1)
        nodes.x.Fill(0.25);
    if (shape == 2)
        nodes.y.Fill(0.25);
    if (shape == 3) {
        nodes.x(7) = nodes.x(20);
        nodes.y(7) = nodes.y(20);
    }
    if (shape == 4)
        nodes.x(3) = notANumber;
    if (shape == 5)
        nodes.f(3) = infinity;

    ShepardFit fit;
    QCOMPARE(fit.build(nodes.x, y, nodes.f, nq, nw, 0), status);
    QCOMPARE(fit.isSetUp(), status == 0);
    double q = -1.0;
    // An evaluation is expected to give status 5 exactly when the build failed.
    QCOMPARE(fit.value(0.5, 0.5, q), status == 0 ? 0 : 5);
}

// The rows also fix the order of the checks. The node count comes before array lengths, the grid
// shape (9) before the coefficient shape (10), and the coefficient shape before nq and nw (8).
void tst_ShepardFit::routineStatus_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("nq");
    QTest::addColumn<int>("nw");
    QTest::addColumn<int>("status");

    QTest::newRow("ok") << 36 << QString() << 13 << 19 << 0;
    QTest::newRow("five nodes") << 5 << QString() << 5 << 1 << 2;
    QTest::newRow("five nodes before lengths") << 5 << "y" << 5 << 1 << 2;
    QTest::newRow("y length") << 36 << "y" << 13 << 19 << 1;
    QTest::newRow("f length") << 36 << "f" << 13 << 19 << 1;
    QTest::newRow("radii length") << 36 << "rsq" << 13 << 19 << 1;
    QTest::newRow("links length") << 36 << "next" << 13 << 19 << 1;
    QTest::newRow("nodes from 0") << 36 << "x0" << 13 << 19 << 1;
    QTest::newRow("grid not square") << 36 << "cellsWide" << 13 << 19 << 9;
    QTest::newRow("grid from 0") << 36 << "cells0" << 13 << 19 << 9;
    QTest::newRow("grid empty") << 36 << "cellsEmpty" << 13 << 19 << 9;
    QTest::newRow("coefficients 4 rows") << 36 << "a4" << 13 << 19 << 10;
    QTest::newRow("coefficients from 0") << 36 << "a0" << 13 << 19 << 10;
    QTest::newRow("grid before coefficients") << 36 << "both" << 13 << 19 << 9;
    QTest::newRow("NQ 4") << 36 << QString() << 4 << 19 << 8;
    QTest::newRow("NW 0") << 36 << QString() << 13 << 0 << 8;
    QTest::newRow("NW beyond LMAX") << 36 << QString() << 13 << 36 << 8;
    QTest::newRow("coefficients before NQ") << 36 << "a4" << 4 << 19 << 10;
    QTest::newRow("one x") << 36 << "oneX" << 13 << 19 << 6;
    QTest::newRow("duplicate") << 36 << "dup" << 13 << 19 << 7;
    QTest::newRow("infinite x") << 36 << "infinity" << 13 << 19 << 11;
    QTest::newRow("extent overflows") << 36 << "huge" << 13 << 19 << 11;
}

void tst_ShepardFit::routineStatus()
{
    QFETCH(int, n);
    QFETCH(QString, fault);
    QFETCH(int, nq);
    QFETCH(int, nw);
    QFETCH(int, status);

    const auto is = [&fault](const char *name) { return fault == QLatin1String(name); };
    Nodes nodes = scattered(n, 21u, [](double x, double y) { return x - y; });
    // Vectors from 0 to n - 1 test the requirement that node arrays start at index 1.
    const Vector x = is("x0") ? Vector(0, n - 1, 0.5) : nodes.x;
    const Vector y = is("x0") ? Vector(0, n - 1, 0.5) : is("y") ? Vector(1, n + 1, 0.0) : nodes.y;
    const Vector f = is("x0") ? Vector(0, n - 1, 0.5) : is("f") ? Vector(1, n - 1, 0.0) : nodes.f;
    // A 3 by 4 grid is not square, one from 0 starts at the wrong index, and an empty one has no
    // cells. All of these are expected to give status 9.
    IntMatrix cells = is("cellsWide")    ? IntMatrix(1, 3, 1, 4)
        : is("cells0")                   ? IntMatrix(0, 2, 0, 2)
        : is("cellsEmpty") || is("both") ? IntMatrix()
                                         : IntMatrix(1, 3, 1, 3);
    IntVector next = is("next") ? IntVector(1, n - 1) : IntVector(1, n);
    Vector rsq = is("rsq") ? Vector(1, n + 1) : Vector(1, n);
    Matrix a = is("a4") || is("both") ? Matrix(1, 4, 1, n)
        : is("a0")                    ? Matrix(0, 4, 1, n)
                                      : Matrix(1, 5, 1, n);
    RoutineArrays arrays(std::move(cells), std::move(next), std::move(rsq), std::move(a));

    if (is("oneX"))
        nodes.x.Fill(3.0);
    if (is("dup")) {
        nodes.x(1) = nodes.x(2);
        nodes.y(1) = nodes.y(2);
    }
    if (is("infinity"))
        nodes.x(4) = -infinity;
    // Each coordinate is finite, but the extent 3e308 overflows to infinity, which gives 11.
    if (is("huge")) {
        nodes.x(1) = -1.5e308;
        nodes.x(2) = 1.5e308;
    }
    QCOMPARE(arrays.run(x, y, f, nq, nw), status);
}

void tst_ShepardFit::degenerateOutputsAreSet()
{
    // All y at 2 fails with status 6, but the grid origin and cell sizes must still be written.
    // With 2 cells, dx is half the x extent and dy is 0.
    Nodes nodes = scattered(20, 4u, [](double, double) { return 1.0; });
    nodes.y.Fill(2.0);
    RoutineArrays arrays(20, 2);
    QCOMPARE(arrays.run(nodes, 5, 5), 6);
    QCOMPARE(arrays.xmin, Min(nodes.x));
    QCOMPARE(arrays.ymin, 2.0);
    QCOMPARE(arrays.dx, (Max(nodes.x) - Min(nodes.x)) / 2);
    QCOMPARE(arrays.dy, 0.0);

    const Nodes good = scattered(20, 4u, [](double, double) { return 1.0; });
    QCOMPARE(arrays.run(good, 5, 5), 0);
    // rmax is the largest radius of influence, the square root of the largest squared radius.
    QCOMPARE(arrays.rmax, std::sqrt(Max(arrays.rsq)));
    // The cell grid lists every node once; the links end on themselves.
    int listed = 0;
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) {
            // Links never point back to a lower node. A chain can therefore only end at a node
            // linking to itself, and the count of 20 shows each node is listed exactly once.
            for (int k = arrays.cells(i, j); k != 0;) {
                ++listed;
                const int following = arrays.next(k);
                QVERIFY(following >= k);
                k = following == k ? 0 : following;
            }
        }
    }
    QCOMPARE(listed, 20);
}

void tst_ShepardFit::lowestFailingNodeDecides()
{
    // Nodes 1..45 lie on a nearly straight line far from the others: their
    // local fits stay ill-conditioned even damped (6). Nodes 46..67 are
    // scattered near the origin and end with a duplicate pair (7). The
    // status is the one of the lowest failing node number.
    const int n = 67;
    Nodes nodes {Vector(1, n), Vector(1, n), Vector(1, n)};
    std::mt19937 random(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 1; k <= n; ++k) {
        if (k <= 45) {
            nodes.x(k) = 100.0 + k;
            nodes.y(k) = 100.0 + 1e-9 * k;
        } else {
            nodes.x(k) = unit(random);
            nodes.y(k) = unit(random);
        }
        nodes.f(k) = nodes.x(k);
    }
    nodes.x(n) = nodes.x(n - 1);
    nodes.y(n) = nodes.y(n - 1);

    ShepardFit fit;
    QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, 5, 5, 0), 6);
    // Renumbered so that the duplicates come first, the same nodes give 7.
    Nodes swapped {Vector(1, n), Vector(1, n), Vector(1, n)};
    for (int k = 1; k <= n; ++k) {
        // Reversing the numbering makes the duplicates nodes 1 and 2, so they now fail first.
        swapped.x(k) = nodes.x(n + 1 - k);
        swapped.y(k) = nodes.y(n + 1 - k);
        swapped.f(k) = nodes.f(n + 1 - k);
    }
    QCOMPARE(fit.build(swapped.x, swapped.y, swapped.f, 5, 5, 0), 7);
}

void tst_ShepardFit::defaultGrid()
{
    const Nodes nodes = scattered(48, 8u, [](double x, double) { return x; });
    ShepardFit fit;
    QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0), 0);
    // A cell count of 0 or less chooses the grid from the node count: 4 per side for 48 nodes and
    // 1 for 6.
    QCOMPARE(fit.cellsPerSide(), 4);
    QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, 13, 19, -3), 0);
    QCOMPARE(fit.cellsPerSide(), 4);
    const Nodes six = scattered(6, 8u, [](double x, double) { return x; });
    QCOMPARE(fit.build(six.x, six.y, six.f, 5, 5, 0), 0);
    QCOMPARE(fit.cellsPerSide(), 1);
}

void tst_ShepardFit::evaluationEdges()
{
    ShepardFit fit;
    double q = 42.0, qx = 43.0, qy = 44.0;
    // Before any build, both calls give status 5 and leave their outputs untouched.
    QCOMPARE(fit.value(0.5, 0.5, q), 5);
    QCOMPARE(fit.valueAndGradient(0.5, 0.5, q, qx, qy), 5);
    QCOMPARE(q, 42.0);
    QCOMPARE(qx, 43.0);

    const Nodes nodes = scattered(50, 12u, franke);
    QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0), 0);
    for (int k = 1; k <= 50; k += 7) {
        // At a node, the value is the node's own value exactly.
        QCOMPARE(fit.value(nodes.x(k), nodes.y(k), q), 0);
        QCOMPARE(q, nodes.f(k));
    }

    // Beyond every radius of influence.
    q = qx = qy = 42.0;
    // Far from all nodes no weight applies, so the value and gradient are 0 with status 0. This
    // holds even at 1e300.
    QCOMPARE(fit.value(100.0, -100.0, q), 0);
    QCOMPARE(q, 0.0);
    QCOMPARE(fit.valueAndGradient(100.0, -100.0, q, qx, qy), 0);
    QCOMPARE(q, 0.0);
    QCOMPARE(qx, 0.0);
    QCOMPARE(qy, 0.0);
    QCOMPARE(fit.value(1e300, -1e300, q), 0);
    QCOMPARE(q, 0.0);

    // Points that are not numbers get a status of their own.
    q = 42.0;
    // Non-finite points give status 11 and leave q untouched.
    QCOMPARE(fit.value(notANumber, 0.5, q), 11);
    QCOMPARE(fit.value(0.5, infinity, q), 11);
    QCOMPARE(fit.valueAndGradient(-infinity, 0.5, q, qx, qy), 11);
    QCOMPARE(q, 42.0);
}

void tst_ShepardFit::failedBuildIsNotEvaluated()
{
    ShepardFit fit;
    const Nodes good = scattered(40, 2u, franke);
    QCOMPARE(fit.build(good.x, good.y, good.f, 13, 19, 0), 0);
    Nodes bad = scattered(40, 2u, franke);
    bad.x(30) = bad.x(31);
    bad.y(30) = bad.y(31);
    // The duplicate gives 7, and the earlier good fit is gone: evaluation now gives 5.
    QCOMPARE(fit.build(bad.x, bad.y, bad.f, 13, 19, 0), 7);
    double q = 42.0;
    QCOMPARE(fit.value(0.5, 0.5, q), 5);
    QCOMPARE(q, 42.0);
    double qx = 0.0, qy = 0.0;
    QCOMPARE(fit.valueAndGradient(0.5, 0.5, q, qx, qy), 5);
}

void tst_ShepardFit::rejectedBuildKeepsFit()
{
    ShepardFit fit;
    const Nodes good = scattered(40, 2u, franke);
    QCOMPARE(fit.build(good.x, good.y, good.f, 13, 19, 0), 0);
    double before = 0.0;
    QCOMPARE(fit.value(0.4, 0.6, before), 0);
    const Nodes few = scattered(5, 3u, franke);
    // Too few nodes (2) and nq 3 (3) are rejected before anything is replaced. The earlier fit
    // answers the same value and still has 40 nodes.
    QCOMPARE(fit.build(few.x, few.y, few.f, 5, 3, 0), 2);
    QCOMPARE(fit.build(good.x, good.y, good.f, 3, 19, 0), 3);
    double after = 0.0;
    QCOMPARE(fit.value(0.4, 0.6, after), 0);
    QCOMPARE(after, before);
    QCOMPARE(fit.nodeCount(), 40);
}

void tst_ShepardFit::nearestNodeMatchesBruteForce()
{
    const Nodes nodes = scattered(300, 17u, [](double, double) { return 0.0; });
    RoutineArrays arrays(300, 10);
    QCOMPARE(arrays.run(nodes, 13, 19), 0);
    std::mt19937 random(23);
    std::uniform_real_distribution<double> around(-0.5, 1.5);
    for (int t = 0; t < 200; ++t) {
        const double px = around(random);
        const double py = around(random);
        // Mark a few nodes; the search must skip them.
        for (int k = 1; k <= 300; k += 37)
            arrays.next(k) = -arrays.next(k);
        double best = infinity;
        for (int k = 1; k <= 300; ++k) {
            if (arrays.next(k) > 0) {
                best = std::min(
                    best, (nodes.x(k) - px) * (nodes.x(k) - px) + (nodes.y(k) - py) * (nodes.y(k) - py));
            }
        }
        double dsq = -1.0;
        const int found
            = ShepardFit::findNearestUnmarkedNode(px, py, nodes.x, nodes.y, arrays.cells, arrays.next,
                                                  arrays.xmin, arrays.ymin, arrays.dx, arrays.dy, dsq);
        QVERIFY(found > 0);
        QCOMPARE(dsq, best);
        QVERIFY(arrays.next(found) < 0); // marked now
        // Restores the found node and the pre-marked ones, so every sample starts from the same
        // links.
        arrays.next(found) = -arrays.next(found);
        for (int k = 1; k <= 300; k += 37)
            arrays.next(k) = -arrays.next(k);
    }

    // Everything marked, or an invalid grid: node 0 at distance 0.
    arrays.next.Apply([](const std::int32_t &e) { return -e; });
    double dsq = -1.0;
    QCOMPARE(ShepardFit::findNearestUnmarkedNode(0.5, 0.5, nodes.x, nodes.y, arrays.cells, arrays.next,
                                                 arrays.xmin, arrays.ymin, arrays.dx, arrays.dy, dsq),
             0);
    QCOMPARE(dsq, 0.0);
    arrays.next.Apply([](const std::int32_t &e) { return -e; });
    // A zero cell width, and a NaN point below, also give node 0.
    QCOMPARE(ShepardFit::findNearestUnmarkedNode(0.5, 0.5, nodes.x, nodes.y, arrays.cells, arrays.next,
                                                 arrays.xmin, arrays.ymin, 0.0, arrays.dy, dsq),
             0);
    QCOMPARE(ShepardFit::findNearestUnmarkedNode(notANumber, 0.5, nodes.x, nodes.y, arrays.cells, arrays.next,
                                                 arrays.xmin, arrays.ymin, arrays.dx, arrays.dy, dsq),
             0);
}

void tst_ShepardFit::givensRotation()
{
    // For (3, 4) the rotation gives |a| = 5, with c and s 0.6 and 0.8 up to a shared sign. c * 3 +
    // s * 4 equals the new a, and -s * 3 + c * 4 = 0 zeroes the second component.
    for (auto ab : {std::make_pair(3.0, 4.0), std::make_pair(-4.0, 3.0), std::make_pair(1e-3, -2.0),
                    std::make_pair(5.0, 0.0), std::make_pair(0.0, -7.0)}) {
        double a = ab.first;
        double b = ab.second;
        double c = 0.0, s = 0.0;
        ShepardFit::givensRotation(a, b, c, s);
        QVERIFY(std::fabs(std::fabs(a) - std::hypot(ab.first, ab.second)) < 1e-14);
        QVERIFY(std::fabs(c * c + s * s - 1.0) < 1e-14);
        QVERIFY(std::fabs(c * ab.first + s * ab.second - a) < 1e-14);
        QVERIFY(std::fabs(-s * ab.first + c * ab.second) < 1e-14);
    }
    // With both components 0 the rotation must be the identity, c = 1 and s = 0, whatever s held
    // before.
    double a = 0.0, b = 0.0, c = 0.0, s = 1.0;
    ShepardFit::givensRotation(a, b, c, s);
    QCOMPARE(c, 1.0);
    QCOMPARE(s, 0.0);
}

// Lets data rows carry node generators. Each set, up to 20,000 nodes, is built only when the test
// function runs for its row.
Q_DECLARE_METATYPE(std::function<Nodes()>)

void tst_ShepardFit::evaluationAgreesWithFullScan_data()
{
    QTest::addColumn<std::function<Nodes()>>("makeNodes");
    const auto wave = [](double x, double y) { return std::sin(6.0 * x) * std::cos(4.0 * y); };
    QTest::newRow("published grid") << std::function<Nodes()>([] { return grid(6, franke); });
    QTest::newRow("grid 40 x 40") << std::function<Nodes()>([wave] { return grid(40, wave); });
    QTest::newRow("uniform 1,000") << std::function<Nodes()>([wave] { return scattered(1000, 5u, wave); });
    QTest::newRow("uniform 20,000") << std::function<Nodes()>([wave] { return scattered(20000, 6u, wave); });
    QTest::newRow("polar with empty band 1,000") << std::function<Nodes()>([] { return polarShaped(1000, 8u); });
    QTest::newRow("polar with empty band 20,000")
        << std::function<Nodes()>([] { return polarShaped(20000, 9u); });
    // 99 of every 100 nodes are squeezed into the corner [0, 0.01] squared, and every 100th keeps
    // its spread position.
    QTest::newRow("cluster and far nodes") << std::function<Nodes()>([wave] {
        Nodes nodes = scattered(2000, 10u, wave);
        for (int k = 1; k <= 2000; ++k) {
            if (k % 100 != 0) {
                nodes.x(k) *= 0.01;
                nodes.y(k) *= 0.01;
            }
        }
        return nodes;
    });
}

// The fit visits only the cells a node's radius can reach from the point;
// values and gradients come out to the last bit as from the full scan.
void tst_ShepardFit::evaluationAgreesWithFullScan()
{
    QFETCH(std::function<Nodes()>, makeNodes);
    const Nodes nodes = makeNodes();
    const int n = nodes.x.size();
    ShepardFit fit;
    QCOMPARE(fit.build(nodes.x, nodes.y, nodes.f, 13, 19, 0), 0);
    // Runs the routine with the cell count the object chose, so both produce the same arrays.
    RoutineArrays arrays(n, fit.cellsPerSide());
    QCOMPARE(arrays.run(nodes, 13, 19), 0);
    const FullScan reference {nodes, arrays};

    const double xmn = fit.xMin();
    const double ymn = fit.yMin();
    const double width = fit.dx() * fit.cellsPerSide();
    const double height = fit.dy() * fit.cellsPerSide();
    std::vector<std::pair<double, double>> points;
    std::mt19937 random(31);
    // Sample points reach 10% past the grid on each side.
    std::uniform_real_distribution<double> unit(-0.1, 1.1); // some beyond the nodes
    for (int t = 0; t < 3000; ++t)
        points.emplace_back(xmn + unit(random) * width, ymn + unit(random) * height);
    for (int k = 1; k <= n; k += std::max(1, n / 300))
        points.emplace_back(nodes.x(k), nodes.y(k)); // on a node
    for (int c = 0; c <= fit.cellsPerSide(); ++c) {
        // On cell borders, and on the grid's edges.
        points.emplace_back(xmn + c * fit.dx(), ymn + 0.37 * height);
        points.emplace_back(xmn + 0.61 * width, ymn + c * fit.dy());
        points.emplace_back(xmn + width, ymn + c * fit.dy());
    }

    int differing = 0;
    for (const auto &p : points) {
        double q = notANumber, qg = notANumber, qx = notANumber, qy = notANumber;
        double rq = 0.0, rqx = 0.0, rqy = 0.0;
        QCOMPARE(fit.value(p.first, p.second, q), 0);
        QCOMPARE(fit.valueAndGradient(p.first, p.second, qg, qx, qy), 0);
        reference.value(p.first, p.second, rq, rqx, rqy);
        // memcmp compares bit patterns, so even a last-bit rounding difference or a sign of zero
        // counts. Only the first 5 mismatches are printed.
        if (std::memcmp(&q, &rq, sizeof q) != 0 || std::memcmp(&qg, &rq, sizeof q) != 0
            || std::memcmp(&qx, &rqx, sizeof q) != 0 || std::memcmp(&qy, &rqy, sizeof q) != 0) {
            if (++differing <= 5)
                qWarning("at (%.17g, %.17g): %.17g %.17g %.17g, full scan %.17g %.17g %.17g", p.first, p.second,
                         q, qx, qy, rq, rqx, rqy);
        }
    }
    QCOMPARE(differing, 0);
}

void tst_ShepardFit::onePassNeighboursAsRepeatedSearches_data()
{
    QTest::addColumn<std::function<Nodes()>>("makeNodes");
    QTest::addColumn<int>("cellsPerSide");
    const auto zero = [](double, double) { return 0.0; };
    QTest::newRow("scattered") << std::function<Nodes()>([zero] { return scattered(500, 41u, zero); }) << 12;
    QTest::newRow("grid, ties everywhere") << std::function<Nodes()>([zero] { return grid(12, zero); }) << 5;
    QTest::newRow("grid, one cell") << std::function<Nodes()>([zero] { return grid(7, zero); }) << 1;
    QTest::newRow("polar with empty band") << std::function<Nodes()>([] { return polarShaped(2000, 43u); }) << 25;
}

// The build takes each node's neighbours from one search; they come in the
// order, ties included, in which repeated nearest-node searches find them.
void tst_ShepardFit::onePassNeighboursAsRepeatedSearches()
{
    QFETCH(std::function<Nodes()>, makeNodes);
    QFETCH(int, cellsPerSide);
    const Nodes nodes = makeNodes();
    const int n = nodes.x.size();
    RoutineArrays arrays(n, cellsPerSide);
    QCOMPARE(arrays.run(nodes, 13, 19), 0);

    std::mt19937 random(47);
    std::uniform_real_distribution<double> around(-0.2, 1.2);
    const double width = arrays.dx * cellsPerSide;
    const double height = arrays.dy * cellsPerSide;
    for (int t = 0; t < 400; ++t) {
        // At a node with itself marked, as the build asks, or anywhere.
        const int self = t % 2 == 0 ? 1 + int(random() % unsigned(n)) : 0;
        const double px = self ? nodes.x(self) : arrays.xmin + around(random) * width;
        const double py = self ? nodes.y(self) : arrays.ymin + around(random) * height;
        // Every third sample asks for all n nodes, which drives the search over the whole grid.
        const int count = t % 3 == 0 ? n : 40; // every node, or as many as a fit takes
        if (self)
            arrays.next(self) = -arrays.next(self);
        const std::vector<int> onePass = ShepardFit::findNearestNodes(
            px, py, nodes.x, nodes.y, arrays.cells, arrays.next, arrays.xmin, arrays.ymin, arrays.dx, arrays.dy,
            count);
        std::vector<int> repeated;
        double dsq = 0.0;
        // Each call marks the node it returns, so the calls yield nodes in order of distance until
        // count is reached or no unmarked node is left.
        while (int(repeated.size()) < count) {
            const int found = ShepardFit::findNearestUnmarkedNode(px, py, nodes.x, nodes.y, arrays.cells,
                                                                  arrays.next, arrays.xmin, arrays.ymin,
                                                                  arrays.dx, arrays.dy, dsq);
            if (found == 0)
                break;
            repeated.push_back(found);
        }
        // Unmarks the found nodes and the sample's own node, so the next sample starts from clean
        // links.
        for (const int k : repeated)
            arrays.next(k) = -arrays.next(k);
        if (self)
            arrays.next(self) = -arrays.next(self);
        QVERIFY2(onePass == repeated, qPrintable(QStringLiteral("point %1 (node %2), %3 nodes")
                                                     .arg(t)
                                                     .arg(self)
                                                     .arg(count)));
    }
}

QTEST_APPLESS_MAIN(tst_ShepardFit)
#include "tst_shepardfit.moc"
