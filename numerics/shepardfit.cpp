#include "shepardfit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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

// The nearest-node search over the cell grid: square layers of cells
// around the cell of (px, py), growing by one cell on every side, cell rows
// from low to high and cells from left to right, only the layer's border and
// only cells within the search range. scanCell(i, j, offer) offers each
// unmarked node of a cell by its squared distance; offer returns true when
// the node becomes the candidate (the first one, or one strictly closer).
// The first candidate shrinks the range to the cells a circle through it can
// reach. Returns false when no node was offered.
template<typename ScanCell>
bool layeredSearch(double px, double py, int nr, double xmin, double ymin, double dx, double dy,
                   double &rsmin, ScanCell scanCell)
{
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
    rsmin = 0.0;
    const auto offer = [&](double rsq) {
        if (first) {
            rsmin = rsq;
            const double r = std::sqrt(rsmin);
            imin = std::max(1, cellIndex(delx - r, dx));
            imax = std::min(nr, cellIndex(delx + r, dx));
            jmin = std::max(1, cellIndex(dely - r, dy));
            jmax = std::min(nr, cellIndex(dely + r, dy));
            first = false;
            return true;
        }
        if (rsq < rsmin) {
            rsmin = rsq;
            return true;
        }
        return false;
    };

    for (;;) {
        for (int j = std::max(j1, jmin); j <= j2; ++j) {
            if (j > jmax)
                break;
            if (j < jmin)
                continue;
            const bool borderRow = j == j1 || j == j2;
            for (int i = std::max(i1, imin); i <= i2; ++i) {
                if (i > imax)
                    break;
                if (i < imin || (!borderRow && i != i1 && i != i2))
                    continue;
                scanCell(i, j, offer);
            }
        }
        if (i1 <= imin && i2 >= imax && j1 <= jmin && j2 >= jmax)
            break;
        --i1;
        ++i2;
        --j1;
        ++j2;
    }
    return !first;
}

// The `count` nodes nearest to (px, py) in one search over the cell grid, in
// the order in which repeated nearest-node searches (layeredSearch, marking
// each node found) would return them: by squared distance, and among equal
// distances the node the layered order offers first. scanCell(i, j, offer)
// offers each candidate node of a cell in list order by its squared
// distance and an id. The layers grow until no cell beyond them can hold a
// node nearer than the count-th one found (or the grid is exhausted).
struct Neighbour
{
    double dsq;
    int id;
};

template<typename ScanCell>
void nearestInOnePass(double px, double py, int nr, double xmin, double ymin, double dx, double dy, int count,
                      std::vector<Neighbour> &best, ScanCell scanCell)
{
    best.clear();
    if (count <= 0)
        return;
    best.resize(std::size_t(count));
    Neighbour *const list = best.data();
    int size = 0;
    const auto offer = [list, count, &size](double dsq, int id) {
        // Offers come in layered order: a later one wins only when nearer.
        if (size == count) {
            if (!(dsq < list[size - 1].dsq))
                return;
            --size;
        }
        int at = size;
        for (; at > 0 && list[at - 1].dsq > dsq; --at)
            list[at] = list[at - 1];
        list[at] = Neighbour {dsq, id};
        ++size;
    };
    const int i0 = std::clamp(cellIndex(px - xmin, dx), 1, nr);
    const int j0 = std::clamp(cellIndex(py - ymin, dy), 1, nr);
    // Far more than the rounding of a node's cell index.
    const double pad = 1.0e-9 * (std::fabs(xmin) + std::fabs(ymin) + nr * (dx + dy));
    // A full list takes no node of a cell that lies farther than its last.
    const auto visit = [&](int i, int j) {
        if (size == count) {
            const double x0 = xmin + (i - 1) * dx - pad;
            const double x1 = xmin + i * dx + pad;
            const double y0 = ymin + (j - 1) * dy - pad;
            const double y1 = ymin + j * dy + pad;
            const double bx = px < x0 ? x0 - px : (px > x1 ? px - x1 : 0.0);
            const double by = py < y0 ? y0 - py : (py > y1 ? py - y1 : 0.0);
            if (bx * bx + by * by > list[size - 1].dsq)
                return;
        }
        scanCell(i, j, offer);
    };
    for (int layer = 0;; ++layer) {
        if (layer > 0 && size == count) {
            // Every node of this layer lies outside the square of the inner
            // layers, at least this far from the point.
            const double gap = std::min({px - (xmin + (i0 - layer) * dx), xmin + (i0 + layer - 1) * dx - px,
                                         py - (ymin + (j0 - layer) * dy), ymin + (j0 + layer - 1) * dy - py})
                - pad;
            if (gap > 0.0 && gap * gap > list[size - 1].dsq)
                break;
        }
        const int i1 = i0 - layer;
        const int i2 = i0 + layer;
        const int j1 = j0 - layer;
        const int j2 = j0 + layer;
        // The layer's border: whole rows at its top and bottom, the two end
        // cells of the rows between; rows low to high, cells left to right.
        for (int j = std::max(j1, 1); j <= std::min(j2, nr); ++j) {
            if (j == j1 || j == j2) {
                for (int i = std::max(i1, 1); i <= std::min(i2, nr); ++i)
                    visit(i, j);
            } else {
                if (i1 >= 1)
                    visit(i1, j);
                if (i2 <= nr && i2 != i1)
                    visit(i2, j);
            }
        }
        if (i1 <= 1 && i2 >= nr && j1 <= 1 && j2 >= nr)
            break;
    }
    best.resize(std::size_t(size));
}

