/*
 * Packs the box's settings into a gzip-compressed single-member tar and takes them back, and
 * offers media-file removal and a factory reset on the JSON-RPC dispatcher. A backup runs
 * settings() through tarOf() and gzip() into archive(), then writes the result to a "/media/" file
 * via mediaFile(). A restore reads such a file through applyFile() into apply(), which has
 * unpack() inflate and check it before anything is changed. Every "/media/" name maps into the FTP
 * service's media folder, and failures are thrown as RpcDispatcher::Error, either through failed()
 * or through RpcParams.
 */
#include "systemservice.h"

#include "boatstate.h"
#include "ftpservice.h"
#include "jsonrpcservice.h"
#include "mediaservice.h"
#include "rpcdispatcher.h"
#include "rpcparams.h"
#include "serverboxsim.h"
#include "setuppagesservice.h"
#include "valueeditservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>

using json = nlohmann::json;

namespace {

// unpack() accepts only a tar whose first member has exactly this name, and only settings whose
// "format" equals formatName.
const char *const settingsMember = "settings.json";
const char *const formatName = "veltora-server-settings";
// The tar record size: the header, the padded data and the end marker are all whole multiples of
// it.
constexpr int Block = 512;
// An archive larger than this is not one of ours.
constexpr qint64 MaxArchive = 16 * 1024 * 1024;

// Thrown errors leave the method, so a backup or restore that calls this answers with the -32000
// error instead of a result.
[[noreturn]] void failed(const std::string &why)
{
    throw RpcDispatcher::Error {-32000, "Server error", why};
}

// Zero-padded octal with width - 1 digits and a NUL. For example, width 8 and value 0644 give
// "0000644" and a NUL.
void octal(char *field, int width, qint64 value)
{
    // width - 1 digits and a NUL.
    std::snprintf(field, std::size_t(width), "%0*llo", width - 1, static_cast<unsigned long long>(value));
}

// Builds a ustar archive of one regular file: a 512-byte header, the data padded to a multiple of
// 512, and two zero blocks that end the archive. For example, 700 bytes of data get 324 bytes of
// padding, so the archive is 512 + 1024 + 1024 = 2560 bytes.
QByteArray tarOf(const char *name, const QByteArray &data)
{
    std::array<char, Block> header {};
    char *h = header.data();
    // The header starts zeroed, so copying at most 99 characters leaves the name field
    // NUL-terminated.
    std::strncpy(h, name, 99);
    octal(h + 100, 8, 0644);
    octal(h + 108, 8, 0);
    octal(h + 116, 8, 0);
    octal(h + 124, 12, data.size());
    octal(h + 136, 12, 0);
    // ustar computes the checksum with its own field counted as eight spaces. It is then written
    // as six octal digits, a NUL and a space, and the type flag marks a regular file.
    std::memset(h + 148, ' ', 8);
    h[156] = '0';
    // The "ustar" magic at offset 257 is what unpack() checks to tell one of these archives from
    // other data.
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    unsigned sum = 0;
    for (int i = 0; i < Block; ++i)
        sum += uchar(h[i]);
    std::snprintf(h + 148, 8, "%06o", sum);
    h[155] = ' ';
    QByteArray tar(header.data(), Block);
    tar.append(data);
    tar.append(QByteArray((Block - data.size() % Block) % Block, '\0'));
    tar.append(QByteArray(2 * Block, '\0'));
    return tar;
}

// A window-bits value of 15 + 16 asks zlib for a gzip wrapper. The output is sized from
// deflateBound() plus slack so that one Z_FINISH call can finish the stream. Any other outcome
// gives an empty array, which backup() treats as a failed write.
QByteArray gzip(const QByteArray &data)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// Inflates in 16 KiB chunks and appends each chunk to out. It returns true only when the gzip
// stream reaches its end. A cut stream stops with an error code, and output past MaxArchive is
// refused as Z_MEM_ERROR.
bool gunzip(const QByteArray &data, QByteArray *out)
{
    z_stream stream {};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    int result = Z_OK;
    char buffer[16384];
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        out->append(buffer, int(sizeof buffer - stream.avail_out));
        if (out->size() > MaxArchive) {
            result = Z_MEM_ERROR;
            break;
        }
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

} // namespace

SystemService::SystemService(ServerBoxSim *sim)
    : QObject(sim)
    , m_sim(sim)
{
}

void SystemService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("removeMediaFile"),
                               [this](const json &p) { return removeMediaFile(p); });
    dispatcher->registerMethod(QStringLiteral("systemBackup"), [this](const json &) { return backup(); });
    dispatcher->registerMethod(QStringLiteral("systemRestore"), [this](const json &) { return restore(); });
    dispatcher->registerMethod(QStringLiteral("systemFactoryReset"),
                               [this](const json &p) { return factoryReset(p); });
}

// Only a name directly below "/media/" is accepted: not empty, with no slash or backslash, and not
// "." or "..". For example, "/media/a.png" maps to the FTP path "media/a.png", while "/media/x/y"
// and "/other/a" give an empty string.
QString SystemService::mediaFile(const std::string &path) const
{
    const QString text = QString::fromStdString(path);
    if (!text.startsWith(QLatin1String("/media/")))
        return QString();
    const QString name = text.mid(7);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return m_sim->ftp()->path(QStringLiteral("media/") + name);
}

