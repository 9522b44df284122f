#include "shepardfit.h"

#include <algorithm>
#include <cmath>

namespace {

// Constants of the published method.
const double relativeTolerance = 1.0e-5; // squared distances this close count as equal
const double conditioningTolerance = 0.01;
const double dampingValue = 1.0;
const double lastDistanceFactor = 1.1;

// trunc(offset / step) + 1, computed without an out-of-range conversion:
// anything at or below -1 gives 0, anything beyond a billion cells (or NaN on
// the high side) is capped. Callers clamp the result into their cell range.
int cellIndex(double offset, double step)
{
    const double q = offset / step;
    if (!(q > -1.0))
        return 0;
    if (!(q < 1.0e9))
        return 1000000000;
    return int(q) + 1;
}

bool allFinite(const Vector &v)
{
    return std::all_of(v.data(), v.data() + v.size(), [](double e) { return std::isfinite(e); });
}

// One weighted equation of node k's least-squares system: the five scaled
// coefficients and the right-hand side.
void setupRow(double xk, double yk, double fk, double xi, double yi, double fi, double av, double avsq,
              double r, double *row)
{
    const double dx = xi - xk;
    const double dy = yi - yk;
    const double dxsq = dx * dx;
    const double dysq = dy * dy;
    const double d = std::sqrt(dxsq + dysq);
    if (d <= 0.0 || d >= r) {
        std::fill_n(row, 6, 0.0);
        return;
    }
    const double w = (r - d) / r / d;
    row[0] = dxsq * w / avsq;
    row[1] = dx * dy * w / avsq;
    row[2] = dysq * w / avsq;
    row[3] = dx * w / av;
    row[4] = dy * w / av;
    row[5] = (fi - fk) * w;
}

void rotate(int n, double c, double s, double *x, double *y)
{
    if (n <= 0 || (c == 1.0 && s == 0.0))
        return;
    for (int i = 0; i < n; ++i) {
        const double xi = x[i];
        const double yi = y[i];
        x[i] = c * xi + s * yi;
        y[i] = -s * xi + c * yi;
    }
}

// Rotates equation `row` of the system into the triangle formed by the
// equations 0..last.
void rotateIn(double (&b)[6][6], int row, int last)
{
    for (int j = 0; j <= last; ++j) {
        double c = 0.0;
        double s = 0.0;
        ShepardFit::givensRotation(b[j][j], b[row][j], c, s);
        rotate(5 - j, c, s, &b[j][j + 1], &b[row][j + 1]);
    }
}

double smallestDiagonal(const double (&b)[6][6])
{
    double smallest = std::fabs(b[0][0]);
    for (int i = 1; i < 5; ++i)
        smallest = std::min(smallest, std::fabs(b[i][i]));
    return smallest;
}

} // namespace

struct ShepardFit::Arrays
{
    Arrays(const Vector &x, const Vector &y, const Vector &f, int nr)
        : x(x)
        , y(y)
        , f(f)
        , cells(1, nr, 1, nr)
        , next(1, x.size())
        , rsq(1, x.size())
        , a(1, 5, 1, x.size())
    {
    }

    // Shared with the caller's vectors (copy construction shares storage).
    Vector x;
    Vector y;
    Vector f;
    IntMatrix cells;
    IntVector next;
    Vector rsq;
    Matrix a;
};

ShepardFit::ShepardFit() = default;
ShepardFit::~ShepardFit() = default;

int ShepardFit::build(const Vector &x, const Vector &y, const Vector &f, int nq, int nw, int nr)
{
    const int n = x.size();
    if (y.size() != n || f.size() != n || x.lo() != 1 || y.lo() != 1 || f.lo() != 1)
        return LengthMismatch;
    if (n < 6)
        return TooFewNodes;
    const int lmax = std::min(MaxNeighbours, n - 1);
    if (nq < 5 || nq > lmax)
        return BadNQ;
    if (nw < 1 || nw > lmax)
        return BadNW;
    if (nr <= 0)
        nr = std::max(1, int(std::sqrt(n / 3.0)));

    m_arrays.reset();
    m_fitted = false;
    m_arrays = std::make_unique<Arrays>(x, y, f, nr);
    const int status = fitQuadraticShepard(m_arrays->x, m_arrays->y, m_arrays->f, nq, nw,
                                           m_arrays->cells, m_arrays->next, m_xmin, m_ymin, m_dx,
                                           m_dy, m_rmax, m_arrays->rsq, m_arrays->a);
    m_fitted = status == Success;
    return status;
}