// The nodes copied in cell order (cell rows j outer, cells i inner, each
// cell's nodes in list order), so that scanning a run of cells reads memory
// in sequence instead of jumping between node numbers. Visiting order and
// arithmetic are those of the node arrays, so results are identical.
template<typename Slot> struct CellOrder
{
    int nr = 0;
    std::vector<int> start; // first slot of each cell; one more entry at the end
    std::vector<Slot> slots;

    template<typename MakeSlot>
    void fill(const IntMatrix &cells, const IntVector &next, int n, MakeSlot makeSlot)
    {
        nr = cells.rows();
        start.assign(std::size_t(nr) * nr + 1, 0);
        slots.clear();
        slots.reserve(std::size_t(n));
        for (int j = 1; j <= nr; ++j) {
            for (int i = 1; i <= nr; ++i) {
                start[cellOf(i, j)] = int(slots.size());
                for (int l = cells(i, j); l != 0;) {
                    slots.push_back(makeSlot(l));
                    const int following = std::abs(next(l));
                    l = following == l ? 0 : following;
                }
            }
        }
        start[std::size_t(nr) * nr] = int(slots.size());
    }
    std::size_t cellOf(int i, int j) const { return std::size_t(j - 1) * nr + std::size_t(i - 1); }
    // Slots of the cells i1..i2 of row j.
    const Slot *rowBegin(int i1, int j) const { return slots.data() + start[cellOf(i1, j)]; }
    const Slot *rowEnd(int i2, int j) const { return slots.data() + start[cellOf(i2, j) + 1]; }
};

struct SearchSlot
{
    double x;
    double y;
    double f;
    int node;
};

// The neighbours of one node in the order of distance, found in one pass
// and fetched again for all that a fit may take only when it asks for more
// than the first pass found.
class NeighbourList
{
public:
    NeighbourList(const CellOrder<SearchSlot> &order, int self, double xmin, double ymin, double dx, double dy,
                  int first, int most, std::vector<Neighbour> &storage)
        : m_order(order)
        , m_self(self)
        , m_xmin(xmin)
        , m_ymin(ymin)
        , m_dx(dx)
        , m_dy(dy)
        , m_most(most)
        , m_list(storage)
    {
        search(std::min(first, most));
    }

    // The slot of the next nearest node with its squared distance, or -1
    // when there is none.
    int next(double &dsq)
    {
        if (m_taken == int(m_list.size()) && int(m_list.size()) == m_asked && m_asked < m_most)
            search(m_most);
        if (m_taken == int(m_list.size())) {
            dsq = 0.0;
            return -1;
        }
        const Neighbour &n = m_list[std::size_t(m_taken++)];
        dsq = n.dsq;
        return n.id;
    }

private:
    void search(int count)
    {
        m_asked = count;
        const SearchSlot &node = m_order.slots[std::size_t(m_self)];
        const double px = node.x;
        const double py = node.y;
        const SearchSlot *base = m_order.slots.data();
        const SearchSlot *self = base + m_self;
        nearestInOnePass(px, py, m_order.nr, m_xmin, m_ymin, m_dx, m_dy, count, m_list,
                         [&](int i, int j, auto &offer) {
                             const SearchSlot *end = m_order.rowEnd(i, j);
                             for (const SearchSlot *slot = m_order.rowBegin(i, j); slot != end; ++slot) {
                                 if (slot != self)
                                     offer((slot->x - px) * (slot->x - px) + (slot->y - py) * (slot->y - py),
                                           int(slot - base));
                             }
                         });
    }

