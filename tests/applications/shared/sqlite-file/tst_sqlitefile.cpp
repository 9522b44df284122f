/*
 * Tests createSqliteFile, which builds an SQLite database through a caller-supplied callback and
 * puts it at a path, and sqliteNameFits, which decides whether a file name is short enough. They
 * also test SqliteTransaction. Each case builds in a fresh temporary folder. It then checks the
 * result through a separate "reader" connection, along with the folder's listing, the target's
 * bytes and permissions, and whether the "CreateDB" connection is left behind. The callback
 * receives the open database and reports success as a bool. buildTable is the usual successful
 * callback, and the failing callbacks stop partway through an open transaction.
 */
#include "logcapture.h"
#include "sqlitefile.h"
#include "sqlitetransaction.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Each slot is independent: every case makes its own QTemporaryDir, so no files or connections
// carry over between slots.
class tst_SqliteFile : public QObject
{
    Q_OBJECT
private slots:
    void buildsBesideAndReplaces();
    void failedBuildChangesNothing_data();
    void failedBuildChangesNothing();
    void missingFolder();
    void longNames_data();
    void longNames();
    void followsASymbolicLink();
    void transactionRollsBackUnlessCommitted();
};

namespace {

// The single value of a query on the database file at path.
QVariant valueIn(const QString &path, const QString &select)
{
    // Stays invalid when the file will not open or the query returns no row, so a comparison
    // against an expected string then fails instead of crashing.
    QVariant result;
    {
        // The inner scope destroys this handle before removeDatabase runs; Qt warns about a
        // connection that is still in use if a QSqlDatabase copy outlives its removal.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reader");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(select) && query.next())
                result = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase("reader");
    return result;
}

// Sets user_version outside the explicit transaction, then creates table t with one row and
// commits. The && chain stops at the first failing statement and returns false. The value is
// spliced into the SQL text, so callers pass plain words only.
bool buildTable(QSqlDatabase &db, const QString &value)
{
    QSqlQuery query(db);
    return query.exec("PRAGMA user_version = 7") && query.exec("BEGIN")
        && query.exec("CREATE TABLE t (v TEXT)") && query.exec(QString("INSERT INTO t VALUES ('%1')").arg(value))
        && query.exec("COMMIT");
}

} // namespace

void tst_SqliteFile::buildsBesideAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.db");
    // Starts with a target that exists but is not a database, so success must mean the file was
    // replaced rather than opened.
    writeFile(path, "not yet a database");
    // An unusual mode (owner read/write, group read) that a newly created file would not get by
    // default, so the later check shows the mode carried over to the replacement.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    QString builtAt;
    QVERIFY(createSqliteFile(path, [&](QSqlDatabase &db) {
        builtAt = db.databaseName();
        // The target is untouched while the new file is built.
        if (db.connectionName() != "CreateDB" || fileBytes(path) != "not yet a database")
            return false;
        return buildTable(db, "new");
    }));
    // The build happened in a different file in the target's own folder, and the listing below
    // shows it is gone afterwards.
    QCOMPARE(QFileInfo(builtAt).dir(), QDir(dir.path()));
    QVERIFY(builtAt != path);
    QCOMPARE(valueIn(path, "SELECT v FROM t").toString(), QString("new"));
    QCOMPARE(valueIn(path, "PRAGMA user_version").toInt(), 7);
    // Masks the result to the nine rwx bits so that Qt's extra user-permission flags do not affect
    // the comparison.
    const QFile::Permissions ownerGroupOther = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
        | QFile::ExeOther;
    QCOMPARE(QFile::permissions(path) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(filesIn(dir.path()), QStringList {"data.db"});
    // The build connection is removed after success as well as after failure (see
    // failedBuildChangesNothing).
    QVERIFY(!QSqlDatabase::contains("CreateDB"));
}

void tst_SqliteFile::failedBuildChangesNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("over a file") << true;
    QTest::newRow("new") << false;
}

void tst_SqliteFile::failedBuildChangesNothing()
{
    QFETCH(bool, existing);
    QTemporaryDir dir;
    const QString path = dir.filePath("data.db");
    // The "over a file" row first builds a valid database holding "old"; the "new" row starts with
    // no file at all.
    if (existing)
        QVERIFY(createSqliteFile(path, [](QSqlDatabase &db) { return buildTable(db, "old"); }));
    // Captured before the failing build, so both rows compare the target's state before and after
    // the build.
    const QByteArray before = fileBytes(path);

    // Fails after writing: a table is made and the transaction is open.
    QVERIFY(!createSqliteFile(path, [](QSqlDatabase &db) {
        // The first three statements succeed, so the failure comes after real writes inside an
        // open transaction, not on the first statement.
        QSqlQuery query(db);
        return query.exec("BEGIN") && query.exec("CREATE TABLE t (v TEXT)") && query.exec("INSERT INTO t VALUES (1)")
            && query.exec("INSERT INTO missing VALUES (1)");
    }));
    QCOMPARE(fileBytes(path), before);
    // A failed build leaves no partial file or journal beside the target, and it creates no file
    // when none existed.
    QCOMPARE(filesIn(dir.path()), existing ? QStringList {"data.db"} : QStringList());
    QVERIFY(!QSqlDatabase::contains("CreateDB"));
}

void tst_SqliteFile::missingFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/data.db");
    LogCapture log;
    bool built = false;
    // The assignment yields true, so the callback would report success if it ran; built staying
    // false proves the missing folder is detected before the callback is ever invoked.
    QVERIFY(!createSqliteFile(path, [&](QSqlDatabase &) { return built = true; }));
    QVERIFY(!built);
    // Exactly one log line, so the failure is reported once and not repeated on the way out.
    QCOMPARE(log.startingWith("could not create file").size(), 1);
    QVERIFY(filesIn(dir.path()).isEmpty());
}

