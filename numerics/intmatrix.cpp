#include "intmatrix.h"
#include "densestorage.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

void requireConformant(const IntMatrix &a, const IntMatrix &b)
{
    if (!SameRanges(a, b))
        throw std::out_of_range("non conformant matrix or vector");
}

} // namespace

IntMatrix::IntMatrix(int rowLo, int rowHi, int colLo, int colHi)
    : m_rowLo(rowLo)
    , m_rowHi(rowHi)
    , m_colLo(colLo)
    , m_colHi(colHi)
    , m_rows(DenseStorage::countOf(rowLo, rowHi))
    , m_cols(DenseStorage::countOf(colLo, colHi))
{
    if (m_rows > 0 && m_cols > 0)
        m_data = DenseStorage::allocate<std::int32_t>(std::int64_t(m_rows) * m_cols);
}

IntMatrix::IntMatrix(int rowLo, int rowHi, int colLo, int colHi, std::int32_t value)
    : IntMatrix(rowLo, rowHi, colLo, colHi)
{
    Fill(value);
}

IntMatrix::IntMatrix(IntMatrix &&other) noexcept
    : m_data(std::move(other.m_data))
    , m_rowLo(other.m_rowLo)
    , m_rowHi(other.m_rowHi)
    , m_colLo(other.m_colLo)
    , m_colHi(other.m_colHi)
    , m_rows(other.m_rows)
    , m_cols(other.m_cols)
{
    other.m_rowLo = other.m_colLo = 1;
    other.m_rowHi = other.m_colHi = 0;
    other.m_rows = other.m_cols = 0;
}

IntMatrix &IntMatrix::operator=(const IntMatrix &other)
{
    if (!m_data) {
        IntMatrix copy(other.m_rowLo, other.m_rowHi, other.m_colLo, other.m_colHi);
        std::copy_n(other.data(), copy.elementCount(), copy.data());
        *this = std::move(copy);
        return *this;
    }
    requireConformant(*this, other);
    if (m_data != other.m_data)
        std::copy_n(other.data(), elementCount(), data());
    return *this;
}

IntMatrix &IntMatrix::operator=(IntMatrix &&other)
{
    if (this == &other)
        return *this;
    if (m_data)
        requireConformant(*this, other);
    if (!other.m_data || other.m_data.use_count() == 1) {
        m_data = std::move(other.m_data);
        m_rowLo = other.m_rowLo;
        m_rowHi = other.m_rowHi;
        m_colLo = other.m_colLo;
        m_colHi = other.m_colHi;
        m_rows = other.m_rows;
        m_cols = other.m_cols;
        other.m_rowLo = other.m_colLo = 1;
        other.m_rowHi = other.m_colHi = 0;
        other.m_rows = other.m_cols = 0;
    } else {
        *this = static_cast<const IntMatrix &>(other);
    }
    return *this;
}

IntMatrix &IntMatrix::operator=(std::int32_t value)
{
    if (!isSquare())
        throw std::out_of_range("IntMatrix& IntMatrix::operator=(int): non square matrix");
    Fill(0);
    for (int k = 0; k < m_rows; ++k)
        (*this)(m_rowLo + k, m_colLo + k) = value;
    return *this;
}

void IntMatrix::assign(const std::int32_t *values)
{
    std::copy_n(values, elementCount(), data());
}

void IntMatrix::Fill(std::int32_t value)
{
    std::fill_n(data(), elementCount(), value);
}

IntMatrix IntMatrix::operator()(int r1, int r2, int c1, int c2) const
{
    if (r1 < m_rowLo || r2 > m_rowHi || c1 < m_colLo || c2 > m_colHi)
        throw std::out_of_range("IntMatrix::operator(): submatrix index out of range");
    IntMatrix result(r1, r2, c1, c2);
    for (int i = r1; i <= r2; ++i) {
        for (int j = c1; j <= c2; ++j)
            result(i, j) = (*this)(i, j);
    }
    return result;
}

