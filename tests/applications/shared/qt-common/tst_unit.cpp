/*
 * Checks the unit table behind Unit and convertUnit. Each code from 0 to 51 keeps its value and
 * gets a Latin-1 name, and any other code collapses to 0 with an empty name. convertUnit maps a
 * value given in kelvin, pascal, metres and the like to the code's unit. The conversion rows are
 * worked input and output pairs, and nonFinitePassThrough adds NaN and the infinities. No
 * QApplication is created, since nothing here needs one.
 */
#include "unit.h"

#include <QString>
#include <QTest>

#include <cmath>
#include <limits>

class tst_Unit : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void convert_data();
    void convert();
    void nonFinitePassThrough();
};

void tst_Unit::names_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("heldCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // Code 0 is valid and has an empty name, the same text that invalid codes fall back to. The
    // rows from 52 down to int min show that anything past 51, or negative, is held as 0.
    QTest::newRow("empty") << 0 << 0 << QString() << true;
    QTest::newRow("knots") << 12 << 12 << QStringLiteral("kn") << true;
    QTest::newRow("gps 13") << 13 << 13 << QStringLiteral("GPS") << true;
    QTest::newRow("gps 16") << 16 << 16 << QStringLiteral("GPS") << true;
    QTest::newRow("gps 29") << 29 << 29 << QStringLiteral("GPS") << true;
    // Built from QChar 0x00BA so that the comparison in names(), which reads name() as Latin-1,
    // matches the single byte 0xBA in the table.
    QTest::newRow("celsius") << 4 << 4 << QString(QChar(0x00BA)) + QLatin1Char('C') << true;
    QTest::newRow("fahrenheit") << 5 << 5 << QString(QChar(0x00BA)) + QLatin1Char('F') << true;
    QTest::newRow("deg is plain") << 3 << 3 << QStringLiteral("deg") << true;
    QTest::newRow("last") << 51 << 51 << QStringLiteral("TT") << true;
    QTest::newRow("52") << 52 << 0 << QString() << false;
    QTest::newRow("255") << 255 << 0 << QString() << false;
    QTest::newRow("-1") << -1 << 0 << QString() << false;
    QTest::newRow("int min") << std::numeric_limits<int>::min() << 0 << QString() << false;
}

void tst_Unit::names()
{
    QFETCH(int, code);
    QFETCH(int, heldCode);
    QFETCH(QString, text);
    QFETCH(bool, valid);

    const Unit unit(code);
    QCOMPARE(unit.code(), heldCode);
    // Checked apart from the text, because an empty QString alone cannot tell a null pointer from
    // an empty name.
    QVERIFY(unit.name() != nullptr);
    QCOMPARE(QString::fromLatin1(unit.name()), text);
    QCOMPARE(Unit::isValid(code), valid);
}

void tst_Unit::convert_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("expected");

    // Traces of the arithmetic: 293.15 K minus 273.15 gives 20 degrees C, and 273.15 K times 1.8
    // minus 459.67 gives 32 degrees F. Knots and km/h divide by the factors written here, so 1.0
    // gives their reciprocals.
    QTest::newRow("kelvin to celsius") << 293.15 << 4 << 20.0;
    QTest::newRow("kelvin to fahrenheit") << 273.15 << 5 << 273.15 * 1.8 - 459.67;
    QTest::newRow("metres to nautical miles") << 1852.0 << 22 << 1.0;
    QTest::newRow("fraction to percent") << 0.5 << 24 << 50.0;
    QTest::newRow("relative percent") << 0.25 << 25 << 25.0;
    QTest::newRow("deg/min divides") << 120.0 << 39 << 2.0;
    QTest::newRow("knots by listed factor") << 1.0 << 12 << 1.0 / 0.51444444;
    QTest::newRow("km/h by listed factor") << 1.0 << 45 << 1.0 / 0.27777778;
    QTest::newRow("pascal to bar") << 100000.0 << 2 << 1.0;
    QTest::newRow("pascal to mbar") << 101300.0 << 18 << 1013.0;
    QTest::newRow("pascal to mmHg") << 133.322368 << 20 << 1.0;
    QTest::newRow("pascal to psi") << 6894.75729 << 27 << 1.0;
    QTest::newRow("metres to feet") << 0.3048 << 6 << 1.0;
    QTest::newRow("seconds to hours") << 7200.0 << 10 << 2.0;
    QTest::newRow("newton to kg") << 9.80665 << 11 << 1.0;
    QTest::newRow("newton to tonnes") << 9806.65 << 42 << 1.0;
    QTest::newRow("litres per hour") << 1000.0 << 14 << 1.0;
    QTest::newRow("gallons per hour") << 3.78541178 << 8 << 1.0;
    QTest::newRow("metres to km") << 2500.0 << 44 << 2.5;
    QTest::newRow("litres") << 3000.0 << 48 << 3.0;
    // Codes without a conversion, including 0, 3 and the out-of-range 200, return the value
    // exactly as given.
    QTest::newRow("code 49 untouched") << 12.34 << 49 << 12.34;
    QTest::newRow("code 51 untouched") << 12.34 << 51 << 12.34;
    QTest::newRow("code 200 untouched") << 12.34 << 200 << 12.34;
    QTest::newRow("code 0 untouched") << -7.5 << 0 << -7.5;
    QTest::newRow("deg untouched") << 359.9 << 3 << 359.9;
}

void tst_Unit::convert()
{
    QFETCH(double, value);
    QFETCH(int, code);
    QFETCH(double, expected);
    // QCOMPARE on doubles is fuzzy, so rows such as 101300 Pa to 1013 mbar pass despite rounding.
    // The code is narrowed to uint8_t, and every row fits in it.
    QCOMPARE(convertUnit(value, static_cast<std::uint8_t>(code)), expected);
}

void tst_Unit::nonFinitePassThrough()
{
    const double inf = std::numeric_limits<double>::infinity();
    // Checked with std::isnan because NaN never compares equal to itself. The conversions for
    // codes 12 and 5 leave it NaN.
    QVERIFY(std::isnan(convertUnit(std::nan(""), 12)));
    QVERIFY(std::isnan(convertUnit(std::nan(""), 5)));
    // Infinities pass through the Celsius offset and the percent multiply with their sign kept.
    QCOMPARE(convertUnit(inf, 4), inf);
    QCOMPARE(convertUnit(-inf, 24), -inf);
}

QTEST_APPLESS_MAIN(tst_Unit)
#include "tst_unit.moc"
