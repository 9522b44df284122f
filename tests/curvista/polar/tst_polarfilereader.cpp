/*
 * Checks SQLIpPointReader, which loads one set's polar points into a PointMap, or with sail id 0
 * the merged points of every active set. It also checks that imports and manager edits change only
 * the rows they name. init builds a hand-made file and records each point it inserts in m_genoa or
 * m_code, so reads are compared against the exact doubles that went in. read() wraps setSailId and
 * reload and checks the returned status, and snapshot() dumps a table in rowid order for
 * before-and-after comparisons.
 */
#include "logcapture.h"
#include "modalscript.h"
#include "polarmanager.h"
#include "polartestfile.h"
#include "sqlippointreader.h"
#include "textpolarimport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class tst_PolarFileReader : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsTheStoredDoubles();
    void activeSets();
    void failures();
    void skipsValuesThatAreNoNumbers();
    void changesTouchOnlyWhatTheyName();

private:
    PointMap read(int sailId, int expectedStatus = 0);
    QStringList snapshot(const QString &table) const;

    std::unique_ptr<PolarTestFile> m_file;
    PointMap m_genoa;
    PointMap m_code;
};

namespace {

// Inserts one point with bound values.
bool insertPoint(QSqlDatabase &db, int sailId, double tws, double twa, double speed,
                 const QVariant &heel = QVariant(QVariant::Double))
{
    QSqlQuery query(db);
    // Bound values carry each double as it is, with no detour through printed SQL text.
    query.prepare("INSERT INTO PolarData (sailId, tws, twa, boatspeed, heeling) VALUES (?, ?, ?, ?, ?);");
    query.addBindValue(sailId);
    query.addBindValue(tws);
    query.addBindValue(twa);
    query.addBindValue(speed);
    query.addBindValue(heel);
    return query.exec();
}

} // namespace

// A hand-made file: BestPerf (1, no points, active), a set with odd
// characters in its name and a foreign description (2), a second one (3),
// and an empty set (4); points with NULLs and values that print badly;
// samples.
void tst_PolarFileReader::init()
{
    m_file = std::make_unique<PolarTestFile>();
    QSqlQuery sail(m_file->db);
    sail.prepare("INSERT INTO Sail (static, active, name, description) VALUES (0, 0, ?, 'written by the box');");
    // A name with a quote, a semicolon and a non-ASCII letter, bound rather than spliced into the
    // SQL.
    sail.addBindValue(QString("Genoa 'J1'; \u00dc"));
    QVERIFY(sail.exec());
    QVERIFY(m_file->exec("INSERT INTO Sail (name) VALUES ('Code 0 \"big\"');"
                         "INSERT INTO Sail (name) VALUES ('empty');"
                         "INSERT INTO SampleData (sailId, tws, twa, boatspeed, use) VALUES (2, 6, 45, 5.0, 1);"
                         "INSERT INTO SampleData (sailId, tws, twa, boatspeed) VALUES (3, 8, 90, 7.0);"));
    // The test object and its fields outlive each test function, so the expected maps are emptied
    // before they are refilled.
    m_genoa = PointMap();
    m_code = PointMap();
    // Values such as 0.1 + 0.2 and 1.0 / 3.0 have no short decimal form, so a read that went
    // through text would not match exactly.
    const double genoa[][3] = {{6, 45.68, 5.12}, {0.1 + 0.2, 33.333333333333336, 1.0 / 3.0}, {12, 180, 8.000000000000002},
                               {123.456789012345, 0.5, 1e-3}};
    for (const auto &p : genoa) {
        // Only points with TWS above 10 get heel -12.5; the rest get NULL.
        QVERIFY(insertPoint(m_file->db, 2, p[0], p[1], p[2], p[0] > 10 ? QVariant(-12.5) : QVariant(QVariant::Double)));
        m_genoa.insert(p[0], p[1], p[2]);
    }
    QVERIFY(insertPoint(m_file->db, 3, 10, 110, 8.03));
    m_code.insert(10, 110, 8.03);
}

void tst_PolarFileReader::cleanup()
{
    m_file.reset();
}

PointMap tst_PolarFileReader::read(int sailId, int expectedStatus)
{
    SQLIpPointReader reader(&m_file->db);
    reader.setSailId(sailId);
    // QCOMPARE returns from the function it sits in; wrapped in a lambda, a failure still lets
    // read() return a map.
    [&] { QCOMPARE(reader.sailId(), sailId); }();
    const int status = reader.reload();
    [&] { QCOMPARE(status, expectedStatus); }();
    return reader.points();
}

QStringList tst_PolarFileReader::snapshot(const QString &table) const
{
    return m_file->rows(QString("SELECT * FROM %1 ORDER BY rowid;").arg(table));
}

void tst_PolarFileReader::readsTheStoredDoubles()
{
    QVERIFY(read(2) == m_genoa);
    QVERIFY(read(3) == m_code);
    // Set 4 has no points and set 99 does not exist; both read as empty.
    QVERIFY(read(4).isEmpty());
    QVERIFY(read(99).isEmpty());
}

