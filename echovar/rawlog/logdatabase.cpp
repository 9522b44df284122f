/*
 * Opens a SQLite file as a raw log of sensor readings. The constructor checks that LogData has the
 * five columns and a ROWID, then prepares one insert and two selects; if either step fails, it
 * records an open failure and closes the connection. Rows are written one at a time through
 * insertRecord, usually inside a batch that beginBatch opens and commitBatch or rollbackBatch
 * ends. Replay reads blocks by position or after a known ROWID, and both calls hand back the last
 * ROWID read so the next block can follow on. checkLogFile tests a file on its own read-only
 * connection.
 */
#include "logdatabase.h"

#include "sqlitetransaction.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace {

// insertRecord always binds type as 1 and stores log_time as whole milliseconds.
const QString insertText = QStringLiteral(
    "INSERT INTO LogData (sensorId,rawId,type,value,log_time) VALUES(:a,:b,:c,:d,:e)");
// Starts from the previous block's last ROWID, so SQLite need not step over every earlier row as
// an OFFSET would.
const QString selectAfterText = QStringLiteral(
    "SELECT ROWID,sensorId,rawId,value,log_time FROM LogData WHERE ROWID > :a ORDER BY ROWID LIMIT :b;");
// Reads by row position from 0. This is used at the start and after a jump, until a ROWID is known
// again.
const QString selectAtText = QStringLiteral(
    "SELECT ROWID,sensorId,rawId,value,log_time FROM LogData ORDER BY ROWID LIMIT :b OFFSET :a;");
const QString countText = QStringLiteral("SELECT COUNT(1) FROM LogData;");

// LogData and its five columns (others may stand beside them). A read that
// fails sets failed to the statement's error; a file that reads but holds
// no such table leaves it alone.
bool hasLogTable(const QSqlDatabase &db, QString *reason, QSqlError *failed = nullptr)
{
    // table_info returns one row per column with the name in field 1; a missing table gives no
    // rows rather than an error.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(LogData);"))) {
        if (reason)
            *reason = QStringLiteral("not a SQLite file: ") + query.lastError().text();
        if (failed)
            *failed = query.lastError();
        return false;
    }
    QSet<QString> columns;
    while (query.next())
        columns.insert(query.value(1).toString());
    // No columns at all means the file has no LogData table.
    if (columns.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("no table LogData");
        return false;
    }
    for (const char *name : {"sensorId", "rawId", "type", "value", "log_time"}) {
        if (!columns.contains(QLatin1String(name))) {
            if (reason)
                *reason = QStringLiteral("LogData has no column %1").arg(QLatin1String(name));
            return false;
        }
    }
    // Replay reads by ROWID: a table without one (or a view) is no raw log.
    if (!query.exec(QStringLiteral("SELECT ROWID FROM LogData LIMIT 0;"))) {
        if (reason)
            *reason = QStringLiteral("LogData has no ROWID");
        return false;
    }
    return true;
}

// The statement, or null (and a log line) when the file does not take it.
std::unique_ptr<QSqlQuery> prepared(const QSqlDatabase &db, const QString &text)
{
    auto query = std::make_unique<QSqlQuery>(db);
    // Forward-only fits these statements, since each result is walked once from the front.
    query->setForwardOnly(true);
    if (query->prepare(text))
        return query;
    qDebug() << "LogDatabase: statement not prepared" << text << query->lastError().text();
    return nullptr;
}

} // namespace

