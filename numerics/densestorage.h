#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

// Storage helpers shared by Vector, IntVector, Matrix and IntMatrix.
namespace DenseStorage {

// Element count of the inclusive range lo..hi. A negative count or one that
// does not fit an int throws the standard allocation exception.
inline int countOf(int lo, int hi)
{
    const std::int64_t count = std::int64_t(hi) - std::int64_t(lo) + 1;
    if (count < 0 || count > std::numeric_limits<int>::max())
        throw std::bad_array_new_length();
    return int(count);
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

} // namespace DenseStorage
