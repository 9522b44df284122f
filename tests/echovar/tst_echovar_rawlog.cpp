#include "logcapture.h"
#include "logdatabase.h"
#include "rawmessage.h"
#include "sqlfiles.h"
#include "sqlitedatabase.h"
#include "testfiles.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// The connection of a log, for what the tests read back on it.
class ProbedLog : public LogDatabase
{
public:
    using LogDatabase::LogDatabase;
    // Returns the base's connection by reference, so a statement run here, such as the page limit
    // in failingInserts, also affects the log's own inserts.
    QSqlDatabase &connection() { return db; }
    QVariant pragma(const QString &name)
    {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("PRAGMA %1;").arg(name)) && query.next() ? query.value(0) : QVariant();
    }
};

// Gives the same connection access for a plain database with no log table, as used for ":memory:".
class ProbedDatabase : public SqliteDatabase
{
public:
    using SqliteDatabase::SqliteDatabase;
    QSqlDatabase &connection() { return db; }
};

using SqlFiles::execute;

// Sets only the four fields the tests vary; any other LogRecord field keeps its default.
LogRecord record(int sensor, int raw, const QVariant &value, double time)
{
    LogRecord r;
    r.sensorId = sensor;
    r.rawId = raw;
    r.value = value;
    r.time = time;
    return r;
}

} // namespace

// The SQLite wrapper and the raw log on temporary files: opening rules,
// pragmas, creation in one step, the statements, conversions, reading in
// ROWID order over gaps and large ROWIDs, failing writes, and the check of a
// bus message.
class tst_EchovarRawLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void openRules_data();
    void openRules();
    void memoryOnlyByItsBareName();
    void pragmasReadBack();
    void connectionNames();
    void createFailureKeepsFile();
    void createOverRows();
    void createLongNames_data();
    void createLongNames();
    void otherSchemas_data();
    void otherSchemas();
    void conversions_data();
    void conversions();
    void readsInRowIdOrder();
    void readsOverGapsAndLargeRowIds();
    void batchRollback();
    void failingInserts();
    void closedLog();
    void rawMessage_data();
    void rawMessage();

private:
    // The folder lives as long as the test object, so files stay until the next init() wipes them.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Runs before every test function: wiping and remaking the folder gives each test an empty