bool ShepardFit::isSetUp() const
{
    return m_arrays && m_fitted;
}

int ShepardFit::nodeCount() const
{
    return m_arrays ? m_arrays->x.size() : 0;
}

int ShepardFit::cellsPerSide() const
{
    return m_arrays ? m_arrays->cells.rows() : 0;
}

int ShepardFit::fitQuadraticShepard(const Vector &x, const Vector &y, const Vector &f, int nq, int nw,
                                    IntMatrix &cells, IntVector &next, double &xmin, double &ymin,
                                    double &dx, double &dy, double &rmax, Vector &rsq, Matrix &a)
{
    const int n = x.size();
    if (n < 6)
        return TooFewNodes;
    if (y.size() != n || f.size() != n || rsq.size() != n || next.size() != n || x.lo() != 1
        || y.lo() != 1 || f.lo() != 1 || rsq.lo() != 1 || next.lo() != 1)
        return LengthMismatch;
    if (cells.isEmpty() || !cells.isSquare() || cells.rowLo() != 1 || cells.colLo() != 1)
        return BadCellGrid;
    if (a.rowLo() != 1 || a.rowHi() != 5 || a.colLo() != 1 || a.colHi() != n)
        return BadCoefficients;
    const int lmax = std::min(MaxNeighbours, n - 1);
    if (nq < 5 || nw < 1 || std::max(nq, nw) > lmax)
        return BadParameters;
    if (!allFinite(x) || !allFinite(y) || !allFinite(f))
        return NotFinite;
    const int nr = cells.rows();
    const int nqwmax = std::max(nq, nw);

    // Cell grid: each cell lists its nodes in ascending order through the
    // next-node links, the last one linking to itself.
    const double xmn = *std::min_element(x.data(), x.data() + n);
    const double xmx = *std::max_element(x.data(), x.data() + n);
    const double ymn = *std::min_element(y.data(), y.data() + n);
    const double ymx = *std::max_element(y.data(), y.data() + n);
    const double ddx = (xmx - xmn) / nr;
    const double ddy = (ymx - ymn) / nr;
    xmin = xmn;
    ymin = ymn;
    dx = ddx;
    dy = ddy;
    if (ddx == 0.0 || ddy == 0.0)
        return Degenerate;
    if (!std::isfinite(ddx) || !std::isfinite(ddy))
        return NotFinite; // the extent itself overflows
    cells.Fill(0);
    for (int k = n; k >= 1; --k) {
        const int i = std::min(nr, cellIndex(x(k) - xmn, ddx));
        const int j = std::min(nr, cellIndex(y(k) - ymn, ddy));
        const int first = cells(i, j);
        next(k) = first != 0 ? first : k;
        cells(i, j) = k;
    }

    double rsmx = 0.0;
    int npts[MaxNeighbours];
    for (int k = 1; k <= n; ++k) {
        const double xk = x(k);
        const double yk = y(k);
        const double fk = f(k);
        next(k) = -next(k); // mark k: it is no neighbour of itself

        // Collect the nearest neighbours; set the radius of influence (rws),
        // the least-squares radius (rq), the number of equations (neq) and the
        // mean squared distance (avsq).
        double rs = 0.0;
        double sum = 0.0;
        double rws = 0.0;
        double rq = 0.0;
        double avsq = 0.0;
        int lnp = 0;
        int neq = 0;
        for (;;) {
            sum += rs;
            if (lnp == lmax) {
                if (rws == 0.0)
                    rws = lastDistanceFactor * rs;
                if (rq == 0.0) {
                    neq = lmax;
                    rq = std::sqrt(lastDistanceFactor * rs);
                    avsq = sum / neq;
                }
                break;
            }
            ++lnp;
            const double rsold = rs;
            const int np = findNearestUnmarkedNode(xk, yk, x, y, cells, next, xmn, ymn, ddx, ddy, rs);
            if (rs == 0.0)
                return Duplicate; // no further node, or one at node k's position
            npts[lnp - 1] = np;
            if ((rs - rsold) / rs < relativeTolerance)
                continue;
            if (rws == 0.0 && lnp > nw)
                rws = rs;
            if (rq == 0.0 && lnp > nq) {
                neq = lnp - 1;
                rq = std::sqrt(rs);
                avsq = sum / neq;
            }
            if (lnp > nqwmax)
                break;
        }
        rsq(k) = rws;
        rsmx = std::max(rsmx, rws);
        const double av = std::sqrt(avsq);

        // Reduce the weighted equations to a 5 x 5 upper triangle with Givens
        // rotations (rows 0..4; row 5 takes every further equation). When the
        // triangle is ill-conditioned, widen rq and rotate in the next
        // equations on top of the ones already in.
        double b[6][6] = {};
        int eq = 0;
        for (;;) {
            while (eq < neq) {
                ++eq;
                const int np = npts[eq - 1];
                const int row = std::min(eq, 6) - 1;
                setupRow(xk, yk, fk, x(np), y(np), f(np), av, avsq, rq, b[row]);
                if (eq > 1)
                    rotateIn(b, row, row - 1);
            }
            if (smallestDiagonal(b) * rq >= conditioningTolerance)
                break;
            if (neq == lmax) {
                // Damp the second partials: rotate in one row per second-order
                // coefficient.
                for (int i = 0; i < 3; ++i) {
                    std::fill_n(b[5], 6, 0.0);
                    b[5][i] = dampingValue;
                    for (int j = i; j < 5; ++j) {
                        double c = 0.0;
                        double s = 0.0;
                        givensRotation(b[j][j], b[5][j], c, s);
                        rotate(5 - j, c, s, &b[j][j + 1], &b[5][j + 1]);
                    }
                }
                if (smallestDiagonal(b) * rq < conditioningTolerance)
                    return Degenerate;
                break;
            }
            for (;;) {
                const double rsold = rs;
                ++neq;
                if (neq == lmax) {
                    rq = std::sqrt(lastDistanceFactor * rs);
                    break;
                }
                int np = 0;
                if (neq < lnp) {
                    np = npts[neq];
                    rs = (x(np) - xk) * (x(np) - xk) + (y(np) - yk) * (y(np) - yk);
                } else {
                    ++lnp;
                    np = findNearestUnmarkedNode(xk, yk, x, y, cells, next, xmn, ymn, ddx, ddy, rs);
                    if (np == 0)
                        return Duplicate;
                    npts[lnp - 1] = np;
                }
                if ((rs - rsold) / rs < relativeTolerance)
                    continue;
                rq = std::sqrt(rs);
                break;
            }
        }

        // Back substitution, then undo the column scaling.
        for (int i = 4; i >= 0; --i) {
            double t = 0.0;
            for (int j = i + 1; j < 5; ++j)
                t += b[i][j] * a(j + 1, k);
            a(i + 1, k) = (b[i][5] - t) / b[i][i];
        }
        for (int i = 1; i <= 3; ++i)
            a(i, k) /= avsq;
        a(4, k) /= av;
        a(5, k) /= av;

        next(k) = -next(k);
        for (int i = 0; i < lnp; ++i)
            next(npts[i]) = -next(npts[i]);
    }

    rmax = std::sqrt(rsmx);
    return Success;
}

