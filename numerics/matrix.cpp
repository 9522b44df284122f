/*
 * Gives Matrix its constructors, assignments, attribute code, arithmetic and element-wise
 * functions. Compound operators change the block in place. The binary and unary forms first take a
 * detached copy through Map, so a result never shares storage with its argument, and then apply
 * the compound operator. A scalar added or subtracted goes onto the diagonal only, so those forms
 * need a square matrix, while scaling and the math functions touch every element.
 */
#include "matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

void checkConformant(const Matrix &a, const Matrix &b)
{
    if (!SameRanges(a, b))
        throw std::out_of_range(Matrix::nonConformantText);
}

// The element at that place of m's storage, with its row and column.
double elementAt(const Matrix &m, const double *element, int &i, int &k)
{
    // Turns a pointer into the block back into indices: with rowLo 1, colLo 0 and 3 columns,
    // offset 7 is row 1 + 7/3 = 3, column 0 + 7%3 = 1. Callers pass it only for a non-empty
    // matrix, so cols() is never 0.
    const std::ptrdiff_t at = element - m.data();
    i = m.rowLo() + int(at / m.cols());
    k = m.colLo() + int(at % m.cols());
    return *element;
}

} // namespace

Matrix::Matrix(int rowLo, int rowHi, int colLo, int colHi)
    : BasicMatrix(rowLo, rowHi, colLo, colHi)
{
}

Matrix::Matrix(int rowLo, int rowHi, int colLo, int colHi, double value)
    : Matrix(rowLo, rowHi, colLo, colHi)
{
    Fill(value);
}

Matrix::Matrix(int rowLo, int rowHi, int colLo, int colHi, std::initializer_list<double> values)
    : Matrix(rowLo, rowHi, colLo, colHi)
{
    // Both rules hold together: the list must fill the matrix exactly, and a 1-by-1 matrix cannot
    // take a list at all.
    if (std::int64_t(values.size()) != elementCount() || values.size() < 2)
        throw std::invalid_argument("Matrix: the value list must hold one value per element, at least two");
    std::copy(values.begin(), values.end(), data());
}

Matrix Matrix::detachedCopy() const
{
    // A fresh block of its own, so Map and MapIndexed never write into storage shared with this
    // matrix; the attribute code goes with it.
    Matrix copy(rowLo(), rowHi(), colLo(), colHi());
    std::copy_n(data(), elementCount(), copy.data());
    copy.m_attribute = m_attribute;
    return copy;
}

Matrix &Matrix::operator=(const Matrix &other)
{
    copyFrom(other);
    // copyFrom handles only the elements; the attribute code is copied separately.
    m_attribute = other.m_attribute;
    return *this;
}

Matrix &Matrix::operator=(Matrix &&other)
{
    // Read from other before moveFrom and set afterwards, whether the elements were taken over or
    // copied.
    const int attribute = other.m_attribute;
    moveFrom(other);
    m_attribute = attribute;
    return *this;
}

Matrix &Matrix::operator=(double value)
{
    setIdentity(value, "Matrix& Matrix::operator=(double): non square matrix");
    return *this;
}

// Code 1 is always accepted; 2 and 4 are accepted only on a square matrix, otherwise returning
// false and leaving the code as it was; any other code throws.
bool Matrix::Attribute(int code)
{
    switch (code) {
    case 1:
        m_attribute = 1;
        return true;
    case 2:
    case 4:
        if (!isSquare())
            return false;
        m_attribute = code;
        return true;
    default:
        throw std::invalid_argument("Matrix::Attribute: unknown attribute");
    }
}

Matrix &Matrix::operator*=(double x)
{
    // Scales every element and leaves the attribute code as it is.
    Apply([x](const double &e) { return e * x; });
    return *this;
}

Matrix &Matrix::operator/=(double x)
{
    Apply([x](const double &e) { return e / x; });
    return *this;
}

Matrix &Matrix::operator+=(double x)
{
    if (!isSquare())
        throw std::out_of_range("Matrix& Matrix::operator+=(double): non square matrix");
    // Adding a scalar means adding x times the identity: each diagonal element grows by x, the
    // rest stay.
    addToDiagonal(x);
    return *this;
}

Matrix &Matrix::operator-=(double x)
{
    if (!isSquare())
        throw std::out_of_range("Matrix& Matrix::operator-=(double): non square matrix");
    addToDiagonal(-x);
    return *this;
}

template<typename Op> Matrix &Matrix::combineElements(const Matrix &other, Op op)
{
    requireConformant(other);
    const double *o = other.data();
    double *e = data();
    for (std::ptrdiff_t k = 0, n = elementCount(); k < n; ++k)
        e[k] = op(e[k], o[k]);
    // Any element-wise combination resets the attribute code to 1.
    m_attribute = 1;
    return *this;
}

Matrix &Matrix::operator+=(const Matrix &other)
{
    return combineElements(other, [](double e, double o) { return e + o; });
}

Matrix &Matrix::operator-=(const Matrix &other)
{
    return combineElements(other, [](double e, double o) { return e - o; });
}