LogDatabase::LogDatabase(const QString &fileName)
    : SqliteDatabase(fileName)
{
    // A file that did not open gets no statements, so insertRecord and both readers refuse it.
    if (!db.isOpen())
        return;
    QString reason;
    QSqlError failed;
    if (!hasLogTable(db, &reason, &failed)) {
        qDebug() << "LogDatabase: not a raw log:" << fileName << reason;
        // A failed read keeps the SQLite error's own classification; a readable file without the
        // table counts as wrong content.
        if (failed.isValid())
            setOpenFailure(failureOf(failed), errorText(failed));
        else
            setOpenFailure(OpenFailure::WrongContent, reason);
        db.close();
        return;
    }
    setJournalModeTruncate();
    m_insertQuery = prepared(db, insertText);
    m_selectQuery = prepared(db, selectAfterText);
    m_selectAtQuery = prepared(db, selectAtText);
    // All three statements or none: a partial set is dropped so the null checks elsewhere match
    // the closed connection.
    if (!m_insertQuery || !m_selectQuery || !m_selectAtQuery) {
        qDebug() << "LogDatabase: not a raw log:" << fileName << "its statements are refused";
        setOpenFailure(OpenFailure::WrongContent, QStringLiteral("its statements are refused"));
        m_insertQuery.reset();
        m_selectQuery.reset();
        m_selectAtQuery.reset();
        db.close();
    }
}

LogDatabase::~LogDatabase()
{
    // An open batch is rolled back; the statements go before the connection.
    m_batch.reset();
    m_insertQuery.reset();
    m_selectQuery.reset();
    m_selectAtQuery.reset();
}

// Any existing LogData is dropped first, so the file ends with an empty table. No key is declared,
// so replay reads SQLite's implicit ROWID.
QStringList LogDatabase::schemaStatements()
{
    return {
        QStringLiteral("DROP TABLE IF EXISTS LogData;"),
        QStringLiteral("CREATE TABLE LogData (sensorId INTEGER NOT NULL, rawId INTEGER NOT NULL, "
                       "type INTEGER NOT NULL, value NUMERIC NOT NULL, log_time INTEGER NOT NULL);"),
    };
}

bool LogDatabase::createLogSchema(const QString &fileName)
{
    return createDatabase(fileName, schemaStatements());
}

bool LogDatabase::checkLogFile(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (reason)
            *reason = QStringLiteral("file not found");
        return false;
    }
    // Files under MinimumFileSize are rejected before any connection is made.
    if (info.size() < MinimumFileSize) {
        if (reason)
            *reason = QStringLiteral("%1 bytes, not a raw log").arg(info.size());
        return false;
    }
    // Each check gets a fresh connection name, because Qt keys connections by name and adding one
    // under a name in use replaces it.
    static int checks = 0;
    const QString connection = QStringLiteral("checkLogFile-%1").arg(++checks);
    bool valid = false;
    {
        // The handle lives only in this block so it is gone before removeDatabase, which Qt
        // expects once no handle still uses the connection.
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        check.setDatabaseName(path);
        // Read-only, so a check never creates or changes the file; a lock held elsewhere is waited
        // on for at most 400 ms.
        check.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=400"));
        if (check.open())
            valid = hasLogTable(check, reason);
        else if (reason)
            *reason = QStringLiteral("not a SQLite file");
        check.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return valid;
}

