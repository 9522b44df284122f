#pragma once

#include "curvista.h"
#include "polarfile.h"
#include "testaddresses.h"
#include "testfiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

// What the Curvista suites share: a home folder and settings of their own for
// every case, a window whose discovery listens on the suite's address only,
// and polar files made and read on connections of their own.

// A temporary home folder (where "Polars.pol" is made) with empty settings;
// the previous home comes back when it ends.
class CurvistaHome
{
public:
    CurvistaHome()
        : m_previous(qgetenv("HOME"))
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", QFile::encodeName(dir.path()));
        QSettings settings;
        settings.clear();
        settings.sync();
    }
    ~CurvistaHome() { qputenv("HOME", m_previous); }
    CurvistaHome(const CurvistaHome &) = delete;
    CurvistaHome &operator=(const CurvistaHome &) = delete;

    QString path(const QString &name) const { return dir.filePath(name); }
    QString defaultFile() const { return path(QStringLiteral("Polars.pol")); }

    QTemporaryDir dir;

private:
    QByteArray m_previous;
};

// Discovery on the suite's own address, never multicast; the network's times.
inline Curvista::Options curvistaOptions(const char *clientAddress)
{
    Curvista::Options options;
    options.discovery.bindAddress = TestAddress::host(clientAddress);
    options.discovery.multicastGroup = QHostAddress();
    options.discovery.tickMs = 100;
    options.discovery.pollAfterMs = 300;
    options.discovery.removeAfterMs = 600;
    return options;
}

// Runs SQL statements (separated by ";") on the file at path, on a
// connection of its own; false with a warning at the first failure.
inline bool execOnFile(const QString &path, const QString &statements)
{
    static int uses = 0;
    const QString name = QStringLiteral("curvistatest-%1").arg(++uses);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        for (const QString &statement : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!ok || statement.trimmed().isEmpty())
                continue;
            ok = query.exec(statement);
            if (!ok)
                qWarning() << "execOnFile:" << statement << query.lastError().text();
        }
        query.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A new polar file at path holding what the statements add.
inline bool makePolarFile(const QString &path, const QString &statements = QString())
{
    return createPolarFile(path) && (statements.isEmpty() || execOnFile(path, statements));
}

// The rows of a query on the file at path, each as its values joined by "|".
inline QStringList rowsOf(const QString &path, const QString &select)
{
    static int uses = 0;
    const QString name = QStringLiteral("curvistarows-%1").arg(++uses);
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
        query.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// INSERT statements for count points of one set: wind speeds 4, 5, ... and
// angles 30, 35, ..., 175 (30 a wind speed), boat speeds of a plausible polar.
inline QString pointStatements(int sailId, int count)
{
    QString statements;
    for (int i = 0; i < count; ++i) {
        const double tws = 4 + i / 30;
        const double twa = 30 + 5 * (i % 30);
        const double speed = 0.5 + tws * 0.4 * (0.6 + 0.4 * std::sin(twa * 3.14159265 / 180.0));
        statements += QStringLiteral("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (%1, %2, %3, %4);")
                          .arg(sailId)
                          .arg(tws)
                          .arg(twa)
                          .arg(speed, 0, 'f', 3);
    }
    return statements;
}

template<typename T>
T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

inline QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}
