/*
 * Checks the dense integer and floating vectors and matrices, which are indexed over arbitrary
 * inclusive ranges such as 0..4 or -2..2. The data table in exceptions_data stores each failing
 * operation as a callable, with the expected exception kind and its exact message; exceptions then
 * runs one row at a time. The other slots each pin down one rule: copies share storage while
 * assignment copies it, ranges must conform, scalars act on the diagonal of square matrices, the
 * product attribute follows transposition, and the reductions, shapes, flips and element-wise
 * functions behave as checked.
 */
#include "intmatrix.h"
#include "intvector.h"
#include "matrix.h"
#include "vector.h"

#include <QTest>

#include <functional>
#include <new>
#include <stdexcept>

using Operation = std::function<void()>;
// Lets QTest store a std::function in a data column; without it addColumn<Operation> does not
// compile.
Q_DECLARE_METATYPE(Operation)

class tst_DenseArrays : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs the private slots in declaration order and pairs each name_data slot with the
    // slot of the same name, so exceptions_data fills the table before exceptions runs.
    void exceptions_data();
    void exceptions();
    void failedOperationLeavesOperands();
    void invalidRanges();
    void copySharesAssignmentCopies();
    void assignmentTakesRangesOrMustConform();
    void temporariesMoveTheirStorage();
    void chainedExpressions();
    void constructionAndFill();
    void arithmetic();
    void matrixScalarRules();
    void vectorMatrixProducts();
    void comparisons();
    void reductions();
    void shapes();
    void flips_data();
    void flips();
    void transposeAttribute();
    void elementFunctions();
};

