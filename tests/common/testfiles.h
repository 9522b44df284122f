#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Small helpers for suites that check files byte for byte.

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// size bytes of a fixed, uneven pattern: a shifted or cut transfer of it
// never compares equal.
inline QByteArray patternBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((qint64(i) * 131 + i / 7) & 0xff);
    return data;
}

// Writes the bytes as the file at path (replacing it); false when not all
// of them could be written.
inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Sets the file's modification time that many seconds back (the age of a
// lock file, say, with no waiting); false when it cannot be set.
inline bool makeOlder(const QString &path, int seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime);
}

// Writes the bytes as the file at path (replacing it); returns path.
inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    writeAll(path, bytes);
    return path;
}

// The names of the files in a folder, hidden ones included, sorted.
inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// The update code's firmware folder (updatechecker.h): only suites that
// link the update library call what uses it.
QDir firmwareFolder();

// Empties the firmware folder of the test run (its files, hidden ones too).
inline void clearFirmwareFolder()
{
    const QString folder = firmwareFolder().absolutePath();
    for (const QString &name : filesIn(folder))
        QFile::remove(folder + QLatin1Char('/') + name);
}
