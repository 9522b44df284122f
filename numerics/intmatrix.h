#pragma once

#include "basicmatrix.h"
#include "intvector.h"

#include <cstdint>

// Dense matrix of 32-bit integers over free inclusive row and column ranges,
// with the layout and sharing rules of Matrix and no arithmetic. A range with
// a negative element count is refused like a vector's. Element access is
// unchecked.
class IntMatrix : public BasicMatrix<IntMatrix, std::int32_t, IntVector>
{
public:
    static constexpr bool invertedRangeIsEmpty = false;
    static constexpr const char *nonConformantText = "non conformant matrix or vector";
    static constexpr const char *submatrixText = "IntMatrix::operator(): submatrix index out of range";
    static constexpr const char *rowText = "IntMatrix::Row(int): index out of range";
    static constexpr const char *columnText = "IntMatrix::Column(int): index out of range";

    IntMatrix() = default;
    IntMatrix(int rowLo, int rowHi, int colLo, int colHi);
    IntMatrix(int rowLo, int rowHi, int colLo, int colHi, std::int32_t value);
    IntMatrix(const IntMatrix &other) = default;
    IntMatrix(IntMatrix &&other) noexcept = default;
    ~IntMatrix() = default;

    IntMatrix &operator=(const IntMatrix &other);
    IntMatrix &operator=(IntMatrix &&other);
    // Square matrices only: value times the identity.
    IntMatrix &operator=(std::int32_t value);
};

bool SameRanges(const IntMatrix &a, const IntMatrix &b);

bool operator==(const IntMatrix &a, const IntMatrix &b);
bool operator!=(const IntMatrix &a, const IntMatrix &b);
bool operator==(const IntMatrix &m, std::int32_t x);
bool operator==(std::int32_t x, const IntMatrix &m);
bool operator!=(const IntMatrix &m, std::int32_t x);
bool operator!=(std::int32_t x, const IntMatrix &m);

std::int32_t Min(const IntMatrix &m);
std::int32_t Max(const IntMatrix &m);

IntVector Flatten(const IntMatrix &m);
IntMatrix FlipRows(const IntMatrix &m);
IntMatrix FlipColumns(const IntMatrix &m);
