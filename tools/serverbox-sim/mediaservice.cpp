/*
 * Serves the media files under "/media/" over HTTP GET, from an in-memory map that can be backed
 * by a folder on disk. The constructor fills the map with two PNG images from Qt resources and a
 * generated AVI clip. serve records each requested name, then answers with a file from the folder
 * if one qualifies, else from the map, else 404. drawClip builds the clip as an uncompressed RIFF
 * AVI: frames drawn by drawFrame, wrapped in header lists, the "movi" list and an "idx1" index.
 */
#include "mediaservice.h"

#include "boundedrecord.h"
#include "httpservice.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Chosen by the text after the last dot, ignoring case. A name without a dot is tested whole.
QByteArray contentType(const QString &name)
{
    const QString suffix = name.section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("png"))
        return QByteArrayLiteral("image/png");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QByteArrayLiteral("image/jpeg");
    if (suffix == QLatin1String("avi"))
        return QByteArrayLiteral("video/x-msvideo");
    return QByteArrayLiteral("application/octet-stream");
}

// An empty body when the resource cannot be opened; the file is still listed under its name.
QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

// Four bytes, lowest first.
void put32(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xff));
}

// Exactly four bytes, with no terminating zero.
void fourcc(QByteArray &out, const char *code)
{
    out.append(code, 4);
}

// A chunk: its code, its little-endian size and the data, padded to even.
QByteArray chunk(const char *code, const QByteArray &data)
{
    QByteArray out;
    fourcc(out, code);
    put32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2)
        out.append('\0');
    return out;
}

// A LIST chunk's data is its type code followed by the nested chunks.
QByteArray list(const char *type, const QByteArray &content)
{
    QByteArray data;
    fourcc(data, type);
    data += content;
    return chunk("LIST", data);
}

struct Rgb
{
    int r, g, b;
};

// Linear blend from a (t = 0) to b (t = 1). The int conversion truncates, so channels round toward
// zero.
Rgb mix(Rgb a, Rgb b, double t)
{
    return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

constexpr int clipWidth = 160;
constexpr int clipHeight = 120;
constexpr int clipFps = 10;
constexpr int clipFrames = 20;
constexpr int horizon = 70;
constexpr double pi = 3.14159265358979323846;

// One frame, top row first: sky and sea with moving waves, and a sloop that
// sails from left to right, rising and falling on the swell.
QVector<Rgb> drawFrame(int frame)
{
    // Each pixel is written over by later drawing, and set drops anything outside the image, so
    // the boat can be drawn partly off-frame.
    QVector<Rgb> pixels(clipWidth * clipHeight);
    const auto set = [&pixels](int x, int y, Rgb colour) {
        if (x >= 0 && x < clipWidth && y >= 0 && y < clipHeight)
            pixels[y * clipWidth + x] = colour;
    };
    for (int y = 0; y < clipHeight; ++y) {
        for (int x = 0; x < clipWidth; ++x) {
            Rgb colour;
            if (y < horizon) {
                // The sky brightens from the top row down to the horizon, and the sea darkens
                // below it down to the bottom.
                colour = mix({47, 111, 179}, {169, 211, 242}, double(y) / horizon);
            } else {
                colour = mix({31, 95, 139}, {11, 47, 74}, double(y - horizon) / (clipHeight - horizon));
                // Highlights sit on every seventh sea row, offset 3. Each lights 5 pixels in every
                // 26, and the pattern shifts 4 pixels per frame so the waves drift.
                if ((y - horizon) % 7 == 3 && (x + 3 * y + 4 * frame) % 26 < 5)
                    colour = {127, 182, 220};
            }
            set(x, y, colour);
        }
    }

    // The centre runs from -30 at frame 0 to -30 + 220 = 190 at frame 19, so the boat enters and
    // leaves outside the 160-pixel width.
    const int centre = -30 + (clipWidth + 60) * frame / (clipFrames - 1);
    // The waterline sits at 80 and moves by up to 2 pixels over a 10-frame period.
    const int waterline = horizon + 10 + int(std::lround(2 * std::sin(2 * pi * frame / 10.0)));
    // The mainsail widens behind the mast to 19 pixels at row 32. The jib starts at row 6 ahead of
    // it and widens to 14 pixels.
    for (int row = 0; row <= 32; ++row) { // mainsail and jib
        const int y = waterline - 40 + row;
        for (int x = centre - 1 - row * 19 / 32; x <= centre - 1; ++x)
            set(x, y, {247, 247, 242});
        if (row >= 6)
            for (int x = centre + 2; x <= centre + 2 + (row - 6) * 14 / 26; ++x)
                set(x, y, {240, 240, 234});
    }
    for (int y = waterline - 42; y < waterline - 6; ++y) // mast
        set(centre, y, {90, 90, 90});
    // The hull loses one pixel at each end per row, and row 2 is a white stripe.
    for (int row = 0; row < 7; ++row) { // hull
        const int y = waterline - 6 + row;
        for (int x = centre - 24 + row; x <= centre + 24 - row; ++x)
            set(x, y, row == 2 ? Rgb {255, 255, 255} : Rgb {178, 45, 45});
    }
    return pixels;
}

} // namespace

