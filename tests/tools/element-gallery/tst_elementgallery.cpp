#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The review tool renders every element face to PNG files, headless.
class tst_ElementGallery : public QObject
{
    Q_OBJECT
private slots:
    void rendersTheValueFaces();
};

void tst_ElementGallery::rendersTheValueFaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess gallery;
    gallery.start(QStringLiteral(ELEMENT_GALLERY),
                  {QStringLiteral("-o"), dir.path(), QStringLiteral("-t"), QStringLiteral("Value")});
    // A few seconds normally; the sanitizer build renders a minute or more.
    QVERIFY(gallery.waitForFinished(300000));
    QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
    QVERIFY2(gallery.exitCode() == 0, gallery.readAllStandardError().constData());

    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    // Per sample three sizes in four modes, and one sheet.
    QVERIFY(files.size() > 12);
    QCOMPARE((files.size() - 1) % 12, 0);
    QVERIFY(files.contains(QStringLiteral("value-sheet.png")));

    const QImage night(dir.filePath(QStringLiteral("value-speed-night-256x256.png")));
    const QImage day(dir.filePath(QStringLiteral("value-speed-day-256x256.png")));
    const QImage alarm(dir.filePath(QStringLiteral("value-alarm-night-400x200.png")));
    const QImage monoAlarm(dir.filePath(QStringLiteral("value-alarm-mononight-400x200.png")));
    QCOMPARE(night.size(), QSize(256, 256));
    QCOMPARE(alarm.size(), QSize(400, 200));
    // Inside the frame: the scheme's background, or the alarm fill.
    QCOMPARE(night.pixelColor(3, 128).rgb(), QColor(Qt::black).rgb());
    QCOMPARE(day.pixelColor(3, 128).rgb(), QColor(Qt::white).rgb());
    QCOMPARE(alarm.pixelColor(3, 190).rgb(), QColor(QStringLiteral("#990000")).rgb());
    QCOMPARE(monoAlarm.pixelColor(3, 190).rgb(), QColor(Qt::black).rgb());
}

QTEST_GUILESS_MAIN(tst_ElementGallery)
#include "tst_elementgallery.moc"
