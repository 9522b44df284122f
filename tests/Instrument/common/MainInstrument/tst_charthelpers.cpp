/*
 * Checks the chart helpers row by row with Qt's data-driven tests: text size from a chart's width
 * and height, the shown timespan and its label, how many samples a chart takes and how far apart,
 * the AngleUnwrapper that keeps an angle continuous, folding of angle statistics by type, and
 * turning a reply QVariant into a number. Each _data function fills a table whose row names appear
 * in failure reports, and the matching slot fetches one row at a time with QFETCH and compares one
 * call against it. No application object is made, since none of these helpers is given a window or
 * widget.
 */
#include "angleunwrapper.h"
#include "charthelpers.h"

#include <QTest>

#include <cmath>

class tst_ChartHelpers : public QObject
{
    Q_OBJECT
private slots:
    void textSize_data();
    void textSize();
    void span_data();
    void span();
    void sampling_data();
    void sampling();
    void unwrap_data();
    void unwrap();
    void fold_data();
    void fold();
    void replyNumbers();
};

void tst_ChartHelpers::textSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");

    QTest::newRow("100 wide") << 100 << 100 << 5; // 0.055
    QTest::newRow("128 wide") << 128 << 600 << 7;
    QTest::newRow("200 x 256") << 200 << 256 << 10; // 0.05
    // 200x256 gives 10 while 200x255 gives 8, so these rows pin a step in the result between
    // heights 255 and 256 at the same width.
    QTest::newRow("200 x 255") << 200 << 255 << 8; // 0.04
    QTest::newRow("300 x 200") << 300 << 200 << 10; // 0.035
    QTest::newRow("300 x 300") << 300 << 300 << 12; // 0.04
    QTest::newRow("512 x 256") << 512 << 256 << 20;
    QTest::newRow("1024 x 401") << 1024 << 401 << 35; // 0.035
    QTest::newRow("1024 x 300") << 1024 << 300 << 25; // 0.025
    // Zero and tiny sizes still give 1, never 0.
    QTest::newRow("no size") << 0 << 0 << 1;
    QTest::newRow("10 wide") << 10 << 10 << 1;
}

void tst_ChartHelpers::textSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, size);
    QCOMPARE(chartTextSize(width, height), size);
}

void tst_ChartHelpers::span_data()
{
    QTest::addColumn<int>("timespan");
    QTest::addColumn<int>("span");
    QTest::addColumn<QString>("text");

    // Any timespan up to 10000 ms, zero and negative included, falls back to 30000 ms and "30s";
    // from 10001 on the value passes through unchanged.
    QTest::newRow("missing") << 0 << 30000 << "30s";
    QTest::newRow("negative") << -60000 << 30000 << "30s";
    QTest::newRow("5000") << 5000 << 30000 << "30s";
    QTest::newRow("10000") << 10000 << 30000 << "30s";
    QTest::newRow("10001") << 10001 << 10001 << "10s";
    QTest::newRow("59999") << 59999 << 59999 << "59s";
    QTest::newRow("60000") << 60000 << 60000 << "1min";
    // The labels truncate rather than round: 90000 ms is "1min" and 3599999 ms is "59min", and
    // from 3600000 the unit is "hours" even for one.
    QTest::newRow("90000") << 90000 << 90000 << "1min";
    QTest::newRow("3599999") << 3599999 << 3599999 << "59min";
    QTest::newRow("3600000") << 3600000 << 3600000 << "1hours";
    QTest::newRow("7200000") << 7200000 << 7200000 << "2hours";
    QTest::newRow("21600000") << 21600000 << 21600000 << "6hours";
}

void tst_ChartHelpers::span()
{
    QFETCH(int, timespan);
    QFETCH(int, span);
    QFETCH(QString, text);
    QCOMPARE(chartTimespan(timespan), span);
    QCOMPARE(chartSpanText(timespan), text);
}

void tst_ChartHelpers::sampling_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("timespan");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("interval");

    // In every row the interval is the timespan divided by the count, truncated: 60000 / 600 =
    // 100, 21600000 / 1536 = 14062.5 which becomes 14062, and 30000 / 284 = 105.6 which becomes
    // 105.
    QTest::newRow("400, 1min") << 400 << 60000 << 600 << 100;
    // 384 points would need 78 ms: 1.35 (345, 86 ms), 1.215 (311, 96 ms),
    // then 1.0935: 279 every 107 ms.
    QTest::newRow("256, 30s") << 256 << 30000 << 279 << 107;
    // Here the count stays at 1.5 times the length, 384 for 256 pixels, and 3600000 / 384 gives
    // 9375 ms.
    QTest::newRow("256, 1h") << 256 << 3600000 << 384 << 9375;
    QTest::newRow("1024, 6h") << 1024 << 21600000 << 1536 << 14062;
    QTest::newRow("1024, 30s") << 1024 << 30000 << 284 << 105; // factor 1.5 * 0.9^16
    QTest::newRow("one pixel") << 1 << 30000 << 1 << 30000;
    // No size: one sample over the whole span, never a division by zero.
    QTest::newRow("no size") << 0 << 30000 << 1 << 30000;
    // A negative length is treated like zero.
    QTest::newRow("negative size") << -5 << 60000 << 1 << 60000;
}

