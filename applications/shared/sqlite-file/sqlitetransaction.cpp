/*
 * Wraps one begin–commit–or–rollback cycle on a database connection, with m_open as the only
 * guard. A failed begin leaves m_open false, so exec() and commit() return false and the
 * destructor's rollback() does nothing. A failed commit is rolled back before it returns.
 */
#include "sqlitetransaction.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

SqliteTransaction::SqliteTransaction(const QSqlDatabase &db)
    : m_db(db)
{
    m_open = m_db.isOpen() && m_db.transaction();
    if (!m_open) {
        m_error = m_db.isOpen() ? m_db.lastError().text() : QStringLiteral("the database is not open");
        qWarning() << "SqliteTransaction: could not begin:" << m_error;
    }
}

SqliteTransaction::~SqliteTransaction()
{
    rollback();
}

bool SqliteTransaction::exec(QSqlQuery &query, const QString &statement)
{
    if (!m_open)
        return false;
    // A null statement runs the query as already prepared and bound; any non-null statement, even
    // an empty one, is handed to exec.
    if (statement.isNull() ? query.exec() : query.exec(statement))
        return true;
    m_error = query.lastError().text();
    qDebug() << "query failed" << m_error;
    return false;
}

bool SqliteTransaction::commit()
{
    if (!m_open)
        return false;
    if (m_db.commit()) {
        m_open = false;
        return true;
    }
    m_error = m_db.lastError().text();
    qWarning() << "SqliteTransaction: commit failed:" << m_error;
    // m_open is still true here, so rollback() really undoes the failed transaction and closes it.
    rollback();
    return false;
}

void SqliteTransaction::rollback()
{
    if (!m_open)
        return;
    // Cleared before the rollback, so a rollback that fails is not tried again by the destructor.
    m_open = false;
    if (!m_db.rollback())
        qWarning() << "SqliteTransaction: rollback failed:" << m_db.lastError().text();
}
