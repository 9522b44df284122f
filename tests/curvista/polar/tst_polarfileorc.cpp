/*
 * Checks the import of an ORC speed guide sheet in SYLK form into a polar file, both through
 * readOrcSpeedGuide and importOrcFile and through importOrcDialog. Sheets come from a fixture or
 * are built in memory by sylk(), are written beside the test database and imported, and the stored
 * points are read back through pointsQuery. A successful import replaces the sets, points and
 * samples the file held. Every failure checked here must leave the file's bytes unchanged: an
 * unreadable file, no rows, only refused rows, a locked database or a declined question. Dialog
 * tests queue a ModalScript answer for the file picker and for each box, in the order they appear.
 */
#include "importorcdialog.h"
#include "logcapture.h"
#include "modalscript.h"
#include "orcimport.h"
#include "polartestfile.h"

#include <QSqlTableModel>
#include <QtTest>

#include <sstream>

class tst_PolarFileOrc : public QObject
{
    Q_OBJECT
private slots:
    void importsASpeedGuide();
    void rows_data();
    void rows();
    void nothingToImportChangesNothing_data();
    void nothingToImportChangesNothing();
    void failedCommitChangesNothing();
    void dialogListsRefusedRows_data();
    void dialogListsRefusedRows();
    void dialogWarnsBeforeReplacing_data();
    void dialogWarnsBeforeReplacing();
};

namespace {

// Column order of the sheets built below; BTV is the boat speed column, and Heel, Reef and Flat
// are optional.
const QStringList headings {"Sail", "TWS", "TWA", "BTV", "Heel", "Reef", "Flat"};

// A sheet in SYLK: the headings in row 1, then one row per list; a null
// string leaves its cell out.
QByteArray sylk(const QStringList &header, const QList<QStringList> &rows)
{
    QByteArray text = "ID;PWXL;N;E\r\n";
    const auto cell = [&text](int row, int col, const QString &value) {
        text += QString("C;Y%1;X%2;K\"%3\"\r\n").arg(row).arg(col).arg(value).toUtf8();
    };
    for (int col = 0; col < header.size(); ++col)
        cell(1, col + 1, header.at(col));
    for (int row = 0; row < rows.size(); ++row) {
        for (int col = 0; col < rows.at(row).size(); ++col) {
            // A null string leaves the cell out, while an empty one writes an empty quoted cell; a
            // left-out cell moves every later cell up one line.
            if (!rows.at(row).at(col).isNull())
                cell(row + 2, col + 1, rows.at(row).at(col));
        }
    }
    return text + "E\r\n";
}

// A file with content of its own: a second set with a point and a sample.
void fillWithOldData(PolarTestFile &file)
{
    // The file starts with set 1, so Old becomes set 2; set 1 gets one point, and Old gets one
    // point and one sample.
    QVERIFY(file.exec("INSERT INTO Sail (name) VALUES ('Old');"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 6, 45, 5.1);"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 8, 45, 5.9);"
                      "INSERT INTO SampleData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.0);"));
}

// Ordered by polarId, so points appear in insertion order; NULL columns read back as "NULL".
const QString pointsQuery = "SELECT s.name, p.tws, p.twa, p.boatspeed, p.heeling, p.reef, p.flat "
                            "FROM PolarData p JOIN Sail s ON s.sailId = p.sailId ORDER BY p.polarId;";

QStringList reasons(const QVector<OrcRefusal> &refused)
{
    QStringList result;
    for (const OrcRefusal &refusal : refused)
        result << QString("row %1 line %2: %3").arg(refusal.row).arg(refusal.line).arg(refusal.reason);
    return result;
}

} // namespace

void tst_PolarFileOrc::importsASpeedGuide()
{
    PolarTestFile file;
    fillWithOldData(file);
    QString failure;
    // The return value is the number of points stored, five for this fixture, and no failure text
    // is set.
    QCOMPARE(importOrcFile(polarFixture("speedguide.slk"), &file.db, &failure), 5);
    QCOMPARE(failure, QString());
    // The sets in the order the sheet names them; all that was there is gone.
    QCOMPARE(file.rows("SELECT sailId, static, active, name, description FROM Sail ORDER BY sailId;"),
             (QStringList {"1|0|1|Genoa|", "2|0|1|Code0|"}));
    // Points keep the sheet's row order rather than being grouped by set, so Genoa's third point
    // comes after Code0's.
    QCOMPARE(file.rows(pointsQuery),
             (QStringList {"Genoa|6|43.5|5.12|12.5|1|0.95", "Genoa|8|41.25|5.86|NULL|NULL|NULL",
                           "Code0|10|110|8.03|8|0.8|NULL", "Code0|12|120|8.47|NULL|NULL|NULL",
                           "Genoa|12|40.5|6.31|NULL|NULL|NULL"}));
    QCOMPARE(file.value("SELECT COUNT(*) FROM SampleData;").toInt(), 0);
    // Every coordinate is stored as REAL, even whole numbers such as TWS 6.
    QCOMPARE(file.rows("SELECT DISTINCT typeof(tws), typeof(twa), typeof(boatspeed) FROM PolarData;"),
             QStringList {"real|real|real"});
}

