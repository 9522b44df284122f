#include "polarfile.h"

#include "sqlitefile.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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

bool checkTables(QSqlDatabase &db, QString *reason)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version;")) || !query.next())
        return fail(reason, QStringLiteral("not a SQLite file"));
    const int version = query.value(0).toInt();
    if (version != 2)
        return fail(reason, QStringLiteral("user version %1, not 2").arg(version));

    for (const TableColumns &expected : polarTables()) {
        const QString table = QLatin1String(expected.table);
        query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:table) "
                                     "WHERE (SELECT type FROM sqlite_master WHERE name = :name) = 'table' "
                                     "ORDER BY cid;"));
        query.bindValue(QStringLiteral(":table"), table);
        query.bindValue(QStringLiteral(":name"), table);
        if (!query.exec())
            return fail(reason, QStringLiteral("not a SQLite file"));
        QStringList columns;
        while (query.next())
            columns << query.value(0).toString();
        if (columns.isEmpty())
            return fail(reason, QStringLiteral("no table %1").arg(table));
        if (columns != expected.columns)
            return fail(reason, QStringLiteral("table %1 has the columns %2, not %3")
                                    .arg(table, columns.join(QLatin1String(", ")),
                                         expected.columns.join(QLatin1String(", "))));
    }
    return true;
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

    // Downloads are checked on a thread of their own: the names stay apart.
    static std::atomic_int checks {0};
    const QString connection = QStringLiteral("checkPolarFile-%1").arg(++checks);
    bool valid = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            valid = checkTables(db, reason);
        else
            fail(reason, QStringLiteral("not a SQLite file"));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return valid;
}
