#include "logcapture.h"
#include "polarfile.h"
#include "polartestfile.h"
#include "sqlitefile.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// QTest runs each private slot as a test; a slot ending in _data fills the rows that its namesake
// reads with QFETCH.
class tst_PolarFile : public QObject
{
    Q_OBJECT
private slots:
    void newFileHoldsTheDefaultSet();
    void replacesAFileWithData();
    void twiceInARow();
    void longNames_data();
    void longNames();
    void missingFolder();
    void failureLeavesTheOldFile_data();
    void failureLeavesTheOldFile();
    void schema_data();
    void schema();
    void triggers();
    void constraints_data();
    void constraints();
    void check_data();
    void check();
    void checkRollsBackAnInterruptedWrite_data();
    void checkRollsBackAnInterruptedWrite();
    void checkLeavesAnOpenWriterAlone();
};

namespace {

// The committed points of interruptedWrite's file.
const QStringList committedPoints {"1|6|45|5.1", "1|8|45|5.9"};

// The polar file and its journal as a writer killed in the middle of a write
// leaves them: copied, as copy and copy + "-journal", while a transaction is
// open that has already written changed pages into the file (a cache of one
// page spills them). The transaction changed the committed points and added
// 200 others; it is rolled back on the file itself afterwards.
void interruptedWrite(PolarTestFile &file, const QString &copy)
{
    // These two rows are the committedPoints; sailId 1 is the default set that every new file
    // holds.
    QVERIFY(file.exec("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 6, 45, 5.1);"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 8, 45, 5.9);"));
    // Snapshot of the committed file, used at the end to prove that the copy really holds
    // unwritten-back changes.
    const QByteArray committed = file.bytes();
    // A cache of one page forces SQLite to spill dirty pages into the database file before the
    // commit, so the file on disk takes uncommitted pages while the journal keeps the originals.
    QVERIFY(file.exec("PRAGMA cache_size = 1; BEGIN; UPDATE PolarData SET boatspeed = 7;"));
    // 200 rows with 1000-byte notes come to about 200 KB, dozens of 4096-byte pages, so the spill
    // surely happens.
    const QString note(1000, QLatin1Char('n'));
    for (int i = 0; i < 200; ++i) {
        QVERIFY(file.exec(QString("INSERT INTO PolarData (sailId, tws, twa, boatspeed, note) "
                                  "VALUES (1, %1, 90, 6, '%2');")
                              .arg(10 + i)
                              .arg(note)));
    }
    // Both files are copied while the transaction is still open, so the copy looks like a writer
    // that died mid-write with a hot journal beside it.
    QVERIFY(QFile::copy(file.path + "-journal", copy + "-journal"));
    QVERIFY(QFile::copy(file.path, copy));
    // The rollback restores the test file itself; a negative cache_size is read by SQLite as
    // kibibytes, so -2000 returns to a 2000 KiB cache.
    QVERIFY(file.exec("ROLLBACK; PRAGMA cache_size = -2000;"));
    // Guards that the crash state is real: a journal with content, and a database copy that
    // differs from the committed bytes.
    QVERIFY(fileBytes(copy + "-journal").size() > 0);
    QVERIFY(fileBytes(copy) != committed); // the copy holds uncommitted pages
}

} // namespace

// A fresh file has user_version 2, 4096-byte pages, one static and active set named BestPerf with
// no description, and no points or samples.
void tst_PolarFile::newFileHoldsTheDefaultSet()
{
    PolarTestFile file;
    QCOMPARE(file.value("PRAGMA user_version;").toInt(), 2);
    QCOMPARE(file.value("PRAGMA page_size;").toInt(), 4096);
    QCOMPARE(file.rows("SELECT sailId, static, active, name, description FROM Sail;"),
             QStringList {"1|1|1|BestPerf|"});
    QCOMPARE(file.value("SELECT COUNT(*) FROM PolarData;").toInt(), 0);
    QCOMPARE(file.value("SELECT COUNT(*) FROM SampleData;").toInt(), 0);
    // Made in this order: tables, the default set's unique index, triggers.
    QCOMPARE(file.rows("SELECT type, name FROM sqlite_master ORDER BY rowid;"),
             (QStringList {"table|PolarData", "index|sqlite_autoindex_PolarData_1", "table|SampleData", "table|Sail",
                           "index|sqlite_autoindex_Sail_1", "trigger|Active_Sail", "trigger|Delete_Sail_Data"}));
    // The temporary "CreateDB" connection must be gone once creation returns.
    QVERIFY(!QSqlDatabase::contains("CreateDB"));
    // Only the file itself is left, with no journal or other side file.
    QCOMPARE(filesIn(file.dir.path()), QStringList {"test.pol"});
    QString reason;
    QVERIFY2(checkPolarFile(file.path, &reason), qPrintable(reason));
}

// Creating over a file that holds extra sets and data gives the default file again; reopen makes
// the queries read the file that now stands at the path.
void tst_PolarFile::replacesAFileWithData()
{
    PolarTestFile file;
    QVERIFY(file.exec("INSERT INTO Sail (name) VALUES ('Genoa');"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.1);"
                      "INSERT INTO SampleData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.0);"));
    QVERIFY(createPolarFile(file.path));
    QVERIFY(file.reopen(file.path));
    QCOMPARE(file.rows("SELECT name FROM Sail;"), QStringList {"BestPerf"});
    QCOMPARE(file.value("SELECT COUNT(*) FROM PolarData;").toInt(), 0);
    QCOMPARE(file.value("SELECT COUNT(*) FROM SampleData;").toInt(), 0);
    QCOMPARE(filesIn(file.dir.path()), QStringList {"test.pol"});
}

