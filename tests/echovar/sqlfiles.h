#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// Plain SQL on a file over a connection of the test's own (the code under
// test keeps its own): statements run in order, or one value read back.
namespace SqlFiles {

// Runs the statements in order; false at the first that fails.
inline bool execute(const QString &path, const QStringList &statements)
{
    static int connections = 0;
    const QString name = QStringLiteral("sqlfiles-execute-%1").arg(++connections);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        for (const QString &statement : statements)
            ok = ok && query.exec(statement);
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The first value of the statement's first row (invalid when none or on failure).
inline QVariant queryValue(const QString &path, const QString &statement)
{
    static int connections = 0;
    const QString name = QStringLiteral("sqlfiles-query-%1").arg(++connections);
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(statement) && query.next())
                result = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace SqlFiles
