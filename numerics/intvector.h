#pragma once

#include "basicvector.h"

#include <cstdint>

// Dense vector of 32-bit integers over a free inclusive index range lo..hi,
// with the sharing and assignment rules of Vector. Element access is unchecked.
class IntVector : public BasicVector<IntVector, std::int32_t>
{
public:
    static constexpr const char *nonConformantText = "non conformant integer vector";
    static constexpr const char *subvectorText = "IntVector::operator(): subvector index out of range";

    IntVector() = default;
    IntVector(int lo, int hi);
    IntVector(int lo, int hi, std::int32_t value);
    IntVector(const IntVector &other) = default;
    IntVector(IntVector &&other) noexcept = default;
    ~IntVector() = default;

    IntVector &operator=(const IntVector &other);
    IntVector &operator=(IntVector &&other);
    IntVector &operator=(std::int32_t value);
};

bool SameRanges(const IntVector &a, const IntVector &b);

bool operator==(const IntVector &a, const IntVector &b);
bool operator!=(const IntVector &a, const IntVector &b);
bool operator==(const IntVector &v, std::int32_t x);
bool operator==(std::int32_t x, const IntVector &v);
bool operator!=(const IntVector &v, std::int32_t x);
bool operator!=(std::int32_t x, const IntVector &v);

std::int32_t Min(const IntVector &v);
std::int32_t Max(const IntVector &v);