// A second creation over a file just made must succeed as well and leave a single valid file.
void tst_PolarFile::twiceInARow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("twice.pol");
    QVERIFY(createPolarFile(path));
    QVERIFY(createPolarFile(path));
    QVERIFY(checkPolarFile(path));
    QCOMPARE(filesIn(dir.path()), QStringList {"twice.pol"});
}

// The name's length in bytes includes ".pol"; the journal adds "-journal" (8 bytes), so 247 + 8 =
// 255 still fits a 255-byte name, while 250 + 8 = 258 does not.
void tst_PolarFile::longNames_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("fits");
    // Up to the longest name whose journal fits beside it; a longer one could
    // be read but never edited.
    QTest::newRow("242 bytes") << 242 << true;
    QTest::newRow("247 bytes") << 247 << true;
    QTest::newRow("250 bytes") << 250 << false;
    QTest::newRow("255 bytes") << 255 << false;
}

void tst_PolarFile::longNames()
{
    QFETCH(int, bytes);
    QFETCH(bool, fits);
    QTemporaryDir dir;
    // All characters are ASCII, so bytes - 4 letters plus ".pol" give a name of exactly bytes
    // bytes; for 242 that is 238 'p's.
    const QString name = QString(bytes - 4, QLatin1Char('p')) + QStringLiteral(".pol");
    const QString path = dir.filePath(name);
    QCOMPARE(createPolarFile(path), fits);
    // A refused name must leave nothing at all in the folder.
    if (!fits) {
        QVERIFY(filesIn(dir.path()).isEmpty());
        return;
    }
    QString reason;
    QVERIFY2(checkPolarFile(path, &reason), qPrintable(reason));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "longname");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // A write needs the journal beside the file, so this insert proves that the name is short
        // enough to be edited.
        QVERIFY2(query.exec("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 6, 45, 5.1)"),
                 qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase("longname");
    // Once the connection is closed, its journal is gone again and only the polar file remains.
    QCOMPARE(filesIn(dir.path()), QStringList {name});
}