// Element by element, not the matrix product.
Matrix &Matrix::operator*=(const Matrix &other)
{
    return combineElements(other, [](double e, double o) { return e * o; });
}

bool SameRanges(const Matrix &a, const Matrix &b)
{
    return DenseStorage::sameMatrixRanges(a, b);
}

Matrix operator-(const Matrix &m)
{
    // Map builds the negation on a detached copy, so m is left unchanged.
    return m.Map([](const double &e) { return -e; });
}

Matrix operator*(const Matrix &m, double x)
{
    return m.Map([x](const double &e) { return e * x; });
}

Matrix operator*(double x, const Matrix &m)
{
    return m.Map([x](const double &e) { return x * e; });
}

Matrix operator/(const Matrix &m, double x)
{
    return m.Map([x](const double &e) { return e / x; });
}

Matrix operator/(double x, const Matrix &m)
{
    return m.Map([x](const double &e) { return x / e; });
}

Matrix operator+(const Matrix &m, double x)
{
    if (!m.isSquare())
        throw std::out_of_range("Matrix& Matrix::operator+=(double): non square matrix");
    // The identity map only yields a copy with its own block, so the += that follows leaves m
    // untouched.
    Matrix result = m.Map([](const double &e) { return e; });
    result += x;
    return result;
}

Matrix operator+(double x, const Matrix &m)
{
    return m + x;
}

Matrix operator-(const Matrix &m, double x)
{
    if (!m.isSquare())
        throw std::out_of_range("Matrix& Matrix::operator-=(double): non square matrix");
    Matrix result = m.Map([](const double &e) { return e; });
    result -= x;
    return result;
}

Matrix operator-(double x, const Matrix &m)
{
    if (!m.isSquare())
        throw std::out_of_range("Matrix operator-(double,Matrix&): non square matrix");
    // x minus m is -m plus x times the identity: for m = [[1,2],[3,4]] and x = 10 the result is
    // [[9,-2],[-3,6]].
    Matrix result = -m;
    result += x;
    return result;
}

Matrix operator+(const Matrix &a, const Matrix &b)
{
    checkConformant(a, b);
    Matrix result = a.Map([](const double &e) { return e; });
    result += b;
    return result;
}

Matrix operator-(const Matrix &a, const Matrix &b)
{
    checkConformant(a, b);
    Matrix result = a.Map([](const double &e) { return e; });
    result -= b;
    return result;
}

Matrix ElementProduct(const Matrix &a, const Matrix &b)
{
    checkConformant(a, b);
    Matrix result = a.Map([](const double &e) { return e; });
    result *= b;
    return result;
}

Matrix Outer(const Vector &a, const Vector &b)
{
    Matrix result(a.lo(), a.hi(), b.lo(), b.hi());
    for (int i = a.lo(); i <= a.hi(); ++i) {
        for (int j = b.lo(); j <= b.hi(); ++j)
            result(i, j) = a(i) * b(j);
    }
    return result;
}

Matrix Diag(const Vector &v)
{
    // Square over v's range, zero off the diagonal.
    Matrix result(v.lo(), v.hi(), v.lo(), v.hi(), 0.0);
    for (int i = v.lo(); i <= v.hi(); ++i)
        result(i, i) = v(i);
    return result;
}

Vector operator*(const Vector &v, const Matrix &m)
{
    // v runs over the rows, treated as a row vector; result(j) sums m(i, j) * v(i) down column j.
    if (v.lo() != m.rowLo() || v.hi() != m.rowHi())
        throw std::invalid_argument("Matrix operator * (Vector& A,Matrix& B): non conformant arguments");
    Vector result(m.colLo(), m.colHi(), 0.0);
    for (int i = m.rowLo(); i <= m.rowHi(); ++i) {
        for (int j = m.colLo(); j <= m.colHi(); ++j)
            result(j) += m(i, j) * v(i);
    }
    return result;
}

Vector operator*(const Matrix &m, const Vector &v)
{
    if (v.lo() != m.colLo() || v.hi() != m.colHi())
        throw std::invalid_argument("Vector operator * (Matrix& A, Vector& B): non conformant arguments");
    // Each result(i) is the dot product of row i with v, v indexed by the column range.
    Vector result(m.rowLo(), m.rowHi(), 0.0);
    for (int i = m.rowLo(); i <= m.rowHi(); ++i) {
        double sum = 0.0;
        for (int j = m.colLo(); j <= m.colHi(); ++j)
            sum += m(i, j) * v(j);
        result(i) = sum;
    }
    return result;
}

bool operator==(const Matrix &a, const Matrix &b)
{
    return DenseStorage::equalMatrices(a, b);
}

bool operator!=(const Matrix &a, const Matrix &b)
{
    return !(a == b);
}

// A non-square matrix throws; a square one equals x only when it is x times the identity.
bool operator==(const Matrix &m, double x)
{
    return DenseStorage::isScaledIdentity(m, x, "non square double matrix");
}

bool operator==(double x, const Matrix &m)
{
    return m == x;
}

bool operator!=(const Matrix &m, double x)
{
    return !(m == x);
}

