/*
 * Tests the text polar reader readTextPolar, the file import importTextFile and the dialog
 * importTextDialog. Each reading names the layout it took and its points, or one refusal per
 * layout when it takes none. Points are compared as sorted "tws|twa|speed" strings, so the order
 * of reading does not matter. Import cases run on a PolarTestFile database and compare its rows or
 * raw bytes before and after. Dialog cases queue their answers to the modal boxes in a ModalScript
 * before the dialog runs, in the order the boxes are expected.
 */
#include "importtextdialog.h"
#include "modalscript.h"
#include "polarinserter.h"
#include "polartestfile.h"
#include "textpolarimport.h"

#include <QComboBox>
#include <QSqlTableModel>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>

class tst_PolarFileText : public QObject
{
    Q_OBJECT
private slots:
    // Each _data slot fills the rows that QtTest feeds, through QFETCH, to the slot of the same
    // name.
    void layouts_data();
    void layouts();
    void refusals_data();
    void refusals();
    void replacesOnlyTheChosenSet();
    void nothingWrittenChangesNothing_data();
    void nothingWrittenChangesNothing();
    void dialog_data();
    void dialog();
    void dialogWithoutSets();
};

namespace {

// The layout names as readTextPolar reports them; refusals also start with them.
const QString seatrack = "Seatrack polar";
const QString angleSpeed = "table of (TWA, boat speed) pairs";
const QString speedAngle = "table of (boat speed, TWA) pairs";

// The points as "tws|twa|speed", sorted.
QStringList pointTexts(const QList<PolarPoint> &points)
{
    // Only the first three members of each point are printed, so the fourth never affects a
    // comparison; sorting keeps duplicates, so a point read twice still shows.
    QStringList texts;
    for (const PolarPoint &point : points)
        texts << QString("%1|%2|%3").arg(point.tws).arg(point.twa).arg(point.boatspeed);
    texts.sort();
    return texts;
}

// The same table with its lines, and the pairs within each line, in another
// order.
QByteArray shuffled(const QByteArray &text)
{
    // A fixed seed gives the same shuffle on every run, so a failure can be repeated.
    std::mt19937 random(11);
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        // A line counts as a table row only when its first token is a number and the count is odd,
        // a TWS followed by whole pairs; e.g. "6 42.5 4.95 90 6.85 150 5.02" has 7 tokens.
        // Headers, blank lines and odd rows are kept as they are.
        const QList<QByteArray> tokens = line.simplified().split(' ');
        bool numeric = false;
        tokens.first().toDouble(&numeric);
        if (!numeric || tokens.size() % 2 == 0)
            continue;
        std::vector<QByteArray> pairs;
        // With an odd token count, i + 1 < size takes every pair after the TWS.
        for (int i = 1; i + 1 < tokens.size(); i += 2)
            pairs.push_back(tokens.at(i) + '\t' + tokens.at(i + 1));
        std::shuffle(pairs.begin(), pairs.end(), random);
        // The row is rebuilt with tabs, so a shuffled copy also tests tab separators.
        line = tokens.first();
        for (const QByteArray &pair : pairs)
            line += '\t' + pair;
    }
    // Whole lines are moved after their pairs, headers and titles too, so a header can land
    // between rows.
    std::shuffle(lines.begin(), lines.end(), random);
    return lines.join('\n');
}

QStringList expectedPoints(std::initializer_list<std::initializer_list<double>> points)
{
    QList<PolarPoint> list;
    for (const auto &p : points)
        list.append({p.begin()[0], p.begin()[1], p.begin()[2], 0});
    return pointTexts(list);
}

// Three rows, TWS 6, 12 and 20, each with three (TWA, speed) pairs: the nine points of the table
// expected in layouts_data.
const QStringList tableRows {"6 42.5 4.95 90 6.85 150 5.02", "12 40 6.4 90 8.77 150 6.41",
                             "20 38 6.8 90 9.4 165 9.1"};

// Shared by the refusal and dialog cases, which add their own "line N: " prefix.
const QString gridRefusal = "a TWA-by-TWS grid is not one of the accepted layouts";