void tst_PolarFileReader::activeSets()
{
    QVERIFY(read(0).isEmpty()); // BestPerf, active, has no points
    QVERIFY(m_file->exec("UPDATE Sail SET active = 1 WHERE sailId = 2;"));
    QVERIFY(read(0) == m_genoa);
    // Sets made active by inserts (no trigger) are merged.
    QVERIFY(m_file->exec("INSERT INTO Sail (name, active) VALUES ('second active', 1);"));
    QVERIFY(insertPoint(m_file->db, 5, 20, 150, 9.1));
    PointMap merged = m_genoa;
    merged.insert(20, 150, 9.1);
    QVERIFY(read(0) == merged);
    QVERIFY(m_file->exec("UPDATE Sail SET active = 0;"));
    QVERIFY(read(0).isEmpty());
}

void tst_PolarFileReader::failures()
{
    SQLIpPointReader noDatabase(nullptr);
    // Status 1 without a database. After the table is dropped, single-set and active reads both
    // give 3 and log one failure each.
    QCOMPARE(noDatabase.reload(), 1);
    QVERIFY(m_file->exec("DROP TABLE PolarData;"));
    LogCapture log;
    read(2, 3);
    read(0, 3);
    QCOMPARE(log.startingWith("query failed").size(), 2);
}

void tst_PolarFileReader::skipsValuesThatAreNoNumbers()
{
    // A file from elsewhere, without the constraints.
    QVERIFY(m_file->exec("DROP TABLE PolarData;"
                         "CREATE TABLE PolarData (polarId INTEGER PRIMARY KEY, sailId INTEGER, tws, twa, boatspeed, "
                         "heeling, reef, flat, note);"
                         "INSERT INTO PolarData VALUES (1, 2, 6, 45, 5.1, NULL, NULL, NULL, NULL);"
                         "INSERT INTO PolarData VALUES (2, 2, 'n/a', 45, 5.1, NULL, NULL, NULL, NULL);"
                         "INSERT INTO PolarData VALUES (3, 2, 8, NULL, 5.1, NULL, NULL, NULL, NULL);"
                         "INSERT INTO PolarData VALUES (4, 2, 10, 45, x'00', NULL, NULL, NULL, NULL);"
                         "INSERT INTO PolarData VALUES (5, 2, ' 12.5 ', '90', 7, NULL, NULL, NULL, NULL);"
                         "INSERT INTO PolarData VALUES (6, 2, 14, 90, 1e999, NULL, NULL, NULL, NULL);"));
    LogCapture log;
    PointMap expected;
    expected.insert(6, 45, 5.1);
    // The text cells ' 12.5 ' and '90' are read as numbers, while 'n/a', NULL, the blob and 1e999
    // make their rows be skipped.
    expected.insert(12.5, 90, 7);
    QVERIFY(read(2) == expected);
    QStringList skipped;
    for (const QString &line : log.warnings())
        skipped << line.section(' ', 3, 3);
    QCOMPARE(skipped, (QStringList {"2", "3", "4", "6"}));
}

// Import, rename, add and remove, each through its own road: everything
// they do not name stays as it was.
void tst_PolarFileReader::changesTouchOnlyWhatTheyName()
{
    const QStringList sails = snapshot("Sail");
    const QStringList points = snapshot("PolarData");
    const QStringList samples = snapshot("SampleData");

    QCOMPARE(importTextFile(polarFixture("twa-speed.txt"), &m_file->db, 4), 9);
    QCOMPARE(snapshot("Sail"), sails);
    // The old points stay as the first rows, and the nine imported ones follow.
    QCOMPARE(snapshot("PolarData").mid(0, points.size()), points);
    QCOMPARE(snapshot("SampleData"), samples);
    QVERIFY(read(2) == m_genoa);
    QVERIFY(read(3) == m_code);
    QCOMPARE(read(4).size(), 9);
    const QStringList imported = snapshot("PolarData");

    PolarManager manager(&m_file->db);
    auto *combo = manager.findChild<QComboBox *>("setCombo");
    auto *name = manager.findChild<QLineEdit *>("nameEdit");
    combo->setCurrentIndex(combo->findData(2));
    name->setText("Genoa J2");
    // The signal is emitted by hand because the window is never shown and gets no focus events.
    emit name->editingFinished();
    QStringList renamed = sails;
    // The rename keeps static, active and the description.
    renamed[1] = "2|0|0|Genoa J2|written by the box";
    QCOMPARE(snapshot("Sail"), renamed);
    QCOMPARE(snapshot("PolarData"), imported);
    QCOMPARE(snapshot("SampleData"), samples);

    manager.findChild<QPushButton *>("addButton")->click();
    QCOMPARE(snapshot("Sail"), renamed + QStringList {"5|0|0|Sail5|"});
    QCOMPARE(snapshot("PolarData"), imported);

    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Yes));
    combo->setCurrentIndex(combo->findData(2));
    manager.findChild<QPushButton *>("removeButton")->click();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(snapshot("Sail"), (QStringList {renamed[0], renamed[2], renamed[3], "5|0|0|Sail5|"}));
    // Genoa's points were the first rows of PolarData and its one sample the first row of
    // SampleData, so exactly those go.
    QCOMPARE(snapshot("PolarData"), imported.mid(m_genoa.size()));
    QCOMPARE(snapshot("SampleData"), samples.mid(1));
    QVERIFY(read(3) == m_code);
}

QTEST_MAIN(tst_PolarFileReader)
#include "tst_polarfilereader.moc"
