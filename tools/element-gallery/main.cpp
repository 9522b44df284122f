#include "backgroundmode.h"
#include "elementfactory.h"
#include "galleryrenderer.h"
#include "gallerysamples.h"
#include "maininstrumentresources.h"
#include "mediaservice.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>
#include <QApplication>
#include <QPainter>
#include <QTextStream>

namespace {

struct Mode
{
    int mode;
    const char *name;
};

const Mode modes[] = {
    {Night, "night"},
    {Day, "day"},
    {MonoNight, "mononight"},
    {MonoDay, "monoday"},
};

const QSize sizes[] = {QSize(256, 256), QSize(400, 200), QSize(160, 320)};

// All renderings of one element type on one sheet: a row per sample and
// size, a column per display mode, each labelled.
QImage contactSheet(const QString &type, const QVector<QVector<QImage>> &rows, const QStringList &labels)
{
    constexpr int margin = 12;
    constexpr int labelHeight = 18;
    int cellWidth = 0;
    int cellHeight = 0;
    for (const QVector<QImage> &row : rows)
        for (const QImage &image : row) {
            cellWidth = std::max(cellWidth, image.width());
            cellHeight = std::max(cellHeight, image.height());
        }
    const int columns = int(std::size(modes));
    QImage sheet(margin + columns * (cellWidth + margin),
                 labelHeight + margin + rows.size() * (cellHeight + labelHeight + margin),
                 QImage::Format_RGB32);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    painter.drawText(margin, labelHeight - 4, type);
    for (int r = 0; r < rows.size(); ++r) {
        const int y = labelHeight + margin + r * (cellHeight + labelHeight + margin);
        for (int c = 0; c < rows[r].size(); ++c) {
            const int x = margin + c * (cellWidth + margin);
            painter.drawText(x, y + labelHeight - 5,
                             labels.value(r) + QLatin1Char(' ') + QLatin1String(modes[c].name));
            painter.drawImage(x, y + labelHeight, rows[r][c]);
        }
    }
    return sheet;
}

} // namespace

int main(int argc, char *argv[])
{
    // Headless by default. Graphical effects (the seven-segment tint) draw
    // nothing on the software backend: run under xvfb-run with
    // QT_QPA_PLATFORM=xcb to render them with OpenGL.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("element-gallery"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders every instrument element with sample values to PNG files, "
                       "at a few sizes and in the four display modes."));
    parser.addHelpOption();
    const QCommandLineOption outputOption(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Folder for the PNG files (default: element-gallery)."), QStringLiteral("folder"),
        QStringLiteral("element-gallery"));
    const QCommandLineOption typeOption({QStringLiteral("t"), QStringLiteral("type")},
                                        QStringLiteral("Only this element type (repeatable)."),
                                        QStringLiteral("type"));
    parser.addOptions({outputOption, typeOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    initMainInstrumentResources();
    registerElementTypes();
    const MediaService media; // makes its pictures available under qrc:/media/
    QString family = QStringLiteral("DejaVu Sans");
    const int fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
    if (fontId >= 0 && !QFontDatabase::applicationFontFamilies(fontId).isEmpty())
        family = QFontDatabase::applicationFontFamilies(fontId).first();

    QDir dir(parser.value(outputOption));
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "element-gallery: cannot create " << dir.path() << Qt::endl;
        return 1;
    }

    const QStringList onlyTypes = parser.values(typeOption);
    GalleryRenderer renderer(family);
    QMap<QString, QVector<QVector<QImage>>> sheets;
    QMap<QString, QStringList> sheetLabels;
    int written = 0;
    int failed = 0;
    for (const GallerySample &sample : gallerySamples()) {
        if (!onlyTypes.isEmpty() && !onlyTypes.contains(sample.type))
            continue;
        for (const QSize &size : sizes) {
            QVector<QImage> row;
            for (const Mode &mode : modes) {
                const QImage image = renderer.render(sample, size, mode.mode);
                const QString file
                    = dir.filePath(QStringLiteral("%1-%2-%3-%4x%5.png")
                                       .arg(sample.type.toLower(), sample.name, QLatin1String(mode.name))
                                       .arg(size.width())
                                       .arg(size.height()));
                if (image.isNull() || !image.save(file)) {
                    err << "element-gallery: cannot render " << file << Qt::endl;
                    ++failed;
                    row.append(QImage());
                    continue;
                }
                ++written;
                row.append(image);
            }
            sheets[sample.type].append(row);
            sheetLabels[sample.type].append(
                QStringLiteral("%1 %2x%3").arg(sample.name).arg(size.width()).arg(size.height()));
        }
    }

    for (auto it = sheets.cbegin(); it != sheets.cend(); ++it) {
        const QString file = dir.filePath(it.key().toLower() + QStringLiteral("-sheet.png"));
        if (contactSheet(it.key(), it.value(), sheetLabels.value(it.key())).save(file))
            ++written;
        else
            ++failed;
    }

    out << "element-gallery: " << written << " images in " << QDir::toNativeSeparators(dir.absolutePath())
        << Qt::endl;
    return failed == 0 ? 0 : 1;
}
