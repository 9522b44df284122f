#include "vector.h"
#include "densestorage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const char *const nonConformant = "non conformant matrix or vector";

void requireConformant(const Vector &a, const Vector &b)
{
    if (!SameRanges(a, b))
        throw std::out_of_range(nonConformant);
}

template<typename F>
Vector mapped(const Vector &v, F f)
{
    return v.Map(f);
}

} // namespace

Vector::Vector(int lo, int hi)
    : m_data(DenseStorage::allocate<double>(DenseStorage::countOf(lo, hi)))
    , m_lo(lo)
    , m_hi(hi)
{
}

Vector::Vector(int lo, int hi, double value)
    : Vector(lo, hi)
{
    Fill(value);
}

Vector::Vector(int lo, int hi, std::initializer_list<double> values)
{
    if (std::int64_t(values.size()) != std::int64_t(hi) - std::int64_t(lo) + 1 || values.size() < 2)
        throw std::invalid_argument("Vector: the value list must hold one value per element, at least two");
    *this = Vector(lo, hi);
    std::copy(values.begin(), values.end(), m_data.get());
}

Vector::Vector(Vector &&other) noexcept
    : m_data(std::move(other.m_data))
    , m_lo(other.m_lo)
    , m_hi(other.m_hi)
{
    other.m_lo = 1;
    other.m_hi = 0;
}

Vector::Vector(const Vector &other, Detached)
    : Vector(other.m_lo, other.m_hi)
{
    std::copy_n(other.m_data.get(), count(), m_data.get());
}

Vector &Vector::operator=(const Vector &other)
{
    if (!m_data) {
        *this = Vector(other, Detached{});
        return *this;
    }
    requireConformant(*this, other);
    if (m_data != other.m_data)
        std::copy_n(other.m_data.get(), count(), m_data.get());
    return *this;
}

Vector &Vector::operator=(Vector &&other)
{
    if (this == &other)
        return *this;
    if (m_data)
        requireConformant(*this, other);
    // Take the storage over only when nobody else holds it; otherwise this
    // would start sharing with a named object, and assignment copies.
    if (!other.m_data || other.m_data.use_count() == 1) {
        m_data = std::move(other.m_data);
        m_lo = other.m_lo;
        m_hi = other.m_hi;
        other.m_lo = 1;
        other.m_hi = 0;
    } else {
        *this = static_cast<const Vector &>(other);
    }
    return *this;
}

Vector &Vector::operator=(double value)
{
    Fill(value);
    return *this;
}

void Vector::assign(const double *values)
{
    std::copy_n(values, count(), m_data.get());
}

void Vector::Fill(double value)
{
    std::fill_n(m_data.get(), count(), value);
}

Vector Vector::operator()(int a, int b) const
{
    if (a < m_lo || b > m_hi)
        throw std::out_of_range("Vector::operator(): subvector index out of range");
    Vector result(a, b);
    std::copy_n(m_data.get() + (a - m_lo), result.count(), result.m_data.get());
    return result;
}

Vector &Vector::operator+=(double x)
{
    Apply([x](const double &e) { return e + x; });
    return *this;
}

Vector &Vector::operator-=(double x)
{
    Apply([x](const double &e) { return e - x; });
    return *this;
}

Vector &Vector::operator*=(double x)
{
    Apply([x](const double &e) { return e * x; });
    return *this;
}

Vector &Vector::operator/=(double x)
{
    Apply([x](const double &e) { return e / x; });
    return *this;
}

Vector &Vector::operator+=(const Vector &other)
{
    requireConformant(*this, other);
    const double *o = other.data();
    ApplyIndexed([this, o](int i, const double &e) { return e + o[i - m_lo]; });
    return *this;
}

Vector &Vector::operator-=(const Vector &other)
{
    requireConformant(*this, other);
    const double *o = other.data();
    ApplyIndexed([this, o](int i, const double &e) { return e - o[i - m_lo]; });
    return *this;
}

Vector &Vector::operator*=(const Vector &other)
{
    requireConformant(*this, other);
    const double *o = other.data();
    ApplyIndexed([this, o](int i, const double &e) { return e * o[i - m_lo]; });
    return *this;
}

bool Vector::operator!() const
{
    return std::all_of(data(), data() + count(), [](double e) { return e == 0.0; });
}

void Vector::Flip()
{
    std::reverse(data(), data() + count());
}

