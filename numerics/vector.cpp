/*
 * Implements Vector arithmetic, comparisons, reductions and element-wise math. In-place operators
 * change this vector's elements through Apply or ApplyIndexed, while free operators and functions
 * return new vectors built by Map or MapIndexed. Sums, differences, ElementProduct and Dot of two
 * vectors first check that the index ranges match and throw std::out_of_range with
 * nonConformantText otherwise. The norms, Sum, Min and Max throw std::invalid_argument on an empty
 * vector.
 */
#include "vector.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Guard shared by the free two-vector functions; the in-place operators use requireConformant
// instead.
void checkConformant(const Vector &a, const Vector &b)
{
    if (!SameRanges(a, b))
        throw std::out_of_range(Vector::nonConformantText);
}

} // namespace

Vector::Vector(int lo, int hi)
    : BasicVector(lo, hi)
{
}

Vector::Vector(int lo, int hi, double value)
    : Vector(lo, hi)
{
    Fill(value);
}

Vector::Vector(int lo, int hi, std::initializer_list<double> values)
{
    // The count is compared in 64 bits so that hi - lo + 1 cannot overflow int. Lo 1 and hi 3 need
    // exactly three values, and a single-element range is refused even with one value.
    if (std::int64_t(values.size()) != std::int64_t(hi) - std::int64_t(lo) + 1 || values.size() < 2)
        throw std::invalid_argument("Vector: the value list must hold one value per element, at least two");
    *this = Vector(lo, hi);
    // The first value goes to index lo, the next to lo + 1, and so on.
    std::copy(values.begin(), values.end(), data());
}

// Unlike copy construction, which shares elements, this allocates fresh storage over the same
// range and copies the values, so later changes to either vector do not show in the other.
Vector Vector::detachedCopy() const
{
    Vector copy(lo(), hi());
    std::copy_n(data(), size(), copy.data());
    return copy;
}

Vector &Vector::operator=(const Vector &other)
{
    copyFrom(other);
    return *this;
}

Vector &Vector::operator=(Vector &&other)
{
    moveFrom(other);
    return *this;
}

Vector &Vector::operator=(double value)
{
    Fill(value);
    return *this;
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

// Nothing checks for zero: dividing by 0 yields infinities or NaN under floating point rules.
Vector &Vector::operator/=(double x)
{
    Apply([x](const double &e) { return e / x; });
    return *this;
}

Vector &Vector::operator+=(const Vector &other)
{
    requireConformant(other);
    ApplyIndexed([&other](int i, const double &e) { return e + other(i); });
    return *this;
}

Vector &Vector::operator-=(const Vector &other)
{
    requireConformant(other);
    ApplyIndexed([&other](int i, const double &e) { return e - other(i); });
    return *this;
}

Vector &Vector::operator*=(const Vector &other)
{
    requireConformant(other);
    // Element by element: [1, 2] *= [3, 4] gives [3, 8].
    ApplyIndexed([&other](int i, const double &e) { return e * other(i); });
    return *this;
}

bool SameRanges(const Vector &a, const Vector &b)
{
    return DenseStorage::sameRanges(a, b);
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
    checkConformant(a, b);
    return a.MapIndexed([&b](int i, const double &e) { return e + b(i); });
}

Vector operator-(const Vector &a, const Vector &b)
{
    checkConformant(a, b);
    return a.MapIndexed([&b](int i, const double &e) { return e - b(i); });
}

Vector ElementProduct(const Vector &a, const Vector &b)
{
    checkConformant(a, b);
    return a.MapIndexed([&b](int i, const double &e) { return e * b(i); });
}

double Dot(const Vector &a, const Vector &b)
{
    checkConformant(a, b);
    double sum = 0.0;
    // Summed in index order: [1, 2] and [3, 4] give 3 + 8 = 11.
    for (int i = a.lo(); i <= a.hi(); ++i)
        sum += a(i) * b(i);
    return sum;
}

bool operator==(const Vector &a, const Vector &b)
{
    return DenseStorage::equal(a, b);
}

bool operator!=(const Vector &a, const Vector &b)
{
    return !(a == b);
}

bool operator==(const Vector &v, double x)
{
    return DenseStorage::allEqual(v, x);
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
    // Euclidean length, the same as Norm2: [3, 4] gives 5.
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
    // Sum of absolute values: [3, -4] gives 7.
    double sum = 0.0;
    for (int i = v.lo(); i <= v.hi(); ++i)
        sum += std::fabs(v(i));
    return sum;
}

double NormInf(const Vector &v)
{
    if (v.isEmpty())
        throw std::invalid_argument("double NormInf (const Vector &A) -- empty vector");
    // Starting at 0 is sound because every absolute value is at least 0. A NaN element never wins
    // the comparison in std::max, so it is passed over.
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
    // min_element returns the first of equal smallest values, so i is the lowest index holding it.
    // The offset is shifted by lo, so for lo 5 and the third element, i is 7.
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
    // Ties resolve to the first largest value, and the index is shifted by lo as in Min.
    const double *first = std::max_element(v.data(), v.data() + v.size());
    i = v.lo() + int(first - v.data());
    return *first;
}

Vector Cos(const Vector &v)
{
    return v.Map([](const double &e) { return std::cos(e); });
}

Vector Sin(const Vector &v)
{
    return v.Map([](const double &e) { return std::sin(e); });
}

Vector Cosh(const Vector &v)
{
    return v.Map([](const double &e) { return std::cosh(e); });
}

Vector Sinh(const Vector &v)
{
    return v.Map([](const double &e) { return std::sinh(e); });
}

Vector Exp(const Vector &v)
{
    return v.Map([](const double &e) { return std::exp(e); });
}

// Standard library rules apply per element: 0 gives -infinity and a negative value gives NaN; Sqrt
// likewise gives NaN for negatives.
Vector Log(const Vector &v)
{
    return v.Map([](const double &e) { return std::log(e); });
}

Vector Sqrt(const Vector &v)
{
    return v.Map([](const double &e) { return std::sqrt(e); });
}

Vector Sqr(const Vector &v)
{
    return v.Map([](const double &e) { return e * e; });
}

Vector Cube(const Vector &v)
{
    return v.Map([](const double &e) { return e * e * e; });
}
