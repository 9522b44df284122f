/*
 * Builds the server box's raw log as a SQLite file. rowIdOf maps a row number to its ROWID, and
 * write fills LogData row by row with those ROWIDs. The table is built in a side file and renamed
 * over the target only after the whole table has been committed.
 */
#include "serverrawlog.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace ServerRawLog {

qint64 rowIdOf(const Layout &layout, int n)
{
    // With the defaults, row 150 gets 1001 + 149 = 1150 and row 151 gets 1151 + 50 = 1201, so
    // ROWIDs 1151 to 1200 are missing.
    const qint64 id = layout.firstRowId + n - 1;
    return n > layout.rowsBeforeGap ? id + layout.gapLength : id;
}

bool write(const QString &path, const Layout &layout, QString *error)
{
    // Each call takes its own connection name, since addDatabase with a name already in use
    // replaces that connection.
    static std::atomic<int> writes {0};
    const QString connection = QStringLiteral("serverbox-sim-rawlog-%1").arg(++writes);
    const QString building = path + QStringLiteral(".new");
    // A side file left by an earlier failed call would already hold LogData, and CREATE TABLE
    // would fail on it.
    QFile::remove(building);
    QString failure;
    {
        // Qt needs every handle and query of a connection gone before removeDatabase; this block
        // and the reset of query below ensure that.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(building);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            // Page size and auto-vacuum take effect only before the first table.
            const bool made = query.exec(QStringLiteral("PRAGMA page_size=4096;"))
                && query.exec(QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL;"))
                && query.exec(QStringLiteral("PRAGMA user_version=1;")) && db.transaction()
                && query.exec(QStringLiteral("CREATE TABLE LogData (sensorId INTEGER NOT NULL, rawId INTEGER NOT "
                                             "NULL, type INTEGER NOT NULL, value NUMERIC NOT NULL, log_time "
                                             "INTEGER NOT NULL);"))
                && query.prepare(QStringLiteral("INSERT INTO LogData (ROWID,sensorId,rawId,type,value,log_time) "
                                                "VALUES(?,?,?,1,?,?)"));
            bool ok = made;
            for (int n = 1; ok && n <= layout.rows; ++n) {
                query.bindValue(0, rowIdOf(layout, n));
                query.bindValue(1, 1 + (n - 1) % 3);
                query.bindValue(2, 10);
                query.bindValue(3, n);
                // With the defaults, row 1 logs at 1000000 ms and row 300 at 1000000 + 299 * 10 =
                // 1002990 ms.
                query.bindValue(4, layout.firstTimeMs + qint64(n - 1) * layout.stepMs);
                ok = query.exec();
            }
            if (!ok || !db.commit()) {
                failure = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
                db.rollback();
            }
            query = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // QFile::rename does not overwrite, so an existing target has to go first.
    if (failure.isEmpty() && (QFile::exists(path) && !QFile::remove(path)))
        failure = QStringLiteral("cannot replace %1").arg(path);
    if (failure.isEmpty() && !QFile::rename(building, path))
        failure = QStringLiteral("cannot write %1").arg(path);
    if (!failure.isEmpty()) {
        QFile::remove(building);
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

} // namespace ServerRawLog