// The grid of grid.txt with other lines above its header, or with another
// header.
QByteArray gridText(const QByteArray &above, const QByteArray &header = QByteArray())
{
    QByteArray grid = fileBytes(polarFixture("grid.txt"));
    // A given header replaces the fixture's first line; mid keeps the '\n', so the rest of the
    // grid is unchanged. The default header is null, so it keeps the original.
    if (!header.isNull())
        grid = header + grid.mid(grid.indexOf('\n'));
    return above + grid;
}

// Grids that a table of pairs would read as points, with the line of their
// header.
struct HiddenGrid
{
    const char *name;
    QByteArray text;
    int header;
};
QList<HiddenGrid> hiddenGrids()
{
    return {
        {"grid under a title", gridText("Boat X polar (knots)\n"), 2},
        {"grid under a comment and a blank line", gridText("# exported polar\n\n"), 3},
        {"grid with units", gridText({}, "TWA\\TWS\t6kn\t8kn\t10kn\t12kn\t16kn\t20kn"), 1},
        {"grid under a title, with units apart",
         gridText("Boat X polar\r\n", "twa/tws 6 kn 8 kn 10 kn 12 kn 16 kn 20 kn"), 2},
    };
}

} // namespace

void tst_PolarFileText::layouts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("points");
    QTest::addColumn<bool>("table"); // a table: a shuffled copy gives the same points
    // The same nine points as tableRows, expected from every table layout of the pairs.
    const QStringList table = expectedPoints({{6, 42.5, 4.95}, {6, 90, 6.85}, {6, 150, 5.02}, {12, 40, 6.4},
                                              {12, 90, 8.77}, {12, 150, 6.41}, {20, 38, 6.8}, {20, 90, 9.4},
                                              {20, 165, 9.1}});
    // The empty speed line of (6 kn, 90 degrees) is a missing point; the
    // optimum blocks after the speeds are not read.
    QTest::newRow("Seatrack") << fileBytes(polarFixture("seatrack.pol")) << seatrack
                              << expectedPoints({{6, 40, 4.95}, {12, 40, 6.4}, {12, 90, 8.1}, {6, 150, 6.85},
                                                 {12, 150, 8.77}})
                              << false;
    // Counts of 1 TWA and 2 TWS, then TWS 6 and 12, TWA 40 and one speed for each TWS: seven CRLF
    // lines giving two points.
    QTest::newRow("Seatrack without optimum blocks")
        << QByteArray("1\r\n2\r\n6\r\n12\r\n40\r\n4.95\r\n6.4\r\n") << seatrack
        << expectedPoints({{6, 40, 4.95}, {12, 40, 6.4}}) << false;
    QTest::newRow("(TWA, speed) pairs") << fileBytes(polarFixture("twa-speed.txt")) << angleSpeed << table << true;
    QTest::newRow("(speed, TWA) pairs") << fileBytes(polarFixture("speed-twa.d")) << speedAngle << table << true;
    QTest::newRow("headerless table") << tableRows.join('\n').toUtf8() << angleSpeed << table << true;
    // The title holds numbers, yet it must not be read as a row of points.
    QTest::newRow("title with rising numbers")
        << "Boat X polar, TWS 6 12 20 kn\n" + tableRows.join('\n').toUtf8() << angleSpeed << table << true;
    // Not shuffled: moving lines would no longer keep the mark at the start of the text.
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + tableRows.join("\r\n").toUtf8() << angleSpeed << table
                                     << false;
    // The pair (40, 4.61) comes twice in the 6 kn row: one point.
    QTest::newRow("Expedition") << fileBytes(polarFixture("expedition.txt")) << angleSpeed
                                << expectedPoints({{6, 40, 4.61}, {6, 90, 6.85}, {6, 150, 5.02}, {12, 38.5, 6.12},
                                                   {12, 40, 6.4}, {12, 90, 8.77}, {12, 150, 6.41}})
                                << true;
    QStringList points;
    for (int tws : {6, 10, 16}) {
        const double base = tws == 6 ? 4.0 : tws == 10 ? 5.5 : 6.6;
        int i = 0;
        for (int twa : {45, 52, 60, 75, 90, 110, 120, 135, 150})
            points << QString("%1|%2|%3").arg(tws).arg(twa).arg(QString::number(base + 0.1 * i++, 'f', 2).toDouble());
    }
    points.sort();
    // Starts with the whole numbers 6 and 6, but is no Seatrack file.
    QTest::newRow("one point per line") << fileBytes(polarFixture("points.txt")) << angleSpeed << points << true;
}

