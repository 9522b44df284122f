/*
 * Renders one SVG file into a transparent PNG with Qt's SVG renderer, at the drawing's default
 * size or at an exact WIDTHxHEIGHT; it exits 0 on success, 1 when the SVG cannot be read or the
 * PNG cannot be written, and 2 for wrong arguments or no usable size.
 */
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>

// Rasterises one SVG drawing to a PNG file at build time:
//   svg-raster <in.svg> <out.png> [WIDTHxHEIGHT]
// Without a size the drawing's own size is used.
int main(int argc, char *argv[])
{
    // The offscreen platform lets it run without a display; a platform set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("svg-raster"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Rasterises an SVG drawing to a PNG file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("svg"), QStringLiteral("SVG drawing to read."));
    parser.addPositionalArgument(QStringLiteral("png"), QStringLiteral("PNG file to write."));
    parser.addPositionalArgument(QStringLiteral("size"), QStringLiteral("WIDTHxHEIGHT (optional)."));
    parser.process(app);

    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    // The positional arguments are only declared on the parser, so their count is checked here.
    if (args.size() < 2 || args.size() > 3) {
        err << "svg-raster: expected <in.svg> <out.png> [WIDTHxHEIGHT]" << Qt::endl;
        return 2;
    }

    QSvgRenderer renderer(args.at(0));
    if (!renderer.isValid()) {
        err << "svg-raster: cannot read " << args.at(0) << Qt::endl;
        return 1;
    }

    QSize size = renderer.defaultSize();
    if (args.size() == 3) {
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(args.at(2));
        // Only digits joined by a lowercase "x" match: "640x480" passes, "640X480" does not. A
        // number too large for int converts to 0 and fails the check for at least 1.
        if (!match.hasMatch() || match.captured(1).toInt() < 1 || match.captured(2).toInt() < 1) {
            err << "svg-raster: not a size: " << args.at(2) << Qt::endl;
            return 2;
        }
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    // A drawing without a usable size of its own gives an empty default size.
    if (size.isEmpty()) {
        err << "svg-raster: " << args.at(0) << " has no size; give WIDTHxHEIGHT" << Qt::endl;
        return 2;
    }

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so it is cleared to transparent first.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The drawing is rendered over the whole image, so a given size scales it.
        renderer.render(&painter);
    }
    if (!image.save(args.at(1), "PNG")) {
        err << "svg-raster: cannot write " << args.at(1) << Qt::endl;
        return 1;
    }
    return 0;
}