// directory, which the filesIn() checks depend on.
void tst_EchovarRawLog::init()
{
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void tst_EchovarRawLog::openRules_data()
{
    QTest::addColumn<int>("size"); // -1: no file, -2: empty name
    QTest::addColumn<bool>("opens");
    QTest::newRow("empty name") << -2 << false;
    QTest::newRow("missing") << -1 << false;
    // Opening needs the whole single page: one byte short of the 4096-byte page written by
    // createDatabase is refused.
    QTest::newRow("4095 bytes") << 4095 << false;
    QTest::newRow("4096 bytes") << 4096 << true;
}

void tst_EchovarRawLog::openRules()
{
    QFETCH(int, size);
    QFETCH(bool, opens);
    // The empty-name row passes an empty QString. Every other row uses a.db, even the missing one.
    const QString file = size == -2 ? QString() : path(QStringLiteral("a.db"));
    if (size >= 0) {
        // A database of one page (no table), cut to the size.
        QVERIFY(SqliteDatabase::createDatabase(file, {}));
        // An empty statement list still leaves a file of exactly one 4096-byte page, the size the
        // resize below cuts from.
        QCOMPARE(QFileInfo(file).size(), 4096);
        QFile f(file);
        QVERIFY(f.resize(size));
    }
    // The capture starts here, so messages from the createDatabase call above are not counted.
    LogCapture log;
    ProbedDatabase db(file);
    QCOMPARE(db.isOpen(), opens);
    // For the empty-name row, the expected text holds two quotes with nothing between them.
    QCOMPARE(log.contains(QStringLiteral("unable to open database file \"%1\"").arg(file)), !opens);
    // Checked only for the missing row: a failed open must not create the file.
    if (size == -1)
        QVERIFY2(!QFile::exists(file), "opening creates no file");
}

void tst_EchovarRawLog::memoryOnlyByItsBareName()
{
    {
        // The bare name gives an in-memory database: a table can be made on it and the folder
        // stays empty.
        ProbedDatabase memory(QStringLiteral(":memory:"));
        QVERIFY(memory.isOpen());
        QVERIFY(QSqlQuery(memory.connection()).exec(QStringLiteral("CREATE TABLE T (x INTEGER);")));
        // A fresh in-memory database has no LogData table, so LogDatabase refuses it.
        QVERIFY(!LogDatabase(QStringLiteral(":memory:")).isOpen()); // no LogData: no log
        QVERIFY(filesIn(m_dir.path()).isEmpty());
    }
    // A file whose path holds the text is a file: what is stored stays in it.
    const QString file = path(QStringLiteral("a:memory:b.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    {
        LogDatabase log(file);
        QVERIFY(log.isOpen());
        QVERIFY(log.insertRecord(record(1, 2, 3.5, 10.0)));
    }
    // Opened after the writer is destroyed, so the counted row must have reached the file.
    LogDatabase again(file);
    QCOMPARE(again.rowCount(), 1u);
    // ... and one that is not there does not open.
    LogDatabase missing(path(QStringLiteral("x/:memory:")));
    QVERIFY(!missing.isOpen());
}

void tst_EchovarRawLog::pragmasReadBack()
{
    const QString file = path(QStringLiteral("log.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    ProbedLog log(file);
    QVERIFY(log.isOpen());
    // Page size, auto_vacuum and user_version are stored in the file. In SQLite, synchronous,
    // mmap_size and journal_mode apply per connection, so these values show what the opened
    // connection was set to.
    QCOMPARE(log.pragma("page_size").toInt(), 4096);
    QCOMPARE(log.pragma("auto_vacuum").toInt(), 2); // incremental
    QCOMPARE(log.pragma("user_version").toInt(), 1);
    QCOMPARE(log.pragma("synchronous").toInt(), 1); // NORMAL
    QCOMPARE(log.pragma("mmap_size").toLongLong(), 134217728LL);
    QCOMPARE(log.pragma("journal_mode").toString(), QStringLiteral("truncate"));
    // The busy timeout is given in milliseconds as a Qt SQLite connect option.
    QCOMPARE(log.connection().connectOptions(), QStringLiteral("QSQLITE_BUSY_TIMEOUT=400"));
}

void tst_EchovarRawLog::connectionNames()
{
    const QString file = path(QStringLiteral("log.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    LogDatabase first(file);
    LogDatabase second(file);
    const QString a = first.connectionName();
    const QString b = second.connectionName();
    QVERIFY(a.startsWith(file + QLatin1Char('-')));
    // Names are the path, a dash and a counter; a second log on the same file takes the next
    // number, for example "log.db-7" then "log.db-8". This lets both connections stay registered
    // at once.
    QCOMPARE(b, file + QLatin1Char('-') + QString::number(a.mid(file.size() + 1).toInt() + 1));
}

void tst_EchovarRawLog::createFailureKeepsFile()
{
    const QString file = path(QStringLiteral("log.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    {
        LogDatabase log(file);
        QVERIFY(log.insertRecord(record(1, 2, 3.0, 4.0)));
    }
    // A snapshot so the failing creation below can be shown to leave the existing log's bytes
    // untouched.
    const QByteArray before = fileBytes(file);
    LogCapture log;
    // The second statement fails, the third still runs (and fails too), all is rolled back.
    QVERIFY(!SqliteDatabase::createDatabase(
        file, {QStringLiteral("CREATE TABLE A (x INTEGER);"), QStringLiteral("CREATE TABLE A (y INTEGER);"),
               QStringLiteral("INSERT INTO Missing VALUES (1);")}));
    // Two lines, because the second and third statements each fail and each is logged; the first
    // one succeeds but is rolled back with them.
    QCOMPARE(log.startingWith(QStringLiteral("user create query not executable")).size(), 2);
    QCOMPARE(fileBytes(file), before);
    // Nothing is left of the new file (the log's own empty journal stays).
    QCOMPARE(filesIn(m_dir.path()), (QStringList {QStringLiteral("log.db"), QStringLiteral("log.db-journal")}));
    // The temporary creation connection must not stay registered after a failed creation.
    QVERIFY(QSqlDatabase::connectionNames().filter(QStringLiteral("CreateDB")).isEmpty());
    // A folder that is not there: nothing is made.
    QVERIFY(!LogDatabase::createLogSchema(path(QStringLiteral("none/log.db"))));
    QVERIFY(log.contains(QStringLiteral("could not create file \"%1\"").arg(path(QStringLiteral("none/log.db")))));
}

void tst_EchovarRawLog::createOverRows()
{
    const QString file = path(QStringLiteral("log.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    {
        LogDatabase log(file);
        for (int i = 0; i < 10; ++i)
            QVERIFY(log.insertRecord(record(1, 2, i, 4.0)));
    }
    QVERIFY(SqliteDatabase::createDatabase(file, {})); // an empty list commits
    QVERIFY(LogDatabase::createLogSchema(file));
    LogDatabase log(file);
    QVERIFY(log.isOpen());
    // Creating over a log that holds rows does not keep them: after both creations the log reopens
    // empty.
    QCOMPARE(log.rowCount(), 0u);
}

void tst_EchovarRawLog::createLongNames_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("fits");
    // Up to the longest name whose journal fits beside it; a longer one could
    // be read but never recorded into.
    QTest::newRow("242 bytes") << 242 << true;
    // The journal name is 8 bytes longer ("-journal"): 247 gives 255 bytes and 250 gives 258.
    QTest::newRow("247 bytes") << 247 << true;
    QTest::newRow("250 bytes") << 250 << false;
    QTest::newRow("255 bytes") << 255 << false;
}

void tst_EchovarRawLog::createLongNames()
{
    QFETCH(int, bytes);
    QFETCH(bool, fits);
    // The length includes ".db": 242 bytes means 239 letters plus the suffix.
    const QString name = QString(bytes - 3, QLatin1Char('r')) + QStringLiteral(".db");
    QCOMPARE(LogDatabase::createLogSchema(path(name)), fits);
    // A failed creation must leave neither the database nor a journal behind.
    if (!fits) {
        QVERIFY(filesIn(m_dir.path()).isEmpty());
        return;
    }
    {
        LogDatabase log(path(name));
        QVERIFY(log.isOpen());
        QVERIFY(log.insertRecord(record(1, 2, 3.5, 10.0)));
    }
    // The log keeps its journal, emptied, beside it.
    QCOMPARE(filesIn(m_dir.path()), (QStringList {name, name + QStringLiteral("-journal")}));
}

void tst_EchovarRawLog::otherSchemas_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("isLog");
    QTest::addColumn<QString>("reason");
    QTest::newRow("polar file") << QStringList {QStringLiteral("CREATE TABLE Sail (sailId INTEGER PRIMARY KEY, "
                                                               "name TEXT);"),
                                                QStringLiteral("CREATE TABLE PolarData (x REAL, y REAL, z REAL);")}
                                << false << "no table LogData";
    QTest::newRow("column missing")
        << QStringList {QStringLiteral("CREATE TABLE LogData (sensorId INTEGER, rawId INTEGER, type INTEGER, "
                                       "value NUMERIC);")}
        << false << "LogData has no column log_time";
    // Extra columns are accepted: the check asks for the named columns, not an exact list.
    QTest::newRow("one column more")
        << QStringList {QStringLiteral("CREATE TABLE LogData (sensorId INTEGER, rawId INTEGER, type INTEGER, "
                                       "value NUMERIC, log_time INTEGER, note TEXT);")}
        << true << "";
    // The columns, but nothing that replay can read in order.
    QTest::newRow("without ROWID")
        << QStringList {QStringLiteral("CREATE TABLE LogData (sensorId INTEGER, rawId INTEGER, type INTEGER, "
                                       "value NUMERIC, log_time INTEGER PRIMARY KEY) WITHOUT ROWID;")}
        << false << "LogData has no ROWID";
}

void tst_EchovarRawLog::otherSchemas()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, isLog);
    QFETCH(QString, reason);
    const QString file = path(QStringLiteral("other.db"));
    // Each row's statements must produce at least one full page, so the checks below are not about
    // short files.
    QVERIFY(SqliteDatabase::createDatabase(file, statements));
    QVERIFY(QFileInfo(file).size() >= 4096);
    LogDatabase log(file);
    QCOMPARE(log.isOpen(), isLog);
    QString why;
    // checkLogFile must reach the same verdict as opening, and it leaves why empty for a real log.
    QCOMPARE(LogDatabase::checkLogFile(file, &why), isLog);
    QCOMPARE(why, reason);
    // Inserting fails on every file that did not open as a log.
    QCOMPARE(log.insertRecord(record(1, 2, 3.0, 4.0)), isLog);
}

void tst_EchovarRawLog::conversions_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("time");
    QTest::addColumn<QVariant>("readValue");
    QTest::addColumn<qlonglong>("logTime");
    QTest::newRow("text number") << QVariant(QStringLiteral("12.5")) << 1.0 << QVariant(12.5) << 1000LL;
    // Text that parses as a number comes back as that number. Other text, "nan" and null come back
    // as integer 0, and true comes back as 1.
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << 1.0 << QVariant(0LL) << 1000LL;
    QTest::newRow("text nan") << QVariant(QStringLiteral("nan")) << 1.0 << QVariant(0LL) << 1000LL;
    QTest::newRow("true") << QVariant(true) << 1.0 << QVariant(1LL) << 1000LL;
    QTest::newRow("null") << QVariant() << 1.0 << QVariant(0LL) << 1000LL;
    // A whole double comes back as a qlonglong, while a fraction stays a double.
    QTest::newRow("whole double") << QVariant(7.0) << 1.0 << QVariant(7LL) << 1000LL;
    QTest::newRow("fraction") << QVariant(-2.25) << 1.0 << QVariant(-2.25) << 1000LL;
    // 12.3456 s is stored as 12345 ms: the extra 0.6 ms is dropped, not rounded, and reading
    // divides by 1000 to give 12.345.
    QTest::newRow("time truncated") << QVariant(1.0) << 12.3456 << QVariant(1LL) << 12345LL;
    QTest::newRow("time below 1 ms") << QVariant(1.0) << 0.0005 << QVariant(1LL) << 0LL;
    // 2^40 s is about 1.1e15 ms: beyond 32 bits but within 64, so it survives exactly.
    QTest::newRow("time of 2^40 s") << QVariant(1.0) << std::ldexp(1.0, 40) << QVariant(1LL)
                                    << qlonglong(std::ldexp(1.0, 40)) * 1000;
}

void tst_EchovarRawLog::conversions()
{
    QFETCH(QVariant, value);
    QFETCH(double, time);
    QFETCH(QVariant, readValue);
    QFETCH(qlonglong, logTime);
    const QString file = path(QStringLiteral("log.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    LogDatabase log(file);
    QVERIFY(log.insertRecord(record(3, 4, value, time)));
    qint64 last = 0;
    // Position 0 reads from the first row, up to 201 rows, and sets last to the ROWID of the last
    // row returned.
    const QList<LogRecord> rows = log.readRowsAt(0, 201, &last);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().sensorId, 3);
    QCOMPARE(rows.first().rawId, 4);
    // The type is compared first, so a double 7.0 cannot pass for the qlonglong 7.
    QCOMPARE(rows.first().value.userType(), readValue.userType());
    QCOMPARE(rows.first().value, readValue);
    QCOMPARE(rows.first().time, double(logTime) / 1000.0);
    // A separate query reads the stored milliseconds directly, without going through LogDatabase's
    // conversion back to seconds.
    QCOMPARE(SqlFiles::queryValue(file, QStringLiteral("SELECT log_time FROM LogData;")).toLongLong(), logTime);
}

void tst_EchovarRawLog::readsInRowIdOrder()
{
    const QString file = path(QStringLiteral("log.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    LogDatabase log(file);
    // The 450 inserts run in one batch and are committed before counting; their ROWIDs run from 1
    // to 450.
    QVERIFY(log.beginBatch());
    for (int n = 1; n <= 450; ++n)
        QVERIFY(log.insertRecord(record(1, 2, n, n)));
    QVERIFY(log.commitBatch());
    QCOMPARE(log.rowCount(), 450u);

    qint64 last = 0;
    QList<LogRecord> rows = log.readRowsAt(0, 201, &last);
    QCOMPARE(rows.size(), 201);
    QCOMPARE(last, 201);
    // Reading continues strictly after the given ROWID: 202 to 402 here, then 403 to 450, which is
    // 48 rows.
    rows = log.readRowsAfter(last, 201, &last);
    QCOMPARE(rows.size(), 201);
    QCOMPARE(rows.first().value.toInt(), 202);
    rows = log.readRowsAfter(last, 201, &last);
    QCOMPARE(rows.size(), 48);
    QCOMPARE(rows.last().value.toInt(), 450);
    // An empty read leaves last at the final ROWID, 450.
    QVERIFY(log.readRowsAfter(last, 201, &last).isEmpty());
    QCOMPARE(last, 450);
    // A position maps to the row at it.
    rows = log.readRowsAt(440, 201, &last);
    // Position 440 skips 440 rows, so the values run from 441 to 450: ten rows.
    QCOMPARE(rows.size(), 10);
    QCOMPARE(rows.first().value.toInt(), 441);
    // A position equal to the row count yields nothing.
    QVERIFY(log.readRowsAt(450, 201, &last).isEmpty());
}

void tst_EchovarRawLog::readsOverGapsAndLargeRowIds()
{
    // The server's log: it dropped its first rows, lost some, and has lived
    // long enough for ROWIDs beyond 32 bits.
    const QString file = path(QStringLiteral("server.db"));
    // Three runs of ROWIDs: 1001 to 1100 (100 rows), 1300 to 1450 (151), and 2^32-50 to 2^32+200
    // (251). That is 502 rows, with values 1 to 502 in ROWID order.
    QVERIFY(LogDatabase::createLogSchema(file));
    QStringList inserts;
    QVector<qint64> rowIds;
    for (qint64 id = 1001; id <= 1100; ++id)
        rowIds << id;
    for (qint64 id = 1300; id <= 1450; ++id)
        rowIds << id;
    for (qint64 id = (qint64(1) << 32) - 50; id <= (qint64(1) << 32) + 200; ++id)
        rowIds << id;
    for (int i = 0; i < rowIds.size(); ++i)
        inserts << QStringLiteral("INSERT INTO LogData (ROWID,sensorId,rawId,type,value,log_time) "
                                  "VALUES(%1,1,2,1,%2,%3);")
                       .arg(rowIds.at(i))
                       .arg(i + 1)
                       .arg(1000 + i);
    // The explicit ROWIDs are written through SqlFiles in one transaction, since insertRecord does
    // not choose ROWIDs.
    QVERIFY(execute(file, QStringList {QStringLiteral("BEGIN;")} + inserts + QStringList {QStringLiteral("COMMIT;")}));

    LogDatabase log(file);
    QCOMPARE(log.rowCount(), quint32(rowIds.size()));
    QVector<int> values;
    qint64 last = 0;
    QList<LogRecord> rows = log.readRowsAt(0, 201, &last);
    // Pages of 201 rows are read until an empty one comes; the values must run from 1 to 502 with
    // nothing skipped across the gap or the 32-bit boundary.
    while (!rows.isEmpty()) {
        for (const LogRecord &r : rows)
            values << r.value.toInt();
        rows = log.readRowsAfter(last, 201, &last);
    }
    QCOMPARE(last, rowIds.last());
    QCOMPARE(values.size(), rowIds.size());
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(values.at(i), i + 1);
    // The position counts rows, not ROWIDs: index 300 lies in the third run at 300-251=49, which
    // is ROWID 2^32-50+49 = 2^32-1.
    rows = log.readRowsAt(300, 1, &last);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value.toInt(), 301);
    QCOMPARE(last, rowIds.at(300));
}

void tst_EchovarRawLog::batchRollback()
{
    const QString file = path(QStringLiteral("log.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    LogDatabase log(file);
    QVERIFY(log.beginBatch());
    QVERIFY(log.beginBatch()); // one at a time
    QVERIFY(log.insertRecord(record(1, 2, 1, 1)));
    QVERIFY(log.commitBatch());
    QVERIFY(log.beginBatch());
    for (int i = 0; i < 10; ++i)
        QVERIFY(log.insertRecord(record(1, 2, 1, 1)));
    // The ten inserts of the second batch are discarded; the count stays at the one row committed
    // before them.
    log.rollbackBatch();
    QCOMPARE(log.rowCount(), 1u);
    // A log closed with its batch open keeps what was committed.
    {
        // This log is destroyed with its batch still open, so its row never becomes visible and
        // the first log still counts one.
        LogDatabase second(file);
        QVERIFY(second.beginBatch());
        QVERIFY(second.insertRecord(record(1, 2, 1, 1)));
    }
    QCOMPARE(log.rowCount(), 1u);
}

void tst_EchovarRawLog::failingInserts()
{
    const QString file = path(QStringLiteral("log.db"));
    QVERIFY(LogDatabase::createLogSchema(file));
    ProbedLog log(file);
    // Caps the file at four pages, 16 KiB at 4096 bytes a page. In SQLite this limit holds per
    // connection, so it is set on the log's own connection to make its inserts fail once the file
    // is full.
    QSqlQuery(log.connection()).exec(QStringLiteral("PRAGMA max_page_count=4;"));
    int stored = 0;
    LogCapture capture;
    // The bound of 100000 only ends the loop if inserts never fail.
    while (stored < 100000 && log.insertRecord(record(1, 2, stored, 1.0)))
        ++stored;
    QVERIFY(stored > 0);
    QVERIFY(stored < 100000);
    QVERIFY(!capture.startingWith(QStringLiteral("LogDatabase: insert failed")).isEmpty());
    // Failed inserts leave no partial rows: the count equals the successful inserts.
    QCOMPARE(log.rowCount(), quint32(stored));
    // A time whose milliseconds do not fit is not stored.
    QVERIFY(!LogDatabase(file).insertRecord(record(1, 2, 1, 1e300)));
}

void tst_EchovarRawLog::closedLog()
{
    // 100 bytes is less than one page, so the log stays closed; every call then returns its empty
    // result.
    const QString file = writeFile(path(QStringLiteral("short.db")), QByteArray(100, 'x'));
    LogDatabase log(file);
    QVERIFY(!log.isOpen());
    QCOMPARE(log.rowCount(), 0u);
    QVERIFY(!log.insertRecord(record(1, 2, 3, 4)));
    qint64 last = -1;
    QVERIFY(log.readRowsAt(0, 201, &last).isEmpty());
    QVERIFY(log.readRowsAfter(0, 201, &last).isEmpty());
    // Neither read changed last, which still holds the -1 it was given.
    QCOMPARE(last, -1);
    QVERIFY(!log.beginBatch());
    QString why;
    QVERIFY(!LogDatabase::checkLogFile(file, &why));
    // The reason for a short file gives its size in bytes.
    QCOMPARE(why, QStringLiteral("100 bytes, not a raw log"));
    // 4096 bytes that are no database.
    writeFile(file, QByteArray(4096, 'x'));
    QVERIFY(!LogDatabase(file).isOpen());
    QVERIFY(!LogDatabase::checkLogFile(file, &why));
}

void tst_EchovarRawLog::rawMessage_data()
{
    // fault holds a RawMessage::Fault as an int. sensor, raw and value are what read() left in the
    // record, even when it reports a fault.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QVariant>("value");
    using F = RawMessage::Fault;
    QTest::newRow("number") << QByteArray(R"({"source":3,"id":0,"tref":12.5,"value":7.25})") << int(F::None) << 3
                            << 0 << QVariant(7.25);
    QTest::newRow("text") << QByteArray(R"({"source":1,"id":4,"tref":1,"value":"N"})") << int(F::None) << 1 << 4
                          << QVariant(QStringLiteral("N"));
    QTest::newRow("bool") << QByteArray(R"({"source":1,"id":4,"tref":1,"value":true})") << int(F::None) << 1 << 4
                          << QVariant(true);
    QTest::newRow("null") << QByteArray(R"({"source":1,"id":4,"tref":1,"value":null})") << int(F::None) << 1 << 4
                          << QVariant();
    // A fault on source does not stop the other fields being read: id and value are still filled
    // in.
    QTest::newRow("source 0") << QByteArray(R"({"source":0,"id":4,"tref":1,"value":1})") << int(F::Source) << 0
                              << 4 << QVariant(1.0);
    QTest::newRow("source missing") << QByteArray(R"({"id":4,"tref":1,"value":1})") << int(F::Source) << 0 << 4
                                    << QVariant(1.0);
    // With no value key, the record's value stays an invalid QVariant.
    QTest::newRow("source not whole") << QByteArray(R"({"source":1.5,"id":4,"tref":1})") << int(F::Source) << 0
                                      << 4 << QVariant();
    QTest::newRow("source text") << QByteArray(R"({"source":"1","id":4,"tref":1})") << int(F::Source) << 0 << 4
                                 << QVariant();
    // 3e9 is beyond the int range, so it is refused as a source fault.
    QTest::newRow("source beyond int") << QByteArray(R"({"source":3e9,"id":4,"tref":1})") << int(F::Source) << 0
                                       << 4 << QVariant();
    QTest::newRow("id -1") << QByteArray(R"({"source":1,"id":-1,"tref":1,"value":1})") << int(F::Id) << 1 << -1
                           << QVariant(1.0);
    QTest::newRow("tref 0") << QByteArray(R"({"source":1,"id":1,"tref":0,"value":1})") << int(F::Time) << 1 << 1
                            << QVariant(1.0);
    QTest::newRow("tref text") << QByteArray(R"({"source":1,"id":1,"tref":"5","value":1})") << int(F::Time) << 1
                               << 1 << QVariant(1.0);
    // 9.3e15 s is 9.3e18 ms, above the 64-bit maximum of about 9.22e18; 9.2e15 s gives 9.2e18 ms,
    // which fits.
    QTest::newRow("tref ms beyond 64 bits") << QByteArray(R"({"source":1,"id":1,"tref":9.3e15,"value":1})")
                                            << int(F::Time) << 1 << 1 << QVariant(1.0);
    QTest::newRow("tref ms just in 64 bits") << QByteArray(R"({"source":1,"id":1,"tref":9.2e15,"value":1})")
                                             << int(F::None) << 1 << 1 << QVariant(1.0);
}

void tst_EchovarRawLog::rawMessage()
{
    QFETCH(QByteArray, json);
    QFETCH(int, fault);
    QFETCH(int, sensor);
    QFETCH(int, raw);
    QFETCH(QVariant, value);
    LogRecord r;
    // r starts default-constructed, so a field that read() does not fill is compared against
    // LogRecord's default.
    QCOMPARE(int(RawMessage::read(QJsonDocument::fromJson(json).object(), &r)), fault);
    QCOMPARE(r.sensorId, sensor);
    QCOMPARE(r.rawId, raw);
    QCOMPARE(r.value, value);
}

// Runs the tests under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(tst_EchovarRawLog)
#include "tst_echovar_rawlog.moc"
