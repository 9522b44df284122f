/*
 * Checks the display helpers that format values and adapt colours and screen sizes: value
 * formatting by a config map of Type, LeadingDigits and TrailingDigits, rounding without negative
 * zero, fixed-point formatting, night and day colour adaptation, screen model sizes, fit scaling
 * and model matching, and the environment set for distance-field fonts. Each pair of _data and
 * test slots runs one helper per row and compares its result exactly. Colours are compared as ARGB
 * hex names, so alpha counts too. No application object is created.
 */
#include "displayhelpers.h"

#include <QTest>

#include <cmath>

class tst_DisplayHelpers : public QObject
{
    Q_OBJECT
private slots:
    void formatByValueConfig_data();
    void formatByValueConfig();
    void roundValueNeverNegativeZero();
    void formatFixed_data();
    void formatFixed();
    void adaptColor_data();
    void adaptColor();
    void adaptColorKeepsAlphaWhenUnchanged();
    void screenModelSize_data();
    void screenModelSize();
    void fitScale_data();
    void fitScale();
    void nearestScreenModel_data();
    void nearestScreenModel();
    void distanceFieldEnvironment();
};

void tst_DisplayHelpers::formatByValueConfig_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QString>("text");

    // Builds the value config with the three keys spelled as the helper reads them.
    auto cfg = [](int type, int leading, int trailing) {
        return QVariantMap {{QStringLiteral("Type"), type},
                            {QStringLiteral("LeadingDigits"), leading},
                            {QStringLiteral("TrailingDigits"), trailing}};
    };
    // Angles in [0, 360): folding runs after rounding.
    QTest::newRow("kind 3 rounds up to 360") << 359.96 << cfg(3, 0, 1) << "0.0";
    // -0.04 rounds to -0.0, which is printed as 0.0 without a minus.
    QTest::newRow("kind 3 tiny negative") << -0.04 << cfg(3, 0, 1) << "0.0";
    QTest::newRow("kind 3 negative") << -10.0 << cfg(3, 0, 1) << "350.0";
    QTest::newRow("kind 3 just below 360") << 359.94 << cfg(3, 0, 1) << "359.9";
    // Signed angles in [-180, 180].
    QTest::newRow("kind 4 180.04") << 180.04 << cfg(4, 0, 1) << "180.0";
    // 180.06 rounds to 180.1, which is above 180 and folds by 360 to -179.9, while 180.04 rounds
    // to 180.0 and stays.
    QTest::newRow("kind 4 180.06") << 180.06 << cfg(4, 0, 1) << "-179.9";
    QTest::newRow("kind 4 -180.04") << -180.04 << cfg(4, 0, 1) << "-180.0";
    QTest::newRow("kind 4 190") << 190.0 << cfg(4, 0, 1) << "-170.0";
    // -190 gains 360 and becomes 170.
    QTest::newRow("kind 4 -190") << -190.0 << cfg(4, 0, 1) << "170.0";
    // Halves away from zero.
    QTest::newRow("kind 0 2.5") << 2.5 << cfg(0, 0, 0) << "3";
    QTest::newRow("kind 0 -2.5") << -2.5 << cfg(0, 0, 0) << "-3";
    // -0.4 rounds to zero, and the text has no minus sign.
    QTest::newRow("kind 0 -0.4 no minus") << -0.4 << cfg(0, 0, 0) << "0";
    QTest::newRow("other kinds are not folded") << 400.0 << cfg(0, 0, 0) << "400";
    // Padding.
    QTest::newRow("leading 3") << 5.2 << cfg(0, 3, 1) << "005.2";
    // Leading digits pad the whole part after the sign; 1234.5 already has more than three and
    // keeps them all.
    QTest::newRow("leading 3 negative") << -5.2 << cfg(0, 3, 1) << "-005.2";
    QTest::newRow("leading 3 longer") << 1234.5 << cfg(0, 3, 1) << "1234.5";
    QTest::newRow("leading 2 no decimals") << 7.0 << cfg(3, 2, 0) << "07";
    QTest::newRow("two decimals") << 3.14159 << cfg(0, 0, 2) << "3.14";
    // An empty config prints no decimals and no padding: 12.7 becomes 13.
    QTest::newRow("empty config") << 12.7 << QVariantMap() << "13";
    // A digit count given as the string "1" is still read as a number: 1.26 becomes 1.3.
    QTest::newRow("keys as text") << 1.26
                                  << QVariantMap {{QStringLiteral("TrailingDigits"), QStringLiteral("1")}}
                                  << "1.3";
}

