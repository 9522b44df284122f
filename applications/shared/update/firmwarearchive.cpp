/*
 * Checks gzip files by decoding them fully with zlib into a per-thread scratch buffer whose
 * contents are thrown away. GzipStreamCheck keeps the zlib state, member count and byte offsets
 * across feed() calls, and finish() must follow the last feed(). Its first error is the one kept.
 * verifyGzip rejects links and small files, then reads the file in 1 MiB pieces and checks the
 * cancel flag before each read. The public functions differ only in their minimum size and
 * wording, or read from memory instead of a file.
 */
#include "firmwarearchive.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int outputSize = 256 * 1024;
constexpr qint64 readSize = 1024 * 1024;

// The decoded data goes nowhere; one buffer per thread serves every check.
unsigned char *scratch()
{
    // Declared thread_local so that checks running on different threads never write into the same
    // buffer.
    thread_local std::vector<unsigned char> buffer(outputSize);
    return buffer.data();
}

bool setReason(QString *reason, const QString &text)
{
    // Always returns false, so callers can return its result directly.
    if (reason)
        *reason = text;
    return false;
}

// The reasons for a file at or below the least size, of the size in bytes.
QString tooSmall(qint64 size)
{
    return QStringLiteral("%1 bytes, too small").arg(size);
}

QString tooSmallForArchive(qint64 size)
{
    return QStringLiteral("%1 bytes, too small for an update archive").arg(size);
}

} // namespace

GzipStreamCheck::GzipStreamCheck()
    : m_stream(new z_stream {})
{
    // 16 + 15: gzip members only (no zlib or raw streams), the largest window.
    if (inflateInit2(m_stream, 16 + MAX_WBITS) != Z_OK)
        m_error = QStringLiteral("the decoder could not be set up");
}

GzipStreamCheck::~GzipStreamCheck()
{
    inflateEnd(m_stream);
    delete m_stream;
}

bool GzipStreamCheck::fail(const QString &reason)
{
    // Only the first reason is kept; later failures do not overwrite it.
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}

bool GzipStreamCheck::feed(const char *data, qint64 size)
{
    if (failed())
        return false;
    while (size > 0) {
        // zlib takes at most a uInt of input at a time, so input is fed in slices of at most 2^30
        // bytes. For example, 3 GiB goes in as three slices.
        const uInt piece = uInt(std::min<qint64>(size, 1 << 30));
        m_stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_stream->avail_in = piece;
        // A full output buffer may leave decoded bytes inside the decoder:
        // it runs until the input is used up and the output did not fill.
        bool outputFull = false;
        while (m_stream->avail_in > 0 || (m_open && outputFull)) {
            // The first member uses the state set up by inflateInit2; each later member needs
            // inflateReset first.
            if (!m_open) {
                // A byte after a member's end must begin the next member.
                if (m_members > 0 && inflateReset(m_stream) != Z_OK)
                    return fail(QStringLiteral("the decoder could not be reset"));
                m_open = true;
                // The member's start is the bytes fed before this slice plus the part of this
                // slice already used. For example, 1048576 + (1048576 − 1000) = 2096152.
                m_memberStart = m_fed + (piece - m_stream->avail_in);
            }
            m_stream->next_out = scratch();
            m_stream->avail_out = outputSize;
            const int result = inflate(m_stream, Z_NO_FLUSH);
            // Counts the decoded bytes even though they are discarded.
            m_decoded += outputSize - m_stream->avail_out;
            outputFull = m_stream->avail_out == 0;
            if (result == Z_STREAM_END) {
                m_open = false;
                ++m_members;
                // Any remaining input goes round the loop again and must begin a new member.
                continue;
            }
            if (result == Z_OK)
                continue;
            // Z_BUF_ERROR with no input left only means the decoder is waiting for the next
            // feed().
            if (result == Z_BUF_ERROR && m_stream->avail_in == 0)
                break; // no progress without more input
            const QString what
                = m_stream->msg ? QString::fromLatin1(m_stream->msg) : QStringLiteral("code %1").arg(result);
            // After inflateReset total_out is 0, so a header error there means bytes that are not
            // gzip follow a complete member, rather than a member that is broken.
            if (m_members > 0 && m_stream->total_out == 0 && what == QLatin1String("incorrect header check"))
                return fail(QStringLiteral("bytes that are no gzip member follow member %1 at byte %2")
                                .arg(m_members)
                                .arg(m_memberStart));
            return fail(QStringLiteral("member %1 at byte %2 is broken: %3").arg(m_members + 1).arg(m_memberStart).arg(what));
        }
        // The offset advances only after the whole slice has been used.
        m_fed += piece;
        data += piece;
        size -= piece;
    }
    return true;
}

bool GzipStreamCheck::finish()
{
    if (failed())
        return false;
    if (m_fed == 0)
        return fail(QStringLiteral("no data"));
    // Input that stops partway through a member is a truncated stream.
    if (m_open)
        return fail(QStringLiteral("the data ends inside member %1 after %2 bytes").arg(m_members + 1).arg(m_fed));
    return true;
}

namespace {

bool verifyGzip(const QString &path, qint64 minimumSize, QString (*tooSmallReason)(qint64), QString *reason,
                const std::atomic_bool *cancel)
{
    const QFileInfo info(path);
    // A symbolic link is refused even when its target is a regular file.
    if (info.isSymLink() || !info.isFile())
        return setReason(reason, QStringLiteral("not a regular file"));
    // A size equal to the minimum is also too small; the check is strictly greater than.
    if (info.size() <= minimumSize)
        return setReason(reason, tooSmallReason(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return setReason(reason, file.errorString());
    GzipStreamCheck check;
    const std::unique_ptr<char[]> buffer(new char[readSize]);
    qint64 total = 0;
    for (;;) {
        // The flag is polled before each read, so at most one more 1 MiB piece is decoded after it
        // is set.
        if (cancel && cancel->load())
            return setReason(reason, QStringLiteral("check cancelled"));
        const qint64 got = file.read(buffer.get(), readSize);
        if (got < 0)
            return setReason(reason, file.errorString());
        if (got == 0)
            break;
        total += got;
        if (!check.feed(buffer.get(), got))
            return setReason(reason, check.error());
    }
    // The size is checked again on the bytes actually read, which may differ from what QFileInfo
    // reported.
    if (total <= minimumSize)
        return setReason(reason, tooSmallReason(total));
    if (!check.finish())
        return setReason(reason, check.error());
    return true;
}

} // namespace

bool verifyGzipFile(const QString &path, qint64 minimumSize, QString *reason, const std::atomic_bool *cancel)
{
    return verifyGzip(path, minimumSize, tooSmall, reason, cancel);
}

bool verifyFirmwareArchive(const QString &path, QString *reason, const std::atomic_bool *cancel)
{
    return verifyGzip(path, minimumFirmwareArchiveSize, tooSmallForArchive, reason, cancel);
}

bool verifyFirmwareArchive(const QByteArray &data, QString *reason)
{
    // The same size rule as for files: data must be strictly larger than the minimum.
    if (data.size() <= minimumFirmwareArchiveSize)
        return setReason(reason, tooSmallForArchive(data.size()));
    GzipStreamCheck check;
    if (!check.feed(data.constData(), data.size()) || !check.finish())
        return setReason(reason, check.error());
    return true;
}