bool operator!=(double x, const Matrix &m)
{
    return !(m == x);
}

double Trace(const Matrix &m)
{
    if (!m.isSquare())
        throw std::invalid_argument("double Trace(const Matrix&): non square matrix");
    double sum = 0.0;
    // Offsets pair row and column bounds that may differ: for rows 0..2 and columns 1..3 the trace
    // is m(0,1) + m(1,2) + m(2,3).
    for (int k = 0; k < m.rows(); ++k)
        sum += m(m.rowLo() + k, m.colLo() + k);
    return sum;
}

double Norm1(const Matrix &m)
{
    if (m.isEmpty())
        throw std::invalid_argument("double Norm1 (const Matrix& d) -- empty matrix");
    // Largest absolute column sum; starting at 0 is enough since every sum is non-negative.
    double largest = 0.0;
    for (int j = m.colLo(); j <= m.colHi(); ++j) {
        double sum = 0.0;
        for (int i = m.rowLo(); i <= m.rowHi(); ++i)
            sum += std::fabs(m(i, j));
        largest = std::max(largest, sum);
    }
    return largest;
}

double NormInf(const Matrix &m)
{
    // An empty matrix gives 0 here, the largest absolute row sum otherwise.
    if (m.isEmpty())
        return 0.0;
    double largest = 0.0;
    for (int i = m.rowLo(); i <= m.rowHi(); ++i) {
        double sum = 0.0;
        for (int j = m.colLo(); j <= m.colHi(); ++j)
            sum += std::fabs(m(i, j));
        largest = std::max(largest, sum);
    }
    return largest;
}

double Sum(const Matrix &m)
{
    double sum = 0.0;
    // Adds the elements in row-major order; an empty matrix sums to 0.
    for (std::ptrdiff_t k = 0, n = m.elementCount(); k < n; ++k)
        sum += m.data()[k];
    return sum;
}

double Min(const Matrix &m)
{
    if (m.isEmpty())
        throw std::invalid_argument("double Min (const Matrix &d) -- empty matrix");
    return *std::min_element(m.data(), m.data() + m.elementCount());
}

double Max(const Matrix &m)
{
    if (m.isEmpty())
        throw std::invalid_argument("double Max (const Matrix &d) -- empty matrix");
    return *std::max_element(m.data(), m.data() + m.elementCount());
}

double Min(const Matrix &m, int &i, int &k)
{
    if (m.isEmpty())
        throw std::invalid_argument("const Matrix &d, int &i, int &k -- empty matrix");
    // On ties the first element in row-major order wins, and i, k receive its row and column.
    return elementAt(m, std::min_element(m.data(), m.data() + m.elementCount()), i, k);
}

double Max(const Matrix &m, int &i, int &k)
{
    if (m.isEmpty())
        throw std::invalid_argument("double Max (const Matrix &d, int &i, int &k) -- empty matrix");
    return elementAt(m, std::max_element(m.data(), m.data() + m.elementCount()), i, k);
}

Vector Flatten(const Matrix &m)
{
    return DenseStorage::flatten(m);
}

Matrix Transpose(const Matrix &m)
{
    Matrix result(m.colLo(), m.colHi(), m.rowLo(), m.rowHi());
    // The result swaps the ranges; the guard skips the copy for a matrix without storage.
    for (int i = m.rowLo(); i <= m.rowHi() && !m.isEmpty(); ++i) {
        for (int j = m.colLo(); j <= m.colHi(); ++j)
            result(j, i) = m(i, j);
    }
    // On a square matrix codes 2 and 4 trade places; any other code is not copied to the result.
    if (m.isSquare() && m.attribute() == 2)
        result.Attribute(4);
    else if (m.isSquare() && m.attribute() == 4)
        result.Attribute(2);
    return result;
}

Matrix FlipRows(const Matrix &m)
{
    return DenseStorage::flipRows(m);
}

Matrix FlipColumns(const Matrix &m)
{
    return DenseStorage::flipColumns(m);
}

Matrix Cos(const Matrix &m)
{
    return m.Map([](const double &e) { return std::cos(e); });
}

Matrix Sin(const Matrix &m)
{
    return m.Map([](const double &e) { return std::sin(e); });
}

Matrix Cosh(const Matrix &m)
{
    return m.Map([](const double &e) { return std::cosh(e); });
}

Matrix Sinh(const Matrix &m)
{
    return m.Map([](const double &e) { return std::sinh(e); });
}

Matrix Exp(const Matrix &m)
{
    return m.Map([](const double &e) { return std::exp(e); });
}

// Follows std::log: 0 gives minus infinity and a negative element NaN; Sqrt likewise gives NaN for
// negatives.
Matrix Log(const Matrix &m)
{
    return m.Map([](const double &e) { return std::log(e); });
}

Matrix Sqrt(const Matrix &m)
{
    return m.Map([](const double &e) { return std::sqrt(e); });
}

Matrix Sqr(const Matrix &m)
{
    return m.Map([](const double &e) { return e * e; });
}

Matrix Cube(const Matrix &m)
{
    return m.Map([](const double &e) { return e * e * e; });
}