void tst_DenseArrays::exceptions_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("outOfRange"); // else invalid_argument
    QTest::addColumn<QString>("text");

    // Mismatched ranges in the double types, and in IntMatrix, share one message, while IntVector
    // has its own text.
    const QString conformant = QStringLiteral("non conformant matrix or vector");
    auto row = [](const char *name, Operation op, bool outOfRange, const QString &text) {
        QTest::newRow(name) << op << outOfRange << text;
    };

    // Conformance: equal counts over different ranges do not conform.
    row(
        "Vector = Vector, other range",
        [] {
            // Both hold five elements, 1..5 and 0..4, yet the assignment must throw because the
            // bounds differ.
            Vector a(1, 5, 0.0);
            a = Vector(0, 4, 1.0);
        },
        true, conformant);
    row(
        "Vector += Vector",
        [] {
            Vector a(1, 3);
            a += Vector(1, 4);
        },
        true, conformant);
    row(
        "Vector -= Vector",
        [] {
            Vector a(1, 3);
            a -= Vector(2, 4);
        },
        true, conformant);
    row(
        "Vector *= Vector",
        [] {
            Vector a(1, 3);
            a *= Vector(1, 2);
        },
        true, conformant);
    row(
        "Vector + Vector",
        [] {
            Vector a(1, 3), b(0, 2);
            (void)(a + b);
        },
        true, conformant);
    row(
        "Vector - Vector",
        [] {
            Vector a(1, 3), b(0, 2);
            (void)(a - b);
        },
        true, conformant);
    row(
        "ElementProduct(Vector)", [] { (void)ElementProduct(Vector(1, 3), Vector(1, 4)); }, true, conformant);
    row(
        "Dot", [] { (void)Dot(Vector(1, 3), Vector(1, 4)); }, true, conformant);
    row(
        "Vector == Vector", [] { (void)(Vector(1, 3) == Vector(0, 2)); }, true, conformant);
    row(
        "Vector = empty",
        [] {
            Vector a(1, 3);
            // A non-empty target does not take the empty source's range, unlike the
            // default-constructed target in assignmentTakesRangesOrMustConform.
            a = Vector();
        },
        true, conformant);
    row(
        "IntVector = IntVector",
        [] {
            IntVector a(1, 3);
            a = IntVector(0, 2);
        },
        true, QStringLiteral("non conformant integer vector"));
    row(
        "IntVector == IntVector", [] { (void)(IntVector(1, 3) == IntVector(1, 4)); }, true,
        QStringLiteral("non conformant integer vector"));
    row(
        "Matrix = Matrix",
        [] {
            Matrix a(1, 2, 1, 2);
            a = Matrix(1, 2, 0, 1);
        },
        true, conformant);
    row(
        "Matrix += Matrix",
        [] {
            Matrix a(1, 2, 1, 2);
            a += Matrix(1, 2, 1, 3);
        },
        true, conformant);
    row(
        "Matrix -= Matrix",
        [] {
            Matrix a(1, 2, 1, 2);
            a -= Matrix(1, 3, 1, 2);
        },
        true, conformant);
    row(
        "Matrix *= Matrix",
        [] {
            Matrix a(1, 2, 1, 2);
            a *= Matrix(0, 1, 1, 2);
        },
        true, conformant);
    row(
        "Matrix + Matrix", [] { (void)(Matrix(1, 2, 1, 2) + Matrix(1, 2, 1, 3)); }, true, conformant);
    row(
        "Matrix - Matrix", [] { (void)(Matrix(1, 2, 1, 2) - Matrix(1, 2, 1, 3)); }, true, conformant);
    row(
        "ElementProduct(Matrix)", [] { (void)ElementProduct(Matrix(1, 2, 1, 2), Matrix(1, 1, 1, 2)); }, true,
        conformant);
    row(
        "Matrix == Matrix", [] { (void)(Matrix(1, 2, 1, 2) == Matrix(1, 2, 2, 3)); }, true, conformant);
    row(
        "IntMatrix = IntMatrix",
        [] {
            IntMatrix a(1, 2, 1, 2);
            a = IntMatrix(1, 2, 1, 3);
        },
        true, conformant);
    row(
        "IntMatrix == IntMatrix", [] { (void)(IntMatrix(1, 2, 1, 2) == IntMatrix(1, 3, 1, 2)); }, true,
        conformant);

    // Square-only scalar operations.
    row(
        "Matrix = scalar",
        [] {
            // Rows 1..2 against columns 1..3 make a 2x3 matrix, so every diagonal scalar operation
            // refuses it.
            Matrix m(1, 2, 1, 3);
            m = 1.0;
        },
        true, QStringLiteral("Matrix& Matrix::operator=(double): non square matrix"));
    row(
        "Matrix += scalar",
        [] {
            Matrix m(1, 2, 1, 3);
            m += 1.0;
        },
        true, QStringLiteral("Matrix& Matrix::operator+=(double): non square matrix"));
    row(
        "Matrix -= scalar",
        [] {
            Matrix m(1, 2, 1, 3);
            m -= 1.0;
        },
        true, QStringLiteral("Matrix& Matrix::operator-=(double): non square matrix"));
    // The expected text names operator+=, so the binary and reversed sums must report through the
    // compound operator, while scalar minus Matrix has a message of its own.
    row(
        "Matrix + scalar", [] { (void)(Matrix(1, 2, 1, 3) + 3.0); }, true,
        QStringLiteral("Matrix& Matrix::operator+=(double): non square matrix"));
    row(
        "scalar + Matrix", [] { (void)(3.0 + Matrix(1, 2, 1, 3)); }, true,
        QStringLiteral("Matrix& Matrix::operator+=(double): non square matrix"));
    row(
        "Matrix - scalar", [] { (void)(Matrix(1, 2, 1, 3) - 3.0); }, true,
        QStringLiteral("Matrix& Matrix::operator-=(double): non square matrix"));
    row(
        "scalar - Matrix", [] { (void)(3.0 - Matrix(1, 2, 1, 3)); }, true,
        QStringLiteral("Matrix operator-(double,Matrix&): non square matrix"));
    // Comparison with a scalar uses a message without an operator name, and the integer matrix
    // uses yet another.
    row(
        "Matrix == scalar", [] { (void)(Matrix(1, 2, 1, 3) == 0.0); }, true,
        QStringLiteral("non square double matrix"));
    row(
        "scalar != Matrix", [] { (void)(0.0 != Matrix(1, 2, 1, 3)); }, true,
        QStringLiteral("non square double matrix"));
    row(
        "IntMatrix == scalar", [] { (void)(IntMatrix(1, 2, 1, 3) == 0); }, true,
        QStringLiteral("non square matrix"));
    row(
        "IntMatrix = scalar",
        [] {
            IntMatrix m(1, 2, 1, 3);
            m = 1;
        },
        true, QStringLiteral("IntMatrix& IntMatrix::operator=(int): non square matrix"));

    // Parts, rows and columns.
    row(
        "subvector below", [] { (void)Vector(1, 5)(0, 3); }, true,
        QStringLiteral("Vector::operator(): subvector index out of range"));
    row(
        "subvector above", [] { (void)Vector(1, 5)(2, 6); }, true,
        QStringLiteral("Vector::operator(): subvector index out of range"));
    row(
        "int subvector", [] { (void)IntVector(1, 5)(2, 6); }, true,
        QStringLiteral("IntVector::operator(): subvector index out of range"));
    // Column 0 is below the column range 1..3.
    row(
        "submatrix", [] { (void)Matrix(1, 3, 1, 3)(1, 2, 0, 2); }, true,
        QStringLiteral("Matrix::operator(): submatrix index out of range"));
    row(
        "int submatrix", [] { (void)IntMatrix(1, 3, 1, 3)(1, 4, 1, 2); }, true,
        QStringLiteral("IntMatrix::operator(): submatrix index out of range"));
    row(
        "Row", [] { (void)Matrix(1, 3, 1, 3).Row(4); }, true,
        QStringLiteral("Matrix::Row(int): index out of range"));
    row(
        "Column", [] { (void)Matrix(1, 3, 1, 3).Column(0); }, true,
        QStringLiteral("Matrix::Column(int): index out of range"));
    row(
        "int Row", [] { (void)IntMatrix(1, 3, 1, 3).Row(0); }, true,
        QStringLiteral("IntMatrix::Row(int): index out of range"));
    row(
        "int Column", [] { (void)IntMatrix(1, 3, 1, 3).Column(4); }, true,
        QStringLiteral("IntMatrix::Column(int): index out of range"));

    // Products, reductions, attribute.
    row(
        "Vector * Matrix", [] { (void)(Vector(1, 3) * Matrix(0, 2, 1, 2)); }, false,
        QStringLiteral("Matrix operator * (Vector& A,Matrix& B): non conformant arguments"));
    row(
        "Matrix * Vector", [] { (void)(Matrix(1, 2, 1, 3) * Vector(1, 2)); }, false,
        QStringLiteral("Vector operator * (Matrix& A, Vector& B): non conformant arguments"));
    // The reductions of an empty vector throw, yet Dot of two empty vectors gives 0 and Sum or
    // NormInf of an empty matrix gives 0 in the later slots.
    row(
        "Norm", [] { (void)Norm(Vector()); }, false,
        QStringLiteral("double Norm (const Vector &A) -- empty vector"));
    row(
        "Norm2", [] { (void)Norm2(Vector()); }, false,
        QStringLiteral("double Norm2 (const Vector &A) -- empty vector"));
    row(
        "Norm1", [] { (void)Norm1(Vector()); }, false,
        QStringLiteral("double Norm1 (const Vector &A) -- empty vector"));
    row(
        "NormInf", [] { (void)NormInf(Vector()); }, false,
        QStringLiteral("double NormInf (const Vector &A) -- empty vector"));
    row(
        "Sum", [] { (void)Sum(Vector()); }, false,
        QStringLiteral("double Sum (const Vector &A) -- empty vector"));
    row(
        "Min", [] { (void)Min(Vector()); }, false,
        QStringLiteral("double Min (const Vector &A) -- empty vector"));
    row(
        "Min index",
        [] {
            int i;
            (void)Min(Vector(), i);
        },
        false, QStringLiteral("double Min (const Vector& A, int& i) -- empty vector"));
    row(
        "Max", [] { (void)Max(Vector()); }, false,
        QStringLiteral("double Max (const Vector& A) -- empty vector"));
    row(
        "Max index",
        [] {
            int i;
            (void)Max(Vector(), i);
        },
        false, QStringLiteral("double Max (const Vector& A, int& i) -- empty vector"));
    // A non-square matrix makes Trace throw, while an empty matrix gives 0 in matrixScalarRules.
    row(
        "Trace", [] { (void)Trace(Matrix(1, 2, 1, 3)); }, false,
        QStringLiteral("double Trace(const Matrix&): non square matrix"));
    row(
        "Norm1 matrix", [] { (void)Norm1(Matrix()); }, false,
        QStringLiteral("double Norm1 (const Matrix& d) -- empty matrix"));
    row(
        "Min matrix", [] { (void)Min(Matrix()); }, false,
        QStringLiteral("double Min (const Matrix &d) -- empty matrix"));
    row(
        "Max matrix", [] { (void)Max(Matrix()); }, false,
        QStringLiteral("double Max (const Matrix &d) -- empty matrix"));
    row(
        "Min matrix index",
        [] {
            int i, k;
            (void)Min(Matrix(), i, k);
        },
        false, QStringLiteral("const Matrix &d, int &i, int &k -- empty matrix"));
    row(
        "Max matrix index",
        [] {
            int i, k;
            (void)Max(Matrix(), i, k);
        },
        false, QStringLiteral("double Max (const Matrix &d, int &i, int &k) -- empty matrix"));
    // Attribute accepts 1, 2 and 4 elsewhere in this suite; 3 must be rejected with an exception
    // rather than a false return.
    row(
        "Attribute",
        [] {
            Matrix m(1, 2, 1, 2);
            m.Attribute(3);
        },
        false, QStringLiteral("Matrix::Attribute: unknown attribute"));
}