void tst_PolarFileText::layouts()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, layout);
    QFETCH(QStringList, points);
    QFETCH(bool, table);
    const TextPolarReading reading = readTextPolar(text);
    QCOMPARE(reading.layout, layout);
    QCOMPARE(pointTexts(reading.points), points);
    // Only tables are re-read shuffled; Seatrack depends on the order of its lines.
    if (table) {
        const TextPolarReading again = readTextPolar(shuffled(text));
        QCOMPARE(again.layout, layout);
        QCOMPARE(pointTexts(again.points), points);
    }
}

void tst_PolarFileText::refusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("refusals"); // Seatrack, (TWA, speed), (speed, TWA)
    // Every text here whose first line is not a TWA count is refused by Seatrack with this line.
    const QString notSeatrack = "line 1: the TWA count is not a whole number of at least 1";
    const QString grid = "line 1: a TWA-by-TWS grid is not one of the accepted layouts";
    QTest::newRow("TWA-by-TWS grid") << fileBytes(polarFixture("grid.txt"))
                                     << QStringList {notSeatrack, grid, grid};
    for (const HiddenGrid &hidden : hiddenGrids()) {
        const QString refusal = QString("line %1: %2").arg(hidden.header).arg(gridRefusal);
        QTest::newRow(hidden.name) << hidden.text << QStringList {notSeatrack, refusal, refusal};
    }
    // The last row lacks its two highest wind speeds.
    QTest::newRow("grid with a short row")
        << QByteArray("TWA TWS: 6 8 10 12\n52 5.1 6.0 6.6 6.9\n90 5.6 6.6 7.3 7.7\n150 3.6 4.6\n")
        << QStringList {notSeatrack, "line 1: " + gridRefusal, "line 1: " + gridRefusal};
    QTest::newRow("decimal comma") << QByteArray("TWS TWA BSP\n10 45 5,5 60 6,1\n")
                                   << QStringList {notSeatrack, "line 2: \"5,5\" is not a number",
                                                   "line 2: \"5,5\" is not a number"};
    QTest::newRow("unit after the number") << QByteArray("10 45 6.1kn\n")
                                           << QStringList {notSeatrack, "line 1: \"6.1kn\" is not a number",
                                                           "line 1: \"6.1kn\" is not a number"};
    QTest::newRow("a number without its pair") << QByteArray("10 45 6.1 90\n")
                                               << QStringList {notSeatrack, "line 1: a number without its pair",
                                                               "line 1: a number without its pair"};
    QTest::newRow("header only") << QByteArray("TWS TWA1 BSP1\n")
                                 << QStringList {notSeatrack, "no polar points", "no polar points"};
    QTest::newRow("repeated with another speed")
        << QByteArray("10 45 5.5\n12 45 6\n10 45 5.6\n")
        << QStringList {notSeatrack, "line 3: TWS 10, TWA 45 has the speed 5.6 here and 5.5 at line 1",
                        "line 1: boat speed 45 is above 3 x TWS 10"};
    QTest::newRow("TWA 185") << QByteArray("10 45 5.5 185 6\n")
                             << QStringList {notSeatrack, "line 1: TWA 185 is outside 0 to 180",
                                             "line 1: boat speed 45 is above 3 x TWS 10"};
    // A wind speed that is no number of this world, or beyond any wind a
    // boat sails in, is refused with its line: no layout takes the file.
    const QString windRefusal = "line %1: TWS %2 is outside 0 to 100";
    QTest::newRow("TWS 1e308") << QByteArray("6 45 5.5\n1e308 45 5.5 90 6.8\n")
                               << QStringList {notSeatrack, windRefusal.arg(2).arg("1e+308"),
                                               "line 1: boat speed 45 is above 3 x TWS 6"};
    // 1e400 overflows a double to inf, which is refused like a written inf.
    QTest::newRow("TWS beyond a double") << QByteArray("1e400 45 5.5\n")
                                         << QStringList {notSeatrack, windRefusal.arg(1).arg("inf"),
                                                         windRefusal.arg(1).arg("inf")};
    QTest::newRow("TWS inf") << QByteArray("TWS TWA BSP\n6 45 5.5\ninf 45 5.5\n")
                             << QStringList {notSeatrack, windRefusal.arg(3).arg("inf"),
                                             "line 2: boat speed 45 is above 3 x TWS 6"};
    QTest::newRow("TWS -inf") << QByteArray("-inf 45 5.5\n")
                              << QStringList {notSeatrack, windRefusal.arg(1).arg("-inf"),
                                              windRefusal.arg(1).arg("-inf")};
    QTest::newRow("TWS nan") << QByteArray("nan 45 5.5\n")
                             << QStringList {notSeatrack, windRefusal.arg(1).arg("nan"), windRefusal.arg(1).arg("nan")};
    QTest::newRow("TWS 150") << QByteArray("150 45 5.5\n")
                             << QStringList {notSeatrack, windRefusal.arg(1).arg(150), windRefusal.arg(1).arg(150)};
    const QString noTable = "no polar points";
    // Every line holds a single number, a TWS with no pairs, so the pair layouts find no points.
    QTest::newRow("Seatrack TWS 1e308") << QByteArray("1\n2\n6\n1e308\n40\n4.95\n6.4\n")
                                        << QStringList {windRefusal.arg(7).arg("1e+308"), noTable, noTable};
    QTest::newRow("one line") << QByteArray("17\n")
                              << QStringList {"line 2: the file ends before its counts", noTable, noTable};
    // The count is larger than the file and also than a 32-bit signed int can hold.
    QTest::newRow("Seatrack counts beyond the file")
        << QByteArray("1\n4000000000\n2\n") << QStringList {"line 2: the count is larger than the file", noTable, noTable};
    // Two counts, two wind speeds, one angle and one speed per wind speed make 7 lines; the file
    // has 6.
    QTest::newRow("Seatrack lines missing")
        << QByteArray("1\n2\n6\n12\n40\n4.95\n")
        << QStringList {"line 2: 1 angles and 2 wind speeds need 7 or 19 lines, the file has 6", noTable, noTable};
    QTest::newRow("Seatrack grid line without number")
        << QByteArray("1\n2\n6\nx\n40\n4.95\n6.4\n")
        << QStringList {"line 4: the line does not hold one number", noTable, noTable};
    QTest::newRow("Seatrack speed line with two numbers")
        << QByteArray("1\n2\n6\n12\n40\n4.95\n6.4 7\n")
        << QStringList {"line 7: the line does not hold one number", "line 7: a number without its pair",
                        "line 7: a number without its pair"};
}

