/*
 * Command-line entry point that renders every gallery sample at each chosen size and display mode
 * to PNG files, then one contact sheet per element type. Options narrow the types, sizes and
 * modes, and a size or mode that matches none stops the run with exit code 2. On the software
 * backend or the offscreen platform, the types in effectTypes go to a child run of this same
 * program under xvfb-run and are skipped here. The child gets the size and mode filters passed on.
 * Every image or sheet that fails is counted and turns the exit code to 1.
 */
#include "backgroundmode.h"
#include "elementfactory.h"
#include "galleryrenderer.h"
#include "gallerysamples.h"
#include "maininstrumentresources.h"
#include "mediaservice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// Pairs the value passed to GalleryRenderer::render with the name used in file names and labels
// and accepted by -m.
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

// The only sizes rendered; -s must name one in the form sizeName() gives, e.g. 400x200.
const QSize sizes[] = {QSize(256, 256), QSize(400, 200), QSize(160, 320)};

// Element types whose faces are tinted by a graphical effect, which the
// software backend leaves out: on it, they are drawn by a second run of the
// gallery with OpenGL under Xvfb.
const QStringList effectTypes {QStringLiteral("SevenSegment")};

QString sizeName(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Draws the types with OpenGL: the gallery again, under xvfb-run with the
// xcb platform, into the same folder. False (said on stderr) when that
// cannot be done.
bool renderUnderXvfb(const QStringList &types, const QStringList &filters, const QString &folder,
                     QTextStream &err)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) {
        err << "element-gallery: " << types.join(QLatin1String(", "))
            << " need OpenGL, and xvfb-run is not there: install xvfb (scripts/install-deps), "
               "or run the gallery on X with QT_QPA_PLATFORM=xcb"
            << Qt::endl;
        return false;
    }
    // -a lets xvfb-run pick a free display number and -s passes the screen spec to the X server.
    // The child writes into the same absolute folder.
    QStringList arguments {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                           QCoreApplication::applicationFilePath(), QStringLiteral("-o"), folder};
    for (const QString &type : types)
        arguments << QStringLiteral("-t") << type;
    arguments << filters;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child runs on xcb with no Quick backend set. Neither condition of main's software check
    // holds there, so it draws the types itself instead of starting another Xvfb run.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    QProcess run;
    run.setProcessEnvironment(environment);
    // The child's output and errors appear on this process's own stdout and stderr.
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(xvfbRun, arguments);
    // waitForFinished(-1) waits with no timeout; a crash or a non-zero exit code counts as
    // failure.
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        err << "element-gallery: drawing " << types.join(QLatin1String(", ")) << " under Xvfb failed"
            << Qt::endl;
        return false;
    }
    return true;
}

// All renderings of one element type on one sheet: a row per sample and
// size, a column per display mode, each labelled.
QImage contactSheet(const QString &type, const QVector<QVector<QImage>> &rows, const QStringList &labels,
                    const QVector<Mode> &columns)
{
    constexpr int margin = 12;
    constexpr int labelHeight = 18;
    // Cells take the largest width and height of any image, so every column lines up. With four
    // modes and 400-wide images the sheet is 12 + 4 × 412 = 1660 pixels wide. Each row adds the
    // cell height plus 30 for its label and margin, under an 18 + 12 pixel title band.
    int cellWidth = 0;
    int cellHeight = 0;
    for (const QVector<QImage> &row : rows)
        for (const QImage &image : row) {
            cellWidth = std::max(cellWidth, image.width());
            cellHeight = std::max(cellHeight, image.height());
        }
    QImage sheet(margin + int(columns.size()) * (cellWidth + margin),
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
            // Each label is the row label followed by the mode name, drawn just above its image,
            // e.g. "speed 400x200 night".
            painter.drawText(x, y + labelHeight - 5,
                             labels.value(r) + QLatin1Char(' ') + QLatin1String(columns.value(c).name));
            painter.drawImage(x, y + labelHeight, rows[r][c]);
        }
    }
    return sheet;
}

} // namespace

