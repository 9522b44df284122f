/*
 * Builds a SQLite database in a hidden file beside the target, then renames it over the target, so
 * the target is either untouched or replaced whole. newFileBeside reserves the name, the build
 * callback fills the file over a temporary connection, and replaceFile swaps it in. On any
 * failure, removeNewFile deletes the new file and its SQLite side files.
 */
#include "sqlitefile.h"

#include "siblingname.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace {

const QString connectionName = QStringLiteral("CreateDB");

// What SQLite adds to a database's name for the files beside it.
const char *const sqliteEndings[] = {"-journal", "-wal", "-shm"};
constexpr int longestSqliteEnding = 8; // "-journal"

// A new, empty file beside target, named after it and hidden; "" when none
// can be made there (missing folder, no write access). Its name, with room
// for SQLite's journal, fits the folder whatever target's length.
QString newFileBeside(const QString &target)
{
    // Sixteen random names are tried. NewOnly fails when a name is taken; if the file still does
    // not exist after a failure, the folder itself refuses and another try cannot help.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString ending = QStringLiteral(".%1.new").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                             QLatin1Char('0'));
        const QString name = siblingName(target, QStringLiteral("."), ending, longestSqliteEnding);
        QFile file(name);
        if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
            return name;
        if (!file.exists())
            return {};
    }
    return {};
}

// The new file and what SQLite may have left beside it.
void removeNewFile(const QString &name)
{
    QFile::remove(name);
    for (const char *suffix : sqliteEndings)
        QFile::remove(name + QLatin1String(suffix));
}

bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    // rename replaces an existing target in one step; the Windows branch asks MoveFileEx to
    // replace the target and flush before it returns.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

// Room is left for the longest ending, so "-journal" fits beside any name that passes.
const int maxSqliteNameLength = maxFileNameLength - longestSqliteEnding;

bool sqliteNameFits(const QString &path)
{
    const QFileInfo info(path);
    // A symbolic link is judged by its target's name, because the target is the file that gets
    // replaced.
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    return fileNameLength(QFileInfo(target).fileName()) <= maxSqliteNameLength;
}

bool createSqliteFile(const QString &path, const std::function<bool(QSqlDatabase &db)> &build)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    if (!sqliteNameFits(path)) {
        qDebug() << "could not create file" << path << "(name too long for its journal)";
        return false;
    }
    const QString building = newFileBeside(target);
    if (building.isEmpty()) {
        qDebug() << "could not create file" << path;
        return false;
    }
    // The new file takes the old file's permissions, so the replacement keeps them.
    if (QFileInfo::exists(target))
        QFile::setPermissions(building, QFile::permissions(target));

    bool built = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(building);
        if (db.open()) {
            built = build(db);
            db.close();
        } else {
            qDebug() << "could not open database" << path;
        }
    }
    QSqlDatabase::removeDatabase(connectionName);

    if (built && !replaceFile(building, target)) {
        qDebug() << "could not replace file" << path;
        built = false;
    }
    if (!built)
        removeNewFile(building);
    return built;
}