void tst_ChartHelpers::sampling()
{
    QFETCH(int, length);
    QFETCH(int, timespan);
    QFETCH(int, count);
    QFETCH(int, interval);
    const ChartSampling result = chartSampling(length, timespan);
    QCOMPARE(result.count, count);
    QCOMPARE(result.interval, interval);
}

void tst_ChartHelpers::unwrap_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<QVector<double>>("stored");

    // A step of more than 180 degrees between raw values counts as a turn through north, so 350
    // then 10 is stored as 370, a step of +20 rather than -340.
    QTest::newRow("across north") << true << QVector<double> {350, 10} << QVector<double> {350, 370};
    QTest::newRow("back again") << true << QVector<double> {350, 10, 340} << QVector<double> {350, 370, 340};
    // Turns add up: every step here is +120, and the two that cross north each add 360 to the
    // offset, so the final 60 is stored as 780.
    QTest::newRow("two turns") << true << QVector<double> {300, 60, 180, 300, 60}
                               << QVector<double> {300, 420, 540, 660, 780};
    QTest::newRow("anticlockwise") << true << QVector<double> {10, 350} << QVector<double> {10, -10};
    // Signed input works the same way: 170 to -170 is a raw step of -340, so 360 is added and the
    // stored value is 190.
    QTest::newRow("signed angles") << true << QVector<double> {170, -170} << QVector<double> {170, 190};
    // The rule needs a step strictly greater than 180, so 0 to 180 and back is stored raw.
    QTest::newRow("exactly 180 is no turn")
        << true << QVector<double> {0, 180, 0} << QVector<double> {0, 180, 0};
    // With the switch off the raw values come back unchanged, yet the slot still expects lastRaw
    // to follow them.
    QTest::newRow("off") << false << QVector<double> {350, 10} << QVector<double> {350, 10};
}

void tst_ChartHelpers::unwrap()
{
    QFETCH(bool, enabled);
    QFETCH(QVector<double>, values);
    QFETCH(QVector<double>, stored);

    AngleUnwrapper unwrapper;
    // A new unwrapper has no previous raw value, marked by NaN.
    QVERIFY(std::isnan(unwrapper.lastRaw()));
    QVector<double> result;
    for (const double value : values)
        result.append(unwrapper.unwrap(value, enabled));
    QCOMPARE(result, stored);
    QCOMPARE(unwrapper.lastRaw(), values.last());

    // After reset the offset is 0 and lastRaw is NaN again, so the next value, with nothing to
    // compare against, comes back as it is.
    unwrapper.reset();
    QCOMPARE(unwrapper.offset(), 0.0);
    QVERIFY(std::isnan(unwrapper.lastRaw()));
    QCOMPARE(unwrapper.unwrap(values.last(), enabled), values.last());
}

void tst_ChartHelpers::fold_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("shown");

    // Type 3 folds into [0, 360): 360 becomes 0, and -730 becomes 350 after adding 360 three
    // times.
    QTest::newRow("3: 370") << 3 << 370.0 << 10.0;
    QTest::newRow("3: 360") << 3 << 360.0 << 0.0;
    QTest::newRow("3: -10") << 3 << -10.0 << 350.0;
    QTest::newRow("3: -730") << 3 << -730.0 << 350.0;
    // Type 4 folds into (-180, 180]: 180 stays, -180 becomes 180, and 190 becomes -170.
    QTest::newRow("4: 190") << 4 << 190.0 << -170.0;
    QTest::newRow("4: 180") << 4 << 180.0 << 180.0;
    QTest::newRow("4: -180") << 4 << -180.0 << 180.0;
    QTest::newRow("4: -90") << 4 << -90.0 << -90.0;
    // Other types, here 1 and 5, return the value unfolded.
    QTest::newRow("1: 370") << 1 << 370.0 << 370.0;
    QTest::newRow("5: -10") << 5 << -10.0 << -10.0;
}

void tst_ChartHelpers::fold()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(double, shown);
    QCOMPARE(foldStatistic(value, type), shown);
}

void tst_ChartHelpers::replyNumbers()
{
    // Numeric variants of any width become doubles; a string, even one holding a number, an
    // invalid QVariant and a NaN all give NaN.
    QCOMPARE(chartNumber(QVariant(12.5)), 12.5);
    QCOMPARE(chartNumber(QVariant(42)), 42.0);
    QCOMPARE(chartNumber(QVariant(qint64(-7))), -7.0);
    QVERIFY(std::isnan(chartNumber(QVariant(QStringLiteral("12.5")))));
    QVERIFY(std::isnan(chartNumber(QVariant())));
    QVERIFY(std::isnan(chartNumber(QVariant(qQNaN()))));
}

QTEST_APPLESS_MAIN(tst_ChartHelpers)
#include "tst_charthelpers.moc"