void tst_DisplayHelpers::formatByValueConfig()
{
    QFETCH(double, value);
    QFETCH(QVariantMap, config);
    QFETCH(QString, text);
    // The leading :: calls the free function rather than this slot of the same name.
    QCOMPARE(::formatByValueConfig(value, config), text);
}

void tst_DisplayHelpers::roundValueNeverNegativeZero()
{
    for (int kind : {0, 3, 4}) {
        // -0.0001 to two decimals rounds to -0.00 for each kind; a value compare alone does not
        // tell -0.0 from 0.0, so signbit checks the sign.
        const double r = roundValue(-0.0001, kind, 2);
        QCOMPARE(r, 0.0);
        QVERIFY2(!std::signbit(r), qPrintable(QStringLiteral("kind %1").arg(kind)));
    }
    QCOMPARE(roundValue(2.5, 0, 0), 3.0);
    QCOMPARE(roundValue(-2.5, 0, 0), -3.0);
}

void tst_DisplayHelpers::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("no padding") << 5.25 << 0 << 2 << "5.25";
    QTest::newRow("pad after sign") << -5.0 << 3 << 0 << "-005";
    // No group separators: a million prints as plain digits.
    QTest::newRow("large, no group separators") << 1234567.0 << 0 << 1 << "1234567.0";
    // A decimals count of -1 acts as 0, so 5.4 gives 05 with two leading digits.
    QTest::newRow("negative decimals count as none") << 5.4 << 2 << -1 << "05";
}

void tst_DisplayHelpers::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, leading);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(::formatFixed(value, leading, decimals), text);
}

void tst_DisplayHelpers::adaptColor_data()
{
    QTest::addColumn<bool>("night");
    QTest::addColumn<QColor>("in");
    QTest::addColumn<QColor>("out");
    // At night black and near black turn white.
    QTest::newRow("night black") << true << QColor(0, 0, 0) << QColor(255, 255, 255);
    QTest::newRow("night near black") << true << QColor(10, 5, 5) << QColor(255, 255, 255);
    // Dark colours are lifted so their largest channel reaches 115 with the ratios kept: (50, 20,
    // 0) is scaled by 2.3 to (115, 46, 0), and (0, 0, 100) by 1.15 to (0, 0, 115).
    QTest::newRow("night dark blue") << true << QColor(0, 0, 100) << QColor(0, 0, 115);
    QTest::newRow("night dark mix") << true << QColor(50, 20, 0) << QColor(115, 46, 0);
    // Colours already bright enough, such as (200, 10, 10), come back unchanged.
    QTest::newRow("night bright red") << true << QColor(200, 10, 10) << QColor(200, 10, 10);
    QTest::newRow("night red") << true << QColor(255, 0, 0) << QColor(255, 0, 0);
    // By day white turns black, and bright colours come down until the largest channel is 200:
    // (250, 250, 0) becomes (200, 200, 0) and (255, 0, 0) becomes (200, 0, 0); mid grey stays.
    QTest::newRow("day white") << false << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("day yellow") << false << QColor(250, 250, 0) << QColor(200, 200, 0);
    QTest::newRow("day grey") << false << QColor(100, 100, 100) << QColor(100, 100, 100);
    QTest::newRow("day red") << false << QColor(255, 0, 0) << QColor(200, 0, 0);
}

void tst_DisplayHelpers::adaptColor()
{
    QFETCH(bool, night);
    QFETCH(QColor, in);
    QFETCH(QColor, out);
    const QColor result = night ? adaptColorNight(in) : adaptColorDay(in);
    QCOMPARE(result.name(QColor::HexArgb), out.name(QColor::HexArgb));
}

void tst_DisplayHelpers::adaptColorKeepsAlphaWhenUnchanged()
{
    const QColor translucent(200, 10, 10, 128);
    // The unchanged bright red keeps alpha 128.
    QCOMPARE(adaptColorNight(translucent).alpha(), 128);
    // A changed colour comes back opaque.
    QCOMPARE(adaptColorNight(QColor(0, 0, 100, 128)).alpha(), 255);
    QCOMPARE(adaptColorDay(QColor(250, 250, 0, 128)).alpha(), 255);
}