void tst_PolarFileOrc::rows_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("points"); // as pointsQuery gives them
    QTest::addColumn<QStringList>("refused");
    const QString null;
    // TWA, heel and reef are rounded to two decimals, while TWS, speed and flat keep their digits:
    // 45.678 becomes 45.68, 0.333 becomes 0.33 and 6.125 stays. The sail name keeps its case.
    QTest::newRow("rounding and case")
        << sylk(headings, {{"gEnoa", "6.125", "45.678", "5.678", "-12.345", "0.333", "1"}})
        << QStringList {"gEnoa|6.125|45.68|5.678|-12.35|0.33|1"} << QStringList();
    // Optional cells that are empty, are not numbers, or overflow to infinity as 1e999 does are
    // stored as NULL, and the row is still imported.
    QTest::newRow("optional cells that are no numbers stay NULL")
        << sylk(headings, {{"A", "6", "45", "5", "n/a", "", "1e999"}}) << QStringList {"A|6|45|5|NULL|NULL|NULL"}
        << QStringList();
    QTest::newRow("required cells missing or no numbers")
        << sylk(headings, {{"A", null, "45", "5"},
                           {"A", "n/a", "45", "5"},
                           {"A", "1e999", "45", "5"},
                           {"A", "6", "4 5", "5"},
                           {"A", "6", "45", "5,2"},
                           {"A", "8", "45", "5.2"}})
        << QStringList {"A|8|45|5.2|NULL|NULL|NULL"}
        << QStringList {"row 2 line 9: no TWS", "row 3 line 12: TWS \"n/a\" is not a number",
                        "row 4 line 16: TWS \"1e999\" is not a number", "row 5 line 20: TWA \"4 5\" is not a number",
                        "row 6 line 24: boat speed \"5,2\" is not a number"};
    // TWS 0 fails the above-zero check, while 150 and 1e308 fall outside 0 to 100. TWA 180.006 is
    // refused as 180.01, so the value is rounded before its range is checked.
    QTest::newRow("values the file refuses")
        << sylk(headings, {{"A", "0", "45", "5"},
                           {"A", "6", "181", "5"},
                           {"A", "6", "45", "-1"},
                           {"A", "6", "45", "5", "91"},
                           {"A", "6", "45", "5", null, "1.5"},
                           {"A", "6", "180.006", "5"},
                           {"A", "1e308", "45", "5"},
                           {"A", "150", "45", "5"}})
        << QStringList()
        << QStringList {"row 2 line 9: TWS 0 is not above 0", "row 3 line 13: TWA 181 is outside 0 to 180",
                        "row 4 line 17: boat speed -1 is not above 0", "row 5 line 21: heel 91 is outside -90 to 90",
                        "row 6 line 26: reef 1.5 is outside 0 to 1", "row 7 line 31: TWA 180.01 is outside 0 to 180",
                        "row 8 line 35: TWS 1e+308 is outside 0 to 100", "row 9 line 39: TWS 150 is outside 0 to 100"};
    // Repeats are found after rounding: TWA 45.001 becomes 45 and clashes with row 2 in set A,
    // while the same point in set B is kept.
    QTest::newRow("repeats within a set")
        << sylk(headings, {{"A", "6", "45", "5"}, {"B", "6", "45", "5.5"}, {"A", "6", "45.001", "5.1"}})
        << QStringList {"A|6|45|5|NULL|NULL|NULL", "B|6|45|5.5|NULL|NULL|NULL"}
        << QStringList {"row 4 line 17: repeats TWS 6, TWA 45 of row 2"};
    // An empty cell and a left-out cell both name one set whose name is empty.
    QTest::newRow("an empty sail cell names a set once")
        << sylk(headings, {{"", "6", "45", "5"}, {null, "8", "45", "6"}})
        << QStringList {"|6|45|5|NULL|NULL|NULL", "|8|45|6|NULL|NULL|NULL"} << QStringList();
    // "twa " matches the TWA heading despite its case and trailing space. Where both columns have
    // a cell, the later one (52) wins, and row 3 without it keeps 45.
    QTest::newRow("the cell read last of two columns of one heading")
        << sylk({"Sail", "TWS", "TWA", "BTV", "twa "}, {{"A", "6", "45", "5", "52"}, {"A", "8", "45", "6"}})
        << QStringList {"A|6|52|5|NULL|NULL|NULL", "A|8|45|6|NULL|NULL|NULL"} << QStringList();
}

