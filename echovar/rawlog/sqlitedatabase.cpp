#include "sqlitedatabase.h"

#include "sqlitefile.h"
#include "sqlitetransaction.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Makes connection names unique for the life of the process.
int connectionCounter = 0;

const QString memoryName = QStringLiteral(":memory:");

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
        const QFileInfo info(fileName);
        if (fileName.isEmpty() || !info.isFile() || info.size() < MinimumFileSize || !db.open()) {
            qDebug() << "unable to open database file" << fileName;
            return;
        }
    }

    QSqlQuery query(db);
    for (const QString &pragma : openPragmas()) {
        if (!query.exec(pragma)) {
            qDebug() << "open pragma not executable" << pragma << query.lastError().text();
            query = QSqlQuery();
            db.close();
            return;
        }
    }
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
