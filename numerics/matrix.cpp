#include "matrix.h"
#include "densestorage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

const char *const nonConformant = "non conformant matrix or vector";

void requireConformant(const Matrix &a, const Matrix &b)
{
    if (!SameRanges(a, b))
        throw std::out_of_range(nonConformant);
}

// Row or column count of a matrix range: an inverted range counts as empty.
int extentOf(int lo, int hi)
{
    const std::int64_t count = std::int64_t(hi) - std::int64_t(lo) + 1;
    if (count > std::numeric_limits<int>::max())
        throw std::bad_array_new_length();
    return count < 0 ? 0 : int(count);
}

} // namespace

Matrix::Matrix(int rowLo, int rowHi, int colLo, int colHi)
    : m_rowLo(rowLo)
    , m_rowHi(rowHi)
    , m_colLo(colLo)
    , m_colHi(colHi)
    , m_rows(extentOf(rowLo, rowHi))
    , m_cols(extentOf(colLo, colHi))
{
    if (m_rows > 0 && m_cols > 0)
        m_data = DenseStorage::allocate<double>(std::int64_t(m_rows) * m_cols);
}

Matrix::Matrix(int rowLo, int rowHi, int colLo, int colHi, double value)
    : Matrix(rowLo, rowHi, colLo, colHi)
{
    Fill(value);
}

Matrix::Matrix(int rowLo, int rowHi, int colLo, int colHi, std::initializer_list<double> values)
    : Matrix(rowLo, rowHi, colLo, colHi)
{
    if (std::int64_t(values.size()) != elementCount() || values.size() < 2)
        throw std::invalid_argument("Matrix: the value list must hold one value per element, at least two");
    std::copy(values.begin(), values.end(), m_data.get());
}

Matrix::Matrix(Matrix &&other) noexcept
    : m_data(std::move(other.m_data))
    , m_rowLo(other.m_rowLo)
    , m_rowHi(other.m_rowHi)
    , m_colLo(other.m_colLo)
    , m_colHi(other.m_colHi)
    , m_rows(other.m_rows)
    , m_cols(other.m_cols)
    , m_attribute(other.m_attribute)
{
    other = Matrix();
}

Matrix::Matrix(const Matrix &other, Detached)
    : Matrix(other.m_rowLo, other.m_rowHi, other.m_colLo, other.m_colHi)
{
    std::copy_n(other.data(), elementCount(), data());
    m_attribute = other.m_attribute;
}

Matrix &Matrix::operator=(const Matrix &other)
{
    if (!m_data) {
        *this = Matrix(other, Detached{});
        return *this;
    }
    requireConformant(*this, other);
    if (m_data != other.m_data)
        std::copy_n(other.data(), elementCount(), data());
    m_attribute = other.m_attribute;
    return *this;
}

Matrix &Matrix::operator=(Matrix &&other)
{
    if (this == &other)
        return *this;
    if (m_data)
        requireConformant(*this, other);
    if (!other.m_data || other.m_data.use_count() == 1) {
        m_data = std::move(other.m_data);
        m_rowLo = other.m_rowLo;
        m_rowHi = other.m_rowHi;
        m_colLo = other.m_colLo;
        m_colHi = other.m_colHi;
        m_rows = other.m_rows;
        m_cols = other.m_cols;
        m_attribute = other.m_attribute;
        other.m_rowLo = other.m_colLo = 1;
        other.m_rowHi = other.m_colHi = 0;
        other.m_rows = other.m_cols = 0;
        other.m_attribute = 1;
    } else {
        *this = static_cast<const Matrix &>(other);
    }
    return *this;
}

Matrix &Matrix::operator=(double value)
{
    if (!isSquare())
        throw std::out_of_range("Matrix& Matrix::operator=(double): non square matrix");
    Fill(0.0);
    addToDiagonal(value);
    return *this;
}

void Matrix::assign(const double *values)
{
    std::copy_n(values, elementCount(), data());
}

void Matrix::Fill(double value)
{
    std::fill_n(data(), elementCount(), value);
}

Matrix Matrix::operator()(int r1, int r2, int c1, int c2) const
{
    if (r1 < m_rowLo || r2 > m_rowHi || c1 < m_colLo || c2 > m_colHi)
        throw std::out_of_range("Matrix::operator(): submatrix index out of range");
    Matrix result(r1, r2, c1, c2);
    for (int i = r1; i <= r2; ++i) {
        for (int j = c1; j <= c2; ++j)
            result(i, j) = (*this)(i, j);
    }
    return result;
}

Vector Matrix::Row(int i) const
{
    if (i < m_rowLo || i > m_rowHi)
        throw std::out_of_range("Matrix::Row(int): index out of range");
    Vector row(m_colLo, m_colHi);
    for (int j = m_colLo; j <= m_colHi; ++j)
        row(j) = (*this)(i, j);
    return row;
}

Vector Matrix::Column(int j) const
{
    if (j < m_colLo || j > m_colHi)
        throw std::out_of_range("Matrix::Column(int): index out of range");
    Vector column(m_rowLo, m_rowHi);
    for (int i = m_rowLo; i <= m_rowHi; ++i)
        column(i) = (*this)(i, j);
    return column;
}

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

void Matrix::addToDiagonal(double x)
{
    if (!m_data)
        return;
    for (int k = 0; k < m_rows; ++k)
        m_data[std::ptrdiff_t(k) * m_cols + k] += x;
}