void tst_DenseArrays::exceptions()
{
    QFETCH(Operation, operation);
    QFETCH(bool, outOfRange);
    QFETCH(QString, text);
    // Any other exception type is caught by neither handler and is not matched against a row.
    try {
        operation();
        // Reached only when the operation returns normally.
        QFAIL("no exception");
    } catch (const std::out_of_range &e) {
        QVERIFY(outOfRange);
        // The what() text must match character for character.
        QCOMPARE(QString::fromLatin1(e.what()), text);
    } catch (const std::invalid_argument &e) {
        QVERIFY(!outOfRange);
        QCOMPARE(QString::fromLatin1(e.what()), text);
    }
}

// An operation that throws must leave its target untouched: ranges, values and, for the matrix,
// every element.
void tst_DenseArrays::failedOperationLeavesOperands()
{
    Vector a(1, 3, {1.0, 2.0, 3.0});
    const Vector b(1, 4, 5.0);
    QVERIFY_EXCEPTION_THROWN(a += b, std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(a = Vector(0, 2, 9.0), std::out_of_range);
    QCOMPARE(a.lo(), 1);
    QCOMPARE(a.hi(), 3);
    QVERIFY((a == Vector(1, 3, {1.0, 2.0, 3.0})));

    Matrix m(1, 2, 1, 3, 4.0);
    QVERIFY_EXCEPTION_THROWN(m += 1.0, std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(m = 1.0, std::out_of_range);
    // With all six cells still 4.0, Min and Max both equal 4.0, which proves that no diagonal cell
    // was changed.
    QCOMPARE(Min(m), 4.0);
    QCOMPARE(Max(m), 4.0);
}

void tst_DenseArrays::invalidRanges()
{
    // A range whose hi is below lo - 1 gives a negative count; 5..4 gives zero and is accepted
    // further down.
    QVERIFY_EXCEPTION_THROWN(Vector(5, 3), std::bad_array_new_length);
    QVERIFY_EXCEPTION_THROWN(IntVector(5, 3), std::bad_array_new_length);
    QVERIFY_EXCEPTION_THROWN(IntMatrix(1, 2, 5, 3), std::bad_array_new_length);
    // The count from INT_MIN to INT_MAX overflows int, and the constructor must reject it rather
    // than wrap.
    QVERIFY_EXCEPTION_THROWN(Vector(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
                             std::bad_array_new_length);

    // A matrix over an inverted range is made empty.
    const Matrix inverted(3, 1, 1, 2);
    // Unlike IntMatrix(1, 2, 5, 3) above, the double matrix turns an inverted range into an empty
    // matrix instead of throwing.
    QVERIFY(inverted.isEmpty());
    QCOMPARE(inverted.rows(), 0);

    // The initializer list must have exactly as many values as the range holds: here 3 slots
    // against 2 values.
    QVERIFY_EXCEPTION_THROWN(Vector(1, 3, {1.0, 2.0}), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(Vector(1, 1, {1.0}), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(Matrix(1, 2, 1, 2, {1.0, 2.0, 3.0}), std::invalid_argument);

    // Empty ranges are fine.
    const Vector empty(5, 4);
    QVERIFY(empty.isEmpty());
    QCOMPARE(empty.size(), 0);
}

void tst_DenseArrays::copySharesAssignmentCopies()
{
    // Copy construction shares one storage, so a write through the copy shows in the original.
    Vector a(1, 3, 1.0);
    Vector shared(a);
    shared(2) = 7.0;
    QCOMPARE(a(2), 7.0);

    Vector assigned(1, 3);
    // Assignment into a conformant target copies the elements, so the write to assigned leaves a
    // unchanged.
    assigned = a;
    assigned(1) = -1.0;
    QCOMPARE(a(1), 1.0);

    // Passing by value shares too.
    auto setFirst = [](Vector v) { v(1) = 42.0; };
    setFirst(a);
    QCOMPARE(a(1), 42.0);

    // The storage lives as long as any holder.
    Vector survivor;
    {
        Vector local(0, 2, 3.0);
        // survivor starts empty, so it takes local's range and a storage of its own; the write of
        // 5.0 through alias goes to local's storage and survivor keeps 3.0.
        survivor = local;
        Vector alias(local);
        alias(0) = 5.0;
    }
    QCOMPARE(survivor(0), 3.0);

    Matrix m(0, 1, 0, 1, 2.0);
    Matrix mShared(m);
    mShared(1, 1) = 9.0;
    QCOMPARE(m(1, 1), 9.0);
    Matrix mCopy;
    mCopy = m;
    mCopy(0, 0) = -3.0;
    QCOMPARE(m(0, 0), 2.0);

    IntVector iv(1, 2, 1);
    IntVector ivShared(iv);
    ivShared(1) = 8;
    QCOMPARE(iv(1), 8);

    IntMatrix im(1, 2, 1, 2, 0);
    IntMatrix imShared(im);
    imShared(2, 2) = 3;
    QCOMPARE(im(2, 2), 3);

    // Many holders of one storage: the count does not wrap.
    std::vector<Vector> holders(70000, a);
    holders.clear();
    QCOMPARE(a(1), 42.0);
}

void tst_DenseArrays::assignmentTakesRangesOrMustConform()
{
    Vector target;
    // A default vector is empty with lo 1 and hi 0.
    QCOMPARE(target.lo(), 1);
    QCOMPARE(target.hi(), 0);
    const Vector source(-2, 2, 1.5);
    target = source;
    QCOMPARE(target.lo(), -2);
    QCOMPARE(target.hi(), 2);
    target(0) = 0.0;
    QCOMPARE(source(0), 1.5); // the target got storage of its own

    Matrix m;
    Matrix src(2, 3, 4, 6, 1.0);
    // Attribute returns true here even though the matrix is 2x3 and not square.
    QVERIFY(src.Attribute(1));
    m = src;
    QCOMPARE(m.rowLo(), 2);
    QCOMPARE(m.colHi(), 6);

    // Assignment from an alias of a named object copies into the target
    // instead of sharing with the named object.
    Vector named(1, 3, 1.0);
    Vector other(1, 3, 2.0);
    // Vector(named) is a temporary that shares named's storage; assignment still copies its values
    // into other, so other never becomes an alias of named.
    other = Vector(named);
    other(1) = 10.0;
    QCOMPARE(named(1), 1.0);
}

void tst_DenseArrays::temporariesMoveTheirStorage()
{
    Vector a(1, 1000, 1.0);
    Vector b(1, 1000, 2.0);
    Vector c(1, 1000);
    Vector alias(c);
    // The sum is a new vector; the move below must hand its buffer to c rather than copy it.
    Vector sum = a + b;
    const double *storage = sum.data();
    c = std::move(sum);
    QCOMPARE(c.data(), storage); // taken over, not copied
    // The buffer c held before belongs to alias now; its 0.0 shows that Vector(1, 1000) starts
    // zero-filled.
    QCOMPARE(alias(1), 0.0); // the old storage stays with its other holder
    QCOMPARE(c(1000), 3.0);
    // The moved-from vector is left empty.
    QVERIFY(sum.isEmpty());
}

void tst_DenseArrays::chainedExpressions()
{
    // Run under ASan: every intermediate result is freed exactly once.
    const Vector a(1, 4, {1.0, 2.0, 3.0, 4.0});
    const Vector b(1, 4, {4.0, 3.0, 2.0, 1.0});
    Vector r(1, 4);
    // For index 1 (a = 1, b = 4): 5*2 = 10, minus 0.5 is 9.5, minus 4 is 5.5, plus 1 is 6.5, minus
    // 1*(4-1) gives 3.5.
    r = (a + b) * 2.0 - a / 2.0 + -b + 1.0 - 1.0 * (b - a);
    QVERIFY((r == Vector(1, 4, {3.5, 6.0, 8.5, 11.0})));
    QVERIFY(a + b == b + a);
    QVERIFY(!(a + b != b + a));
    QCOMPARE(Dot(a + b, a - b), -Dot(b - a, a + b));

    Matrix m(0, 1, 0, 1, {1.0, 2.0, 3.0, 4.0});
    Matrix n(0, 1, 0, 1);
    // With m = [[1,2],[3,4]] and scalars acting only on the diagonal: (m*2 + 1 - m)/2 =
    // [[1,1],[1.5,2.5]], plus the transpose gives [[2,4],[3.5,6.5]], and 3 - m = [[2,-2],[-3,-1]]
    // leaves [[0,6],[6.5,7.5]].
    n = (m * 2.0 + 1.0 - m) / 2.0 + Transpose(m) - (3.0 - m);
    QVERIFY((n == Matrix(0, 1, 0, 1, {0.0, 6.0, 6.5, 7.5})));
    QVERIFY((Sqrt(Sqr(m)) == m));
    QVERIFY((m * 2.0 == m + m));

    // Flatten lays m out as 1, 2, 3, 4 over 0..3. Vector plus scalar is element-wise, so fifty
    // loops give 1 + 50 = 51 and 4 + 50 = 54.
    Vector chain = Flatten(m) * 1.0;
    for (int i = 0; i < 50; ++i)
        chain = chain + 1.0 - Flatten(m) * 0.0;
    QCOMPARE(chain(0), 51.0);
    QCOMPARE(chain(3), 54.0);
}

void tst_DenseArrays::constructionAndFill()
{
    const Vector v(1, 3, 2.5);
    // Comparing a vector with a scalar is true only if every element equals it.
    QVERIFY(v == 2.5);
    Vector w(0, 2);
    w = 4.0;
    QVERIFY(4.0 == w);
    const double values[] = {1.0, 2.0, 3.0};
    w.assign(values);
    QCOMPARE(w(2), 3.0);

    // The values fill the matrix row by row, so (1, 2) is the second value.
    Matrix m(1, 2, 1, 2, {1.0, 2.0, 3.0, 4.0});
    QCOMPARE(m(1, 2), 2.0);
    QCOMPARE(m(2, 1), 3.0);
    m.Fill(6.0);
    QCOMPARE(Sum(m), 24.0);
    const double block[] = {1.0, 0.0, 0.0, 1.0};
    m.assign(block);
    // The identity block equals 1.0 because a matrix equals a scalar when its diagonal holds that
    // scalar and every other cell is 0.
    QVERIFY(m == 1.0);

    IntMatrix cells(1, 3, 1, 3);
    cells.Fill(0);
    // operator! is true when no cell is non-zero.
    QVERIFY(!cells);
    cells(2, 3) = 5;
    QVERIFY(bool(cells));
    QCOMPARE(Max(cells), 5);
    QCOMPARE(Min(cells), 0);

    IntVector iv(1, 3, 2);
    iv = 3;
    QVERIFY(iv == 3);
    const std::int32_t ints[] = {4, 5, 6};
    iv.assign(ints);
    QCOMPARE(Min(iv), 4);
    QCOMPARE(Max(iv), 6);
    // Integer Min and Max throw invalid_argument on empty input, as the double ones do.
    QVERIFY_EXCEPTION_THROWN(Min(IntVector()), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(Max(IntMatrix()), std::invalid_argument);
}

void tst_DenseArrays::arithmetic()
{
    const Vector v(1, 2, {2.0, 4.0});
    QVERIFY((v + 1.0 == Vector(1, 2, {3.0, 5.0})));
    QVERIFY((1.0 + v == Vector(1, 2, {3.0, 5.0})));
    QVERIFY((v - 1.0 == Vector(1, 2, {1.0, 3.0})));
    // Scalar minus vector is element-wise: 1 - 2 = -1 and 1 - 4 = -3.
    QVERIFY((1.0 - v == Vector(1, 2, {-1.0, -3.0})));
    QVERIFY((v * 3.0 == Vector(1, 2, {6.0, 12.0})));
    QVERIFY((3.0 * v == Vector(1, 2, {6.0, 12.0})));
    QVERIFY((v / 2.0 == Vector(1, 2, {1.0, 2.0})));
    QVERIFY((8.0 / v == Vector(1, 2, {4.0, 2.0})));
    QVERIFY((-v == Vector(1, 2, {-2.0, -4.0})));
    QVERIFY((ElementProduct(v, v) == Vector(1, 2, {4.0, 16.0})));
    QCOMPARE(Dot(v, v), 20.0);
    // Two empty vectors conform, and their dot product is 0.
    QCOMPARE(Dot(Vector(), Vector()), 0.0);

    Vector w(1, 2, {1.0, 1.0});
    w += 1.0;
    w -= 0.5;
    w *= 4.0;
    w /= 2.0;
    // The steps go {1,1} to 2, then 1.5, then 6, then 3 in both elements.
    QVERIFY(w == 3.0);
    w += v;
    w -= Vector(1, 2, 1.0);
    w *= Vector(1, 2, {2.0, 0.5});
    // {3,3} + {2,4} = {5,7}, minus 1 gives {4,6}, and times {2,0.5} gives {8,3}.
    QVERIFY((w == Vector(1, 2, {8.0, 3.0})));

    // The rows take the first vector's range (0..1) and the columns take the second's (3..5), so
    // (1, 5) is 2 * 100.
    const Matrix outer = Outer(Vector(0, 1, {1.0, 2.0}), Vector(3, 5, {1.0, 10.0, 100.0}));
    QCOMPARE(outer.rowLo(), 0);
    QCOMPARE(outer.colLo(), 3);
    QCOMPARE(outer(1, 5), 200.0);
    // Diag uses the vector's range 2..3 for both rows and columns.
    const Matrix diag = Diag(Vector(2, 3, {5.0, 6.0}));
    QCOMPARE(diag(2, 2), 5.0);
    QCOMPARE(diag(3, 3), 6.0);
    QCOMPARE(diag(2, 3), 0.0);

    Matrix a(1, 2, 1, 2, 2.0);
    QVERIFY(a.Attribute(2));
    // Scaling keeps attribute 2, and so does adding a scalar; adding two matrices, or +=, resets
    // it to 1.
    Matrix b = a * 2.0;
    QCOMPARE(b.attribute(), 2);
    QCOMPARE((a + a).attribute(), 1);
    QCOMPARE((a + 1.0).attribute(), 2);
    a += b;
    QCOMPARE(a.attribute(), 1);
    // After a += b every cell of a is 2 + 4 = 6, and 6 * 4 = 24.
    QVERIFY((ElementProduct(a, b) == Matrix(1, 2, 1, 2, 24.0)));
    QVERIFY((8.0 / b == Matrix(1, 2, 1, 2, 2.0)));
    QVERIFY((b / 4.0 == Matrix(1, 2, 1, 2, 1.0)));
}

void tst_DenseArrays::matrixScalarRules()
{
    Matrix m(0, 1, 5, 6);
    // Columns 5..6 against rows 0..1 still make a square, so the diagonal is (0,5) and (1,6):
    // scalar assignment sets those cells and zeroes the others.
    m = 2.0;
    QCOMPARE(m(0, 5), 2.0);
    QCOMPARE(m(1, 6), 2.0);
    QCOMPARE(m(0, 6), 0.0);
    QCOMPARE(m(1, 5), 0.0);
    QVERIFY(m == 2.0);
    QVERIFY(!(m == 0.0));
    QVERIFY(m != 0.0);

    m += 1.0; // diagonal only
    QCOMPARE(m(0, 5), 3.0);
    QCOMPARE(m(0, 6), 0.0);
    m -= 3.0;
    // The diagonal goes 3 - 3 = 0 while the other cells are already 0, so nothing is non-zero.
    QVERIFY(!m);
    // Scalar minus matrix puts 4 - 1 = 3 on the diagonal and 0 - 1 = -1 elsewhere.
    const Matrix n = 4.0 - Matrix(0, 1, 5, 6, 1.0);
    QCOMPARE(n(0, 5), 3.0);
    QCOMPARE(n(0, 6), -1.0);

    // Scalar product and quotient work on non-square matrices.
    const Matrix wide(1, 2, 1, 3, 1.0);
    // Six cells of 3.0 sum to 18; after *2 and /4 each cell is 0.5, so 3.0.
    QCOMPARE(Sum(wide * 3.0), 18.0);
    Matrix w2 = wide;
    w2 *= 2.0;
    w2 /= 4.0;
    QCOMPARE(Sum(w2), 3.0);

    // An empty square matrix equals every scalar.
    QVERIFY(Matrix() == 7.0);
    QVERIFY(IntMatrix() == 7);
    QCOMPARE(Trace(Matrix()), 0.0);

    IntMatrix im(3, 4, 0, 1);
    // The diagonal of rows 3..4 against columns 0..1 is (3,0) and (4,1), so (3,1) stays 0.
    im = 5;
    QVERIFY(im == 5);
    QCOMPARE(im(3, 1), 0);
}

void tst_DenseArrays::vectorMatrixProducts()
{
    // m is [[1,2,3],[4,5,6]] with rows 1..2 and columns 0..2.
    const Matrix m(1, 2, 0, 2, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
    const Vector column(0, 2, {1.0, 0.0, -1.0});
    // The result takes the row range: 1 - 3 = -2 and 4 - 6 = -2.
    const Vector mv = m * column;
    QCOMPARE(mv.lo(), 1);
    QCOMPARE(mv.hi(), 2);
    QCOMPARE(mv(1), -2.0);
    QCOMPARE(mv(2), -2.0);
    const Vector row(1, 2, {1.0, 1.0});
    // The result takes the column range 0..2: column sums give 1 + 4 = 5 and 3 + 6 = 9.
    const Vector vm = row * m;
    QCOMPARE(vm.lo(), 0);
    QCOMPARE(vm(0), 5.0);
    QCOMPARE(vm(2), 9.0);
}

void tst_DenseArrays::comparisons()
{
    const Vector a(1, 3, {1.0, 0.0, 2.0});
    QVERIFY(a == Vector(1, 3, {1.0, 0.0, 2.0}));
    QVERIFY(a != Vector(1, 3, {1.0, 0.0, 3.0}));
    const Vector withNan(1, 2, {std::nan(""), 1.0});
    // NaN never equals itself, so the vector differs from itself.
    QVERIFY(withNan != withNan);
    QVERIFY(!(Vector(1, 2, 0.0)));
    QVERIFY(bool(a));
    QVERIFY(!Vector()); // nothing that is not 0

    // SameRanges compares only the bounds, never the values.
    QVERIFY(SameRanges(Vector(2, 4), Vector(2, 4)));
    QVERIFY(!SameRanges(Vector(2, 4), Vector(1, 3)));
    QVERIFY(SameRanges(Matrix(1, 2, 3, 4), Matrix(1, 2, 3, 4)));
    QVERIFY(!SameRanges(Matrix(1, 2, 3, 4), Matrix(1, 2, 3, 5)));
    QVERIFY(SameRanges(IntVector(), IntVector()));
    QVERIFY(!SameRanges(IntMatrix(1, 1, 1, 1), IntMatrix(0, 0, 1, 1)));

    QVERIFY(IntVector(1, 2, 3) == IntVector(1, 2, 3));
    QVERIFY(IntVector(1, 2, 3) != 4);
    QVERIFY(3 == IntVector(1, 2, 3));
    IntMatrix im(1, 2, 1, 2);
    im = 1;
    QVERIFY(im == 1);
    QVERIFY(1 == im);
    QVERIFY(im != 2);
    QVERIFY(im == IntMatrix(im));
    QVERIFY(bool(im));
}

void tst_DenseArrays::reductions()
{
    const Vector v(1, 2, {3.0, -4.0});
    // sqrt(9 + 16) = 5 for both Euclidean norms; the 1-norm is 3 + 4 = 7.
    QCOMPARE(Norm(v), 5.0);
    QCOMPARE(Norm2(v), 5.0);
    QCOMPARE(Norm1(v), 7.0);
    QCOMPARE(NormInf(v), 4.0);
    QCOMPARE(Sum(v), -1.0);

    const Vector w(1, 3, {3.0, 1.0, 1.0});
    int i = 0;
    QCOMPARE(Min(w, i), 1.0);
    // The index is in the vector's own range; the minimum 1.0 appears at 2 and 3, and the first
    // one is reported.
    QCOMPARE(i, 2);
    QCOMPARE(Max(Vector(5, 7, {2.0, 9.0, 9.0}), i), 9.0);
    // Again the first of two equal maxima wins: index 6 over the range 5..7.
    QCOMPARE(i, 6);
    QCOMPARE(Min(w), 1.0);
    QCOMPARE(Max(w), 3.0);

    // m is [[1,-7],[3,7]] with rows 0..1 and columns 2..3.
    const Matrix m(0, 1, 2, 3, {1.0, -7.0, 3.0, 7.0});
    // Column absolute sums are 4 and 14, so Norm1 is 14; the row sums 8 and 10 give NormInf 10.
    QCOMPARE(Norm1(m), 14.0);
    QCOMPARE(NormInf(m), 10.0);
    QCOMPARE(Sum(m), 4.0);
    // The diagonal is (0,2) and (1,3): 1 + 7 = 8.
    QCOMPARE(Trace(m), 8.0);
    int r = 0;
    int c = 0;
    QCOMPARE(Max(m, r, c), 7.0);
    QCOMPARE(r, 1);
    QCOMPARE(c, 3);
    QCOMPARE(Min(m, r, c), -7.0);
    QCOMPARE(r, 0);
    QCOMPARE(c, 3);
    // Unlike Norm1, Min and Max, these two return 0 for an empty matrix instead of throwing.
    QCOMPARE(NormInf(Matrix()), 0.0);
    QCOMPARE(Sum(Matrix()), 0.0);
}

void tst_DenseArrays::shapes()
{
    const Vector v(1, 5, {1.0, 2.0, 3.0, 4.0, 5.0});
    // A subvector keeps the parent's indices, so part(2) is v(2).
    const Vector part = v(2, 4);
    QCOMPARE(part.lo(), 2);
    QCOMPARE(part.hi(), 4);
    QCOMPARE(part(2), 2.0);
    QCOMPARE(part(4), 4.0);
    const IntVector ipart = IntVector(0, 3, 7)(1, 2);
    QCOMPARE(ipart.lo(), 1);
    QCOMPARE(ipart.size(), 2);

    const Matrix m(1, 3, 0, 1, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
    // m is [[1,2],[3,4],[5,6]] over rows 1..3 and columns 0..1; the part keeps rows 2..3 and
    // column 1.
    const Matrix sub = m(2, 3, 1, 1);
    QCOMPARE(sub.rowLo(), 2);
    QCOMPARE(sub.colLo(), 1);
    QCOMPARE(sub(3, 1), 6.0);
    // A row takes the column range 0..1 and a column takes the row range 1..3.
    const Vector row = m.Row(2);
    QCOMPARE(row.lo(), 0);
    QCOMPARE(row(1), 4.0);
    const Vector column = m.Column(0);
    QCOMPARE(column.lo(), 1);
    QCOMPARE(column(3), 5.0);
    // Flatten goes row by row over 0..5, so the last value is at 5.
    const Vector flat = Flatten(m);
    QCOMPARE(flat.lo(), 0);
    QCOMPARE(flat.hi(), 5);
    QCOMPARE(flat(5), 6.0);

    IntMatrix im(1, 2, 1, 2);
    const std::int32_t ints[] = {1, 2, 3, 4};
    im.assign(ints);
    QCOMPARE(im.Row(2)(1), 3);
    QCOMPARE(im.Column(2)(1), 2);
    QCOMPARE(Flatten(im)(4), 4);
    QCOMPARE(im(2, 2, 1, 2)(2, 2), 4);

    Vector unsorted(1, 4, {3.0, std::nan(""), -1.0, 2.0});
    // NaN sorts after every number, so it ends up at index 4.
    unsorted.Sort();
    QCOMPARE(unsorted(1), -1.0);
    QCOMPARE(unsorted(3), 3.0);
    QVERIFY(std::isnan(unsorted(4)));
    IntVector ints2(1, 3, 0);
    ints2(1) = 9;
    ints2.Sort();
    QCOMPARE(ints2(3), 9);
}

void tst_DenseArrays::flips_data()
{
    QTest::addColumn<int>("count");
    // Lengths 1 to 6 cover odd and even counts, so both the middle element and the middle pair are
    // checked.
    for (int n : {1, 2, 3, 4, 5, 6})
        QTest::addRow("%d", n) << n;
}

void tst_DenseArrays::flips()
{
    QFETCH(int, count);
    Vector v(3, 2 + count);
    IntVector iv(3, 2 + count);
    for (int i = 3; i <= 2 + count; ++i) {
        v(i) = i;
        iv(i) = i;
    }
    v.Flip();
    iv.Flip();
    for (int i = 3; i <= 2 + count; ++i) {
        // Flip puts the element at index i at lo + hi - i: for count 4 the range is 3..6, so v(3)
        // becomes 6.
        QCOMPARE(v(i), double(5 + count - i));
        QCOMPARE(iv(i), 5 + count - i);
    }

    Matrix m(-1, count - 2, 1, count);
    IntMatrix im(-1, count - 2, 1, count);
    // Each cell gets 100*i + j, so every cell value is distinct and a wrong mirror shows up.
    m.ApplyIndexed([](int i, int j, const double &) { return 100.0 * i + j; });
    im.ApplyIndexed([](int i, int j, const std::int32_t &) { return 100 * i + j; });
    const Matrix rows = FlipRows(m);
    const Matrix cols = FlipColumns(m);
    const IntMatrix irows = FlipRows(im);
    const IntMatrix icols = FlipColumns(im);
    for (int i = -1; i <= count - 2; ++i) {
        for (int j = 1; j <= count; ++j) {
            // Mirroring over rows -1..count-2 maps i to lo + hi - i = count - 3 - i, and columns
            // 1..count map j to count + 1 - j.
            const int mirroredRow = count - 3 - i;
            const int mirroredCol = count + 1 - j;
            QCOMPARE(rows(i, j), m(mirroredRow, j));
            QCOMPARE(cols(i, j), m(i, mirroredCol));
            QCOMPARE(irows(i, j), im(mirroredRow, j));
            QCOMPARE(icols(i, j), im(i, mirroredCol));
        }
    }
}

void tst_DenseArrays::transposeAttribute()
{
    Matrix square(1, 2, 1, 2, {1.0, 2.0, 3.0, 4.0});
    QVERIFY(square.Attribute(2));
    // Transpose swaps attributes 2 and 4, as the next two checks show for both directions.
    QCOMPARE(Transpose(square).attribute(), 4);
    QVERIFY(square.Attribute(4));
    QCOMPARE(Transpose(square).attribute(), 2);
    QCOMPARE(Transpose(square)(1, 2), 3.0);

    Matrix wide(1, 2, 4, 6, 1.0);
    // Attribute(2) returns false on a non-square matrix and leaves the attribute at 1.
    QVERIFY(!wide.Attribute(2));
    QCOMPARE(wide.attribute(), 1);
    // The transpose swaps the ranges: rows 4..6 and columns 1..2.
    const Matrix tall = Transpose(wide);
    QCOMPARE(tall.rowLo(), 4);
    QCOMPARE(tall.rowHi(), 6);
    QCOMPARE(tall.colLo(), 1);
    QCOMPARE(tall.attribute(), 1);
    QVERIFY(wide.Attribute(1));
}

void tst_DenseArrays::elementFunctions()
{
    Vector v(1, 3, {1.0, 4.0, 9.0});
    QVERIFY((Sqrt(v) == Vector(1, 3, {1.0, 2.0, 3.0})));
    QVERIFY((Cube(Vector(1, 2, {2.0, -1.0})) == Vector(1, 2, {8.0, -1.0})));
    QCOMPARE(Exp(Log(v))(2), std::exp(std::log(4.0)));
    QCOMPARE(Cos(v)(1), std::cos(1.0));
    QCOMPARE(Sin(v)(1), std::sin(1.0));
    QCOMPARE(Cosh(v)(1), std::cosh(1.0));
    QCOMPARE(Sinh(v)(1), std::sinh(1.0));
    // Log of -1 gives NaN rather than an exception.
    QVERIFY(std::isnan(Log(Vector(1, 2, -1.0))(1))); // domain errors as in C

    // Apply changes v in place to {2,5,10}; ApplyIndexed then multiplies each element by its
    // index, which gives 3 * 10 = 30.
    v.Apply([](const double &e) { return e + 1.0; });
    QCOMPARE(v(3), 10.0);
    v.ApplyIndexed([](int i, const double &e) { return e * i; });
    QCOMPARE(v(3), 30.0);
    // MapIndexed returns a new vector and leaves v as it was.
    const Vector mapped = v.MapIndexed([](int i, const double &) { return double(i); });
    QCOMPARE(mapped(2), 2.0);
    QCOMPARE(v(2), 10.0);

    Matrix m(1, 2, 1, 2, 4.0);
    QVERIFY(m.Attribute(4));
    const Matrix r = Sqrt(m);
    // Element-wise functions keep the matrix attribute.
    QCOMPARE(r.attribute(), 4);
    QCOMPARE(r(2, 2), 2.0);
    QCOMPARE(Sqr(m)(1, 1), 16.0);
    QCOMPARE(Cos(m).attribute(), 4);
    QCOMPARE(Exp(m)(1, 2), std::exp(4.0));
    QCOMPARE(Log(m)(1, 2), std::log(4.0));
    QCOMPARE(Sin(m)(1, 2), std::sin(4.0));
    QCOMPARE(Sinh(m)(1, 2), std::sinh(4.0));
    QCOMPARE(Cosh(m)(1, 2), std::cosh(4.0));
    QCOMPARE(Cube(m)(1, 2), 64.0);
    const Matrix indexed = m.MapIndexed([](int i, int j, const double &e) { return e + 10 * i + j; });
    // 4 + 10*2 + 1 = 25.
    QCOMPARE(indexed(2, 1), 25.0);
    m.Apply([](const double &e) { return -e; });
    // Four cells of -4 sum to -16.
    QCOMPARE(Sum(m), -16.0);

    IntVector iv(1, 3, 1);
    // {1,1,1} plus the index gives {2,3,4}; doubling that gives 8 at index 3.
    iv.ApplyIndexed([](int i, const std::int32_t &e) { return e + i; });
    QCOMPARE(iv(3), 4);
    iv.Apply([](const std::int32_t &e) { return e * 2; });
    QCOMPARE(iv(3), 8);
    IntMatrix im(1, 2, 1, 2, 1);
    im.Apply([](const std::int32_t &e) { return e + 1; });
    QCOMPARE(im(2, 2), 2);
}

// No QApplication is made; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_APPLESS_MAIN(tst_DenseArrays)
#include "tst_densearrays.moc"
