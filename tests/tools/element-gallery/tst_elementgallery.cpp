#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The review tool renders every element face to PNG files, headless.
class tst_ElementGallery : public QObject
{
    Q_OBJECT
private slots:
    void rendersTheValueFaces();
    void everyTypeDrawsAFace();
};

namespace {

constexpr int frameWidth = 4; // the element's frame and a margin: not the face

// Runs the gallery into the folder with the given filters; empty when it
// ran well, else what it said.
QString runGallery(const QString &folder, const QStringList &filters)
{
    QProcess gallery;
    gallery.start(QStringLiteral(ELEMENT_GALLERY), QStringList {QStringLiteral("-o"), folder} + filters);
    if (!gallery.waitForFinished(300000)) // seconds normally; a sanitizer build takes minutes
        return QStringLiteral("did not finish");
    if (gallery.exitStatus() != QProcess::NormalExit || gallery.exitCode() != 0)
        return QString::fromLocal8Bit(gallery.readAllStandardError());
    return QString();
}

// The share of the pixels inside the element's frame that are not the
// background colour.
double drawnShare(const QImage &image, QRgb background)
{
    const QRect inside = image.rect().adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth);
    if (inside.isEmpty())
        return 0;
    qint64 drawn = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            drawn += image.pixel(x, y) != background;
    return double(drawn) / (qint64(inside.width()) * inside.height());
}

} // namespace

void tst_ElementGallery::rendersTheValueFaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString failure = runGallery(dir.path(), {QStringLiteral("-t"), QStringLiteral("Value")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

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

// The gallery's own headless run, one size by night: every sample of every
// element type draws something on the black background (a face drawn with
// a graphical effect comes out black on the software backend, so the
// gallery draws those under Xvfb).
void tst_ElementGallery::everyTypeDrawsAFace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString failure = runGallery(
        dir.path(),
        {QStringLiteral("-s"), QStringLiteral("256x256"), QStringLiteral("-m"), QStringLiteral("night")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QDir folder(dir.path());
    const QRegularExpression faceName(QStringLiteral("^([a-z0-9]+)-.+-night-256x256\\.png$"));
    QSet<QString> types;
    QStringList blank;
    for (const QString &file : folder.entryList({QStringLiteral("*-night-256x256.png")}, QDir::Files)) {
        const QRegularExpressionMatch match = faceName.match(file);
        QVERIFY2(match.hasMatch(), qPrintable(file));
        types << match.captured(1);
        const QImage face(folder.filePath(file));
        QCOMPARE(face.size(), QSize(256, 256));
        // The barest faces (no video, no picture) draw 2 % of their inside.
        if (drawnShare(face, qRgb(0, 0, 0)) < 0.01)
            blank << file;
    }
    const QStringList expected {"alarmlist", "bargauge",       "compass",    "gauge", "picture",
                                "plot2d",    "sevensegment",   "telltale",   "value", "vbargauge",
                                "video",     "windinstrument", "windprofile"};
    for (const QString &type : expected)
        QVERIFY2(types.contains(type), qPrintable(type));
    QVERIFY2(blank.isEmpty(), qPrintable(QStringLiteral("blank faces: ") + blank.join(QLatin1String(", "))));
}

QTEST_GUILESS_MAIN(tst_ElementGallery)
#include "tst_elementgallery.moc"
