#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

// Storage helpers shared by Vector, IntVector, Matrix and IntMatrix.
namespace DenseStorage {

// Element count of the inclusive range lo..hi. A count that does not fit an
// int throws the standard allocation exception; so does a negative one,
// unless an inverted range counts as empty (invertedIsEmpty).
inline int countOf(int lo, int hi, bool invertedIsEmpty = false)
{
    const std::int64_t count = std::int64_t(hi) - std::int64_t(lo) + 1;
    if ((count < 0 && !invertedIsEmpty) || count > std::numeric_limits<int>::max())
        throw std::bad_array_new_length();
    return count < 0 ? 0 : int(count);
}

// Zero-initialised shared block of count elements; no block for count 0.
// The reference count of std::shared_ptr cannot wrap.
template<typename T> std::shared_ptr<T[]> allocate(std::int64_t count)
{
    if (count < 0 || std::uint64_t(count) > std::numeric_limits<std::size_t>::max() / sizeof(T))
        throw std::bad_array_new_length();
    if (count == 0)
        return {};
    return std::shared_ptr<T[]>(new T[std::size_t(count)]());
}

// Map and MapIndexed of Vector and Matrix: Apply and ApplyIndexed done on a
// copy of its own (Derived::detachedCopy), the source left as it is.
template<typename Derived> class Mapping
{
public:
    template<typename F> Derived Map(F f) const
    {
        Derived result = static_cast<const Derived &>(*this).detachedCopy();
        result.Apply(f);
        return result;
    }
    template<typename F> Derived MapIndexed(F f) const
    {
        Derived result = static_cast<const Derived &>(*this).detachedCopy();
        result.ApplyIndexed(f);
        return result;
    }

protected:
    Mapping() = default;
    Mapping(const Mapping &) = default;
    Mapping &operator=(const Mapping &) = default;
    ~Mapping() = default;
};

} // namespace DenseStorage
