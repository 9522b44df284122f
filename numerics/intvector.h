#pragma once

#include <cstdint>
#include <memory>

// Dense vector of 32-bit integers over a free inclusive index range lo..hi,
// with the sharing and assignment rules of Vector. Element access is unchecked.
class IntVector
{
public:
    IntVector() = default;
    IntVector(int lo, int hi);
    IntVector(int lo, int hi, std::int32_t value);
    IntVector(const IntVector &other) = default;
    IntVector(IntVector &&other) noexcept;
    ~IntVector() = default;

    IntVector &operator=(const IntVector &other);
    IntVector &operator=(IntVector &&other);
    IntVector &operator=(std::int32_t value);
    void assign(const std::int32_t *values);
    void Fill(std::int32_t value);

    int lo() const { return m_lo; }
    int hi() const { return m_hi; }
    int size() const { return m_hi - m_lo + 1; }
    bool isEmpty() const { return !m_data; }
    std::int32_t *data() { return m_data.get(); }
    const std::int32_t *data() const { return m_data.get(); }

    std::int32_t &operator()(int i) { return m_data[i - m_lo]; }
    const std::int32_t &operator()(int i) const { return m_data[i - m_lo]; }
    std::int32_t &operator[](int i) { return m_data[i - m_lo]; }
    const std::int32_t &operator[](int i) const { return m_data[i - m_lo]; }

    IntVector operator()(int a, int b) const;

    bool operator!() const;
    explicit operator bool() const { return !operator!(); }

    void Flip();
    void Sort();

    template<typename F>
    void Apply(F f)
    {
        for (int i = 0, n = size(); i < n; ++i)
            m_data[i] = f(static_cast<const std::int32_t &>(m_data[i]));
    }
    template<typename F>
    void ApplyIndexed(F f)
    {
        for (int i = 0, n = size(); i < n; ++i)
            m_data[i] = f(m_lo + i, static_cast<const std::int32_t &>(m_data[i]));
    }

private:
    std::shared_ptr<std::int32_t[]> m_data;
    int m_lo = 1;
    int m_hi = 0;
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