void tst_PolarFileText::refusals()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, refusals);
    const TextPolarReading reading = readTextPolar(text);
    // A refused text must give no points at all, not part of them.
    QVERIFY(!reading.accepted());
    QVERIFY(reading.points.isEmpty());
    QStringList expected;
    // Refusals are expected in the fixed order Seatrack, (TWA, speed), (speed, TWA), each as
    // "name: reason".
    const QStringList names {seatrack, angleSpeed, speedAngle};
    for (int i = 0; i < refusals.size(); ++i)
        expected << names.at(i) + ": " + refusals.at(i);
    QCOMPARE(reading.refusals, expected);
}

void tst_PolarFileText::replacesOnlyTheChosenSet()
{
    PolarTestFile file;
    // Set 1 holds one point; set 2 holds two, one of them at the same (TWS 6, TWA 45) as set 1.
    QVERIFY(file.exec("INSERT INTO Sail (name) VALUES ('A');"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 6, 45, 5.1);"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.2);"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 8, 45, 5.9);"));
    QStringList failures;
    // The import returns the number of points written: nine from the fixture, with no failures.
    QCOMPARE(importTextFile(polarFixture("twa-speed.txt"), &file.db, 2, &failures), 9);
    QCOMPARE(failures, QStringList());
    QCOMPARE(file.rows("SELECT tws, twa, boatspeed FROM PolarData WHERE sailId = 1;"), QStringList {"6|45|5.1"});
    // Nine and not eleven: the two old points of set 2 are replaced, not kept beside the new ones.
    QCOMPARE(file.value("SELECT COUNT(*) FROM PolarData WHERE sailId = 2;").toInt(), 9);
    QCOMPARE(file.rows("SELECT boatspeed FROM PolarData WHERE sailId = 2 AND tws = 20 AND twa = 165;"),
             QStringList {"9.1"});
}

