#pragma once

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// Plain SQL on a file over a connection of the test's own (the code under
// test keeps its own): statements run in order, one value or the rows read back.
namespace SqlFiles {

// Runs work on a connection of its own to the file, opened with the options
// (work sees whether it opened), and removes the connection again.
template<typename Work>
void onFile(const QString &path, const QString &options, Work work)
{
    static int connections = 0;
    const QString name = QStringLiteral("sqlfiles-%1").arg(++connections);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        const bool opened = db.open();
        work(db, opened);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Runs the statements in order; false (with a warning) at the first that fails.
inline bool execute(const QString &path, const QStringList &statements)
{
    bool ok = false;
    onFile(path, QString(), [&](QSqlDatabase &db, bool opened) {
        ok = opened;
        QSqlQuery query(db);
        for (const QString &statement : statements) {
            if (!ok)
                break;
            ok = query.exec(statement);
            if (!ok)
                qWarning() << "SqlFiles:" << statement << query.lastError().text();
        }
    });
    return ok;
}

// The first value of the statement's first row (invalid when none or on failure).
inline QVariant queryValue(const QString &path, const QString &statement)
{
    QVariant result;
    onFile(path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"), [&](QSqlDatabase &db, bool opened) {
        QSqlQuery query(db);
        if (opened && query.exec(statement) && query.next())
            result = query.value(0);
    });
    return result;
}

// The rows of a query, each as its values joined by "|" (NULL as "NULL"),
// or one line "query failed: <reason>".
inline QStringList rowsOf(const QString &path, const QString &select)
{
    QStringList result;
    onFile(path, QStringLiteral("QSQLITE_OPEN_READONLY"), [&](QSqlDatabase &db, bool opened) {
        QSqlQuery query(db);
        if (!opened || !query.exec(select)) {
            result << QStringLiteral("query failed: ") + query.lastError().text();
            return;
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            result << values.join(QLatin1Char('|'));
        }
    });
    return result;
}

} // namespace SqlFiles