int ShepardFit::findNearestUnmarkedNode(double px, double py, const Vector &x, const Vector &y,
                                        const IntMatrix &cells, IntVector &next, double xmin,
                                        double ymin, double dx, double dy, double &dsq)
{
    const int nr = cells.rows();
    dsq = 0.0;
    if (nr < 1 || !(dx > 0.0) || !(dy > 0.0) || !std::isfinite(px) || !std::isfinite(py))
        return 0;

    const double delx = px - xmin;
    const double dely = py - ymin;
    int imin = 1;
    int imax = nr;
    int jmin = 1;
    int jmax = nr;
    const int i0 = std::clamp(cellIndex(delx, dx), 1, nr);
    const int j0 = std::clamp(cellIndex(dely, dy), 1, nr);
    int i1 = i0;
    int i2 = i0;
    int j1 = j0;
    int j2 = j0;
    bool first = true;
    int lmin = 0;
    double rsmin = 0.0;

    for (;;) {
        // One square layer of cells, only its border, only within the range.
        for (int j = std::max(j1, jmin); j <= j2; ++j) {
            if (j > jmax)
                break;
            if (j < jmin)
                continue;
            for (int i = std::max(i1, imin); i <= i2; ++i) {
                if (i > imax)
                    break;
                if (i < imin || (j != j1 && j != j2 && i != i1 && i != i2))
                    continue;
                int l = cells(i, j);
                if (l == 0)
                    continue;
                for (;;) {
                    const int ln = next(l);
                    if (ln > 0) {
                        const double rsq = (x(l) - px) * (x(l) - px) + (y(l) - py) * (y(l) - py);
                        if (first) {
                            // Shrink the range to the cells a circle through
                            // this node can reach.
                            lmin = l;
                            rsmin = rsq;
                            const double r = std::sqrt(rsmin);
                            imin = std::max(1, cellIndex(delx - r, dx));
                            imax = std::min(nr, cellIndex(delx + r, dx));
                            jmin = std::max(1, cellIndex(dely - r, dy));
                            jmax = std::min(nr, cellIndex(dely + r, dy));
                            first = false;
                        } else if (rsq < rsmin) {
                            lmin = l;
                            rsmin = rsq;
                        }
                    }
                    const int following = ln < 0 ? -ln : ln;
                    if (following == l)
                        break;
                    l = following;
                }
            }
        }
        if (i1 <= imin && i2 >= imax && j1 <= jmin && j2 >= jmax)
            break;
        --i1;
        ++i2;
        --j1;
        ++j2;
    }

    if (first)
        return 0;
    dsq = rsmin;
    next(lmin) = -next(lmin);
    return lmin;
}

