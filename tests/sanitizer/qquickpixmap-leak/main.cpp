// Qt alone, no code of the project: a QQuickWidget shows one Image, the
// widget is deleted and the application ends. Built with -fsanitize=address,
// LeakSanitizer reports the image's pixels (QImageData from
// QQuickPixmap::load) and its software texture
// (QSGRenderContext::textureForFactory) as indirect leaks: Qt 5.15's pixmap
// cache keeps loaded images and does not free them at exit. The element faces
// show their pictures through Image items and so report the same; the
// suppressions in cmake/lsan-qt.supp name these two functions.
//
//   VELTORA_BUILD_DIR=build-asan scripts/build -DVELTORA_SANITIZE=ON
//   export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ASAN_OPTIONS=fast_unwind_on_malloc=0
//   build-asan/tests/sanitizer/qquickpixmap-leak
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QImage image(624, 498, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    image.save(dir.filePath(QStringLiteral("face.png")));
    QFile::copy(QStringLiteral(QML_SOURCE_DIR "/face.qml"), dir.filePath(QStringLiteral("face.qml")));

    auto *widget = new QQuickWidget;
    widget->setSource(QUrl::fromLocalFile(dir.filePath(QStringLiteral("face.qml"))));
    widget->resize(640, 480);
    widget->show();
    QTest::qWait(200); // rendered once
    delete widget;
    return 0;
}
