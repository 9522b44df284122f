/*
 * Holds the ranges and shared row-major block behind Matrix and IntMatrix, with element access,
 * submatrices, rows, columns, fills and index-aware rewrites. Copy construction shares the block.
 * Assignment goes through copyFrom or moveFrom, which copy elements into storage of this object's
 * own unless a temporary that alone owns its block can hand it over. The DenseStorage helpers
 * below build comparisons, flattening and flipped copies from the public interface.
 */
#pragma once

#include "densestorage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

// What Matrix and IntMatrix share: free inclusive row and column ranges
// over one contiguous row-major block that copies share and assignment
// fills. Derived names the texts of its
// exceptions (nonConformantText, submatrixText, rowText, columnText) and
// whether an inverted range makes an empty matrix (invertedRangeIsEmpty) or
// is refused like a vector's.
template<typename Derived, typename T, typename VectorT> class BasicMatrix
{
public:
    using ValueType = T;
    using VectorType = VectorT;

    int rowLo() const { return m_rowLo; }
    int rowHi() const { return m_rowHi; }
    int colLo() const { return m_colLo; }
    int colHi() const { return m_colHi; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // True whenever either extent is 0, since the constructor then allocates nothing; a 3-by-0
    // matrix keeps rows() 3 yet is empty.
    bool isEmpty() const { return !m_data; }
    bool isSquare() const { return m_rows == m_cols; }
    T *data() { return m_data.get(); }
    const T *data() const { return m_data.get(); }
    // Counted from the block, not the ranges: 0 without storage even when rows() is nonzero, and
    // computed in ptrdiff_t so a large rows times cols does not overflow int.
    std::ptrdiff_t elementCount() const { return m_data ? std::ptrdiff_t(m_rows) * m_cols : 0; }

    T &operator()(int i, int j) { return m_data[offset(i, j)]; }
    const T &operator()(int i, int j) const { return m_data[offset(i, j)]; }

    // Rows r1..r2 and columns c1..c2, keeping their indices.
    Derived operator()(int r1, int r2, int c1, int c2) const
    {
        if (r1 < m_rowLo || r2 > m_rowHi || c1 < m_colLo || c2 > m_colHi)
            throw std::out_of_range(Derived::submatrixText);
        Derived result(r1, r2, c1, c2);
        // The result owns a fresh block; ApplyIndexed visits it in row-major order and pulls each
        // element from this matrix at the same (i, j).
        result.ApplyIndexed([this](int i, int j, const T &) { return (*this)(i, j); });
        return result;
    }
    VectorT Row(int i) const
    {
        if (i < m_rowLo || i > m_rowHi)
            throw std::out_of_range(Derived::rowText);
        VectorT row(m_colLo, m_colHi);
        row.ApplyIndexed([this, i](int j, const T &) { return (*this)(i, j); });
        return row;
    }
    VectorT Column(int j) const
    {
        if (j < m_colLo || j > m_colHi)
            throw std::out_of_range(Derived::columnText);
        VectorT column(m_rowLo, m_rowHi);
        column.ApplyIndexed([this, j](int i, const T &) { return (*this)(i, j); });
        return column;
    }

    void assign(const T *values) { std::copy_n(values, elementCount(), data()); } // row-major
    void Fill(T value) { std::fill_n(data(), elementCount(), value); }

    bool operator!() const // every element is 0
    {
        return std::all_of(data(), data() + elementCount(), [](T e) { return e == T(0); });
    }
    explicit operator bool() const { return !operator!(); }

    template<typename F> void Apply(F f) // element = f(element)
    {
        // The element is passed as const so f returns the new value instead of changing it in
        // place.
        for (std::ptrdiff_t k = 0, n = elementCount(); k < n; ++k)
            m_data[k] = f(static_cast<const T &>(m_data[k]));
    }
    template<typename F> void ApplyIndexed(F f) // element = f(row, column, element)
    {
        if (!m_data)
            return;
        T *e = m_data.get();
        for (int i = m_rowLo; i <= m_rowHi; ++i) {
            for (int j = m_colLo; j <= m_colHi; ++j, ++e)
                *e = f(i, j, static_cast<const T &>(*e));
        }
    }

protected:
    BasicMatrix() = default;
    BasicMatrix(int rowLo, int rowHi, int colLo, int colHi)
        : m_rowLo(rowLo)
        , m_rowHi(rowHi)
        , m_colLo(colLo)
        , m_colHi(colHi)
        , m_rows(extentOf(rowLo, rowHi))
        , m_cols(extentOf(colLo, colHi))
    {
        // No block when either extent is 0; the product is taken in 64 bits before allocate()
        // checks it.
        if (m_rows > 0 && m_cols > 0)
            m_data = DenseStorage::allocate<T>(std::int64_t(m_rows) * m_cols);
    }
    BasicMatrix(const BasicMatrix &other) = default; // shares the storage
    BasicMatrix(BasicMatrix &&other) noexcept
        : m_data(std::move(other.m_data))
        , m_rowLo(other.m_rowLo)
        , m_rowHi(other.m_rowHi)
        , m_colLo(other.m_colLo)
        , m_colHi(other.m_colHi)
        , m_rows(other.m_rows)
        , m_cols(other.m_cols)
    {
        // The source is left empty with ranges 1..0, as a default-built matrix.
        other.reset();
    }
    ~BasicMatrix() = default;
    BasicMatrix &operator=(const BasicMatrix &) = delete;

    // Assignment as for vectors: a target without storage takes the source's
    // ranges, otherwise the ranges must match; a temporary that nobody else
    // holds hands its storage over.
    void copyFrom(const Derived &other)
    {
        if (!m_data) {
            // Builds storage of this object's own instead of sharing other's, then takes it over
            // together with its ranges.
            Derived copy(other.m_rowLo, other.m_rowHi, other.m_colLo, other.m_colHi);
            std::copy_n(other.data(), copy.elementCount(), copy.data());
            takeFrom(copy);
            return;
        }
        requireConformant(other);
        // Both may already share one block, for example after copy construction; copying it onto
        // itself is skipped.
        if (m_data != other.m_data)
            std::copy_n(other.data(), elementCount(), data());
    }
    void moveFrom(Derived &other)
    {
        if (static_cast<const void *>(this) == static_cast<const void *>(&other))
            return;
        // A target without storage takes any ranges; one with storage must match exactly.
        if (m_data)
            requireConformant(other);
        // Takes the block only when no other object holds it, so a moved-in matrix never starts
        // sharing with a named one; otherwise the elements are copied.
        if (!other.m_data || other.m_data.use_count() == 1)
            takeFrom(other);
        else
            copyFrom(other);
    }
    void requireConformant(const BasicMatrix &other) const
    {
        if (m_rowLo != other.m_rowLo || m_rowHi != other.m_rowHi || m_colLo != other.m_colLo
            || m_colHi != other.m_colHi)
            throw std::out_of_range(Derived::nonConformantText);
    }
    // Square matrices only: value times the identity.
    void setIdentity(T value, const char *nonSquareText)
    {
        if (!isSquare())
            throw std::out_of_range(nonSquareText);
        // Zeroing first leaves only the diagonal at value; for a 3-by-3 matrix and value 5,
        // elements (k, k) are 5 and the rest 0.
        Fill(T(0));
        addToDiagonal(value);
    }
    void addToDiagonal(T value)
    {
        // Diagonal element k sits at k*cols + k from the block start, whatever the range bounds;
        // the m_data test stops at once on an empty matrix.
        for (int k = 0; k < m_rows && m_data; ++k)
            m_data[std::ptrdiff_t(k) * m_cols + k] += value;
    }

private:
    static int extentOf(int lo, int hi) { return DenseStorage::countOf(lo, hi, Derived::invertedRangeIsEmpty); }
    // For rows 2..3 and columns 5..7, element (3, 6) lands at (3-2)*3 + (6-5) = 4.
    std::ptrdiff_t offset(int i, int j) const { return std::ptrdiff_t(i - m_rowLo) * m_cols + (j - m_colLo); }
    void reset()
    {
        m_rowLo = m_colLo = 1;
        m_rowHi = m_colHi = 0;
        m_rows = m_cols = 0;
    }
    void takeFrom(BasicMatrix &other)
    {
        m_data = std::move(other.m_data);
        m_rowLo = other.m_rowLo;
        m_rowHi = other.m_rowHi;
        m_colLo = other.m_colLo;
        m_colHi = other.m_colHi;
        m_rows = other.m_rows;
        m_cols = other.m_cols;
        other.reset();
    }

    std::shared_ptr<T[]> m_data;
    int m_rowLo = 1;
    int m_rowHi = 0;
    int m_colLo = 1;
    int m_colHi = 0;
    int m_rows = 0;
    int m_cols = 0;
};

namespace DenseStorage {

template<typename M> bool sameMatrixRanges(const M &a, const M &b)
{
    return a.rowLo() == b.rowLo() && a.rowHi() == b.rowHi() && a.colLo() == b.colLo()
        && a.colHi() == b.colHi();
}

// Element by element; a NaN never equals anything.
template<typename M> bool equalMatrices(const M &a, const M &b)
{
    // Different ranges throw instead of comparing false.
    if (!sameMatrixRanges(a, b))
        throw std::out_of_range(M::nonConformantText);
    const auto *x = a.data();
    const auto *y = b.data();
    for (std::ptrdiff_t k = 0, n = a.elementCount(); k < n; ++k) {
        if (!(x[k] == y[k]))
            return false;
    }
    return true;
}

// m equals x times the identity (an empty square matrix equals every x).
template<typename M> bool isScaledIdentity(const M &m, typename M::ValueType x, const char *nonSquareText)
{
    if (!m.isSquare())
        throw std::out_of_range(nonSquareText);
    // Walks offsets from rowLo and colLo so differing row and column bounds still meet on the
    // diagonal; for rows 0..1 and columns 4..5 the diagonal is (0, 4) and (1, 5).
    for (int k = 0; k < m.rows(); ++k) {
        for (int l = 0; l < m.cols(); ++l) {
            const typename M::ValueType expected = k == l ? x : 0;
            if (!(m(m.rowLo() + k, m.colLo() + l) == expected))
                return false;
        }
    }
    return true;
}

// The elements in row-major order, indexed from the first column upwards.
template<typename M> typename M::VectorType flatten(const M &m)
{
    // Last index of the flat vector: colLo 1 and a 2-by-3 matrix give 1..6; an empty matrix gives
    // colLo..colLo-1, which allocates nothing.
    const std::int64_t hi = std::int64_t(m.colLo()) + m.elementCount() - 1;
    if (hi > std::numeric_limits<int>::max())
        throw std::bad_array_new_length();
    typename M::VectorType result(m.colLo(), int(hi));
    std::copy_n(m.data(), m.elementCount(), result.data());
    return result;
}

template<typename M> M flipRows(const M &m)
{
    M result(m.rowLo(), m.rowHi(), m.colLo(), m.colHi());
    // Row i takes row rowLo + rowHi - i, summed in 64 bits: for rows 2..5, row 2 takes row 5 and
    // row 3 takes row 4.
    const std::int64_t mirror = std::int64_t(m.rowLo()) + m.rowHi();
    result.ApplyIndexed([&m, mirror](int i, int j, const auto &) { return m(int(mirror - i), j); });
    return result;
}

template<typename M> M flipColumns(const M &m)
{
    M result(m.rowLo(), m.rowHi(), m.colLo(), m.colHi());
    const std::int64_t mirror = std::int64_t(m.colLo()) + m.colHi();
    result.ApplyIndexed([&m, mirror](int i, int j, const auto &) { return m(i, int(mirror - j)); });
    return result;
}

} // namespace DenseStorage