IntVector IntMatrix::Row(int i) const
{
    if (i < m_rowLo || i > m_rowHi)
        throw std::out_of_range("IntMatrix::Row(int): index out of range");
    IntVector row(m_colLo, m_colHi);
    for (int j = m_colLo; j <= m_colHi; ++j)
        row(j) = (*this)(i, j);
    return row;
}

IntVector IntMatrix::Column(int j) const
{
    if (j < m_colLo || j > m_colHi)
        throw std::out_of_range("IntMatrix::Column(int): index out of range");
    IntVector column(m_rowLo, m_rowHi);
    for (int i = m_rowLo; i <= m_rowHi; ++i)
        column(i) = (*this)(i, j);
    return column;
}

bool IntMatrix::operator!() const
{
    return std::all_of(data(), data() + elementCount(), [](std::int32_t e) { return e == 0; });
}

bool SameRanges(const IntMatrix &a, const IntMatrix &b)
{
    return a.rowLo() == b.rowLo() && a.rowHi() == b.rowHi() && a.colLo() == b.colLo()
        && a.colHi() == b.colHi();
}

bool operator==(const IntMatrix &a, const IntMatrix &b)
{
    requireConformant(a, b);
    return std::equal(a.data(), a.data() + a.elementCount(), b.data());
}

bool operator!=(const IntMatrix &a, const IntMatrix &b)
{
    return !(a == b);
}

bool operator==(const IntMatrix &m, std::int32_t x)
{
    if (!m.isSquare())
        throw std::out_of_range("non square matrix");
    for (int k = 0; k < m.rows(); ++k) {
        for (int l = 0; l < m.cols(); ++l) {
            if (m(m.rowLo() + k, m.colLo() + l) != (k == l ? x : 0))
                return false;
        }
    }
    return true;
}

bool operator==(std::int32_t x, const IntMatrix &m)
{
    return m == x;
}

bool operator!=(const IntMatrix &m, std::int32_t x)
{
    return !(m == x);
}

bool operator!=(std::int32_t x, const IntMatrix &m)
{
    return !(m == x);
}

// At least one element is the caller's precondition; an empty matrix is
// refused rather than read.
std::int32_t Min(const IntMatrix &m)
{
    if (m.isEmpty())
        throw std::invalid_argument("int Min (const IntMatrix &d) -- empty matrix");
    return *std::min_element(m.data(), m.data() + m.elementCount());
}

std::int32_t Max(const IntMatrix &m)
{
    if (m.isEmpty())
        throw std::invalid_argument("int Max (const IntMatrix &d) -- empty matrix");
    return *std::max_element(m.data(), m.data() + m.elementCount());
}

IntVector Flatten(const IntMatrix &m)
{
    const std::int64_t hi = std::int64_t(m.colLo()) + m.elementCount() - 1;
    if (hi > std::numeric_limits<int>::max())
        throw std::bad_array_new_length();
    IntVector result(m.colLo(), int(hi));
    std::copy_n(m.data(), m.elementCount(), result.data());
    return result;
}

IntMatrix FlipRows(const IntMatrix &m)
{
    IntMatrix result(m.rowLo(), m.rowHi(), m.colLo(), m.colHi());
    for (int k = 0; k < m.rows() && !m.isEmpty(); ++k) {
        for (int j = m.colLo(); j <= m.colHi(); ++j)
            result(m.rowLo() + k, j) = m(m.rowHi() - k, j);
    }
    return result;
}

IntMatrix FlipColumns(const IntMatrix &m)
{
    IntMatrix result(m.rowLo(), m.rowHi(), m.colLo(), m.colHi());
    for (int i = m.rowLo(); i <= m.rowHi() && !m.isEmpty(); ++i) {
        for (int k = 0; k < m.cols(); ++k)
            result(i, m.colLo() + k) = m(i, m.colHi() - k);
    }
    return result;
}