int main(int argc, char *argv[])
{
    // Headless by default, on the software backend. The faces it cannot draw
    // (graphical effects) are drawn by a second run under Xvfb with OpenGL.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The software backend is set only for the offscreen platform, and only when no backend was
    // already chosen.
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
    const QCommandLineOption sizeOption({QStringLiteral("s"), QStringLiteral("size")},
                                        QStringLiteral("Only this size, e.g. 256x256 (repeatable)."),
                                        QStringLiteral("WxH"));
    const QCommandLineOption modeOption({QStringLiteral("m"), QStringLiteral("mode")},
                                        QStringLiteral("Only this display mode: night, day, mononight or "
                                                       "monoday (repeatable)."),
                                        QStringLiteral("mode"));
    parser.addOptions({outputOption, typeOption, sizeOption, modeOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    initMainInstrumentResources();
    registerElementTypes();
    const MediaService media; // makes its pictures available under qrc:/media/
    QString family = QStringLiteral("DejaVu Sans");
    // If the bundled font loads, the family it reports replaces the default name; the bold face is
    // added without checking the result.
    const int fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
    if (fontId >= 0 && !QFontDatabase::applicationFontFamilies(fontId).isEmpty())
        family = QFontDatabase::applicationFontFamilies(fontId).first();

    QDir dir(parser.value(outputOption));
    // mkpath(".") creates the folder and any parents, and also succeeds when it already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "element-gallery: cannot create " << dir.path() << Qt::endl;
        return 1;
    }

    const QStringList onlyTypes = parser.values(typeOption);
    const QStringList onlySizes = parser.values(sizeOption);
    const QStringList onlyModes = parser.values(modeOption);
    QVector<QSize> chosenSizes;
    // Sizes and modes keep the order of the tables, whatever order they are given in on the
    // command line.
    for (const QSize &size : sizes) {
        if (onlySizes.isEmpty() || onlySizes.contains(sizeName(size)))
            chosenSizes << size;
    }
    QVector<Mode> chosenModes;
    for (const Mode &mode : modes) {
        if (onlyModes.isEmpty() || onlyModes.contains(QLatin1String(mode.name)))
            chosenModes << mode;
    }
    // Duplicates collapse in the QSet, so a name that matches nothing leaves fewer chosen entries
    // than distinct names. For example, -s 256x256 -s 999x1 gives 1 against 2 and exits with 2,
    // while -s 256x256 given twice passes.
    if (chosenSizes.size() < QSet<QString>(onlySizes.cbegin(), onlySizes.cend()).size()
        || chosenModes.size() < QSet<QString>(onlyModes.cbegin(), onlyModes.cend()).size()) {
        err << "element-gallery: sizes are 256x256, 400x200 and 160x320; modes night, day, mononight "
               "and monoday"
            << Qt::endl;
        return 2;
    }
    // Only size and mode filters are collected here; the child gets its types separately as -t
    // options.
    QStringList filters; // passed on to the run under Xvfb
    for (const QString &size : onlySizes)
        filters << QStringLiteral("-s") << size;
    for (const QString &mode : onlyModes)
        filters << QStringLiteral("-m") << mode;

    int written = 0;
    int failed = 0;
    QStringList elsewhere; // the types drawn by the run under Xvfb
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (backend == "software" || backend == "softwarecontext" || qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        for (const QString &type : effectTypes) {
            if (onlyTypes.isEmpty() || onlyTypes.contains(type))
                elsewhere << type;
        }
        // A failed Xvfb run counts once. Its types stay in elsewhere, so they are skipped in this
        // run either way.
        if (!elsewhere.isEmpty() && !renderUnderXvfb(elsewhere, filters, dir.absolutePath(), err))
            ++failed;
    }

    // Created only after any child run has finished, since renderUnderXvfb blocks until then.
    GalleryRenderer renderer(family);
    QMap<QString, QVector<QVector<QImage>>> sheets;
    QMap<QString, QStringList> sheetLabels;
    for (const GallerySample &sample : gallerySamples()) {
        if ((!onlyTypes.isEmpty() && !onlyTypes.contains(sample.type)) || elsewhere.contains(sample.type))
            continue;
        for (const QSize &size : qAsConst(chosenSizes)) {
            QVector<QImage> row;
            for (const Mode &mode : qAsConst(chosenModes)) {
                const QImage image = renderer.render(sample, size, mode.mode);
                // e.g. value-speed-night-256x256.png; the type is lower-cased, while the sample
                // and mode names are used as they are.
                const QString file
                    = dir.filePath(QStringLiteral("%1-%2-%3-%4x%5.png")
                                       .arg(sample.type.toLower(), sample.name, QLatin1String(mode.name))
                                       .arg(size.width())
                                       .arg(size.height()));
                // A failed image still appends a null entry, so the row keeps one cell per mode
                // and later images stay under their own mode labels.
                if (image.isNull() || !image.save(file)) {
                    err << "element-gallery: cannot render " << file << Qt::endl;
                    ++failed;
                    row.append(QImage());
                    continue;
                }
                ++written;
                row.append(image);
            }
            // A type's rows follow sample order, then size order, with one label per row.
            sheets[sample.type].append(row);
            sheetLabels[sample.type].append(
                QStringLiteral("%1 %2x%3").arg(sample.name).arg(size.width()).arg(size.height()));
        }
    }

    // QMap iterates in key order, so sheets come out sorted by type name. Each sheet saved also
    // counts toward written.
    for (auto it = sheets.cbegin(); it != sheets.cend(); ++it) {
        const QString file = dir.filePath(it.key().toLower() + QStringLiteral("-sheet.png"));
        if (contactSheet(it.key(), it.value(), sheetLabels.value(it.key()), chosenModes).save(file))
            ++written;
        else
            ++failed;
    }

    out << "element-gallery: " << written << " images in " << QDir::toNativeSeparators(dir.absolutePath())
        << Qt::endl;
    // Any failed image, sheet or Xvfb run gives exit code 1, even when other files were written.
    return failed == 0 ? 0 : 1;
}
