#pragma once

#include "intvector.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Dense matrix of 32-bit integers over free inclusive row and column ranges,
// with the layout and sharing rules of Matrix and no arithmetic. A range with
// a negative element count is refused like a vector's. Element access is
// unchecked.
class IntMatrix
{
public:
    IntMatrix() = default;
    IntMatrix(int rowLo, int rowHi, int colLo, int colHi);
    IntMatrix(int rowLo, int rowHi, int colLo, int colHi, std::int32_t value);
    IntMatrix(const IntMatrix &other) = default;
    IntMatrix(IntMatrix &&other) noexcept;
    ~IntMatrix() = default;

    IntMatrix &operator=(const IntMatrix &other);
    IntMatrix &operator=(IntMatrix &&other);
    // Square matrices only: value times the identity.
    IntMatrix &operator=(std::int32_t value);
    void assign(const std::int32_t *values); // row-major
    void Fill(std::int32_t value);

    int rowLo() const { return m_rowLo; }
    int rowHi() const { return m_rowHi; }
    int colLo() const { return m_colLo; }
    int colHi() const { return m_colHi; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    bool isEmpty() const { return !m_data; }
    bool isSquare() const { return m_rows == m_cols; }
    std::int32_t *data() { return m_data.get(); }
    const std::int32_t *data() const { return m_data.get(); }
    std::ptrdiff_t elementCount() const { return m_data ? std::ptrdiff_t(m_rows) * m_cols : 0; }

    std::int32_t &operator()(int i, int j) { return m_data[offset(i, j)]; }
    const std::int32_t &operator()(int i, int j) const { return m_data[offset(i, j)]; }

    IntMatrix operator()(int r1, int r2, int c1, int c2) const;
    IntVector Row(int i) const;
    IntVector Column(int j) const;

    bool operator!() const;
    explicit operator bool() const { return !operator!(); }

    template<typename F>
    void Apply(F f)
    {
        for (std::ptrdiff_t k = 0, n = elementCount(); k < n; ++k)
            m_data[k] = f(static_cast<const std::int32_t &>(m_data[k]));
    }
    template<typename F>
    void ApplyIndexed(F f)
    {
        if (!m_data)
            return;
        std::int32_t *e = m_data.get();
        for (int i = m_rowLo; i <= m_rowHi; ++i) {
            for (int j = m_colLo; j <= m_colHi; ++j, ++e)
                *e = f(i, j, static_cast<const std::int32_t &>(*e));
        }
    }

private:
    std::ptrdiff_t offset(int i, int j) const
    {
        return std::ptrdiff_t(i - m_rowLo) * m_cols + (j - m_colLo);
    }

    std::shared_ptr<std::int32_t[]> m_data;
    int m_rowLo = 1;
    int m_rowHi = 0;
    int m_colLo = 1;
    int m_colHi = 0;
    int m_rows = 0;
    int m_cols = 0;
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