void tst_PolarFileText::nothingWrittenChangesNothing_data()
{
    QTest::addColumn<QByteArray>("text"); // null: no file
    QTest::addColumn<int>("sailId");
    QTest::addColumn<bool>("locked"); // a reader keeps the commit from happening
    QTest::addColumn<QString>("failure");
    // Only the first failure is checked, and Seatrack's refusal comes first.
    QTest::newRow("header only") << QByteArray("TWS TWA BSP\n") << 1 << false
                                 << "Seatrack polar: line 1: the TWA count is not a whole number of at least 1";
    // A null text makes the path point to a file that is never written.
    QTest::newRow("unreadable") << QByteArray() << 1 << false
                                << "The file can not be read: No such file or directory";
    QTest::newRow("every point refused by the file") << QByteArray("0 45 0\n0 90 0\n") << 1 << false
                                                     << "no point could be written";
    QTest::newRow("no such set") << tableRows.join('\n').toUtf8() << 7 << false << "there is no set 7";
    QTest::newRow("failed commit") << tableRows.join('\n').toUtf8() << 1 << true << "locked";
}

void tst_PolarFileText::nothingWrittenChangesNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(int, sailId);
    QFETCH(bool, locked);
    QFETCH(QString, failure);
    PolarTestFile file;
    QVERIFY(file.exec("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 6, 45, 5.1);"));
    // The text is written beside the database; the missing path is never made.
    const QString path = text.isNull() ? file.dir.filePath("missing.txt") : file.writeBeside("polar.txt", text);
    // The raw bytes of the database file are the measure: any write, even one rolled back, could
    // change them.
    const QByteArray before = file.bytes();
    {
        // The lock is held only inside this block, so it is gone before the bytes are compared.
        std::unique_ptr<ReadLock> lock(locked ? new ReadLock(file.path) : nullptr);
        // A row that asks for a lock must get one, or it would not test a failed commit.
        QVERIFY(!lock || lock->isLocked());
        QStringList failures;
        QCOMPARE(importTextFile(path, &file.db, sailId, &failures), 0);
        // Failures are printed in full when the first one lacks the expected text.
        QVERIFY2(failures.first().contains(failure), qPrintable(failures.join('\n')));
    }
    QCOMPARE(file.bytes(), before);
}

void tst_PolarFileText::dialog_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("set"); // the set chosen in the item box
    QTest::addColumn<bool>("warned"); // the chosen set holds points
    QTest::addColumn<QString>("result");
    const QString imported = "Import completed.\n9 new polar points are available.";
    const QByteArray pairs = fileBytes(polarFixture("twa-speed.txt"));
    // Set 1, the set the model shows, holds no points, so no warning comes before the import.
    QTest::newRow("into the empty shown set") << pairs << "A" << false << imported;
    QTest::newRow("into another set") << pairs << "B" << true << imported;
    QTest::newRow("into a set with one point") << pairs << "C" << true << imported;
    // Both %1 and %2 fill two places each: the two pair layouts refuse at the same line with the
    // same reason.
    const QString refused = "Import failed.\nNo new polar points available.\n"
                            "Seatrack polar: line 1: the TWA count is not a whole number of at least 1\n"
                            "table of (TWA, boat speed) pairs: line %1: %2\n"
                            "table of (boat speed, TWA) pairs: line %1: %2";
    // B holds points, yet no warning is queued: a refused text must fail before the dialog asks
    // about replacing the set.
    QTest::newRow("a grid") << fileBytes(polarFixture("grid.txt")) << "B" << false
                            << refused.arg(1).arg(gridRefusal);
    for (const HiddenGrid &hidden : hiddenGrids())
        QTest::addRow("a %s", hidden.name) << hidden.text << "C" << false
                                           << refused.arg(hidden.header).arg(gridRefusal);
}