Matrix &Matrix::operator*=(double x)
{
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

Matrix &Matrix::operator+=(const Matrix &other)
{
    requireConformant(*this, other);
    const double *o = other.data();
    for (std::ptrdiff_t k = 0, n = elementCount(); k < n; ++k)
        m_data[k] += o[k];
    m_attribute = 1;
    return *this;
}

Matrix &Matrix::operator-=(const Matrix &other)
{
    requireConformant(*this, other);
    const double *o = other.data();
    for (std::ptrdiff_t k = 0, n = elementCount(); k < n; ++k)
        m_data[k] -= o[k];
    m_attribute = 1;
    return *this;
}

Matrix &Matrix::operator*=(const Matrix &other)
{
    requireConformant(*this, other);
    const double *o = other.data();
    for (std::ptrdiff_t k = 0, n = elementCount(); k < n; ++k)
        m_data[k] *= o[k];
    m_attribute = 1;
    return *this;
}

bool Matrix::operator!() const
{
    return std::all_of(data(), data() + elementCount(), [](double e) { return e == 0.0; });
}

bool SameRanges(const Matrix &a, const Matrix &b)
{
    return a.rowLo() == b.rowLo() && a.rowHi() == b.rowHi() && a.colLo() == b.colLo()
        && a.colHi() == b.colHi();
}

Matrix operator-(const Matrix &m)
{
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
    Matrix result = -m;
    result += x;
    return result;
}

Matrix operator+(const Matrix &a, const Matrix &b)
{
    requireConformant(a, b);
    Matrix result = a.Map([](const double &e) { return e; });
    result += b;
    return result;
}

Matrix operator-(const Matrix &a, const Matrix &b)
{
    requireConformant(a, b);
    Matrix result = a.Map([](const double &e) { return e; });
    result -= b;
    return result;
}

Matrix ElementProduct(const Matrix &a, const Matrix &b)
{
    requireConformant(a, b);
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
    Matrix result(v.lo(), v.hi(), v.lo(), v.hi(), 0.0);
    for (int i = v.lo(); i <= v.hi(); ++i)
        result(i, i) = v(i);
    return result;
}

Vector operator*(const Vector &v, const Matrix &m)
{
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
    requireConformant(a, b);
    const double *x = a.data();
    const double *y = b.data();
    for (std::ptrdiff_t k = 0, n = a.elementCount(); k < n; ++k) {
        if (!(x[k] == y[k]))
            return false;
    }
    return true;
}

bool operator!=(const Matrix &a, const Matrix &b)
{
    return !(a == b);
}

bool operator==(const Matrix &m, double x)
{
    if (!m.isSquare())
        throw std::out_of_range("non square double matrix");
    for (int k = 0; k < m.rows(); ++k) {
        for (int l = 0; l < m.cols(); ++l) {
            const double expected = k == l ? x : 0.0;
            if (!(m(m.rowLo() + k, m.colLo() + l) == expected))
                return false;
        }
    }
    return true;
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
    for (int k = 0; k < m.rows(); ++k)
        sum += m(m.rowLo() + k, m.colLo() + k);
    return sum;
}

double Norm1(const Matrix &m)
{
    if (m.isEmpty())
        throw std::invalid_argument("double Norm1 (const Matrix& d) -- empty matrix");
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
    const double *first = std::min_element(m.data(), m.data() + m.elementCount());
    const std::ptrdiff_t at = first - m.data();
    i = m.rowLo() + int(at / m.cols());
    k = m.colLo() + int(at % m.cols());
    return *first;
}

double Max(const Matrix &m, int &i, int &k)
{
    if (m.isEmpty())
        throw std::invalid_argument("double Max (const Matrix &d, int &i, int &k) -- empty matrix");
    const double *first = std::max_element(m.data(), m.data() + m.elementCount());
    const std::ptrdiff_t at = first - m.data();
    i = m.rowLo() + int(at / m.cols());
    k = m.colLo() + int(at % m.cols());
    return *first;
}

Vector Flatten(const Matrix &m)
{
    const std::int64_t hi = std::int64_t(m.colLo()) + m.elementCount() - 1;
    if (hi > std::numeric_limits<int>::max())
        throw std::bad_array_new_length();
    Vector result(m.colLo(), int(hi));
    std::copy_n(m.data(), m.elementCount(), result.data());
    return result;
}

Matrix Transpose(const Matrix &m)
{
    Matrix result(m.colLo(), m.colHi(), m.rowLo(), m.rowHi());
    for (int i = m.rowLo(); i <= m.rowHi() && !m.isEmpty(); ++i) {
        for (int j = m.colLo(); j <= m.colHi(); ++j)
            result(j, i) = m(i, j);
    }
    if (m.isSquare() && m.attribute() == 2)
        result.Attribute(4);
    else if (m.isSquare() && m.attribute() == 4)
        result.Attribute(2);
    return result;
}

Matrix FlipRows(const Matrix &m)
{
    Matrix result(m.rowLo(), m.rowHi(), m.colLo(), m.colHi());
    if (m.isEmpty())
        return result;
    for (int k = 0; k < m.rows(); ++k) {
        for (int j = m.colLo(); j <= m.colHi(); ++j)
            result(m.rowLo() + k, j) = m(m.rowHi() - k, j);
    }
    return result;
}

Matrix FlipColumns(const Matrix &m)
{
    Matrix result(m.rowLo(), m.rowHi(), m.colLo(), m.colHi());
    if (m.isEmpty())
        return result;
    for (int i = m.rowLo(); i <= m.rowHi(); ++i) {
        for (int k = 0; k < m.cols(); ++k)
            result(i, m.colLo() + k) = m(i, m.colHi() - k);
    }
    return result;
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