    const CellOrder<SearchSlot> &m_order;
    int m_self;
    double m_xmin;
    double m_ymin;
    double m_dx;
    double m_dy;
    int m_most;
    std::vector<Neighbour> &m_list;
    int m_asked = 0;
    int m_taken = 0;
};

// The local quadratic of one node: neighbours, radii, the weighted
// least-squares system reduced by Givens rotations, widened and damped when
// ill-conditioned, and the back substitution.
struct LocalFit
{
    const CellOrder<SearchSlot> &order;
    std::vector<Neighbour> &storage; // reused from node to node
    double xmin;
    double ymin;
    double dx;
    double dy;
    int nq;
    int nw;
    int lmax;

    int fit(int self, double &rwsOut, double (&coefficients)[5]) const
    {
        int npts[ShepardFit::MaxNeighbours];
        int lnp = 0;
        // Most fits take a few more neighbours than max(nq, nw); the widening
        // of an ill-conditioned one may take up to lmax.
        NeighbourList neighbours(order, self, xmin, ymin, dx, dy, std::max(nq, nw) + 4, lmax, storage);
        const SearchSlot &node = order.slots[std::size_t(self)];
        const double xk = node.x;
        const double yk = node.y;
        const double fk = node.f;
        const int nqwmax = std::max(nq, nw);

        // Collect the nearest neighbours; set the radius of influence (rws),
        // the least-squares radius (rq), the number of equations (neq) and
        // the mean squared distance (avsq).
        double rs = 0.0;
        double sum = 0.0;
        double rws = 0.0;
        double rq = 0.0;
        double avsq = 0.0;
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
            const double rsold = rs;
            const int np = neighbours.next(rs);
            if (np < 0 || rs == 0.0)
                return ShepardFit::Duplicate; // no further node, or one at this node's position
            npts[lnp++] = np;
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
        rwsOut = rws;
        const double av = std::sqrt(avsq);

        // Reduce the weighted equations to a 5 x 5 upper triangle with
        // Givens rotations (rows 0..4; row 5 takes every further equation).
        // When the triangle is ill-conditioned, widen rq and rotate in the
        // next equations on top of the ones already in.
        double b[6][6] = {};
        int eq = 0;
        for (;;) {
            while (eq < neq) {
                ++eq;
                const SearchSlot &neighbour = order.slots[std::size_t(npts[eq - 1])];
                const int row = std::min(eq, 6) - 1;
                setupRow(xk, yk, fk, neighbour.x, neighbour.y, neighbour.f, av, avsq, rq, b[row]);
                if (eq > 1)
                    rotateIn(b, row, row - 1);
            }
            if (smallestDiagonal(b) * rq >= conditioningTolerance)
                break;
            if (neq == lmax) {
                // Damp the second partials: rotate in one row per
                // second-order coefficient.
                for (int i = 0; i < 3; ++i) {
                    std::fill_n(b[5], 6, 0.0);
                    b[5][i] = dampingValue;
                    for (int j = i; j < 5; ++j) {
                        double c = 0.0;
                        double s = 0.0;
                        ShepardFit::givensRotation(b[j][j], b[5][j], c, s);
                        rotate(5 - j, c, s, &b[j][j + 1], &b[5][j + 1]);
                    }
                }
                if (smallestDiagonal(b) * rq < conditioningTolerance)
                    return ShepardFit::Degenerate;
                break;
            }
            for (;;) {
                const double rsold = rs;
                ++neq;
                if (neq == lmax) {
                    rq = std::sqrt(lastDistanceFactor * rs);
                    break;
                }
                if (neq < lnp) {
                    const SearchSlot &next = order.slots[std::size_t(npts[neq])];
                    rs = (next.x - xk) * (next.x - xk) + (next.y - yk) * (next.y - yk);
                } else {
                    const int np = neighbours.next(rs);
                    if (np < 0)
                        return ShepardFit::Duplicate;
                    npts[lnp++] = np;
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
                t += b[i][j] * coefficients[j];
            coefficients[i] = (b[i][5] - t) / b[i][i];
        }
        for (int i = 0; i < 3; ++i)
            coefficients[i] /= avsq;
        coefficients[3] /= av;
        coefficients[4] /= av;
        return ShepardFit::Success;
    }
};

} // namespace

// Evaluation reads position and radius of every node in range, the value
// and coefficients only of the few whose radius covers the point; they are
// kept apart so that the scan touches as little memory as possible.
struct ShepardFit::EvaluationSlot
{
    double x;
    double y;
    double rsq;
};

namespace {

struct NodeFunction
{
    double f;
    double c[5];
};

// Node k's local quadratic at offset (dx, dy) from the node.
double localQuadratic(const NodeFunction &fn, double dx, double dy)
{
    const double *c = fn.c;
    return fn.f + c[0] * (dx * dx) + c[1] * dx * dy + c[2] * (dy * dy) + c[3] * dx + c[4] * dy;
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
    // The fitted nodes in cell order, for evaluation, and their local
    // quadratics in the same order.
    CellOrder<EvaluationSlot> order;
    std::vector<NodeFunction> functions;
    // Per cell, the box around its nodes and their largest squared radius:
    // a cell whose box lies beyond that radius from a point holds no node
    // that covers the point (rounding is monotone, so the test never drops a
    // node the node-by-node test would take).
    struct CellReach
    {
        double x0, x1, y0, y1, rsq;
    };
    std::vector<CellReach> reach;
    // Per cell, the cells holding a node whose radius reaches into it, in
    // evaluation order (cover[coverStart[c]] .. cover[coverStart[c + 1] - 1]):
    // a point inside the grid visits only those instead of every cell within
    // the largest radius of all. Empty when the lists would grow too large.
    std::vector<int> coverStart;
    std::vector<int> cover;

    void fillEvaluationOrder(double xmin, double ymin, double dx, double dy)
    {
        const int n = x.size();
        functions.clear();
        functions.reserve(std::size_t(n));
        order.fill(cells, next, n, [this](int k) {
            functions.push_back({f(k), {a(1, k), a(2, k), a(3, k), a(4, k), a(5, k)}});
            return EvaluationSlot {x(k), y(k), rsq(k)};
        });
        reach.assign(order.start.size() - 1, CellReach {0.0, 0.0, 0.0, 0.0, 0.0});
        for (std::size_t c = 0; c + 1 < order.start.size(); ++c) {
            const int first = order.start[c];
            const int last = order.start[c + 1];
            if (first == last)
                continue;
            CellReach r {order.slots[first].x, order.slots[first].x, order.slots[first].y,
                         order.slots[first].y, 0.0};
            for (int k = first; k < last; ++k) {
                const EvaluationSlot &e = order.slots[std::size_t(k)];
                r.x0 = std::min(r.x0, e.x);
                r.x1 = std::max(r.x1, e.x);
                r.y0 = std::min(r.y0, e.y);
                r.y1 = std::max(r.y1, e.y);
                r.rsq = std::max(r.rsq, e.rsq);
            }
            reach[c] = r;
        }
        fillCoverLists(xmin, ymin, dx, dy);
    }

    // Calls take(target) for each cell for some point of which the reach
    // test of the source cell can pass. The target's rectangle is widened by
    // far more than the rounding of a point's cell index, and the distance
    // is compared with some slack, so the lists hold every cell that the
    // scan over the full range would enter.
    template<typename Take>
    void forEachReachedCell(std::size_t source, double xmin, double ymin, double dx, double dy, Take take) const
    {
        const int nr = order.nr;
        const CellReach &r = reach[source];
        if (order.start[source] == order.start[source + 1] || !(r.rsq > 0.0))
            return;
        const double radius = std::sqrt(r.rsq) * (1.0 + 1.0e-9);
        const double padX = 1.0e-9 * (std::fabs(xmin) + nr * dx);
        const double padY = 1.0e-9 * (std::fabs(ymin) + nr * dy);
        const int i1 = std::max(1, cellIndex(r.x0 - radius - padX - xmin, dx) - 1);
        const int i2 = std::min(nr, cellIndex(r.x1 + radius + padX - xmin, dx) + 1);
        const int j1 = std::max(1, cellIndex(r.y0 - radius - padY - ymin, dy) - 1);
        const int j2 = std::min(nr, cellIndex(r.y1 + radius + padY - ymin, dy) + 1);
        const double limit = r.rsq * (1.0 + 1.0e-9);
        for (int tj = j1; tj <= j2; ++tj) {
            const double cy0 = ymin + (tj - 1) * dy - padY;
            const double cy1 = ymin + tj * dy + padY;
            const double by = cy1 < r.y0 ? r.y0 - cy1 : (cy0 > r.y1 ? cy0 - r.y1 : 0.0);
            for (int ti = i1; ti <= i2; ++ti) {
                const double cx0 = xmin + (ti - 1) * dx - padX;
                const double cx1 = xmin + ti * dx + padX;
                const double bx = cx1 < r.x0 ? r.x0 - cx1 : (cx0 > r.x1 ? cx0 - r.x1 : 0.0);
                if (bx * bx + by * by < limit)
                    take(order.cellOf(ti, tj));
            }
        }
    }

    void fillCoverLists(double xmin, double ymin, double dx, double dy)
    {
        const std::size_t cellCount = order.start.size() - 1;
        coverStart.assign(cellCount + 1, 0);
        cover.clear();
        // Counted first, then filled in evaluation order of the source cells.
        std::size_t total = 0;
        for (std::size_t source = 0; source < cellCount; ++source) {
            forEachReachedCell(source, xmin, ymin, dx, dy, [&](std::size_t target) {
                ++coverStart[target + 1];
                ++total;
            });
        }
        const std::size_t limit = 64 * cellCount + 4 * std::size_t(x.size()) + 65536;
        if (total > limit) {
            coverStart.clear();
            return;
        }
        for (std::size_t c = 0; c < cellCount; ++c)
            coverStart[c + 1] += coverStart[c];
        cover.resize(total);
        std::vector<int> fill(coverStart.begin(), coverStart.end() - 1);
        for (std::size_t source = 0; source < cellCount; ++source) {
            forEachReachedCell(source, xmin, ymin, dx, dy,
                               [&](std::size_t target) { cover[std::size_t(fill[target]++)] = int(source); });
        }
    }

    // Calls visit(slot, function) for the nodes of cell c unless the cell is
    // out of reach of (px, py); false when visit asked to stop.
    template<typename Visit> bool scanCell(std::size_t c, double px, double py, Visit &visit) const
    {
        const int first = order.start[c];
        const int last = order.start[c + 1];
        if (first == last)
            return true;
        const CellReach &r = reach[c];
        const double bx = px < r.x0 ? r.x0 - px : (px > r.x1 ? px - r.x1 : 0.0);
        const double by = py < r.y0 ? r.y0 - py : (py > r.y1 ? py - r.y1 : 0.0);
        if (bx * bx + by * by >= r.rsq)
            return true;
        for (int k = first; k < last; ++k) {
            if (!visit(order.slots[std::size_t(k)], functions[std::size_t(k)]))
                return false;
        }
        return true;
    }

    // Calls visit(slot, function) for the nodes of the cells imin..imax x
    // jmin..jmax in evaluation order (rows j outer, cells i inner, each
    // cell's nodes in list order), skipping cells out of reach of (px, py);
    // stops when visit returns false. A point inside the grid (cell >= 0)
    // takes its cell's list, which holds the cells that can pass, in the
    // same order.
    template<typename Visit>
    void scan(double px, double py, int cell, int imin, int imax, int jmin, int jmax, Visit visit) const
    {
        if (cell >= 0 && !coverStart.empty()) {
            const int nr = order.nr;
            const int end = coverStart[std::size_t(cell) + 1];
            for (int e = coverStart[std::size_t(cell)]; e < end; ++e) {
                const int c = cover[std::size_t(e)];
                const int i = c % nr + 1;
                const int j = c / nr + 1;
                if (i < imin || i > imax || j < jmin || j > jmax)
                    continue;
                if (!scanCell(std::size_t(c), px, py, visit))
                    return;
            }
            return;
        }
        for (int j = jmin; j <= jmax; ++j) {
            for (int i = imin; i <= imax; ++i) {
                if (!scanCell(order.cellOf(i, j), px, py, visit))
                    return;
            }
        }
    }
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
    const int status
        = fitQuadraticShepard(m_arrays->x, m_arrays->y, m_arrays->f, nq, nw, m_arrays->cells, m_arrays->next,
                              m_xmin, m_ymin, m_dx, m_dy, m_rmax, m_arrays->rsq, m_arrays->a);
    m_fitted = status == Success;
    if (m_fitted) {
        m_arrays->fillEvaluationOrder(m_xmin, m_ymin, m_dx, m_dy);
    }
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
                                    IntMatrix &cells, IntVector &next, double &xmin, double &ymin, double &dx,
                                    double &dy, double &rmax, Vector &rsq, Matrix &a)
{
    const int n = x.size();
    if (n < 6)
        return TooFewNodes;
    if (y.size() != n || f.size() != n || rsq.size() != n || next.size() != n || x.lo() != 1 || y.lo() != 1
        || f.lo() != 1 || rsq.lo() != 1 || next.lo() != 1)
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

    // The local fits of the nodes are independent of each other, so they are
    // made in cell order, where neighbours lie close in memory. The status is
    // that of the lowest failing node number, as when made in node order.
    CellOrder<SearchSlot> order;
    order.fill(cells, next, n, [&x, &y, &f](int l) { return SearchSlot {x(l), y(l), f(l), l}; });
    std::vector<Neighbour> storage;
    storage.reserve(std::size_t(lmax) + 1);
    const LocalFit local {order, storage, xmn, ymn, ddx, ddy, nq, nw, lmax};

    double rsmx = 0.0;
    int failedNode = n + 1;
    int failedStatus = Success;
    for (int slot = 0; slot < int(order.slots.size()); ++slot) {
        const int k = order.slots[std::size_t(slot)].node;
        if (k > failedNode)
            continue;
        double rws = 0.0;
        double c[5];
        const int status = local.fit(slot, rws, c);
        if (status != Success) {
            failedNode = k;
            failedStatus = status;
            continue;
        }
        rsq(k) = rws;
        rsmx = std::max(rsmx, rws);
        for (int i = 0; i < 5; ++i)
            a(i + 1, k) = c[i];
    }
    if (failedStatus != Success)
        return failedStatus;

    rmax = std::sqrt(rsmx);
    return Success;
}

int ShepardFit::findNearestUnmarkedNode(double px, double py, const Vector &x, const Vector &y,
                                        const IntMatrix &cells, IntVector &next, double xmin, double ymin,
                                        double dx, double dy, double &dsq)
{
    const int nr = cells.rows();
    dsq = 0.0;
    if (nr < 1 || !(dx > 0.0) || !(dy > 0.0) || !std::isfinite(px) || !std::isfinite(py))
        return 0;
    int lmin = 0;
    const bool found = layeredSearch(px, py, nr, xmin, ymin, dx, dy, dsq, [&](int i, int j, auto &offer) {
        for (int l = cells(i, j); l != 0;) {
            const int ln = next(l);
            if (ln > 0 && offer((x(l) - px) * (x(l) - px) + (y(l) - py) * (y(l) - py)))
                lmin = l;
            const int following = ln < 0 ? -ln : ln;
            l = following == l ? 0 : following;
        }
    });
    if (!found) {
        dsq = 0.0;
        return 0;
    }
    next(lmin) = -next(lmin);
    return lmin;
}

std::vector<int> ShepardFit::findNearestNodes(double px, double py, const Vector &x, const Vector &y,
                                              const IntMatrix &cells, const IntVector &next, double xmin,
                                              double ymin, double dx, double dy, int count)
{
    const int nr = cells.rows();
    std::vector<int> nodes;
    if (nr < 1 || !(dx > 0.0) || !(dy > 0.0) || !std::isfinite(px) || !std::isfinite(py))
        return nodes;
    std::vector<Neighbour> best;
    best.reserve(std::size_t(std::max(count, 0)) + 1);
    nearestInOnePass(px, py, nr, xmin, ymin, dx, dy, count, best, [&](int i, int j, auto &offer) {
        for (int l = cells(i, j); l != 0;) {
            const int ln = next(l);
            if (ln > 0)
                offer((x(l) - px) * (x(l) - px) + (y(l) - py) * (y(l) - py), l);
            const int following = ln < 0 ? -ln : ln;
            l = following == l ? 0 : following;
        }
    });
    for (const Neighbour &n : best)
        nodes.push_back(n.id);
    return nodes;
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
    if (m_arrays->x.size() <= 5 || m_arrays->cells.rows() <= 0 || m_dx <= 0.0 || m_dy <= 0.0 || m_rmax < 0.0)
        return BadParameters;
    if (!std::isfinite(px) || !std::isfinite(py))
        return NotFinite;
    return Success;
}

template<typename Visit> void ShepardFit::visitCoveringNodes(double px, double py, Visit visit) const
{
    const Arrays &d = *m_arrays;
    const int nr = d.cells.rows();
    const int imin = std::max(1, cellIndex(px - m_xmin - m_rmax, m_dx));
    const int imax = std::min(nr, cellIndex(px - m_xmin + m_rmax, m_dx));
    const int jmin = std::max(1, cellIndex(py - m_ymin - m_rmax, m_dy));
    const int jmax = std::min(nr, cellIndex(py - m_ymin + m_rmax, m_dy));
    // The cell of a point inside the grid's extent, else -1.
    int cell = -1;
    if (px >= m_xmin && px <= m_xmin + nr * m_dx && py >= m_ymin && py <= m_ymin + nr * m_dy) {
        const int i = std::clamp(cellIndex(px - m_xmin, m_dx), 1, nr);
        const int j = std::clamp(cellIndex(py - m_ymin, m_dy), 1, nr);
        cell = int(d.order.cellOf(i, j));
    }
    d.scan(px, py, cell, imin, imax, jmin, jmax, [&](const EvaluationSlot &node, const NodeFunction &fn) {
        const double delx = px - node.x;
        const double dely = py - node.y;
        const double ds = delx * delx + dely * dely;
        return ds >= node.rsq || visit(delx, dely, ds, node.rsq, fn);
    });
}

int ShepardFit::value(double px, double py, double &q) const
{
    const int status = evaluationStatus(px, py);
    if (status == BadParameters)
        q = 0.0;
    if (status != Success)
        return status;

    double sw = 0.0;
    double swq = 0.0;
    bool atNode = false;
    visitCoveringNodes(px, py, [&](double delx, double dely, double ds, double rs, const NodeFunction &fn) {
        if (ds == 0.0) {
            q = fn.f;
            atNode = true;
            return false;
        }
        const double rds = rs * ds;
        const double rd = std::sqrt(rds);
        const double w = (rs + ds - rd - rd) / rds;
        sw += w;
        swq += w * localQuadratic(fn, delx, dely);
        return true;
    });
    if (!atNode)
        q = sw == 0.0 ? 0.0 : swq / sw;
    return Success;
}

int ShepardFit::valueAndGradient(double px, double py, double &q, double &qx, double &qy) const
{
    const int status = evaluationStatus(px, py);
    if (status != Success)
        return status;

    double sw = 0.0;
    double swx = 0.0;
    double swy = 0.0;
    double swq = 0.0;
    double swqx = 0.0;
    double swqy = 0.0;
    bool atNode = false;
    visitCoveringNodes(px, py, [&](double delx, double dely, double ds, double rs, const NodeFunction &fn) {
        const double *c = fn.c;
        if (ds == 0.0) {
            q = fn.f;
            qx = c[3];
            qy = c[4];
            atNode = true;
            return false;
        }
        const double rds = rs * ds;
        const double rd = std::sqrt(rds);
        const double w = (rs + ds - rd - rd) / rds;
        const double t = 2.0 * (rd - rs) / (ds * rds);
        const double wx = delx * t;
        const double wy = dely * t;
        const double qk = localQuadratic(fn, delx, dely);
        const double qkx = 2.0 * c[0] * delx + c[1] * dely + c[3];
        const double qky = 2.0 * c[2] * dely + c[1] * delx + c[4];
        sw += w;
        swx += wx;
        swy += wy;
        swq += w * qk;
        swqx += wx * qk + w * qkx;
        swqy += wy * qk + w * qky;
        return true;
    });
    if (atNode)
        return Success;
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