void ShepardFit::givensRotation(double &a, double &b, double &c, double &s)
{
    const double aa = a;
    const double bb = b;
    if (std::fabs(aa) > std::fabs(bb)) {
        const double u = aa + aa;
        const double v = bb / u;
        const double r = std::sqrt(0.25 + v * v) * u;
        c = aa / r;
        s = v * (c + c);
        b = s;
        a = r;
        return;
    }
    if (bb == 0.0) {
        c = 1.0;
        s = 0.0;
        return;
    }
    const double u = bb + bb;
    const double v = aa / u;
    a = std::sqrt(0.25 + v * v) * u;
    s = bb / a;
    c = v * (s + s);
    b = c != 0.0 ? 1.0 / c : 1.0;
}

int ShepardFit::evaluationStatus(double px, double py) const
{
    if (!isSetUp())
        return NotSetUp;
    if (m_arrays->x.size() <= 5 || m_arrays->cells.rows() <= 0 || m_dx <= 0.0 || m_dy <= 0.0
        || m_rmax < 0.0)
        return BadParameters;
    if (!std::isfinite(px) || !std::isfinite(py))
        return NotFinite;
    return Success;
}

int ShepardFit::value(double px, double py, double &q) const
{
    const int status = evaluationStatus(px, py);
    if (status == BadParameters)
        q = 0.0;
    if (status != Success)
        return status;

    const Arrays &d = *m_arrays;
    const int nr = d.cells.rows();
    const int imin = std::max(1, cellIndex(px - m_xmin - m_rmax, m_dx));
    const int imax = std::min(nr, cellIndex(px - m_xmin + m_rmax, m_dx));
    const int jmin = std::max(1, cellIndex(py - m_ymin - m_rmax, m_dy));
    const int jmax = std::min(nr, cellIndex(py - m_ymin + m_rmax, m_dy));
    double sw = 0.0;
    double swq = 0.0;
    for (int j = jmin; j <= jmax; ++j) {
        for (int i = imin; i <= imax; ++i) {
            int k = d.cells(i, j);
            if (k == 0)
                continue;
            for (;;) {
                const double delx = px - d.x(k);
                const double dely = py - d.y(k);
                const double dxsq = delx * delx;
                const double dysq = dely * dely;
                const double ds = dxsq + dysq;
                const double rs = d.rsq(k);
                if (ds < rs) {
                    if (ds == 0.0) {
                        q = d.f(k);
                        return Success;
                    }
                    const double rds = rs * ds;
                    const double rd = std::sqrt(rds);
                    const double w = (rs + ds - rd - rd) / rds;
                    sw += w;
                    swq += w
                        * (d.f(k) + d.a(1, k) * dxsq + d.a(2, k) * delx * dely + d.a(3, k) * dysq
                           + d.a(4, k) * delx + d.a(5, k) * dely);
                }
                const int following = d.next(k);
                if (following == k)
                    break;
                k = following;
            }
        }
    }
    q = sw == 0.0 ? 0.0 : swq / sw;
    return Success;
}

