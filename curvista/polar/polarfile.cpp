#include "polarfile.h"

#include "sqlitefile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace {

struct TableColumns
{
    const char *table;
    QStringList columns;
};

// The tables in the order they are checked, with their columns in order.
const QVector<TableColumns> &polarTables()
{
    static const QVector<TableColumns> tables {
        {"Sail", {"sailId", "static", "active", "name", "description"}},
        {"PolarData", {"polarId", "sailId", "tws", "twa", "boatspeed", "heeling", "reef", "flat", "note"}},
        {"SampleData",
         {"sampleId", "sailId", "tws", "twa", "boatspeed", "heeling", "reef", "flat", "note", "use", "sample_time",
          "latitude", "longitude"}},
    };
    return tables;
}

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

enum class Check { Valid, Invalid, NeedsWrite };

// SQLite's primary result codes (the driver may give extended ones, whose
// low byte is the primary code).
const int readOnlyCode = 8; // SQLITE_READONLY
const int notADatabaseCode = 26; // SQLITE_NOTADB

// The reason of a failed read. On a read-only connection SQLite answers a
// read with SQLITE_READONLY when the file needs a write first: a write that
// was cut off (a hot journal) must be rolled back.
Check queryFailure(const QSqlQuery &query, QString *reason)
{
    const QSqlError error = query.lastError();
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    if (known && code == notADatabaseCode) {
        fail(reason, QStringLiteral("not a SQLite file"));
        return Check::Invalid;
    }
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (known && code == readOnlyCode) {
        fail(reason, QStringLiteral("an interrupted write can not be rolled back (%1)").arg(text));
        return Check::NeedsWrite;
    }
    fail(reason, QStringLiteral("the file can not be read (%1)").arg(text));
    return Check::Invalid;
}

Check checkTables(QSqlDatabase &db, QString *reason)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version;")) || !query.next())
        return queryFailure(query, reason);
    const int version = query.value(0).toInt();
    if (version != 2) {
        fail(reason, QStringLiteral("user version %1, not 2").arg(version));
        return Check::Invalid;
    }

    for (const TableColumns &expected : polarTables()) {
        const QString table = QLatin1String(expected.table);
        query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:table) "
                                     "WHERE (SELECT type FROM sqlite_master WHERE name = :name) = 'table' "
                                     "ORDER BY cid;"));
        query.bindValue(QStringLiteral(":table"), table);
        query.bindValue(QStringLiteral(":name"), table);
        if (!query.exec())
            return queryFailure(query, reason);
        QStringList columns;
        while (query.next())
            columns << query.value(0).toString();
        if (columns.isEmpty()) {
            fail(reason, QStringLiteral("no table %1").arg(table));
            return Check::Invalid;
        }
        if (columns != expected.columns) {
            fail(reason, QStringLiteral("table %1 has the columns %2, not %3")
                             .arg(table, columns.join(QLatin1String(", ")),
                                  expected.columns.join(QLatin1String(", "))));
            return Check::Invalid;
        }
    }
    return Check::Valid;
}

// Whether the file starts as every SQLite database does.
bool hasSqliteHeader(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

// Checks the file on a connection of its own. A connection that may write
// opens the file without creating it.
Check checkOnConnection(const QString &path, bool readOnly, QString *reason)
{
    // Downloads are checked on a thread of their own: the names stay apart.
    static std::atomic_int checks {0};
    const QString connection = QStringLiteral("checkPolarFile-%1").arg(++checks);
    Check result = Check::Invalid;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        if (readOnly) {
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        } else {
            QUrl uri = QUrl::fromLocalFile(path);
            uri.setQuery(QStringLiteral("mode=rw"));
            db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        }
        if (db.open())
            result = checkTables(db, reason);
        else
            fail(reason, QStringLiteral("the file can not be opened (%1)").arg(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

} // namespace

QStringList polarFileStatements()
{
    // The point columns of PolarData and SampleData, after sailId.
    const QString pointColumns = QStringLiteral("tws REAL NOT NULL CHECK (tws > 0), "
                                                "twa REAL NOT NULL CHECK (twa BETWEEN 0 AND 180), "
                                                "boatspeed REAL NOT NULL CHECK (boatspeed > 0), "
                                                "heeling REAL CHECK (heeling BETWEEN -90 AND 90), "
                                                "reef REAL CHECK (reef BETWEEN 0 AND 1), "
                                                "flat REAL CHECK (flat BETWEEN 0 AND 1), "
                                                "note TEXT");
    return {
        QStringLiteral("PRAGMA page_size = 4096;"),
        QStringLiteral("PRAGMA user_version = 2;"),
        QStringLiteral("BEGIN;"),
        QStringLiteral("CREATE TABLE PolarData (polarId INTEGER PRIMARY KEY, sailId INTEGER NOT NULL, %1, "
                       "UNIQUE(sailId,tws,twa));")
            .arg(pointColumns),
        QStringLiteral("CREATE TABLE SampleData (sampleId INTEGER PRIMARY KEY, sailId INTEGER NOT NULL, %1, "
                       "use BOOLEAN NOT NULL DEFAULT 0, sample_time TEXT DEFAULT CURRENT_TIMESTAMP, "
                       "latitude REAL, longitude REAL);")
            .arg(pointColumns),
        QStringLiteral("CREATE TABLE Sail ("
                       "sailId INTEGER PRIMARY KEY, "
                       "static BOOLEAN NOT NULL DEFAULT 0, "
                       "active BOOLEAN NOT NULL DEFAULT 0, "
                       "name TEXT UNIQUE NOT NULL, "
                       "description TEXT);"),
        QStringLiteral("INSERT INTO Sail (static, active, name, description) VALUES (1, 1, 'BestPerf', '');"),
        QStringLiteral("CREATE TRIGGER Active_Sail BEFORE UPDATE ON Sail WHEN (NEW.active = 1) "
                       "BEGIN UPDATE Sail SET active = 0; END;"),
        QStringLiteral("CREATE TRIGGER Delete_Sail_Data AFTER DELETE ON Sail "
                       "BEGIN "
                       "DELETE FROM PolarData WHERE sailId = OLD.sailId; "
                       "DELETE FROM SampleData WHERE sailId = OLD.sailId; "
                       "END;"),
        QStringLiteral("COMMIT;"),
    };
}

bool createPolarFile(const QString &path)
{
    return createSqliteFile(path, [](QSqlDatabase &db) {
        QSqlQuery query(db);
        for (const QString &statement : polarFileStatements()) {
            if (!query.exec(statement)) {
                qDebug() << "query not executable" << statement << query.lastError().text();
                return false;
            }
        }
        return true;
    });
}

bool checkPolarFile(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(reason, QStringLiteral("file not found"));
    if (info.size() == 0)
        return fail(reason, QStringLiteral("empty file"));

    Check result = checkOnConnection(path, true, reason);
    // A write cut off by a crash left a journal that only a connection that
    // may write rolls back. SQLite does so only when no other connection
    // holds that journal, and nothing else is written: a file in use, or one
    // that is no database, stays as it is.
    if (result == Check::NeedsWrite) {
        if (!hasSqliteHeader(path))
            return fail(reason, QStringLiteral("not a SQLite file"));
        qDebug() << "checkPolarFile: rolling back an interrupted write in" << path;
        if (reason)
            reason->clear();
        result = checkOnConnection(path, false, reason);
    }
    return result == Check::Valid;
}