void tst_PolarFileText::dialog()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, set);
    QFETCH(bool, warned);
    QFETCH(QString, result);
    PolarTestFile file;
    // The sails become A, B and C, which the test takes as ids 1, 2 and 3; B holds two points and
    // C one.
    QVERIFY(file.exec("UPDATE Sail SET name = 'A';"
                      "INSERT INTO Sail (name) VALUES ('B');"
                      "INSERT INTO Sail (name) VALUES ('C');"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.2);"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 8, 45, 5.9);"
                      "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (3, 10, 45, 6.3);"));
    const QString polar = file.writeBeside("polar.txt", text);
    // With %1 = 0 the query returns every point; with a set id, the points of all other sets in
    // their stored order.
    const QString pointsQuery = "SELECT sailId, tws, twa, boatspeed FROM PolarData WHERE sailId <> %1 "
                                "ORDER BY polarId;";
    const int sailId = set == "A" ? 1 : set == "B" ? 2 : 3;
    const QStringList before = file.rows(pointsQuery.arg(0));
    const QStringList others = file.rows(pointsQuery.arg(sailId));
    QComboBox sails;
    sails.addItem("A", 1);
    sails.addItem("B", 2);
    sails.addItem("C", 3);
    // The model shows set 1 only.
    QSqlTableModel model(nullptr, file.db);
    model.setTable("PolarData");
    model.setFilter("sailId=1");
    model.select();

    // Answers are given in the order the boxes appear: the file, the set, a Yes to the warning
    // when one is expected, and Ok to the result.
    ModalScript script;
    script.then(ModalScript::file(polar)).then(ModalScript::item(set));
    if (warned)
        script.then(ModalScript::button(QMessageBox::Yes));
    script.then(ModalScript::button(QMessageBox::Ok));
    importTextDialog(&model, &sails, "Polar Text File", "*.Pol *.d *.txt", nullptr);
    // Every queued answer was used and no box came unasked.
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    if (warned) {
        QCOMPARE(script.boxes.first().title, QString("Polar Text FileImport"));
        QCOMPARE(script.boxes.first().text, QString("Importing data will remove all polar points for the selected "
                                                    "sail.\nDo you really want to continue?"));
    }
    QCOMPARE(script.boxes.last().title, QString("Polar Text File Import"));
    QCOMPARE(script.boxes.last().text, result);
    // The expected text decides both the icon and which database check follows.
    const bool imported = result.startsWith("Import completed");
    QCOMPARE(script.boxes.last().icon, imported ? QMessageBox::Information : QMessageBox::Warning);
    if (imported) {
        QCOMPARE(sails.currentText(), set);
        QCOMPARE(file.value(QString("SELECT COUNT(*) FROM PolarData WHERE sailId = %1;").arg(sailId)).toInt(), 9);
        // The other sets keep their rows and order; only the chosen set is replaced.
        QCOMPARE(file.rows(pointsQuery.arg(sailId)), others);
    } else {
        // A refused import leaves every row as it was.
        QCOMPARE(file.rows(pointsQuery.arg(0)), before);
    }
}

void tst_PolarFileText::dialogWithoutSets()
{
    PolarTestFile file;
    // No sail is left, and the item box stays empty.
    QVERIFY(file.exec("DELETE FROM Sail;"));
    const QByteArray before = file.bytes();
    QComboBox sails;
    QSqlTableModel model(nullptr, file.db);
    model.setTable("PolarData");
    ModalScript script;
    // The only box expected is the result: without a set there is no file choice or warning.
    script.then(ModalScript::button(QMessageBox::Ok));
    importTextDialog(&model, &sails, "Polar Text File", "*.Pol *.d *.txt", nullptr);
    QCOMPARE(script.unexpected, QStringList());
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes.first().text,
             QString("Import failed.\nNo new polar points available.\nThere is no polar set to import to."));
    // The database file is unchanged byte for byte.
    QCOMPARE(file.bytes(), before);
}

QTEST_MAIN(tst_PolarFileText)
#include "tst_polarfiletext.moc"
