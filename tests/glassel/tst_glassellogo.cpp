#include "quickitems.h"
#include "screenselection.h"

#include <QImage>
#include <QQuickItem>
#include <QtTest>

// The logo of the screen selection is painted in the page's foreground
// colour by a colour overlay, which needs OpenGL: this suite runs on Xvfb.
class tst_GlasselLogo : public QObject
{
    Q_OBJECT
private slots:
    void logoInForeground_data();
    void logoInForeground();
};

void tst_GlasselLogo::logoInForeground_data()
{
    QTest::addColumn<bool>("muro");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::newRow("night scheme") << false << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("muro scheme") << true << QColor(Qt::black) << QColor(Qt::white);
}

void tst_GlasselLogo::logoInForeground()
{
    QFETCH(bool, muro);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);

    ScreenSelection selection({}, muro);
    selection.resize(800, 600);
    selection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selection));
    QQuickItem *logo = findQuickItem(&selection, QStringLiteral("logo"));
    QVERIFY(logo);
    QTRY_COMPARE(logo->property("status").toInt(), 1); // Image.Ready
    QCOMPARE(logo->height(), 64.0);
    QCOMPARE(logo->y(), 32.0);
    QVERIFY(qAbs(logo->x() + logo->width() / 2 - 400.0) <= 1.0); // centred, on whole pixels

    const QRectF area = logo->mapRectToScene(logo->boundingRect());
    QImage frame;
    const auto overlayDrawn = [&] {
        frame = selection.grabFramebuffer();
        int painted = 0;
        for (int y = int(area.top()); y < int(area.bottom()); ++y) {
            for (int x = int(area.left()); x < int(area.right()); ++x) {
                if (frame.pixelColor(x, y) == foreground)
                    ++painted;
            }
        }
        return painted > 500;
    };
    // The frame is ready once the overlay has drawn.
    QTRY_VERIFY(overlayDrawn());
    // Only the foreground, the background and the blends of the two between
    // them: the drawing's own colours are gone.
    for (int y = int(area.top()); y < int(area.bottom()); ++y) {
        for (int x = int(area.left()); x < int(area.right()); ++x) {
            const QColor pixel = frame.pixelColor(x, y);
            QVERIFY2(qAbs(pixel.red() - pixel.green()) <= 2 && qAbs(pixel.green() - pixel.blue()) <= 2,
                     qPrintable(QStringLiteral("%1 at %2, %3").arg(pixel.name()).arg(x).arg(y)));
        }
    }
    QCOMPARE(frame.pixelColor(5, 5), background);
}

QTEST_MAIN(tst_GlasselLogo)
#include "tst_glassellogo.moc"