void tst_SqliteFile::longNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fits");
    // Up to the longest name whose journal fits beside it (247 bytes): the
    // file under construction and its journal must fit as well.
    for (int bytes : {233, 234, 241, 242, 247})
        QTest::addRow("%d bytes", bytes) << QString(bytes, QLatin1Char('p')) << true;
    // Each of these characters takes two UTF-8 bytes, so 123 characters make 246 bytes. The limit
    // is counted in encoded bytes, not in characters.
    QTest::newRow("246 bytes, non-ASCII") << QString(123, QChar(0x00f8)) << true;
    // Outside the basic plane: two UTF-16 units each, never cut in two.
    QTest::newRow("245 bytes, four-byte characters")
        << QLatin1Char('p') + QString::fromUtf8("\xf0\x9f\x8c\x8a").repeated(61) << true;
    // Legal names, but SQLite could never write its journal beside them.
    for (int bytes : {248, 250, 255})
        QTest::addRow("%d bytes", bytes) << QString(bytes, QLatin1Char('p')) << false;
    // 127 × 2 = 254 bytes. That is a legal name but over 247. For an ASCII name, 247 is 255 less
    // the eight bytes of SQLite's "-journal" suffix.
    QTest::newRow("254 bytes, non-ASCII") << QString(127, QChar(0x00f8)) << false;
}

void tst_SqliteFile::longNames()
{
    QFETCH(QString, name);
    QFETCH(bool, fits);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // sqliteNameFits is checked on its own first, and then createSqliteFile must agree with it.
    QCOMPARE(sqliteNameFits(path), fits);
    // A name that does not fit must fail through the same "could not create file" log as a missing
    // folder, and must leave the folder empty.
    if (!fits) {
        LogCapture log;
        QVERIFY(!createSqliteFile(path, [](QSqlDatabase &db) { return buildTable(db, "old"); }));
        QVERIFY(!log.startingWith("could not create file").isEmpty());
        QVERIFY(filesIn(dir.path()).isEmpty());
        return;
    }
    QVERIFY(createSqliteFile(path, [](QSqlDatabase &db) { return buildTable(db, "old"); }));
    QCOMPARE(valueIn(path, "SELECT v FROM t").toString(), QString("old"));
    QCOMPARE(filesIn(dir.path()), QStringList {name});
    // Replaced again; a failed build leaves the file and nothing beside it.
    QVERIFY(createSqliteFile(path, [](QSqlDatabase &db) { return buildTable(db, "new"); }));
    // The failing callback runs over an existing "new" database. The value read afterwards shows
    // the old file survived intact.
    QVERIFY(!createSqliteFile(path, [](QSqlDatabase &db) {
        QSqlQuery query(db);
        return query.exec("BEGIN") && query.exec("CREATE TABLE t (v TEXT)") && query.exec("INSERT INTO missing VALUES (1)");
    }));
    QCOMPARE(valueIn(path, "SELECT v FROM t").toString(), QString("new"));
    // The file takes writes under its own name: its journal fits beside it.
    {
        // A separate connection writes under the final name. This shows the name allows SQLite's
        // own journal, not just the build done under another name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec("UPDATE t SET v = 'written'"), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase("writer");
    QCOMPARE(valueIn(path, "SELECT v FROM t").toString(), QString("written"));
    // The journal is gone once the UPDATE finishes, so only the database itself remains.
    QCOMPARE(filesIn(dir.path()), QStringList {name});
}

void tst_SqliteFile::followsASymbolicLink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/data.db");
    const QString link = dir.filePath("link.db");
    QVERIFY(createSqliteFile(target, [](QSqlDatabase &db) { return buildTable(db, "old"); }));
    // The link is made only after the target exists, so the second build goes through the link to
    // a real database.
    QVERIFY(QFile::link(target, link));
    QVERIFY(createSqliteFile(link, [](QSqlDatabase &db) { return buildTable(db, "new"); }));
    // The link must still be a link afterwards, so the replacement went to the file it points to
    // and did not overwrite the link with a regular file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(valueIn(target, "SELECT v FROM t").toString(), QString("new"));
    // No build file or journal is left in the real folder, where the replacement took place.
    QCOMPARE(filesIn(dir.filePath("real")), QStringList {"data.db"});
}

void tst_SqliteFile::transactionRollsBackUnlessCommitted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.db");
    QVERIFY(createSqliteFile(path, [](QSqlDatabase &db) { return buildTable(db, "old"); }));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        {
            // The first transaction is never committed, so leaving the scope rolls back the
            // 'dropped' update.
            SqliteTransaction transaction(db);
            QVERIFY(transaction.isOpen());
            QVERIFY(query.exec("UPDATE t SET v = 'dropped'"));
        }
        {
            SqliteTransaction transaction(db);
            QVERIFY(query.exec("UPDATE t SET v = 'kept'"));
            QVERIFY(transaction.commit());
            // After commit the object reports closed, so its destructor at the end of the scope
            // does not roll back 'kept'.
            QVERIFY(!transaction.isOpen());
        }
        // The same query object reads after both scopes. 'kept' shows the committed update
        // survived and the uncommitted one did not.
        QVERIFY(query.exec("SELECT v FROM t") && query.next());
        QCOMPARE(query.value(0).toString(), QString("kept"));
    }
    QSqlDatabase::removeDatabase("writer");
}

QTEST_GUILESS_MAIN(tst_SqliteFile)
#include "tst_sqlitefile.moc"