double LogDatabase::storedValue(const QVariant &value)
{
    // Non-numeric, NaN or infinite values are stored as 0.0: "abc" gives 0.0, 2.5 stays 2.5.
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

quint32 LogDatabase::rowCount(bool *ok)
{
    // ok starts false so every early return reports failure, since a count of 0 alone cannot tell
    // an empty log from a failed count.
    if (ok)
        *ok = false;
    if (!db.isOpen())
        return 0;
    QSqlQuery query(db);
    if (!query.exec(countText) || !query.next()) {
        qDebug() << "LogDatabase: rows not counted" << query.lastError().text();
        return 0;
    }
    if (ok)
        *ok = true;
    return query.value(0).toUInt();
}

bool LogDatabase::insertRecord(const LogRecord &record)
{
    if (!m_insertQuery) {
        qDebug() << "LogDatabase: no log file to insert into";
        return false;
    }
    // Seconds become milliseconds truncated toward zero: 1.2345 s gives 1234, and -0.0019 s gives
    // -1.
    const double ms = std::trunc(record.time * 1000.0);
    // The negated test also rejects NaN, and the 2^63 bound keeps the value inside qint64 before
    // the cast.
    if (!(std::fabs(ms) < std::ldexp(1.0, 63))) {
        qDebug() << "LogDatabase: time out of range" << record.time;
        return false;
    }
    m_insertQuery->bindValue(0, record.sensorId);
    m_insertQuery->bindValue(1, record.rawId);
    m_insertQuery->bindValue(2, 1);
    m_insertQuery->bindValue(3, storedValue(record.value));
    m_insertQuery->bindValue(4, qint64(ms));
    const bool stored = m_insertQuery->exec();
    if (!stored)
        qDebug() << "LogDatabase: insert failed" << m_insertQuery->lastError().text();
    // Finishing releases the result so the same prepared statement can run for the next row.
    m_insertQuery->finish();
    return stored;
}

QList<LogRecord> LogDatabase::readRowsAt(quint64 position, int count, qint64 *lastRowId)
{
    // With no statement or a count of 0 or less, the result is empty and lastRowId stays as it
    // was.
    if (!m_selectAtQuery || count <= 0)
        return {};
    // SQLite's OFFSET is a signed 64-bit number.
    m_selectAtQuery->bindValue(QStringLiteral(":a"),
                               qint64(qMin<quint64>(position, quint64(std::numeric_limits<qint64>::max()))));
    m_selectAtQuery->bindValue(QStringLiteral(":b"), count);
    return readRows(*m_selectAtQuery, lastRowId);
}

QList<LogRecord> LogDatabase::readRowsAfter(qint64 afterRowId, int count, qint64 *lastRowId)
{
    if (!m_selectQuery || count <= 0)
        return {};
    m_selectQuery->bindValue(QStringLiteral(":a"), afterRowId);
    m_selectQuery->bindValue(QStringLiteral(":b"), count);
    return readRows(*m_selectQuery, lastRowId);
}

QList<LogRecord> LogDatabase::readRows(QSqlQuery &query, qint64 *lastRowId)
{
    QList<LogRecord> records;
    // A statement that fails to run returns an empty block and leaves lastRowId alone.
    if (!query.exec()) {
        qDebug() << "LogDatabase: rows not read" << query.lastError().text();
        query.finish();
        return records;
    }
    qint64 last = 0;
    while (query.next()) {
        last = query.value(0).toLongLong();
        LogRecord record;
        record.sensorId = query.value(1).toInt();
        record.rawId = query.value(2).toInt();
        // The value keeps whatever type SQLite returned; only insertRecord coerces it to a number.
        record.value = query.value(3);
        // Milliseconds back to seconds: 1234 gives 1.234.
        record.time = query.value(4).toDouble() / 1000.0;
        records.append(record);
    }
    // An error partway through drops the whole block, so a caller never sees a partial one.
    if (query.lastError().isValid()) {
        qDebug() << "LogDatabase: rows not read" << query.lastError().text();
        records.clear();
    }
    query.finish();
    // lastRowId moves only when rows came back, so after an empty block or an error the next
    // readRowsAfter starts where the last good block ended.
    if (!records.isEmpty() && lastRowId)
        *lastRowId = last;
    return records;
}

bool LogDatabase::beginBatch()
{
    // A call while a batch is open joins that batch rather than starting a second transaction.
    if (m_batch)
        return true;
    if (!db.isOpen())
        return false;
    auto batch = std::make_unique<SqliteTransaction>(db);
    // The batch is kept only if its transaction actually opened, so m_batch is never a dead
    // transaction.
    if (!batch->isOpen())
        return false;
    m_batch = std::move(batch);
    return true;
}

bool LogDatabase::commitBatch()
{
    if (!m_batch)
        return true;
    // The batch is dropped even after a failed commit, so the next beginBatch opens a fresh
    // transaction; with no batch open, commitBatch reports success.
    const bool committed = m_batch->commit();
    m_batch.reset();
    return committed;
}

void LogDatabase::rollbackBatch()
{
    // Dropping the transaction object rolls the batch back, as in the destructor.
    m_batch.reset();
}