int ShepardFit::valueAndGradient(double px, double py, double &q, double &qx, double &qy) const
{
    const int status = evaluationStatus(px, py);
    if (status != Success)
        return status;

    const Arrays &d = *m_arrays;
    const int nr = d.cells.rows();
    const int imin = std::max(1, cellIndex(px - m_xmin - m_rmax, m_dx));
    const int imax = std::min(nr, cellIndex(px - m_xmin + m_rmax, m_dx));
    const int jmin = std::max(1, cellIndex(py - m_ymin - m_rmax, m_dy));
    const int jmax = std::min(nr, cellIndex(py - m_ymin + m_rmax, m_dy));
    double sw = 0.0;
    double swx = 0.0;
    double swy = 0.0;
    double swq = 0.0;
    double swqx = 0.0;
    double swqy = 0.0;
    for (int j = jmin; j <= jmax; ++j) {
        for (int i = imin; i <= imax; ++i) {
            int k = d.cells(i, j);
            if (k == 0)
                continue;
            for (;;) {
                const double delx = px - d.x(k);
                const double dely = py - d.y(k);
                const double dxsq = delx * delx;
                const double dysq = dely * dely;
                const double ds = dxsq + dysq;
                const double rs = d.rsq(k);
                if (ds < rs) {
                    if (ds == 0.0) {
                        q = d.f(k);
                        qx = d.a(4, k);
                        qy = d.a(5, k);
                        return Success;
                    }
                    const double rds = rs * ds;
                    const double rd = std::sqrt(rds);
                    const double w = (rs + ds - rd - rd) / rds;
                    const double t = 2.0 * (rd - rs) / (ds * rds);
                    const double wx = delx * t;
                    const double wy = dely * t;
                    const double qk = d.f(k) + d.a(1, k) * dxsq + d.a(2, k) * delx * dely
                        + d.a(3, k) * dysq + d.a(4, k) * delx + d.a(5, k) * dely;
                    const double qkx = 2.0 * d.a(1, k) * delx + d.a(2, k) * dely + d.a(4, k);
                    const double qky = 2.0 * d.a(3, k) * dely + d.a(2, k) * delx + d.a(5, k);
                    sw += w;
                    swx += wx;
                    swy += wy;
                    swq += w * qk;
                    swqx += wx * qk + w * qkx;
                    swqy += wy * qk + w * qky;
                }
                const int following = d.next(k);
                if (following == k)
                    break;
                k = following;
            }
        }
    }
    if (sw == 0.0) {
        q = qx = qy = 0.0;
        return Success;
    }
    q = swq / sw;
    const double sws = sw * sw;
    qx = (swqx * sw - swq * swx) / sws;
    qy = (swqy * sw - swq * swy) / sws;
    return Success;
}
