#pragma once

#include <initializer_list>
#include <memory>

// Dense vector of doubles over a free inclusive index range lo..hi.
//
// A copy made by copy construction shares the elements with its source;
// assignment copies elements into the target (which must have the same range
// unless it has no storage yet). Results of operators are plain temporaries:
// assigning one to a variable moves its storage over instead of copying it.
// Element access is unchecked.
class Vector
{
public:
    Vector() = default;
    Vector(int lo, int hi);
    Vector(int lo, int hi, double value);
    // Exactly one value per element, in index order.
    Vector(int lo, int hi, std::initializer_list<double> values);
    Vector(const Vector &other) = default;
    Vector(Vector &&other) noexcept;
    ~Vector() = default;

    Vector &operator=(const Vector &other);
    Vector &operator=(Vector &&other);
    Vector &operator=(double value);
    // Copies size() elements from a plain array.
    void assign(const double *values);
    void Fill(double value);

    int lo() const { return m_lo; }
    int hi() const { return m_hi; }
    int size() const { return m_hi - m_lo + 1; }
    bool isEmpty() const { return !m_data; }
    double *data() { return m_data.get(); }
    const double *data() const { return m_data.get(); }

    double &operator()(int i) { return m_data[i - m_lo]; }
    const double &operator()(int i) const { return m_data[i - m_lo]; }
    double &operator[](int i) { return m_data[i - m_lo]; }
    const double &operator[](int i) const { return m_data[i - m_lo]; }

    // The elements a..b, keeping their indices.
    Vector operator()(int a, int b) const;

    Vector &operator+=(double x);
    Vector &operator-=(double x);
    Vector &operator*=(double x);
    Vector &operator/=(double x);
    Vector &operator+=(const Vector &other);
    Vector &operator-=(const Vector &other);
    Vector &operator*=(const Vector &other); // element by element

    bool operator!() const; // every element is 0
    explicit operator bool() const { return !operator!(); }

    void Flip();
    void Sort(); // ascending; NaN elements go last

    template<typename F>
    void Apply(F f) // element = f(element)
    {
        for (int i = 0, n = count(); i < n; ++i)
            m_data[i] = f(static_cast<const double &>(m_data[i]));
    }
    template<typename F>
    void ApplyIndexed(F f) // element = f(index, element)
    {
        for (int i = 0, n = count(); i < n; ++i)
            m_data[i] = f(m_lo + i, static_cast<const double &>(m_data[i]));
    }
    template<typename F>
    Vector Map(F f) const
    {
        Vector result(*this, Detached{});
        result.Apply(f);
        return result;
    }
    template<typename F>
    Vector MapIndexed(F f) const
    {
        Vector result(*this, Detached{});
        result.ApplyIndexed(f);
        return result;
    }

private:
    struct Detached {};
    // A copy with storage of its own.
    Vector(const Vector &other, Detached);
    int count() const { return m_data ? size() : 0; }

    std::shared_ptr<double[]> m_data;
    int m_lo = 1;
    int m_hi = 0;
};

bool SameRanges(const Vector &a, const Vector &b);

Vector operator-(const Vector &v);
Vector operator+(const Vector &v, double x);
Vector operator+(double x, const Vector &v);
Vector operator-(const Vector &v, double x);
Vector operator-(double x, const Vector &v);
Vector operator*(const Vector &v, double x);
Vector operator*(double x, const Vector &v);
Vector operator/(const Vector &v, double x);
Vector operator/(double x, const Vector &v);
Vector operator+(const Vector &a, const Vector &b);
Vector operator-(const Vector &a, const Vector &b);
Vector ElementProduct(const Vector &a, const Vector &b);
double Dot(const Vector &a, const Vector &b);

bool operator==(const Vector &a, const Vector &b);
bool operator!=(const Vector &a, const Vector &b);
bool operator==(const Vector &v, double x);
bool operator==(double x, const Vector &v);
bool operator!=(const Vector &v, double x);
bool operator!=(double x, const Vector &v);

double Norm(const Vector &v);
double Norm2(const Vector &v);
double Norm1(const Vector &v);
double NormInf(const Vector &v);
double Sum(const Vector &v);
double Min(const Vector &v);
double Min(const Vector &v, int &i);
double Max(const Vector &v);
double Max(const Vector &v, int &i);

Vector Cos(const Vector &v);
Vector Sin(const Vector &v);
Vector Cosh(const Vector &v);
Vector Sinh(const Vector &v);
Vector Exp(const Vector &v);
Vector Log(const Vector &v);
Vector Sqrt(const Vector &v);
Vector Sqr(const Vector &v);
Vector Cube(const Vector &v);
