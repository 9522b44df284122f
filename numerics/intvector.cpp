/*
 * Builds IntVector on BasicVector: constructors and assignments forward to the base, comparisons
 * go to the DenseStorage templates, and Min and Max scan the raw block.
 */
#include "intvector.h"

#include <algorithm>
#include <stdexcept>

IntVector::IntVector(int lo, int hi)
    : BasicVector(lo, hi)
{
}

IntVector::IntVector(int lo, int hi, std::int32_t value)
    : IntVector(lo, hi)
{
    // Fill overwrites the zeroed block from allocate().
    Fill(value);
}

IntVector &IntVector::operator=(const IntVector &other)
{
    copyFrom(other);
    return *this;
}

IntVector &IntVector::operator=(IntVector &&other)
{
    moveFrom(other);
    return *this;
}

IntVector &IntVector::operator=(std::int32_t value)
{
    // Unlike IntMatrix, a scalar assignment sets every element, and an empty vector is left as it
    // is.
    Fill(value);
    return *this;
}

bool SameRanges(const IntVector &a, const IntVector &b)
{
    return DenseStorage::sameRanges(a, b);
}

bool operator==(const IntVector &a, const IntVector &b)
{
    // Vectors with different ranges throw instead of comparing false.
    return DenseStorage::equal(a, b);
}

bool operator!=(const IntVector &a, const IntVector &b)
{
    return !(a == b);
}

bool operator==(const IntVector &v, std::int32_t x)
{
    // True when every element equals x; an empty vector equals every x.
    return DenseStorage::allEqual(v, x);
}

bool operator==(std::int32_t x, const IntVector &v)
{
    return v == x;
}

bool operator!=(const IntVector &v, std::int32_t x)
{
    return !(v == x);
}

bool operator!=(std::int32_t x, const IntVector &v)
{
    return !(v == x);
}

// At least one element is the caller's precondition; an empty vector is
// refused rather than read.
std::int32_t Min(const IntVector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("int Min (const IntVector &A) -- empty vector");
    return *std::min_element(v.data(), v.data() + v.size());
}

std::int32_t Max(const IntVector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("int Max (const IntVector &A) -- empty vector");
    return *std::max_element(v.data(), v.data() + v.size());
}
