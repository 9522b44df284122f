/*
 * Renders a SevenSegment element in an offscreen host and checks the colours of single pixels of
 * its digit for each background mode, status and configured colour. One 400 x 200 host serves
 * every row. Each tint row builds a fresh client and element, places it with ValueID 112 and feeds
 * one value with its status. It then waits until the first expected lit point takes the tint and
 * checks all lit and dark points on one grabbed image, within a tolerance of 24.
 */
#include "backgroundmode.h"
#include "elementfixture.h"
#include "sevensegment.h"
#include "smalldataclient.h"

#include <QTest>

#include <memory>

using namespace ElementFixture;

// The digits are tinted by a graphical effect, which needs OpenGL: this test
// runs under Xvfb with Mesa.
class tst_SevenSegmentPixels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void tint_data();
    void tint();

private:
    std::unique_ptr<ElementHost> m_host;
    std::unique_ptr<smallDataClient> m_client;
    std::unique_ptr<SevenSegment> m_digits;
};

namespace {

// A single digit in a 400 x 200 element: 178.2 high (0.9 of the 198 inside
// the border), 133.65 wide, from (1, 10.9). Segment drawings are 300 x 400.
QPoint digitPixel(double x, double y)
{
    // This is 0.4455 pixels per drawing unit, so the 400-unit drawing height becomes 178.2 pixels.
    const double scale = 0.9 * 198 / 400;
    // The digit starts 1 pixel in and, vertically, a further (198 - 178.2) / 2 = 9.9 down. For
    // segment A at (150, 42) this gives int(67.8) = 67 and int(29.6) = 29.
    return QPoint(int(1 + x * scale), int(1 + (198 - 0.9 * 198) / 2 + y * scale));
}

// These are computed once from drawing coordinates. Segment G at (150, 200) falls on pixel (67,
// 100), and the upper hole lies between segments, where only the background should show.
const QPoint segmentA = digitPixel(150, 42);
const QPoint segmentB = digitPixel(238, 121);
const QPoint segmentG = digitPixel(150, 200);
const QPoint upperHole = digitPixel(150, 121);

} // namespace

void tst_SevenSegmentPixels::initTestCase()
{
    m_host = std::make_unique<ElementHost>(QSize(400, 200));
    QVERIFY(m_host->root());
    QVERIFY(m_host->exposed());
}

void tst_SevenSegmentPixels::cleanup()
{
    // The element was built on the client's raw pointer, so it is destroyed first.
    m_digits.reset();
    m_client.reset();
}

void tst_SevenSegmentPixels::tint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("lit");
    QTest::addColumn<QList<QPoint>>("litAt");
    QTest::addColumn<QList<QPoint>>("darkAt");

    const QVariantMap lime {{QStringLiteral("Color"), QStringLiteral("lime")}};
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    QTest::newRow("8 in lime by night")
        << "8" << lime << int(Night) << 1 << black << QColor(0, 255, 0)
        << QList<QPoint> {segmentA, segmentB, segmentG} << QList<QPoint> {upperHole};
    QTest::newRow("1 lights B only") << "1" << lime << int(Night) << 1 << black << QColor(0, 255, 0)
                                     << QList<QPoint> {segmentB} << QList<QPoint> {segmentA, segmentG};
    QTest::newRow("no data lights the middle bar")
        << "" << lime << int(Night) << 0 << black << QColor(0, 255, 0) << QList<QPoint> {}
        << QList<QPoint> {};
    QTest::newRow("lime adapted by day") << "8" << lime << int(Day) << 1 << white << QColor(0, 200, 0)
                                         << QList<QPoint> {segmentA, segmentG} << QList<QPoint> {upperHole};
    QTest::newRow("no colour by day shows black") << "8" << QVariantMap() << int(Day) << 1 << white << black
                                                  << QList<QPoint> {segmentA} << QList<QPoint> {upperHole};
    QTest::newRow("no colour by night shows white")
        << "8" << QVariantMap() << int(Night) << 1 << black << white << QList<QPoint> {segmentA}
        << QList<QPoint> {upperHole};
    // Status 3 fills the background dark red while the digits keep their lime tint.
    QTest::newRow("alarm fill by night")
        << "8" << lime << int(Night) << 3 << QColor(0x99, 0, 0) << QColor(0, 255, 0)
        << QList<QPoint> {segmentA} << QList<QPoint> {upperHole};
    // Monochrome day ignores the configured lime and draws black on white.
    QTest::newRow("monochrome day") << "8" << lime << int(MonoDay) << 3 << white << black
                                    << QList<QPoint> {segmentG} << QList<QPoint> {upperHole};
}

void tst_SevenSegmentPixels::tint()
{
    QFETCH(QString, text);
    QFETCH(QVariantMap, config);
    QFETCH(int, mode);
    QFETCH(int, status);
    QFETCH(QColor, background);
    QFETCH(QColor, lit);
    QFETCH(QList<QPoint>, litAt);
    QFETCH(QList<QPoint>, darkAt);

    m_client = std::make_unique<smallDataClient>();
    m_digits = std::make_unique<SevenSegment>(m_client.get());
    // Every row gets a data id, so the element has a request to feed.
    config.insert(QStringLiteral("ValueID"), 112);
    QVERIFY(m_host->place(*m_digits, config, QSize(400, 200), mode));
    // Light schemes clear to white and dark ones to black, matching the background column of those
    // rows.
    m_host->setClearColor((mode & LightSchemeBit) ? Qt::white : Qt::black);
    const double value = text.isEmpty() ? 0.0 : text.toDouble();
    feed(*m_client, m_digits->request(), value, status);
    // The no-data row lists no points, so its one lit point is set here to the middle bar's column
    // at row 99; this gives litAt.first() below a point to read.
    if (text.isEmpty())
        litAt = {QPoint(digitPixel(150, 200).x(), 99)};

    // Centres of the segments: the tint; between them: the background.
    QTRY_VERIFY2(near(m_host->grab().pixelColor(litAt.first()), lit, 24),
                 qPrintable(m_host->grab().pixelColor(litAt.first()).name()));
    // Drawing is asynchronous, so the wait above polls the first point until it matches.
    // Afterwards one grab serves every check, so all of them read the same frame.
    const QImage image = m_host->grab();
    for (const QPoint &at : litAt)
        QVERIFY2(near(image.pixelColor(at), lit, 24), qPrintable(image.pixelColor(at).name()));
    for (const QPoint &at : darkAt)
        QVERIFY2(near(image.pixelColor(at), background, 24), qPrintable(image.pixelColor(at).name()));
}

QTEST_MAIN(tst_SevenSegmentPixels)
#include "tst_sevensegment_pixels.moc"
