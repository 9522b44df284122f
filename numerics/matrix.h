#pragma once

#include "vector.h"

#include <cstddef>
#include <initializer_list>
#include <memory>

// Dense matrix of doubles over free inclusive row and column ranges, stored
// as one row-major block. Sharing, assignment and temporaries follow the rules
// of Vector. A matrix whose row or column range is empty or inverted holds no
// storage. The attribute code (1, 2 or 4) is only stored, copied and swapped by
// Transpose; no arithmetic reads it. Element access is unchecked.
class Matrix
{
public:
    Matrix() = default;
    Matrix(int rowLo, int rowHi, int colLo, int colHi);
    Matrix(int rowLo, int rowHi, int colLo, int colHi, double value);
    // Exactly one value per element, row by row.
    Matrix(int rowLo, int rowHi, int colLo, int colHi, std::initializer_list<double> values);
    Matrix(const Matrix &other) = default;
    Matrix(Matrix &&other) noexcept;
    ~Matrix() = default;

    Matrix &operator=(const Matrix &other);
    Matrix &operator=(Matrix &&other);
    // Square matrices only: value times the identity.
    Matrix &operator=(double value);
    void assign(const double *values); // row-major
    void Fill(double value);

    int rowLo() const { return m_rowLo; }
    int rowHi() const { return m_rowHi; }
    int colLo() const { return m_colLo; }
    int colHi() const { return m_colHi; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    bool isEmpty() const { return !m_data; }
    bool isSquare() const { return m_rows == m_cols; }
    double *data() { return m_data.get(); }
    const double *data() const { return m_data.get(); }

    double &operator()(int i, int j) { return m_data[offset(i, j)]; }
    const double &operator()(int i, int j) const { return m_data[offset(i, j)]; }

    // Rows r1..r2 and columns c1..c2, keeping their indices.
    Matrix operator()(int r1, int r2, int c1, int c2) const;
    Vector Row(int i) const;
    Vector Column(int j) const;

    int attribute() const { return m_attribute; }
    bool Attribute(int code);

    Matrix &operator*=(double x);
    Matrix &operator/=(double x);
    Matrix &operator+=(double x); // diagonal only, square only
    Matrix &operator-=(double x); // diagonal only, square only
    Matrix &operator+=(const Matrix &other);
    Matrix &operator-=(const Matrix &other);
    Matrix &operator*=(const Matrix &other); // element by element

    bool operator!() const;
    explicit operator bool() const { return !operator!(); }

    template<typename F>
    void Apply(F f)
    {
        for (std::ptrdiff_t k = 0, n = elementCount(); k < n; ++k)
            m_data[k] = f(static_cast<const double &>(m_data[k]));
    }
    template<typename F>
    void ApplyIndexed(F f) // element = f(row, column, element)
    {
        if (!m_data)
            return;
        double *e = m_data.get();
        for (int i = m_rowLo; i <= m_rowHi; ++i) {
            for (int j = m_colLo; j <= m_colHi; ++j, ++e)
                *e = f(i, j, static_cast<const double &>(*e));
        }
    }
    template<typename F>
    Matrix Map(F f) const
    {
        Matrix result(*this, Detached{});
        result.Apply(f);
        return result;
    }
    template<typename F>
    Matrix MapIndexed(F f) const
    {
        Matrix result(*this, Detached{});
        result.ApplyIndexed(f);
        return result;
    }

    std::ptrdiff_t elementCount() const { return m_data ? std::ptrdiff_t(m_rows) * m_cols : 0; }

private:
    struct Detached {};
    Matrix(const Matrix &other, Detached);
    std::ptrdiff_t offset(int i, int j) const
    {
        return std::ptrdiff_t(i - m_rowLo) * m_cols + (j - m_colLo);
    }
    void addToDiagonal(double x);

    std::shared_ptr<double[]> m_data;
    int m_rowLo = 1;
    int m_rowHi = 0;
    int m_colLo = 1;
    int m_colHi = 0;
    int m_rows = 0;
    int m_cols = 0;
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
