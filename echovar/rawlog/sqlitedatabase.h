#pragma once

#include <QSqlDatabase>
#include <QSqlError>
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

    // Why an object is closed, for the user: none while it is open.
    enum class OpenFailure {
        None,
        Missing, // no file of that name
        Unreadable, // a folder, no regular file, no read permission, locked, an I/O error
        NotADatabase, // too short, or no SQLite file
        Damaged, // a SQLite file whose pages are corrupt
        WrongContent, // a database, but not what the subclass reads
    };

    bool isOpen() const { return db.isOpen(); }
    QString connectionName() const { return db.connectionName(); }
    OpenFailure openFailure() const { return m_openFailure; }
    // The reason in a few words ("Permission denied", "database disk image
    // is malformed", "no table LogData"); empty while open.
    QString openError() const { return m_openError; }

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
    // For subclasses that close the connection after their own checks.
    void setOpenFailure(OpenFailure failure, const QString &error);
    // What a failed statement says of the file: by SQLite's primary result
    // code, a damaged file, no database, or one that cannot be read now.
    static OpenFailure failureOf(const QSqlError &error);
    static QString errorText(const QSqlError &error);

    QSqlDatabase db;

private:
    static const QStringList &createPragmas();

    OpenFailure m_openFailure = OpenFailure::None;
    QString m_openError;
};
