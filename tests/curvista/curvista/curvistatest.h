#pragma once

#include "childwidget.h"
#include "curvista.h"
#include "polarfile.h"
#include "sqlfiles.h"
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
    QStringList list;
    for (const QString &statement : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty())
            list << statement;
    }
    return SqlFiles::execute(path, list);
}

// A new polar file at path holding what the statements add.
inline bool makePolarFile(const QString &path, const QString &statements = QString())
{
    return createPolarFile(path) && (statements.isEmpty() || execOnFile(path, statements));
}

using SqlFiles::rowsOf;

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

inline QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}
