/*
 * Builds IntMatrix on BasicMatrix: constructors and assignments forward to the shared base, and
 * the free functions pass each matrix to the DenseStorage templates with IntMatrix's texts, adding
 * only Min and Max over the raw block.
 */
#include "intmatrix.h"

#include <algorithm>
#include <stdexcept>

IntMatrix::IntMatrix(int rowLo, int rowHi, int colLo, int colHi)
    : BasicMatrix(rowLo, rowHi, colLo, colHi)
{
}

IntMatrix::IntMatrix(int rowLo, int rowHi, int colLo, int colHi, std::int32_t value)
    : IntMatrix(rowLo, rowHi, colLo, colHi)
{
    // Overwrites the zeroed block from allocate(); a matrix with no elements fills nothing.
    Fill(value);
}

IntMatrix &IntMatrix::operator=(const IntMatrix &other)
{
    copyFrom(other);
    return *this;
}

IntMatrix &IntMatrix::operator=(IntMatrix &&other)
{
    moveFrom(other);
    return *this;
}

IntMatrix &IntMatrix::operator=(std::int32_t value)
{
    // A non-square matrix throws; for a 2-by-2 matrix and 7, the diagonal becomes 7 and the rest
    // 0.
    setIdentity(value, "IntMatrix& IntMatrix::operator=(int): non square matrix");
    return *this;
}

bool SameRanges(const IntMatrix &a, const IntMatrix &b)
{
    return DenseStorage::sameMatrixRanges(a, b);
}

bool operator==(const IntMatrix &a, const IntMatrix &b)
{
    return DenseStorage::equalMatrices(a, b);
}

bool operator!=(const IntMatrix &a, const IntMatrix &b)
{
    return !(a == b);
}

bool operator==(const IntMatrix &m, std::int32_t x)
{
    // A non-square matrix throws rather than comparing unequal.
    return DenseStorage::isScaledIdentity(m, x, "non square matrix");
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
    // The result runs from colLo upwards: columns 0..2 of a 2-by-3 matrix give indices 0..5.
    return DenseStorage::flatten(m);
}

IntMatrix FlipRows(const IntMatrix &m)
{
    return DenseStorage::flipRows(m);
}

IntMatrix FlipColumns(const IntMatrix &m)
{
    return DenseStorage::flipColumns(m);
}
