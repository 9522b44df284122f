#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// A transaction on one connection that is rolled back unless it was
// committed: begun by the constructor, rolled back by the destructor (or
// rollback()) while still open.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(const QSqlDatabase &db);
    ~SqliteTransaction();

    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // True from a successful begin until commit() or rollback().
    bool isOpen() const { return m_open; }
    // Runs the query within the transaction: prepared and bound, or the
    // statement given. False when it fails or the transaction is not open;
    // the error is logged ("query failed") and kept in errorText().
    bool exec(QSqlQuery &query, const QString &statement = QString());
    // True when the transaction was committed; a failed commit (or begin)
    // is rolled back and its error kept in errorText().
    bool commit();
    void rollback();
    QString errorText() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_error;
};