// The result of QFile::remove is not checked, so a file that is already gone still answers true
// and is still dropped from the media service.
json SystemService::removeMediaFile(const json &params)
{
    const std::string filename = RpcParams::stringParam(params, "filename");
    const QString local = mediaFile(filename);
    if (local.isEmpty())
        RpcParams::invalidParams("not a file of /media/: " + filename);
    QFile::remove(local);
    m_sim->media()->removeFile(QFileInfo(local).fileName());
    return true;
}

// These are the members unpack() requires: "format", plus "config" and "dataTypes" as objects.
// "ScreenMode" is optional on restore.
json SystemService::settings() const
{
    json state = json::object();
    state["format"] = formatName;
    state["config"] = m_sim->rpc()->config();
    state["dataTypes"] = m_sim->valueEdit()->dataTypes();
    state["ScreenMode"] = m_sim->setupPages()->runtimeData("ScreenMode");
    return state;
}

QByteArray SystemService::archive() const
{
    return gzip(tarOf(settingsMember, QByteArray::fromStdString(settings().dump(2))));
}

// The compressed size is checked before inflating. The tar then has to name settingsMember and
// carry the ustar magic, and its size field must fit in the bytes after the header.
bool SystemService::unpack(const QByteArray &archive, json *settings, QString *error)
{
    QByteArray tar;
    if (archive.size() > MaxArchive || !gunzip(archive, &tar)) {
        *error = QStringLiteral("not a gzip-compressed archive");
        return false;
    }
    if (tar.size() < Block || std::strncmp(tar.constData(), settingsMember, 100) != 0
        || std::memcmp(tar.constData() + 257, "ustar", 5) != 0) {
        *error = QStringLiteral("not a settings archive");
        return false;
    }
    bool ok = false;
    // The size field holds 11 octal digits. For example, "00000002560" is 1392 bytes, which must
    // not exceed tar.size() - 512.
    const qint64 size = QByteArray(tar.constData() + 124, 11).toLongLong(&ok, 8);
    if (!ok || size < 0 || size > tar.size() - Block) {
        *error = QStringLiteral("the archive is cut");
        return false;
    }
    const QByteArray text = tar.mid(Block, int(size));
    *settings = json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (!settings->is_object() || settings->value("format", json()) != formatName
        || !settings->value("config", json()).is_object()
        || !settings->value("dataTypes", json()).is_object()) {
        *error = QStringLiteral("not a settings archive");
        return false;
    }
    return true;
}

void SystemService::setBackupCut(qint64 bytes, int wholeAfterMs)
{
    m_backupCut = bytes;
    m_wholeAfterMs = wholeAfterMs;
}

// QSaveFile commits the whole file at once, and mkpath creates the media folder first. When a cut
// is scripted, only the first m_backupCut bytes are written. For example, with a 900-byte archive,
// a cut of 100 and wholeAfterMs 500, the file holds 100 bytes and then all 900 after 500 ms. The
// timer is parented to this service.
json SystemService::backup()
{
    const QByteArray data = archive();
    const QString path = mediaFile(backupPath);
    const auto write = [path](const QByteArray &bytes) {
        QSaveFile file(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    };
    if (data.isEmpty() || !write(m_backupCut < 0 ? data : data.left(int(qMin<qint64>(m_backupCut, data.size())))))
        failed("cannot write the backup");
    if (m_backupCut >= 0 && m_wholeAfterMs >= 0)
        QTimer::singleShot(m_wholeAfterMs, this, [write, data] { write(data); });
    return backupPath;
}

json SystemService::restore()
{
    // Checking readability first gives an error that names the expected path. applyFile()'s own
    // message would not name it.
    if (!QFileInfo(mediaFile(restorePath)).isReadable())
        failed("no settings archive at " + std::string(restorePath));
    QString error;
    if (!applyFile(mediaFile(restorePath), &error))
        failed(error.toStdString());
    return true;
}

bool SystemService::applyFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no archive to restore");
        return false;
    }
    // One byte more than an archive may hold: a larger one is refused.
    return apply(file.read(MaxArchive + 1), error);
}

// Every check comes before the first change. If loadConfig() refuses the configuration, the data
// types and screen mode are left untouched as well.
bool SystemService::apply(const QByteArray &archive, QString *error)
{
    json state;
    if (!unpack(archive, &state, error))
        return false;
    if (!m_sim->rpc()->loadConfig(QByteArray::fromStdString(state["config"].dump()))) {
        *error = QStringLiteral("the archive's configuration is not usable");
        return false;
    }
    m_sim->valueEdit()->dataTypes() = state["dataTypes"];
    const json mode = state.value("ScreenMode", json("active"));
    // A missing or non-string "ScreenMode" becomes "active". setRuntimeData() announces a change
    // of mode through screenModeChanged.
    m_sim->setupPages()->setRuntimeData("ScreenMode", mode.is_string() ? mode : json("active"));
    return true;
}

json SystemService::factoryReset(const json &params)
{
    // The serial has to equal the box's serial number exactly; any other text is refused with
    // -32602.
    if (RpcParams::stringParam(params, "serial") != m_sim->setupPages()->serialNumber())
        RpcParams::invalidParams("wrong serial number");
    resetToFactory();
    return true;
}

void SystemService::resetToFactory()
{
    m_sim->rpc()->loadConfig(JsonRpcService::defaultConfig());
    // Reloading the scenario brings back everything the services take from it.
    m_sim->boat()->loadScenario(QJsonDocument(m_sim->boat()->scenario()).toJson(QJsonDocument::Compact));
}
