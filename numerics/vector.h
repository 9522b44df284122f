#pragma once

#include "basicvector.h"

#include <initializer_list>

// Dense vector of doubles over a free inclusive index range lo..hi.
//
// A copy made by copy construction shares the elements with its source;
// assignment copies elements into the target (which must have the same range
// unless it has no storage yet). Results of operators are plain temporaries:
// assigning one to a variable moves its storage over instead of copying it.
// Element access is unchecked.
class Vector : public BasicVector<Vector, double>, public DenseStorage::Mapping<Vector>
{
public:
    static constexpr const char *nonConformantText = "non conformant matrix or vector";
    static constexpr const char *subvectorText = "Vector::operator(): subvector index out of range";

    Vector() = default;
    Vector(int lo, int hi);
    Vector(int lo, int hi, double value);
    // Exactly one value per element, in index order, at least two.
    Vector(int lo, int hi, std::initializer_list<double> values);
    Vector(const Vector &other) = default;
    Vector(Vector &&other) noexcept = default;
    ~Vector() = default;

    Vector &operator=(const Vector &other);
    Vector &operator=(Vector &&other);
    Vector &operator=(double value);

    Vector &operator+=(double x);
    Vector &operator-=(double x);
    Vector &operator*=(double x);
    Vector &operator/=(double x);
    Vector &operator+=(const Vector &other);
    Vector &operator-=(const Vector &other);
    Vector &operator*=(const Vector &other); // element by element

private:
    friend class DenseStorage::Mapping<Vector>;

    Vector detachedCopy() const;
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