// A path inside a folder that does not exist fails, logs a message, and leaves neither a file nor
// a connection behind.
void tst_PolarFile::missingFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/polars.pol");
    LogCapture log;
    QVERIFY(!createPolarFile(path));
    QVERIFY(!log.startingWith("could not create file").isEmpty());
    QVERIFY(!QSqlDatabase::contains("CreateDB"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(filesIn(dir.path()).isEmpty());
}

void tst_PolarFile::failureLeavesTheOldFile_data()
{
    // The index is where a failing insert is put into polarFileStatements; the statement that was
    // at that index moves one place later.
    QTest::addColumn<int>("failingStatement"); // -1: the target cannot be replaced
    QTest::newRow("a table") << 4;
    // Inserting at size() - 2 puts the failure just before the second-to-last statement, and
    // size() - 1 just before the last, the rows named the last trigger and the commit.
    QTest::newRow("the last trigger") << polarFileStatements().size() - 2;
    QTest::newRow("the commit") << polarFileStatements().size() - 1;
    QTest::newRow("replacing the file") << -1;
}

// A creation that fails part of the way: the file that was there is byte
// for byte as before, and nothing is left beside it.
void tst_PolarFile::failureLeavesTheOldFile()
{
    QFETCH(int, failingStatement);
    PolarTestFile old;
    QVERIFY(old.exec("INSERT INTO Sail (name) VALUES ('Genoa');"
                     "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.1);"));
    // The old file's bytes, to be compared after the failed creation.
    const QByteArray before = old.bytes();
    QString target = old.path;
    if (failingStatement < 0) {
        target = old.dir.filePath("folder.pol"); // a folder holding a file cannot be replaced
        // mkpath makes folder.pol with a subfolder inside it, so the target is a non-empty folder.
        QVERIFY(QDir(old.dir.path()).mkpath("folder.pol/inside"));
    }
    // Taken after the setup, so the folder made above counts among the files that must remain.
    const QStringList expectedFiles = filesIn(old.dir.path());

    LogCapture log;
    // The callback runs the schema statements on the new database; returning false from it makes
    // createSqliteFile fail.
    const bool created = createSqliteFile(target, [failingStatement](QSqlDatabase &db) {
        QStringList statements = polarFileStatements();
        if (failingStatement >= 0)
            statements.insert(failingStatement, "INSERT INTO NoSuchTable VALUES (1);");
        QSqlQuery query(db);
        for (const QString &statement : statements) {
            if (!query.exec(statement))
                return false;
        }
        return true;
    });
    // Whatever step fails, the old file keeps its bytes, the listing is unchanged and the
    // connection is removed.
    QVERIFY(!created);
    QCOMPARE(old.bytes(), before);
    QCOMPARE(filesIn(old.dir.path()), expectedFiles);
    QVERIFY(!QSqlDatabase::contains("CreateDB"));
    if (failingStatement < 0)
        QVERIFY(!log.startingWith("could not replace file").isEmpty());
}

void tst_PolarFile::schema_data()
{
    // cid|name|type|notnull|default|pk for each column, in order.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    // Columns 2 to 8, shared by PolarData and SampleData after their own primary key and sailId.
    const QStringList values {"2|tws|REAL|1|NULL|0",        "3|twa|REAL|1|NULL|0",  "4|boatspeed|REAL|1|NULL|0",
                              "5|heeling|REAL|0|NULL|0",    "6|reef|REAL|0|NULL|0", "7|flat|REAL|0|NULL|0",
                              "8|note|TEXT|0|NULL|0"};
    QTest::newRow("Sail") << "Sail"
                          << QStringList {"0|sailId|INTEGER|0|NULL|1", "1|static|BOOLEAN|1|0|0",
                                          "2|active|BOOLEAN|1|0|0", "3|name|TEXT|1|NULL|0",
                                          "4|description|TEXT|0|NULL|0"};
    QTest::newRow("PolarData") << "PolarData"
                               << (QStringList {"0|polarId|INTEGER|0|NULL|1", "1|sailId|INTEGER|1|NULL|0"} + values);
    // SampleData adds use, sample_time with a CURRENT_TIMESTAMP default, latitude and longitude as
    // columns 9 to 12.
    QTest::newRow("SampleData") << "SampleData"
                                << (QStringList {"0|sampleId|INTEGER|0|NULL|1", "1|sailId|INTEGER|1|NULL|0"} + values
                                    + QStringList {"9|use|BOOLEAN|1|0|0", "10|sample_time|TEXT|0|CURRENT_TIMESTAMP|0",
                                                   "11|latitude|REAL|0|NULL|0", "12|longitude|REAL|0|NULL|0"});
}

void tst_PolarFile::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    PolarTestFile file;
    // Comparing whole rows checks name, type, NOT NULL, default and primary key of every column,
    // in order.
    QCOMPARE(file.rows(QString("PRAGMA table_info(%1);").arg(table)), columns);
}

