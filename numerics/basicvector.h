#pragma once

#include "densestorage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <type_traits>

// What Vector and IntVector share: a free inclusive index range lo..hi over
// one contiguous block that copies share and assignment fills. Derived names
// the texts of its exceptions (nonConformantText, subvectorText).
template<typename Derived, typename T> class BasicVector
{
public:
    using ValueType = T;

    int lo() const { return m_lo; }
    int hi() const { return m_hi; }
    int size() const { return m_hi - m_lo + 1; }
    bool isEmpty() const { return !m_data; }
    T *data() { return m_data.get(); }
    const T *data() const { return m_data.get(); }

    T &operator()(int i) { return m_data[i - m_lo]; }
    const T &operator()(int i) const { return m_data[i - m_lo]; }
    T &operator[](int i) { return m_data[i - m_lo]; }
    const T &operator[](int i) const { return m_data[i - m_lo]; }

    // The elements a..b, keeping their indices.
    Derived operator()(int a, int b) const
    {
        if (a < m_lo || b > m_hi)
            throw std::out_of_range(Derived::subvectorText);
        Derived result(a, b);
        std::copy_n(data() + (a - m_lo), result.size(), result.data());
        return result;
    }

    // Copies size() elements from a plain array.
    void assign(const T *values) { std::copy_n(values, size(), data()); }
    void Fill(T value) { std::fill_n(data(), size(), value); }

    bool operator!() const // every element is 0
    {
        return std::all_of(data(), data() + size(), [](T e) { return e == T(0); });
    }
    explicit operator bool() const { return !operator!(); }

    void Flip() { std::reverse(data(), data() + size()); }
    void Sort() // ascending; NaN elements go last
    {
        std::sort(data(), data() + size(), [](T a, T b) {
            if constexpr (std::is_floating_point_v<T>)
                return a < b || (!std::isnan(a) && std::isnan(b));
            else
                return a < b;
        });
    }

    template<typename F> void Apply(F f) // element = f(element)
    {
        for (int i = 0, n = size(); i < n; ++i)
            m_data[i] = f(static_cast<const T &>(m_data[i]));
    }
    template<typename F> void ApplyIndexed(F f) // element = f(index, element)
    {
        for (int i = 0, n = size(); i < n; ++i)
            m_data[i] = f(m_lo + i, static_cast<const T &>(m_data[i]));
    }

protected:
    BasicVector() = default;
    BasicVector(int lo, int hi)
        : m_data(DenseStorage::allocate<T>(DenseStorage::countOf(lo, hi)))
        , m_lo(lo)
        , m_hi(hi)
    {
    }
    BasicVector(const BasicVector &other) = default; // shares the storage
    BasicVector(BasicVector &&other) noexcept
        : m_data(std::move(other.m_data))
        , m_lo(other.m_lo)
        , m_hi(other.m_hi)
    {
        other.m_lo = 1;
        other.m_hi = 0;
    }
    ~BasicVector() = default;
    BasicVector &operator=(const BasicVector &) = delete;

    // Assignment: a target without storage takes the source's range and
    // storage of its own; otherwise the ranges must match and the elements
    // are copied.
    void copyFrom(const Derived &other)
    {
        if (!m_data) {
            Derived copy(other.m_lo, other.m_hi);
            std::copy_n(other.data(), copy.size(), copy.data());
            takeFrom(copy);
            return;
        }
        requireConformant(other);
        if (m_data != other.m_data)
            std::copy_n(other.data(), size(), data());
    }
    // Assignment from a temporary takes its storage over, unless someone
    // else holds it too: then this would start sharing with a named object,
    // and assignment copies.
    void moveFrom(Derived &other)
    {
        if (static_cast<const void *>(this) == static_cast<const void *>(&other))
            return;
        if (m_data)
            requireConformant(other);
        if (!other.m_data || other.m_data.use_count() == 1)
            takeFrom(other);
        else
            copyFrom(other);
    }
    void requireConformant(const BasicVector &other) const
    {
        if (m_lo != other.m_lo || m_hi != other.m_hi)
            throw std::out_of_range(Derived::nonConformantText);
    }

private:
    void takeFrom(BasicVector &other)
    {
        m_data = std::move(other.m_data);
        m_lo = other.m_lo;
        m_hi = other.m_hi;
        other.m_lo = 1;
        other.m_hi = 0;
    }

    std::shared_ptr<T[]> m_data;
    int m_lo = 1;
    int m_hi = 0;
};

namespace DenseStorage {

template<typename V> bool sameRanges(const V &a, const V &b)
{
    return a.lo() == b.lo() && a.hi() == b.hi();
}

// Element by element; a NaN never equals anything.
template<typename V> bool equal(const V &a, const V &b)
{
    if (!sameRanges(a, b))
        throw std::out_of_range(V::nonConformantText);
    for (int i = a.lo(); i <= a.hi(); ++i) {
        if (!(a(i) == b(i)))
            return false;
    }
    return true;
}

template<typename V> bool allEqual(const V &v, typename V::ValueType x)
{
    return std::all_of(v.data(), v.data() + v.size(), [x](auto e) { return e == x; });
}

} // namespace DenseStorage
