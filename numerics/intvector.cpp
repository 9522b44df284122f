#include "intvector.h"
#include "densestorage.h"

#include <algorithm>
#include <stdexcept>

namespace {

void requireConformant(const IntVector &a, const IntVector &b)
{
    if (!SameRanges(a, b))
        throw std::out_of_range("non conformant integer vector");
}

} // namespace

IntVector::IntVector(int lo, int hi)
    : m_data(DenseStorage::allocate<std::int32_t>(DenseStorage::countOf(lo, hi)))
    , m_lo(lo)
    , m_hi(hi)
{
}

IntVector::IntVector(int lo, int hi, std::int32_t value)
    : IntVector(lo, hi)
{
    Fill(value);
}

IntVector::IntVector(IntVector &&other) noexcept
    : m_data(std::move(other.m_data))
    , m_lo(other.m_lo)
    , m_hi(other.m_hi)
{
    other.m_lo = 1;
    other.m_hi = 0;
}

IntVector &IntVector::operator=(const IntVector &other)
{
    if (!m_data) {
        IntVector copy(other.m_lo, other.m_hi);
        std::copy_n(other.data(), copy.size(), copy.data());
        *this = std::move(copy);
        return *this;
    }
    requireConformant(*this, other);
    if (m_data != other.m_data)
        std::copy_n(other.data(), size(), data());
    return *this;
}

IntVector &IntVector::operator=(IntVector &&other)
{
    if (this == &other)
        return *this;
    if (m_data)
        requireConformant(*this, other);
    if (!other.m_data || other.m_data.use_count() == 1) {
        m_data = std::move(other.m_data);
        m_lo = other.m_lo;
        m_hi = other.m_hi;
        other.m_lo = 1;
        other.m_hi = 0;
    } else {
        *this = static_cast<const IntVector &>(other);
    }
    return *this;
}

IntVector &IntVector::operator=(std::int32_t value)
{
    Fill(value);
    return *this;
}

void IntVector::assign(const std::int32_t *values)
{
    std::copy_n(values, size(), data());
}

void IntVector::Fill(std::int32_t value)
{
    std::fill_n(data(), size(), value);
}

IntVector IntVector::operator()(int a, int b) const
{
    if (a < m_lo || b > m_hi)
        throw std::out_of_range("IntVector::operator(): subvector index out of range");
    IntVector result(a, b);
    std::copy_n(data() + (a - m_lo), result.size(), result.data());
    return result;
}

bool IntVector::operator!() const
{
    return std::all_of(data(), data() + size(), [](std::int32_t e) { return e == 0; });
}

void IntVector::Flip()
{
    std::reverse(data(), data() + size());
}

void IntVector::Sort()
{
    std::sort(data(), data() + size());
}

bool SameRanges(const IntVector &a, const IntVector &b)
{
    return a.lo() == b.lo() && a.hi() == b.hi();
}

bool operator==(const IntVector &a, const IntVector &b)
{
    requireConformant(a, b);
    return std::equal(a.data(), a.data() + a.size(), b.data());
}

bool operator!=(const IntVector &a, const IntVector &b)
{
    return !(a == b);
}

bool operator==(const IntVector &v, std::int32_t x)
{
    return std::all_of(v.data(), v.data() + v.size(), [x](std::int32_t e) { return e == x; });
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
