#include "elementfactory.h"
#include "polarplot.h"

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <QTest>

#include <memory>

namespace {

const QColor trueWind(100, 100, 255);
const QColor apparentWind(255, 50, 50);
const QColor optimalWind(50, 204, 50);

// A plot whose ticks the test drives itself.
std::unique_ptr<PolarPlot> makePlot(int size)
{
    auto plot = std::make_unique<PolarPlot>();
    plot->findChild<QTimer *>()->stop();
    plot->setSize(QSizeF(size, size));
    return plot;
}

QImage render(PolarPlot &plot)
{
    QImage image(plot.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    plot.paint(&painter);
    return image;
}

// Antialiased edges blend a little; the inside of a line keeps its colour.
bool shows(const QImage &image, int x, int y, const QColor &colour)
{
    const QColor pixel = image.pixelColor(x, y);
    return image.rect().contains(x, y) && pixel.alpha() >= 240 && std::abs(pixel.red() - colour.red()) <= 16
        && std::abs(pixel.green() - colour.green()) <= 16 && std::abs(pixel.blue() - colour.blue()) <= 16;
}

bool blank(const QImage &image, int x, int y)
{
    return !image.rect().contains(x, y) || image.pixelColor(x, y).alpha() < 32;
}

void ticks(PolarPlot &plot, int count)
{
    for (int i = 0; i < count; ++i)
        plot.tick();
}

} // namespace

class tst_PolarPlot : public QObject
{
    Q_OBJECT
private slots:
    void tickTimer();
    void recording();
    void trailCaps();
    void fullTrail_data();
    void fullTrail();
    void shortTrails();
    void coloursAndOrder();
    void switchingOffPauses();
    void createdFromQml();
};

void tst_PolarPlot::tickTimer()
{
    PolarPlot plot;
    auto *timer = plot.findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 200);
    // Nothing is switched on before the face's bindings say so.
    QCOMPARE(plot.awaOn() || plot.twaOn() || plot.optOn(), false);
    plot.setAwaOn(true);
    plot.setAwaHist(30.0);
    QTRY_COMPARE_WITH_TIMEOUT(plot.trailLength(PolarPlot::ApparentWind), 2, 2000);
}

void tst_PolarPlot::recording()
{
    auto plot = makePlot(200);
    plot->setTwaOn(true);
    plot->setAwaOn(true);
    plot->setOptOn(false);
    plot->setTwaHist(0.0); // exactly 0 is never recorded
    plot->setAwaHist(-40.0);
    plot->setOptHist(50.0); // switched off
    ticks(*plot, 5);
    QCOMPARE(plot->trailLength(PolarPlot::TrueWind), 0);
    QCOMPARE(plot->trailLength(PolarPlot::ApparentWind), 5);
    QCOMPARE(plot->trailLength(PolarPlot::OptimalWind), 0);

    plot->setTwaHist(0.001);
    plot->setAwaHist(qQNaN()); // a value that cannot be drawn is skipped
    plot->tick();
    QCOMPARE(plot->trailLength(PolarPlot::TrueWind), 1);
    QCOMPARE(plot->trailLength(PolarPlot::ApparentWind), 5);

    // A trail of zeros draws nothing.
    auto zeros = makePlot(200);
    zeros->setTwaOn(true);
    ticks(*zeros, 20);
    QCOMPARE(zeros->trailLength(PolarPlot::TrueWind), 0);
    const QImage image = render(*zeros);
    QImage empty(image.size(), image.format());
    empty.fill(Qt::transparent);
    QCOMPARE(image, empty);
}

void tst_PolarPlot::trailCaps()
{
    auto plot = makePlot(200);
    plot->setTwaOn(true);
    plot->setAwaOn(true);
    plot->setOptOn(true);
    plot->setTwaHist(10.0);
    plot->setAwaHist(20.0);
    plot->setOptHist(30.0);
    ticks(*plot, 299);
    QCOMPARE(plot->trailLength(PolarPlot::TrueWind), 299);
    ticks(*plot, 2);
    QCOMPARE(plot->trailLength(PolarPlot::TrueWind), 300);
    ticks(*plot, 50);
    QCOMPARE(plot->trailLength(PolarPlot::TrueWind), 300);
    QCOMPARE(plot->trailLength(PolarPlot::ApparentWind), 300);
    QCOMPARE(plot->trailLength(PolarPlot::OptimalWind), 300);
}

void tst_PolarPlot::fullTrail_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("radius"); // of the newest sample
    QTest::addColumn<int>("penWidth");

    QTest::newRow("200") << 200 << 98 << 2;
    // The gauge face is 185 wide: 92 * 3 / 150 = 1.84, rounded up (an even
    // size keeps the line on whole pixels).
    QTest::newRow("gauge face") << 184 << 90 << 2;
    QTest::newRow("400") << 400 << 196 << 4;
}

