#include "sqlitedatabase.h"

#include "sqlitefile.h"
#include "sqlitetransaction.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Makes connection names unique for the life of the process.
int connectionCounter = 0;

const QString memoryName = QStringLiteral(":memory:");

// SQLite's primary result codes (the driver may give extended ones, whose
// low byte is the primary code).
const int corruptCode = 11; // SQLITE_CORRUPT
const int notADatabaseCode = 26; // SQLITE_NOTADB

} // namespace

const QStringList &SqliteDatabase::openPragmas()
{
    static const QStringList pragmas = {
        QStringLiteral("PRAGMA synchronous=NORMAL;"),
        QStringLiteral("PRAGMA mmap_size=134217728;"),
    };
    return pragmas;
}

const QStringList &SqliteDatabase::createPragmas()
{
    static const QStringList pragmas = {
        QStringLiteral("PRAGMA page_size=4096;"),
        QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL;"),
        QStringLiteral("PRAGMA user_version=1;"),
        QStringLiteral("PRAGMA synchronous=NORMAL;"),
    };
    return pragmas;
}

SqliteDatabase::SqliteDatabase(const QString &fileName)
{
    ++connectionCounter;
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                   QStringLiteral("%1-%2").arg(fileName).arg(connectionCounter));
    db.setDatabaseName(fileName);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=400"));

    // Only the bare name means memory: a path that holds it is a file like any other.
    if (fileName == memoryName) {
        db.open();
    } else {
        // The first reason that holds, for the user: a file that is not
        // there, one that cannot be read, one too short for a database.
        const QFileInfo info(fileName);
        QFile file(fileName);
        if (fileName.isEmpty() || !info.exists())
            setOpenFailure(OpenFailure::Missing, QStringLiteral("file not found"));
        else if (info.isDir())
            setOpenFailure(OpenFailure::Unreadable, QStringLiteral("it is a folder"));
        else if (!info.isFile())
            setOpenFailure(OpenFailure::Unreadable, QStringLiteral("it is no regular file"));
        else if (!file.open(QIODevice::ReadOnly))
            setOpenFailure(OpenFailure::Unreadable, file.errorString());
        else if (info.size() < MinimumFileSize)
            setOpenFailure(OpenFailure::NotADatabase, QStringLiteral("%1 bytes").arg(info.size()));
        else if (!db.open())
            setOpenFailure(failureOf(db.lastError()), errorText(db.lastError()));
        file.close();
        if (!db.isOpen()) {
            qDebug() << "unable to open database file" << fileName;
            return;
        }
    }

    QSqlQuery query(db);
    for (const QString &pragma : openPragmas()) {
        if (!query.exec(pragma)) {
            qDebug() << "open pragma not executable" << pragma << query.lastError().text();
            setOpenFailure(failureOf(query.lastError()), errorText(query.lastError()));
            query = QSqlQuery();
            db.close();
            return;
        }
    }
}

void SqliteDatabase::setOpenFailure(OpenFailure failure, const QString &error)
{
    m_openFailure = failure;
    m_openError = error;
}

SqliteDatabase::OpenFailure SqliteDatabase::failureOf(const QSqlError &error)
{
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    if (known && code == corruptCode)
        return OpenFailure::Damaged;
    if (known && code == notADatabaseCode)
        return OpenFailure::NotADatabase;
    return OpenFailure::Unreadable;
}

QString SqliteDatabase::errorText(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

SqliteDatabase::~SqliteDatabase()
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void SqliteDatabase::setJournalModeTruncate()
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode=TRUNCATE;"));
}

bool SqliteDatabase::createDatabase(const QString &fileName, const QStringList &statements)
{
    if (fileName.isEmpty() || fileName == memoryName) {
        qDebug() << "could not create file" << fileName;
        return false;
    }
    return createSqliteFile(fileName, [&statements](QSqlDatabase &database) {
        QSqlQuery query(database);
        // The file is empty: page size and auto-vacuum still take effect.
        for (const QString &pragma : createPragmas()) {
            if (!query.exec(pragma))
                qDebug() << "create pragma not executable" << pragma << query.lastError().text();
        }
        SqliteTransaction transaction(database);
        if (!transaction.isOpen())
            return false;
        bool ok = true;
        for (const QString &statement : statements) {
            if (!query.exec(statement)) {
                qDebug() << "user create query not executable" << statement << query.lastError().text();
                ok = false;
            }
        }
        query.finish();
        // Rolled back unless committed; a failed commit is logged and rolled back.
        return ok && transaction.commit();
    });
}