void Vector::Sort()
{
    std::sort(data(), data() + count(),
              [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
}

bool SameRanges(const Vector &a, const Vector &b)
{
    return a.lo() == b.lo() && a.hi() == b.hi();
}

Vector operator-(const Vector &v)
{
    return v.Map([](const double &e) { return -e; });
}

Vector operator+(const Vector &v, double x)
{
    return v.Map([x](const double &e) { return e + x; });
}

Vector operator+(double x, const Vector &v)
{
    return v.Map([x](const double &e) { return x + e; });
}

Vector operator-(const Vector &v, double x)
{
    return v.Map([x](const double &e) { return e - x; });
}

Vector operator-(double x, const Vector &v)
{
    return v.Map([x](const double &e) { return x - e; });
}

Vector operator*(const Vector &v, double x)
{
    return v.Map([x](const double &e) { return e * x; });
}

Vector operator*(double x, const Vector &v)
{
    return v.Map([x](const double &e) { return x * e; });
}

Vector operator/(const Vector &v, double x)
{
    return v.Map([x](const double &e) { return e / x; });
}

Vector operator/(double x, const Vector &v)
{
    return v.Map([x](const double &e) { return x / e; });
}

Vector operator+(const Vector &a, const Vector &b)
{
    requireConformant(a, b);
    return a.MapIndexed([&b](int i, const double &e) { return e + b(i); });
}

Vector operator-(const Vector &a, const Vector &b)
{
    requireConformant(a, b);
    return a.MapIndexed([&b](int i, const double &e) { return e - b(i); });
}

Vector ElementProduct(const Vector &a, const Vector &b)
{
    requireConformant(a, b);
    return a.MapIndexed([&b](int i, const double &e) { return e * b(i); });
}

double Dot(const Vector &a, const Vector &b)
{
    requireConformant(a, b);
    double sum = 0.0;
    for (int i = a.lo(); i <= a.hi(); ++i)
        sum += a(i) * b(i);
    return sum;
}

bool operator==(const Vector &a, const Vector &b)
{
    requireConformant(a, b);
    for (int i = a.lo(); i <= a.hi(); ++i) {
        if (!(a(i) == b(i)))
            return false;
    }
    return true;
}

bool operator!=(const Vector &a, const Vector &b)
{
    return !(a == b);
}

bool operator==(const Vector &v, double x)
{
    for (int i = v.lo(); i <= v.hi(); ++i) {
        if (!(v(i) == x))
            return false;
    }
    return true;
}

bool operator==(double x, const Vector &v)
{
    return v == x;
}

bool operator!=(const Vector &v, double x)
{
    return !(v == x);
}

bool operator!=(double x, const Vector &v)
{
    return !(v == x);
}

double Norm(const Vector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("double Norm (const Vector &A) -- empty vector");
    return std::sqrt(Dot(v, v));
}

double Norm2(const Vector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("double Norm2 (const Vector &A) -- empty vector");
    return std::sqrt(Dot(v, v));
}

double Norm1(const Vector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("double Norm1 (const Vector &A) -- empty vector");
    double sum = 0.0;
    for (int i = v.lo(); i <= v.hi(); ++i)
        sum += std::fabs(v(i));
    return sum;
}

double NormInf(const Vector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("double NormInf (const Vector &A) -- empty vector");
    double largest = 0.0;
    for (int i = v.lo(); i <= v.hi(); ++i)
        largest = std::max(largest, std::fabs(v(i)));
    return largest;
}

double Sum(const Vector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("double Sum (const Vector &A) -- empty vector");
    double sum = 0.0;
    for (int i = v.lo(); i <= v.hi(); ++i)
        sum += v(i);
    return sum;
}

double Min(const Vector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("double Min (const Vector &A) -- empty vector");
    return *std::min_element(v.data(), v.data() + v.size());
}

double Min(const Vector &v, int &i)
{
    if (v.isEmpty())
        throw std::invalid_argument("double Min (const Vector& A, int& i) -- empty vector");
    const double *first = std::min_element(v.data(), v.data() + v.size());
    i = v.lo() + int(first - v.data());
    return *first;
}

double Max(const Vector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("double Max (const Vector& A) -- empty vector");
    return *std::max_element(v.data(), v.data() + v.size());
}

double Max(const Vector &v, int &i)
{
    if (v.isEmpty())
        throw std::invalid_argument("double Max (const Vector& A, int& i) -- empty vector");
    const double *first = std::max_element(v.data(), v.data() + v.size());
    i = v.lo() + int(first - v.data());
    return *first;
}

Vector Cos(const Vector &v)
{
    return mapped(v, [](const double &e) { return std::cos(e); });
}

Vector Sin(const Vector &v)
{
    return mapped(v, [](const double &e) { return std::sin(e); });
}

Vector Cosh(const Vector &v)
{
    return mapped(v, [](const double &e) { return std::cosh(e); });
}

Vector Sinh(const Vector &v)
{
    return mapped(v, [](const double &e) { return std::sinh(e); });
}

Vector Exp(const Vector &v)
{
    return mapped(v, [](const double &e) { return std::exp(e); });
}

Vector Log(const Vector &v)
{
    return mapped(v, [](const double &e) { return std::log(e); });
}

Vector Sqrt(const Vector &v)
{
    return mapped(v, [](const double &e) { return std::sqrt(e); });
}

Vector Sqr(const Vector &v)
{
    return mapped(v, [](const double &e) { return e * e; });
}

Vector Cube(const Vector &v)
{
    return mapped(v, [](const double &e) { return e * e * e; });
}