// Kept outside the anonymous namespace, because Q_INIT_RESOURCE must be called from the global
// namespace.
static void initMediaResources()
{
    Q_INIT_RESOURCE(serverboxsim_media);
}

MediaService::MediaService(QObject *parent)
    : QObject(parent)
{
    initMediaResources();
    m_files.insert(QStringLiteral("boat.png"), resource(QStringLiteral(":/media/boat.png")));
    m_files.insert(QStringLiteral("standby.png"), resource(QStringLiteral(":/media/standby.png")));
    // Static, so the clip is drawn once per process and shared by every MediaService.
    static const QByteArray clip = drawClip();
    m_files.insert(QStringLiteral("clip.avi"), clip);
}

void MediaService::registerRoutes(HttpService *http)
{
    http->addRoute(
        QByteArrayLiteral("GET"), QByteArrayLiteral("/media/"),
        [this](const HttpRequest &request) { return serve(request); }, true);
}

HttpResponse MediaService::serve(const HttpRequest &request)
{
    // Skips the 7 characters of "/media/" and percent-decodes the rest as UTF-8.
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(7)));
    // Recorded before lookup, so requests for missing names are recorded too.
    BoundedRecord::append(m_requests, name.left(BoundedRecord::MaxEntryBytes));
    HttpResponse response;
    const auto it = m_files.constFind(name);
    QFile onDisk(m_folder + QLatin1Char('/') + name);
    // A folder file wins over the map. It needs a set folder and a non-empty name without '/', and
    // must be a regular file that opens.
    if (!m_folder.isEmpty() && !name.contains(QLatin1Char('/')) && !name.isEmpty() && QFileInfo(onDisk).isFile()
        && onDisk.open(QIODevice::ReadOnly)) {
        response.contentType = contentType(name);
        response.body = onDisk.readAll();
        return response;
    }
    // Names with '/' are refused even if such a key was set in the map.
    if (name.contains(QLatin1Char('/')) || it == m_files.cend()) {
        response.status = 404;
        response.contentType = QByteArrayLiteral("text/plain");
        response.body = QByteArrayLiteral("Not Found");
        return response;
    }
    response.contentType = contentType(name);
    response.body = it.value();
    return response;
}

void MediaService::setFile(const QString &name, const QByteArray &data)
{
    m_files.insert(name, data);
}

// Copies each in-memory file into the folder only where no file of that name exists, so files
// already there are kept and served in preference.
void MediaService::setFolder(const QString &folder)
{
    m_folder = folder;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write(it.value());
    }
}

void MediaService::removeFile(const QString &name)
{
    m_files.remove(name);
}

