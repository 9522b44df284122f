#pragma once

#include "intmatrix.h"
#include "intvector.h"
#include "matrix.h"
#include "vector.h"

#include <memory>
#include <vector>

// Scattered-data surface by the modified quadratic Shepard method: every
// node gets a local quadratic fitted by weighted least squares to its nearest
// neighbours, and the surface blends the local quadratics of the nodes whose
// radius of influence covers a point, with inverse-distance weights. Nodes are
// found through a uniform grid of NR x NR cells. All arrays are 1-based.
class ShepardFit
{
public:
    enum Status {
        Success = 0,
        LengthMismatch = 1, // the node arrays differ in length
        TooFewNodes = 2, // fewer than 6 nodes
        BadNQ = 3, // NQ outside 5..LMAX
        BadNW = 4, // NW outside 1..LMAX
        NotSetUp = 5, // no successful build to evaluate
        Degenerate = 6, // no extent in x or y, or an ill-conditioned local fit
        Duplicate = 7, // duplicate nodes, or no further neighbour
        BadParameters = 8, // NQ/NW out of range (routine); invalid fit (evaluation)
        BadCellGrid = 9, // cell grid of wrong shape
        BadCoefficients = 10, // coefficient matrix of wrong shape
        NotFinite = 11, // a node, data value or evaluation point is not a finite number
    };

    static constexpr int MaxNeighbours = 40; // LMAX before min(.., N - 1)

    ShepardFit();
    ~ShepardFit();
    ShepardFit(const ShepardFit &) = delete;
    ShepardFit &operator=(const ShepardFit &) = delete;

    // Fits the surface to the nodes (x(k), y(k)) with data f(k), k = 1..N.
    // nr <= 0 selects the default grid of max(1, trunc(sqrt(N / 3))) cells
    // per side. The fit shares the node vectors' storage; the caller must not
    // change their elements while the fit is used.
    int build(const Vector &x, const Vector &y, const Vector &f, int nq, int nw, int nr);

    int value(double px, double py, double &q) const;
    int valueAndGradient(double px, double py, double &q, double &qx, double &qy) const;

    // True after a build that succeeded; a failed build leaves partial arrays
    // that are never evaluated.
    bool isSetUp() const;
    int nodeCount() const;
    int cellsPerSide() const;
    double xMin() const { return m_xmin; }
    double yMin() const { return m_ymin; }
    double dx() const { return m_dx; }
    double dy() const { return m_dy; }
    double rMax() const { return m_rmax; }

    // The computational core, callable with caller-made arrays: the cell
    // grid (NR x NR from (1, 1)), the next-node links and the squared radii
    // (1..N) and the coefficients (rows 1..5, columns 1..N).
    static int fitQuadraticShepard(const Vector &x, const Vector &y, const Vector &f, int nq, int nw,
                                   IntMatrix &cells, IntVector &next, double &xmin, double &ymin, double &dx,
                                   double &dy, double &rmax, Vector &rsq, Matrix &a);

    // The unmarked node nearest to (px, py); marks it and returns its number
    // with its squared distance, or 0 (distance 0) when there is none.
    static int findNearestUnmarkedNode(double px, double py, const Vector &x, const Vector &y,
                                       const IntMatrix &cells, IntVector &next, double xmin, double ymin,
                                       double dx, double dy, double &dsq);

    // The `count` unmarked nodes nearest to (px, py), found in one search:
    // the nodes, in order, that as many calls of findNearestUnmarkedNode
    // would return. Marks nothing.
    static std::vector<int> findNearestNodes(double px, double py, const Vector &x, const Vector &y,
                                             const IntMatrix &cells, const IntVector &next, double xmin,
                                             double ymin, double dx, double dy, int count);

    // Plane rotation that zeroes b against a: on return a holds r and b the
    // reconstruction value; c and s are the cosine and sine.
    static void givensRotation(double &a, double &b, double &c, double &s);

private:
    struct Arrays;
    struct EvaluationSlot;
    int evaluationStatus(double px, double py) const;
    // Calls visit(delx, dely, ds, rs, function) for every node whose radius
    // of influence covers (px, py), in evaluation order, until it returns false.
    template<typename Visit> void visitCoveringNodes(double px, double py, Visit visit) const;

    std::unique_ptr<Arrays> m_arrays;
    bool m_fitted = false;
    double m_xmin = 0.0;
    double m_ymin = 0.0;
    double m_dx = 0.0;
    double m_dy = 0.0;
    double m_rmax = 0.0;
};
