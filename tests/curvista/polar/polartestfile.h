#pragma once

#include "polarfile.h"
#include "testfiles.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

// The path of a hand-written fixture of tests/curvista/polar/fixtures.
inline QString polarFixture(const QString &name)
{
    return QStringLiteral(POLAR_FIXTURES "/") + name;
}


// A new polar file in a temporary folder, open on a connection of its own
// (busy waits off, so that a locked file fails at once).
class PolarTestFile
{
public:
    explicit PolarTestFile(const QString &name = QStringLiteral("test.pol"))
        : path(dir.filePath(name))
        , m_connection(QStringLiteral("polartest-%1").arg(++counter()))
    {
        QVERIFY(createPolarFile(path));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(db.open());
    }
    ~PolarTestFile()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
    // Opens the connection on another file.
    bool reopen(const QString &otherPath)
    {
        db.close();
        db.setDatabaseName(otherPath);
        return db.open();
    }
    PolarTestFile(const PolarTestFile &) = delete;
    PolarTestFile &operator=(const PolarTestFile &) = delete;

    // Runs statements; the first failure is reported with its error.
    bool exec(const QString &statements) const
    {
        QSqlQuery query(db);
        for (const QString &statement : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (statement.trimmed().isEmpty())
                continue;
            if (!query.exec(statement)) {
                qWarning() << "PolarTestFile:" << statement << query.lastError().text();
                return false;
            }
        }
        return true;
    }
    // The rows of a query, each as its values joined by "|".
    QStringList rows(const QString &select) const
    {
        QSqlQuery query(db);
        QStringList result;
        if (!query.exec(select)) {
            qWarning() << "PolarTestFile:" << select << query.lastError().text();
            return {QStringLiteral("query failed")};
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            result << values.join(QLatin1Char('|'));
        }
        return result;
    }
    QVariant value(const QString &select) const
    {
        QSqlQuery query(db);
        return query.exec(select) && query.next() ? query.value(0) : QVariant();
    }
    QByteArray bytes() const { return fileBytes(path); }
    // A file beside the polar file.
    QString writeBeside(const QString &name, const QByteArray &bytes) const
    {
        return writeFile(dir.filePath(name), bytes);
    }

    QTemporaryDir dir;
    QString path;
    QSqlDatabase db;

private:
    static int &counter()
    {
        static int count = 0;
        return count;
    }
    QString m_connection;
};

// A second connection that reads the file in a transaction, as another
// program could: while it lives, a write to the file cannot be committed.
class ReadLock
{
public:
    explicit ReadLock(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("readlock"));
        db.setDatabaseName(path);
        m_locked = db.open() && db.transaction();
        QSqlQuery query(db);
        m_locked = m_locked && query.exec(QStringLiteral("SELECT COUNT(*) FROM Sail;")) && query.next();
    }
    ~ReadLock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("readlock"), false);
            db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("readlock"));
    }
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;

    bool isLocked() const { return m_locked; }

private:
    bool m_locked = false;
};