void tst_PolarPlot::fullTrail()
{
    QFETCH(int, size);
    QFETCH(int, radius);
    QFETCH(int, penWidth);

    // 90 degrees held for a minute: a straight line to the right of the
    // centre, the newest sample outermost, the oldest drawn one just off the
    // centre.
    auto plot = makePlot(size);
    plot->setAwaOn(true);
    plot->setAwaHist(90.0);
    ticks(*plot, 300);
    const QImage image = render(*plot);
    const int cx = size / 2;
    const int cy = size / 2;
    const int half = penWidth / 2;
    for (int x = cx + 2; x < cx + radius; x += 7)
        QVERIFY2(shows(image, x, cy, apparentWind), qPrintable(QString::number(x)));
    QVERIFY(shows(image, cx + radius - 1, cy, apparentWind));
    // Round caps reach half the pen width past the ends, and no further.
    QVERIFY(blank(image, cx + radius + half + 2, cy));
    QVERIFY(blank(image, cx - half - 2, cy));
    // The pen's width across the line.
    QVERIFY(shows(image, cx + radius / 2, cy + half - 1, apparentWind));
    QVERIFY(shows(image, cx + radius / 2, cy - half, apparentWind));
    QVERIFY(blank(image, cx + radius / 2, cy - half - 2));
    QVERIFY(blank(image, cx + radius / 2, cy + half + 1));
    // Nothing above, below or left of the centre.
    QVERIFY(blank(image, cx, cy - radius / 2));
    QVERIFY(blank(image, cx, cy + radius / 2));
    QVERIFY(blank(image, cx - radius / 2, cy));
}

void tst_PolarPlot::shortTrails()
{
    // Two samples are not drawn; three are drawn as a line through the
    // newest two (the oldest is never drawn).
    auto plot = makePlot(200);
    plot->setTwaOn(true);
    plot->setTwaHist(180.0);
    ticks(*plot, 2);
    QImage image = render(*plot);
    QVERIFY(blank(image, 99, 197));
    QVERIFY(blank(image, 100, 197));

    plot->tick();
    image = render(*plot);
    // 180 degrees points straight down: the newest at 98, the next at
    // 98 * 299 / 300 below the centre.
    QVERIFY(shows(image, 99, 197, trueWind));
    QVERIFY(shows(image, 100, 197, trueWind));
    QVERIFY(blank(image, 100, 150));
}

void tst_PolarPlot::coloursAndOrder()
{
    auto plot = makePlot(200);
    plot->setTwaOn(true);
    plot->setAwaOn(true);
    plot->setOptOn(true);
    plot->setTwaHist(90.0);
    plot->setAwaHist(-90.0);
    plot->setOptHist(90.0);
    ticks(*plot, 10);
    QImage image = render(*plot);
    // Starboard: the optimal trail is drawn over the true wind trail.
    QVERIFY(shows(image, 195, 100, optimalWind));
    // Port: the apparent wind trail.
    QVERIFY(shows(image, 3, 100, apparentWind));

    plot->setOptOn(false);
    image = render(*plot);
    QVERIFY(shows(image, 195, 100, trueWind));
}

void tst_PolarPlot::switchingOffPauses()
{
    auto plot = makePlot(200);
    plot->setTwaOn(true);
    plot->setTwaHist(90.0);
    ticks(*plot, 10);
    QCOMPARE(plot->trailLength(PolarPlot::TrueWind), 10);

    plot->setTwaOn(false);
    plot->setTwaHist(270.0);
    ticks(*plot, 10);
    QCOMPARE(plot->trailLength(PolarPlot::TrueWind), 10);
    QVERIFY(blank(render(*plot), 195, 100));

    // Switched on again it continues the old trail: the newest sample is
    // now at port, the older ones still at starboard further in.
    plot->setTwaOn(true);
    plot->tick();
    QCOMPARE(plot->trailLength(PolarPlot::TrueWind), 11);
    const QImage image = render(*plot);
    QVERIFY(shows(image, 3, 100, trueWind));
    QVERIFY(shows(image, 194, 100, trueWind));
}

void tst_PolarPlot::createdFromQml()
{
    registerElementTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "import CustomComponents 1.0\n"
                      "PolarPlot {\n"
                      "    width: 200; height: 200\n"
                      "    property real angle: 45\n"
                      "    twa_on: false; awa_on: true; opt_on: false\n"
                      "    awa_hist: angle; twa_hist: 0; opt_hist: 0\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *plot = qobject_cast<PolarPlot *>(object.get());
    QVERIFY(plot);
    QVERIFY(plot->awaOn());
    QCOMPARE(plot->awaHist(), 45.0);
    object->setProperty("angle", -20.0);
    QCOMPARE(plot->awaHist(), -20.0);
    QCOMPARE(plot->renderTarget(), QQuickPaintedItem::FramebufferObject);
    QVERIFY(!plot->opaquePainting());
    QCOMPARE(plot->fillColor(), QColor(Qt::transparent));
}

QTEST_MAIN(tst_PolarPlot)
#include "tst_polarplot.moc"