void tst_PolarFile::triggers()
{
    PolarTestFile file;
    // Genoa and Code0 get sailId 2 and 3 after BestPerf's 1; Genoa is inserted active and Code0
    // with the default 0.
    QVERIFY(file.exec("INSERT INTO Sail (name, active) VALUES ('Genoa', 1);"
                      "INSERT INTO Sail (name) VALUES ('Code0');"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.1);"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (3, 6, 45, 5.3);"
                      "INSERT INTO SampleData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.0);"
                      "INSERT INTO SampleData (sailId, tws, twa, boatspeed) VALUES (3, 6, 45, 5.2);"));
    // An insert does not clear the flag: two sets are active.
    QCOMPARE(file.value("SELECT COUNT(*) FROM Sail WHERE active = 1;").toInt(), 2);
    // Activating one by an update leaves it the only active set.
    QVERIFY(file.exec("UPDATE Sail SET active = 1 WHERE name = 'Code0';"));
    // The update leaves Code0 active and clears both BestPerf and Genoa.
    QCOMPARE(file.rows("SELECT name FROM Sail WHERE active = 1;"), QStringList {"Code0"});
    // Deleting a set deletes its points and samples, and only those.
    QVERIFY(file.exec("DELETE FROM Sail WHERE name = 'Genoa';"));
    // Only the rows of set 3 are left in both data tables.
    QCOMPARE(file.rows("SELECT sailId, boatspeed FROM PolarData;"), QStringList {"3|5.3"});
    QCOMPARE(file.rows("SELECT sailId, boatspeed FROM SampleData;"), QStringList {"3|5.2"});
}

void tst_PolarFile::constraints_data()
{
    // taken tells whether the insert into PolarData must succeed.
    QTest::addColumn<QString>("values"); // sailId, tws, twa, boatspeed, heeling, reef, flat
    QTest::addColumn<bool>("taken");
    QTest::newRow("valid") << "1, 6, 45, 5.1, -12, 0.5, 1" << true;
    // A twa of 180 is still accepted; 181 in the row below is not.
    QTest::newRow("valid without options") << "1, 6, 180, 5.1, NULL, NULL, NULL" << true;
    QTest::newRow("tws 0") << "1, 0, 45, 5.1, NULL, NULL, NULL" << false;
    QTest::newRow("boat speed 0") << "1, 6, 45, 0, NULL, NULL, NULL" << false;
    QTest::newRow("twa 181") << "1, 6, 181, 5.1, NULL, NULL, NULL" << false;
    QTest::newRow("heel -91") << "1, 6, 45, 5.1, -91, NULL, NULL" << false;
    QTest::newRow("reef 1.5") << "1, 6, 45, 5.1, NULL, 1.5, NULL" << false;
    QTest::newRow("flat -0.1") << "1, 6, 45, 5.1, NULL, NULL, -0.1" << false;
    QTest::newRow("no sail") << "NULL, 6, 45, 5.1, NULL, NULL, NULL" << false;
    // The same sailId, tws and twa as the row inserted first in constraints: the PolarData unique
    // index refuses it.
    QTest::newRow("same set, tws and twa") << "1, 8, 40, 6.0, NULL, NULL, NULL" << false;
}