void tst_DisplayHelpers::screenModelSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // The bare model name and its L form give landscape; the P form swaps width and height.
    QTest::newRow("KR508") << "KR508" << QSize(1024, 768);
    QTest::newRow("KR508L") << "KR508L" << QSize(1024, 768);
    QTest::newRow("KR508P") << "KR508P" << QSize(768, 1024);
    QTest::newRow("ZA36L") << "ZA36L" << QSize(1280, 800);
    QTest::newRow("ZA36P") << "ZA36P" << QSize(800, 1280);
    // Names match case-sensitively; anything unknown, an empty name included, gives the default
    // QSize of -1 by -1.
    QTest::newRow("letter case counts") << "kr508L" << QSize(-1, -1);
    QTest::newRow("unknown L") << "XY1L" << QSize(-1, -1);
    QTest::newRow("unknown P") << "XY1P" << QSize(-1, -1);
    QTest::newRow("empty") << "" << QSize(-1, -1);
}

void tst_DisplayHelpers::screenModelSize()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QCOMPARE(::screenModelSize(name), size);
}

void tst_DisplayHelpers::fitScale_data()
{
    QTest::addColumn<QSize>("a");
    QTest::addColumn<QSize>("b");
    QTest::addColumn<double>("scale");
    // The scale is the smaller of a's width and height each divided by b's: 2048/1024 = 2 and
    // 768/768 = 1 give 1.0.
    QTest::newRow("height limits") << QSize(2048, 768) << QSize(1024, 768) << 1.0;
    QTest::newRow("width limits") << QSize(512, 768) << QSize(1024, 768) << 0.5;
    // Division is in floating point: 1/2 = 0.5 is smaller than 3/2 = 1.5.
    QTest::newRow("floating point") << QSize(1, 3) << QSize(2, 2) << 0.5;
    // A zero side of b is left out and only the other ratio counts, 300/100 = 3.0; with no usable
    // side at all, empty or invalid, the scale is 1.0.
    QTest::newRow("zero height of b") << QSize(300, 300) << QSize(100, 0) << 3.0;
    QTest::newRow("zero width of b") << QSize(300, 300) << QSize(0, 150) << 2.0;
    QTest::newRow("empty b") << QSize(300, 300) << QSize(0, 0) << 1.0;
    QTest::newRow("invalid b") << QSize(300, 300) << QSize(-1, -1) << 1.0;
}

void tst_DisplayHelpers::fitScale()
{
    QFETCH(QSize, a);
    QFETCH(QSize, b);
    QFETCH(double, scale);
    QCOMPARE(::fitScale(a, b), scale);
}

void tst_DisplayHelpers::nearestScreenModel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("model");
    // The model name comes back without the L or P suffix, so 800x600 and 600x800 both give KR508.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << "ZA36";
    QTest::newRow("800x600") << QSize(800, 600) << "KR508";
    QTest::newRow("600x800") << QSize(600, 800) << "KR508";
    QTest::newRow("1280x800") << QSize(1280, 800) << "ZA36";
    QTest::newRow("square") << QSize(500, 500) << "KR508";
    // A size with a zero side matches no model and gives an empty string.
    QTest::newRow("zero height") << QSize(1024, 0) << "";
    QTest::newRow("zero width") << QSize(0, 768) << "";
    QTest::newRow("empty") << QSize(0, 0) << "";
}

void tst_DisplayHelpers::nearestScreenModel()
{
    QFETCH(QSize, size);
    QFETCH(QString, model);
    QCOMPARE(::nearestScreenModel(size), model);
}

void tst_DisplayHelpers::distanceFieldEnvironment()
{
    // The three variables are read back from the process environment with qgetenv and compared as
    // exact byte strings.
    setDistanceFieldFontEnv();
    QCOMPARE(qgetenv("QT_DISTANCEFIELD_DEFAULT_BASEFONTSIZE"), QByteArray("80"));
    QCOMPARE(qgetenv("QT_DISTANCEFIELD_DEFAULT_SCALE"), QByteArray("10"));
    QCOMPARE(qgetenv("QT_DISTANCEFIELD_DEFAULT_RADIUS"), QByteArray("60"));
    // makeSize takes the width first and the height second.
    QCOMPARE(makeSize(3, 4), QSize(3, 4));
}

QTEST_APPLESS_MAIN(tst_DisplayHelpers)
#include "tst_displayhelpers.moc"
