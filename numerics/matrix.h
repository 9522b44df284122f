#pragma once

#include "basicmatrix.h"
#include "vector.h"

#include <initializer_list>

// Dense matrix of doubles over free inclusive row and column ranges, stored
// as one row-major block. Sharing, assignment and temporaries follow the rules
// of Vector. A matrix whose row or column range is empty or inverted holds no
// storage. The attribute code (1, 2 or 4) is only stored, copied and swapped by
// Transpose; no arithmetic reads it. Element access is unchecked.
class Matrix : public BasicMatrix<Matrix, double, Vector>, public DenseStorage::Mapping<Matrix>
{
public:
    static constexpr bool invertedRangeIsEmpty = true;
    static constexpr const char *nonConformantText = "non conformant matrix or vector";
    static constexpr const char *submatrixText = "Matrix::operator(): submatrix index out of range";
    static constexpr const char *rowText = "Matrix::Row(int): index out of range";
    static constexpr const char *columnText = "Matrix::Column(int): index out of range";

    Matrix() = default;
    Matrix(int rowLo, int rowHi, int colLo, int colHi);
    Matrix(int rowLo, int rowHi, int colLo, int colHi, double value);
    // Exactly one value per element, row by row.
    Matrix(int rowLo, int rowHi, int colLo, int colHi, std::initializer_list<double> values);
    Matrix(const Matrix &other) = default;
    Matrix(Matrix &&other) noexcept = default;
    ~Matrix() = default;

    Matrix &operator=(const Matrix &other);
    Matrix &operator=(Matrix &&other);
    // Square matrices only: value times the identity.
    Matrix &operator=(double value);

    int attribute() const { return m_attribute; }
    bool Attribute(int code);

    Matrix &operator*=(double x);
    Matrix &operator/=(double x);
    Matrix &operator+=(double x); // diagonal only, square only
    Matrix &operator-=(double x); // diagonal only, square only
    Matrix &operator+=(const Matrix &other);
    Matrix &operator-=(const Matrix &other);
    Matrix &operator*=(const Matrix &other); // element by element

private:
    friend class DenseStorage::Mapping<Matrix>;

    Matrix detachedCopy() const;
    // element = op(element, other's element); the sum, difference or product
    // is a general matrix again (attribute 1).
    template<typename Op> Matrix &combineElements(const Matrix &other, Op op);

    int m_attribute = 1;
};

bool SameRanges(const Matrix &a, const Matrix &b);

Matrix operator-(const Matrix &m);
Matrix operator*(const Matrix &m, double x);
Matrix operator*(double x, const Matrix &m);
Matrix operator/(const Matrix &m, double x);
Matrix operator/(double x, const Matrix &m);
Matrix operator+(const Matrix &m, double x);
Matrix operator+(double x, const Matrix &m);
Matrix operator-(const Matrix &m, double x);
Matrix operator-(double x, const Matrix &m);
Matrix operator+(const Matrix &a, const Matrix &b);
Matrix operator-(const Matrix &a, const Matrix &b);
Matrix ElementProduct(const Matrix &a, const Matrix &b);
Matrix Outer(const Vector &a, const Vector &b);
Matrix Diag(const Vector &v);
Vector operator*(const Vector &v, const Matrix &m); // row vector times matrix
Vector operator*(const Matrix &m, const Vector &v); // matrix times column vector

bool operator==(const Matrix &a, const Matrix &b);
bool operator!=(const Matrix &a, const Matrix &b);
bool operator==(const Matrix &m, double x);
bool operator==(double x, const Matrix &m);
bool operator!=(const Matrix &m, double x);
bool operator!=(double x, const Matrix &m);

double Trace(const Matrix &m);
double Norm1(const Matrix &m);
double NormInf(const Matrix &m);
double Sum(const Matrix &m);
double Min(const Matrix &m);
double Max(const Matrix &m);
double Min(const Matrix &m, int &i, int &k);
double Max(const Matrix &m, int &i, int &k);

Vector Flatten(const Matrix &m);
Matrix Transpose(const Matrix &m);
Matrix FlipRows(const Matrix &m);
Matrix FlipColumns(const Matrix &m);

Matrix Cos(const Matrix &m);
Matrix Sin(const Matrix &m);
Matrix Cosh(const Matrix &m);
Matrix Sinh(const Matrix &m);
Matrix Exp(const Matrix &m);
Matrix Log(const Matrix &m);
Matrix Sqrt(const Matrix &m);
Matrix Sqr(const Matrix &m);
Matrix Cube(const Matrix &m);