void tst_PolarFile::constraints()
{
    QFETCH(QString, values);
    QFETCH(bool, taken);
    PolarTestFile file;
    // This existing point (set 1, 8 kn, 40 degrees) is what the duplicate row clashes with.
    QVERIFY(file.exec("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 8, 40, 5.9);"));
    QSqlQuery query(file.db);
    const QString columns = "(sailId, tws, twa, boatspeed, heeling, reef, flat)";
    // QSqlQuery::exec returns false when a CHECK, NOT NULL or UNIQUE constraint refuses the row.
    QCOMPARE(query.exec(QString("INSERT INTO PolarData %1 VALUES (%2);").arg(columns, values)), taken);
    // SampleData has no unique index, so a duplicate sample is taken while every other row behaves
    // as in PolarData.
    QCOMPARE(query.exec(QString("INSERT INTO SampleData %1 VALUES (%2);").arg(columns, values)),
             taken || QTest::currentDataTag() == QLatin1String("same set, tws and twa"));
}

void tst_PolarFile::check_data()
{
    QTest::addColumn<QString>("kind");
    // reason is the exact text checkPolarFile must give; an empty one means the file passes.
    QTest::addColumn<QString>("reason"); // empty: a polar file
    QTest::newRow("polar file") << "polar" << "";
    QTest::newRow("missing") << "missing" << "file not found";
    QTest::newRow("empty") << "empty" << "empty file";
    QTest::newRow("text") << "text" << "not a SQLite file";
    QTest::newRow("foreign SQLite") << "foreign" << "user version 0, not 2";
    QTest::newRow("user version 1") << "version1" << "user version 1, not 2";
    QTest::newRow("no Sail") << "noSail" << "no table Sail";
    QTest::newRow("Sail is a view") << "sailView" << "no table Sail";
    // The reason lists the columns found, then the columns expected after "not".
    QTest::newRow("columns in another order")
        << "columns" << "table PolarData has the columns polarId, sailId, twa, tws, boatspeed, heeling, reef, flat, "
                        "note, not polarId, sailId, tws, twa, boatspeed, heeling, reef, flat, note";
}

void tst_PolarFile::check()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    PolarTestFile file;
    const QString other = file.dir.filePath("other.pol");
    QString path = file.path;
    // Builds other.pol through its own connection named "check" and then tears it down in order:
    // query, close, handle, removeDatabase, so no connection stays in use.
    const auto sqlite = [&](const QString &statements) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(other);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The QSQLITE driver runs one statement per exec, so the text is split on ';' and empty
        // pieces are dropped.
        for (const QString &statement : statements.split(';', Qt::SkipEmptyParts))
            QVERIFY2(query.exec(statement), qPrintable(statement));
        query = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("check");
    };
    const auto write = [&](const QByteArray &bytes) { writeFile(other, bytes); };
    // Kinds that need a different file point path at other.pol; the rest alter the test file in
    // place.
    if (kind == "missing") {
        path = other;
    } else if (kind == "empty") {
        write({});
        path = other;
    } else if (kind == "text") {
        write("TWS TWA BSP\n6 45 5.1\n");
        path = other;
    } else if (kind == "foreign") {
        sqlite("CREATE TABLE LogData (id INTEGER PRIMARY KEY, value REAL)");
        path = other;
    } else if (kind == "version1") {
        QVERIFY(file.exec("PRAGMA user_version = 1;"));
    } else if (kind == "noSail") {
        QVERIFY(file.exec("DROP TABLE Sail;"));
    } else if (kind == "sailView") {
        QVERIFY(file.exec("DROP TABLE Sail; CREATE VIEW Sail AS SELECT 1 AS sailId, 0 AS static, 1 AS active, "
                          "'x' AS name, '' AS description;"));
    } else if (kind == "columns") {
        QVERIFY(file.exec("DROP TABLE PolarData; CREATE TABLE PolarData (polarId INTEGER PRIMARY KEY, sailId "
                          "INTEGER, twa REAL, tws REAL, boatspeed REAL, heeling REAL, reef REAL, flat REAL, note "
                          "TEXT);"));
    }
    // For the missing file this is empty, and the last compare checks that the check does not
    // create it.
    const QByteArray before = fileBytes(path);
    QString actual;
    QCOMPARE(checkPolarFile(path, &actual), reason.isEmpty());
    QCOMPARE(actual, reason);
    // The check must only read: a failing or passing file keeps its bytes.
    QCOMPARE(fileBytes(path), before); // only read
    QCOMPARE(QFile::exists(path), kind != "missing");
}

