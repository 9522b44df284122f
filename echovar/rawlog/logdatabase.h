#pragma once

#include "logrecord.h"
#include "sqlitedatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QSqlQuery;
class SqliteTransaction;

// A raw log file: the table LogData (sensorId, rawId, type, value, log_time),
// one row per raw value, addressed by SQLite's ROWID in insertion order. The
// server box keeps its own raw log in the same format, which may have lost
// its first rows (ROWIDs start above 1) and have gaps, so rows are read in
// ROWID order after the last one read, never by ROWID ranges.
//
// Usable when the file opened and holds LogData with its five columns; else
// closed for good (openFailure() and openError() say why): rowCount() is 0,
// inserts fail and reads return nothing.
// The statements are prepared once per file.
class LogDatabase : public SqliteDatabase
{
public:
    explicit LogDatabase(const QString &fileName);
    ~LogDatabase() override;

    // Rows of LogData; 0 when closed or not counted (then *ok is false).
    quint32 rowCount(bool *ok = nullptr);

    // Appends one row: sensorId, rawId, type 1, the value as a double (see
    // storedValue), the time in whole milliseconds (truncated toward zero).
    // False when the row was not stored (closed file, full disk, locked
    // file, a time out of range); the error is logged.
    bool insertRecord(const LogRecord &record);

    // At most count rows in ROWID order: from the row at position (0 is the
    // first row of the file) on, or after the row whose ROWID is afterRowId.
    // *lastRowId gets the ROWID of the last row returned. Empty at the end,
    // when closed and on any error (logged).
    QList<LogRecord> readRowsAt(quint64 position, int count, qint64 *lastRowId);
    QList<LogRecord> readRowsAfter(qint64 afterRowId, int count, qint64 *lastRowId);

    // The batch of a recording: one transaction at a time on this file.
    // beginBatch does nothing while a batch is open; commitBatch is true when
    // the batch was committed or none was open (a failed commit is rolled
    // back and logged).
    bool beginBatch();
    bool commitBatch();
    void rollbackBatch();
    bool batchOpen() const { return m_batch != nullptr; }

    // Builds fileName as an empty raw log (replacing it only on success).
    static bool createLogSchema(const QString &fileName);

    // True when path is a raw log this class opens: a SQLite file of at
    // least one page with LogData, its five columns and ROWIDs. Otherwise false with
    // the reason. Opens the file read-only and changes nothing.
    static bool checkLogFile(const QString &path, QString *reason = nullptr);

    // The value column's double: a number as it is, true 1, false 0, a text
    // as its numeric reading, anything else (and what is not finite) 0.
    static double storedValue(const QVariant &value);

private:
    static QStringList schemaStatements();

    std::unique_ptr<QSqlQuery> m_insertQuery;
    std::unique_ptr<QSqlQuery> m_selectQuery; // after a ROWID
    std::unique_ptr<QSqlQuery> m_selectAtQuery; // from a position
    std::unique_ptr<SqliteTransaction> m_batch;

    QList<LogRecord> readRows(QSqlQuery &query, qint64 *lastRowId);
};