QString MediaService::describe(const QString &host) const
{
    return QStringLiteral("media            HTTP GET http://%1/media/ (%2)")
        .arg(host, files().join(QLatin1String(", ")));
}

QByteArray MediaService::drawClip()
{
    // 160 × 3 = 480 bytes per row and 57600 per frame.
    constexpr int rowBytes = clipWidth * 3; // a multiple of 4: no row padding
    constexpr int frameBytes = rowBytes * clipHeight;

    QByteArray mainHeader;
    put32(mainHeader, 1000000 / clipFps); // microseconds per frame
    put32(mainHeader, frameBytes * clipFps); // maximum bytes per second
    put32(mainHeader, 0); // padding granularity
    put32(mainHeader, 0x10); // has an index
    put32(mainHeader, clipFrames);
    put32(mainHeader, 0); // initial frames
    put32(mainHeader, 1); // streams
    // The frame plus its 8-byte chunk header.
    put32(mainHeader, frameBytes + 8); // suggested buffer size
    put32(mainHeader, clipWidth);
    put32(mainHeader, clipHeight);
    for (int i = 0; i < 4; ++i)
        put32(mainHeader, 0);

    QByteArray streamHeader;
    fourcc(streamHeader, "vids");
    fourcc(streamHeader, "DIB ");
    put32(streamHeader, 0); // flags
    put16(streamHeader, 0); // priority
    put16(streamHeader, 0); // language
    put32(streamHeader, 0); // initial frames
    put32(streamHeader, 1); // scale
    put32(streamHeader, clipFps); // rate: frames per second = rate / scale
    put32(streamHeader, 0); // start
    put32(streamHeader, clipFrames); // length
    put32(streamHeader, frameBytes); // suggested buffer size
    put32(streamHeader, 0xffffffff); // quality: default
    put32(streamHeader, 0); // sample size: one frame per chunk
    put16(streamHeader, 0);
    put16(streamHeader, 0);
    put16(streamHeader, clipWidth);
    put16(streamHeader, clipHeight);

    QByteArray format; // BITMAPINFOHEADER: bottom-up 24-bit BGR
    put32(format, 40);
    put32(format, clipWidth);
    put32(format, clipHeight);
    put16(format, 1); // planes
    put16(format, 24); // bits per pixel
    put32(format, 0); // uncompressed
    put32(format, frameBytes);
    for (int i = 0; i < 4; ++i)
        put32(format, 0);

    QByteArray frames;
    QByteArray index;
    for (int frame = 0; frame < clipFrames; ++frame) {
        const QVector<Rgb> pixels = drawFrame(frame);
        QByteArray data;
        data.reserve(frameBytes);
        // Rows go from the bottom up and each pixel as blue, green, red, as the bottom-up 24-bit
        // format declares.
        for (int y = clipHeight - 1; y >= 0; --y) {
            for (int x = 0; x < clipWidth; ++x) {
                const Rgb &p = pixels[y * clipWidth + x];
                data.append(char(p.b));
                data.append(char(p.g));
                data.append(char(p.r));
            }
        }
        fourcc(index, "00db");
        put32(index, 0x10); // key frame
        // Frame 0 sits at offset 4 and frame 1 at 4 + 57608 = 57612, each frame chunk being 8
        // header bytes plus 57600.
        put32(index, quint32(4 + frames.size())); // from the "movi" code
        put32(index, frameBytes);
        frames += chunk("00db", data);
    }

    // Nesting: the "hdrl" list holds "avih" and a "strl" list of "strh" and "strf". The "movi"
    // list and the "idx1" index follow inside the RIFF "AVI " chunk.
    const QByteArray header
        = list("hdrl",
               chunk("avih", mainHeader) + list("strl", chunk("strh", streamHeader) + chunk("strf", format)));
    QByteArray body;
    fourcc(body, "AVI ");
    body += header + list("movi", frames) + chunk("idx1", index);
    return chunk("RIFF", body);
}
