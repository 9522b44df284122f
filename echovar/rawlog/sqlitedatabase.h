#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One connection of the QSQLITE driver to one database file of the recorder.
// It opens only a file that already is a database (never an empty or missing
// one, so that opening creates nothing), runs the same pragmas on every
// connection, and creates new files in one step: page size, auto-vacuum, user
// version and the caller's statements, committed, before the file takes its
// name.
//
// An object is open or closed for its whole life (test db.isOpen()); it never
// reopens. Failures are debug log lines.
class SqliteDatabase
{
public:
    // Registers a connection named "<fileName>-<counter>" and opens it when
    // fileName is an existing file of at least MinimumFileSize bytes, or is
    // exactly ":memory:" (an in-memory database). Log lines: "unable to open
    // database file" + name, "open pragma not executable".
    explicit SqliteDatabase(const QString &fileName);
    virtual ~SqliteDatabase();

    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    bool isOpen() const { return db.isOpen(); }
    QString connectionName() const { return db.connectionName(); }

    // Builds fileName anew: the create pragmas, then every statement in one
    // transaction. True only when every statement and the commit succeeded;
    // then the new file replaces fileName. Otherwise (logged) fileName is as
    // it was. A failing create pragma is logged and does not fail it.
    // Log lines: "could not create file", "could not open database",
    // "create pragma not executable", "user create query not executable"
    // (a failed begin or commit is logged by the transaction).
    static bool createDatabase(const QString &fileName, const QStringList &statements);

    // "PRAGMA journal_mode=TRUNCATE;", unchecked; for subclasses right after
    // a successful open.
    void setJournalModeTruncate();

    static constexpr qint64 MinimumFileSize = 4096;
    static const QStringList &openPragmas();

protected:
    QSqlDatabase db;

private:
    static const QStringList &createPragmas();
};