void tst_PolarFile::checkRollsBackAnInterruptedWrite_data()
{
    // When false, the crashed copy is overwritten with text while its journal stays beside it.
    QTest::addColumn<bool>("database"); // false: a text file takes the database's place
    QTest::addColumn<QString>("reason");
    QTest::newRow("polar file") << true << "";
    QTest::newRow("no database") << false << "not a SQLite file";
}

// A write cut off by a crash is rolled back: the file is checked with its
// committed points. A journal beside a file that is no database is never
// played into it.
void tst_PolarFile::checkRollsBackAnInterruptedWrite()
{
    QFETCH(bool, database);
    QFETCH(QString, reason);
    PolarTestFile file;
    const QString copy = file.dir.filePath("crashed.pol");
    interruptedWrite(file, copy);
    // A QVERIFY failing inside interruptedWrite only returns from that helper, so the test has to
    // stop here itself.
    if (QTest::currentTestFailed())
        return;
    if (!database)
        writeFile(copy, "TWS TWA BSP\n6 45 5.1\n");
    const QByteArray journal = fileBytes(copy + "-journal");
    const QByteArray text = fileBytes(copy);

    QString actual;
    // With a database, the hot journal is played back before the check, so it passes on the
    // committed data.
    QCOMPARE(checkPolarFile(copy, &actual), reason.isEmpty());
    QCOMPARE(actual, reason);
    if (!database) {
        // A journal next to a file that is not a database is left alone, and so is the file.
        QCOMPARE(fileBytes(copy), text);
        QCOMPARE(fileBytes(copy + "-journal"), journal);
        return;
    }
    // After the rollback the journal is deleted, the copy holds just the two committed points, and
    // SQLite finds it sound.
    QVERIFY(!QFile::exists(copy + "-journal"));
    QVERIFY(file.reopen(copy));
    QCOMPARE(file.rows("SELECT sailId, tws, twa, boatspeed FROM PolarData ORDER BY polarId;"), committedPoints);
    QCOMPARE(file.value("PRAGMA integrity_check;").toString(), QString("ok"));
}

// The journal of a writer that is still at work is its own: the check reads
// the committed points beside it and leaves it alone, and the writer commits.
void tst_PolarFile::checkLeavesAnOpenWriterAlone()
{
    PolarTestFile file;
    // The second insert stays inside an open transaction, so the journal exists while the file
    // still holds only the first point.
    QVERIFY(file.exec("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 6, 45, 5.1);"
                      "BEGIN; INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 8, 45, 5.9);"));
    const QByteArray journal = fileBytes(file.path + "-journal");
    QVERIFY(!journal.isEmpty());
    const QByteArray bytes = file.bytes();

    QString reason;
    // The journal belongs to a live writer, so the check must pass without rolling it back or
    // touching the file.
    QVERIFY2(checkPolarFile(file.path, &reason), qPrintable(reason));
    QCOMPARE(fileBytes(file.path + "-journal"), journal);
    QCOMPARE(file.bytes(), bytes);
    QVERIFY(file.exec("COMMIT;"));
    // The writer commits normally afterwards, giving both points.
    QCOMPARE(file.rows("SELECT sailId, tws, twa, boatspeed FROM PolarData ORDER BY polarId;"), committedPoints);
}

QTEST_MAIN(tst_PolarFile)
#include "tst_polarfile.moc"