void tst_PolarFileOrc::rows()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, points);
    QFETCH(QStringList, refused);
    // The parser runs on its own first, so the refusal list is checked without any database.
    std::istringstream text(sheet.toStdString());
    const OrcSpeedGuide guide = readOrcSpeedGuide(text);
    QCOMPARE(reasons(guide.refused), refused);

    PolarTestFile file;
    const QString path = file.writeBeside("guide.slk", sheet);
    QString failure;
    QCOMPARE(importOrcFile(path, &file.db, &failure), points.size());
    // With no point stored, a failure text is given instead.
    if (points.isEmpty())
        QCOMPARE(failure, QString("No row of the speed guide can be imported."));
    else
        QCOMPARE(file.rows(pointsQuery), points);
}

void tst_PolarFileOrc::nothingToImportChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // a null array: no file at all
    QTest::addColumn<QString>("failure");
    const QString noRows = "The file holds no speed guide rows.";
    // The missing-file message carries the system's error text after the colon.
    QTest::newRow("missing file") << QByteArray() << "The file can not be read: No such file or directory";
    QTest::newRow("empty file") << QByteArray("") << noRows;
    // Plain text that is not SYLK yields no rows.
    QTest::newRow("text polar") << QByteArray("TWS TWA BSP\n6 45 5.1\n") << noRows;
    QTest::newRow("headings only") << sylk(headings, {}) << noRows;
    QTest::newRow("every row refused") << sylk(headings, {{"A", "0", "45", "5"}})
                                       << "No row of the speed guide can be imported.";
}

void tst_PolarFileOrc::nothingToImportChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, failure);
    PolarTestFile file;
    fillWithOldData(file);
    // A null array writes no file at all, unlike an empty array, which writes an empty file.
    const QString path = content.isNull() ? file.dir.filePath("missing.slk") : file.writeBeside("x.slk", content);
    const QByteArray before = file.bytes();
    QString actual;
    QCOMPARE(importOrcFile(path, &file.db, &actual), 0);
    QCOMPARE(actual, failure);
    QCOMPARE(file.bytes(), before);
}

void tst_PolarFileOrc::failedCommitChangesNothing()
{
    PolarTestFile file;
    fillWithOldData(file);
    const QByteArray before = file.bytes();
    {
        // The read lock held on the database file makes the import's write fail; it is released
        // when the block ends, before the bytes are compared.
        ReadLock lock(file.path);
        QVERIFY(lock.isLocked());
        QString failure;
        QCOMPARE(importOrcFile(polarFixture("speedguide.slk"), &file.db, &failure), 0);
        QVERIFY2(failure.contains("locked"), qPrintable(failure));
    }
    QCOMPARE(file.bytes(), before);
    // The old sets are still there, so their removal did not outlast the failed import.
    QCOMPARE(file.rows("SELECT name FROM Sail ORDER BY sailId;"), (QStringList {"BestPerf", "Old"}));
}

