#pragma once

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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
        for (const QString &statement : statements) {
            if (!ok)
                break;
            ok = query.exec(statement);
            if (!ok)
                qWarning() << "SqlFiles:" << statement << query.lastError().text();
        }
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

// The rows of a query, each as its values joined by "|" (NULL as "NULL"),
// or one line "query failed: <reason>".
inline QStringList rowsOf(const QString &path, const QString &select)
{
    static int connections = 0;
    const QString name = QStringLiteral("sqlfiles-rows-%1").arg(++connections);
    QStringList result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (!db.open() || !query.exec(select)) {
            result << QStringLiteral("query failed: ") + query.lastError().text();
        } else {
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
                result << values.join(QLatin1Char('|'));
            }
        }
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace SqlFiles
