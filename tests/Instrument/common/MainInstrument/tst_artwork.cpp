/*
 * Checks that two rasterised PNG resources load at their expected sizes, red near the left edge
 * and blue near the right, and that both bundled dashboard fonts open and are not near-empty.
 */
#include <QImage>
#include <QTest>

// The build rasterises the project's SVG drawings into the resources.
class tst_Artwork : public QObject
{
    Q_OBJECT
private slots:
    void rasterised_data();
    void rasterised();
    void dashboardFonts();
};

void tst_Artwork::rasterised_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::newRow("given size") << ":/artwork/swatch.png" << QSize(40, 20);
    // The image under sized/ must come out at 10x10 and not at a size set elsewhere.
    QTest::newRow("drawing's own size") << ":/artwork/sized/swatch.png" << QSize(10, 10);
}

void tst_Artwork::rasterised()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    const QImage image(file);
    QVERIFY2(!image.isNull(), qPrintable(file));
    QCOMPARE(image.size(), size);
    // Samples one pixel in from each side on the middle row, clear of edge blending; for 40x20
    // that is (1, 10) and (38, 10).
    QCOMPARE(image.pixelColor(1, size.height() / 2), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(size.width() - 2, size.height() / 2), QColor(0, 0, 255));
}

void tst_Artwork::dashboardFonts()
{
    // Registers the named font resource before its files are opened.
    Q_INIT_RESOURCE(maininstrument_fonts);
    for (const char *font : {":/fonts/DejaVuSans.ttf", ":/fonts/DejaVuSans-Bold.ttf"}) {
        QFile file(QString::fromLatin1(font));
        QVERIFY2(file.open(QIODevice::ReadOnly), font);
        // The size floor catches a file that opens but is empty or cut short.
        QVERIFY(file.size() > 100000);
    }
}

QTEST_APPLESS_MAIN(tst_Artwork)
#include "tst_artwork.moc"
