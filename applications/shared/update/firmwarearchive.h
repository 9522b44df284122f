#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

typedef struct z_stream_s z_stream;

// The whole-stream check of a gzip file: every member is decoded to its end
// and its CRC-32 and length are compared with its trailer; after the last
// member no byte may follow. Bytes are fed in pieces of any size, so a file
// is checked without holding it in memory. The decoded data is dropped.
class GzipStreamCheck
{
public:
    GzipStreamCheck();
    ~GzipStreamCheck();
    GzipStreamCheck(const GzipStreamCheck &) = delete;
    GzipStreamCheck &operator=(const GzipStreamCheck &) = delete;

    // False once the bytes so far cannot begin a good stream (see error()).
    bool feed(const char *data, qint64 size);
    // True when no error was found and the last member ended with the last byte.
    bool finish();

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    int members() const { return m_members; }
    qint64 decodedBytes() const { return m_decoded; }

private:
    bool fail(const QString &reason);

    z_stream *m_stream;
    bool m_open = false; // a member has begun and not yet ended
    int m_members = 0;
    qint64 m_fed = 0;
    qint64 m_memberStart = 0;
    qint64 m_decoded = 0;
    QString m_error;
};

// An update archive is usable when it is a regular file (no link) of more
// than minimumArchiveSize bytes that holds a whole gzip stream. Otherwise
// false, with the reason when asked. The check reads the whole file: run it
// off the GUI thread. A set cancel flag ends it early, as a failure.
constexpr qint64 minimumFirmwareArchiveSize = 1000000;
bool verifyFirmwareArchive(const QString &path, QString *reason = nullptr,
                           const std::atomic_bool *cancel = nullptr);
// The same for an archive in memory.
bool verifyFirmwareArchive(const QByteArray &data, QString *reason = nullptr);