void tst_PolarFileOrc::dialogListsRefusedRows_data()
{
    QTest::addColumn<bool>("importOthers");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void tst_PolarFileOrc::dialogListsRefusedRows()
{
    QFETCH(bool, importOthers);
    PolarTestFile file;
    const QString path = file.writeBeside("guide.slk",
                                          sylk(headings, {{"A", "6", "45", "5"}, {"A", "n/a", "45", "5"}, {"A", "8", "45", "6"}}));
    const QByteArray before = file.bytes();
    QSqlTableModel model(nullptr, file.db);
    model.setTable("PolarData");
    // The model is selected before the import, while the new file holds no points.
    model.select();

    ModalScript script;
    // Answers in order: the file picker gets the sheet, the box listing refused rows gets Yes or
    // No, and on Yes the completion box gets Ok.
    script.then(ModalScript::file(path))
        .then(ModalScript::button(importOthers ? QMessageBox::Yes : QMessageBox::No));
    if (importOthers)
        script.then(ModalScript::button(QMessageBox::Ok));
    importOrcDialog(&model, "ORC Speed Guide", "*.slk", nullptr);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    QCOMPARE(script.boxes.first().title, QString("ORC Speed Guide Import"));
    QCOMPARE(script.boxes.first().text, QString("1 rows of the speed guide can not be imported:\n"
                                                "row 3 (line 13): TWS \"n/a\" is not a number\n\n"
                                                "Import the other 2 rows?"));
    // No is the default, so Enter in this box imports nothing.
    QCOMPARE(script.boxes.first().defaultButton, QMessageBox::No);
    if (!importOthers) {
        QCOMPARE(script.boxes.size(), 1);
        QCOMPARE(file.bytes(), before);
        return;
    }
    QCOMPARE(script.boxes.last().icon, QMessageBox::Information);
    QCOMPARE(script.boxes.last().text, QString("Import completed.\n2 new polar points are available."));
    // The model now shows both new points, so the dialog refreshed it after importing.
    QCOMPARE(model.rowCount(), 2);
}

void tst_PolarFileOrc::dialogWarnsBeforeReplacing_data()
{
    // What the file holds beside the default set; points and samples go into
    // the last set.
    QTest::addColumn<int>("sets");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<bool>("confirmed");
    // A file with no extra set, point or sample gets no warning; each other row holds at least one
    // of them and is warned.
    QTest::newRow("a new file") << 0 << 0 << 0 << false << true;
    QTest::newRow("one point") << 0 << 1 << 0 << true << true;
    QTest::newRow("two sets") << 1 << 0 << 0 << true << true;
    QTest::newRow("two sets and one point") << 1 << 1 << 0 << true << true;
    QTest::newRow("a sample") << 0 << 0 << 1 << true << true;
    QTest::newRow("points of another set, yes") << 1 << 2 << 0 << true << true;
    QTest::newRow("points of another set, no") << 1 << 2 << 0 << true << false;
}

void tst_PolarFileOrc::dialogWarnsBeforeReplacing()
{
    QFETCH(int, sets);
    QFETCH(int, points);
    QFETCH(int, samples);
    QFETCH(bool, warned);
    QFETCH(bool, confirmed);
    PolarTestFile file;
    for (int i = 0; i < sets; ++i)
        QVERIFY(file.exec(QString("INSERT INTO Sail (name) VALUES ('Other %1');").arg(i)));
    for (int i = 0; i < points + samples; ++i) {
        // Extra sets take ids 2 and up, points and samples go into the last set, and TWS counts up
        // from 6 so that no two rows repeat.
        QVERIFY(file.exec(QString("INSERT INTO %1 (sailId, tws, twa, boatspeed) VALUES (%2, %3, 45, 5);")
                              .arg(i < points ? "PolarData" : "SampleData")
                              .arg(1 + sets)
                              .arg(6 + i)));
    }
    const QByteArray before = file.bytes();
    QSqlTableModel model(nullptr, file.db);
    model.setTable("PolarData");
    // The model shows only set 1, so when the points belong to another set the model is empty; the
    // warning still appears, because it looks at the whole file.
    model.setFilter("sailId=1");
    model.select();

    ModalScript script;
    script.then(ModalScript::file(polarFixture("speedguide.slk")));
    if (warned)
        script.then(ModalScript::button(confirmed ? QMessageBox::Yes : QMessageBox::No));
    if (confirmed)
        script.then(ModalScript::button(QMessageBox::Ok));
    importOrcDialog(&model, "ORC Speed Guide", "*.slk", nullptr);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    if (warned) {
        QCOMPARE(script.boxes.first().text, QString("Importing data will remove all existing polar points.\n"
                                                    "Do you really want to continue?"));
        // Here Yes is the default, unlike the box for refused rows.
        QCOMPARE(script.boxes.first().defaultButton, QMessageBox::Yes);
    }
    if (confirmed) {
        QCOMPARE(script.boxes.last().text, QString("Import completed.\n5 new polar points are available."));
        // Five points in all, so the points the file held before are gone.
        QCOMPARE(file.value("SELECT COUNT(*) FROM PolarData;").toInt(), 5);
    } else {
        QCOMPARE(file.bytes(), before);
    }
}

QTEST_MAIN(tst_PolarFileOrc)
#include "tst_polarfileorc.moc"
