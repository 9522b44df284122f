/*
 * Drives Curvista's main window on temporary polar files, each case with its own home folder and
 * emptied settings (CurvistaHome), and checks what reaches the disk byte for byte: which file
 * start-up opens, what opening, creating and restoring leave behind, the "~" restore copy kept
 * beside the open file, and how table edits, deletes, sail switches, imports and exports reach the
 * file and the views. Every case makes its window through window() and keeps it in m_window, which
 * cleanup() destroys. Boxes and file dialogs are answered in order by a ModalScript that is set up
 * before the action that opens them is triggered.
 */
#include "curvistatest.h"
#include "logcapture.h"
#include "modalscript.h"
#include "polar3dview.h"
#include "polareditview.h"
#include "polarinterpolator.h"
#include "polarmanager.h"
#include "polartabledelegate.h"
#include "polartablemodel.h"
#include "textpolarimport.h"

#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <qwt3d_surfaceplot.h>

// Curvista's main window on temporary polar files: start-up and its
// fallbacks, the settings, opening, creating and restoring files, the point
// table, and the menus. Dialogs and boxes are answered as a user would.
class tst_Curvista : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void form_data();
    void form();
    void firstStart();
    void startFiles_data();
    void startFiles();
    void settingsKept();
    void openFiles_data();
    void openFiles();
    void activeSets_data();
    void activeSets();
    void createFile_data();
    void createFile();
    void restore_data();
    void restore();
    void noRestoreCopy_data();
    void noRestoreCopy();
    void tableEdits_data();
    void tableEdits();
    void editorsKeepTheStoredValue();
    void deleteThreeRows();
    void sailSwitch();
    void manyPoints();
    void imports();
    void exports_data();
    void exports();
    void managerClosedReloadsSets();

private:
    // Each call builds a new window, which reads the settings and the home folder as they are at
    // that moment, so a case prepares both first (startFiles writes "Polar/filename" before
    // calling it).
    std::unique_ptr<Curvista> window();
    // The label counts the current sail's points and the selected rows, not cells: three rows with
    // several cells each selected show "3 selected" in deleteThreeRows.
    QString statusLabel() const { return child<QLabel>(m_window.get(), "polarStatusLabel")->text(); }
    QComboBox *sails() const { return child<QComboBox>(m_window.get(), "sailComboBox"); }
    QAction *action(const char *name) const { return child<QAction>(m_window.get(), name); }
    // Looks the column up by field name, so the cases address cells by field and do not depend on
    // the order of the table's columns.
    int column(const char *field) const { return m_window->tableModel()->fieldIndex(QLatin1String(field)); }

    // Held as a member so that cleanup() can destroy a window even when a failed check returned
    // from the case early.
    std::unique_ptr<Curvista> m_window;
};

namespace {

// Set 1's stored points in a fixed order; rowsOf gives each row as "tws|twa|boatspeed", so lists
// taken before and after a delete compare directly.
const QString pointsOf1 = QStringLiteral("SELECT tws, twa, boatspeed FROM PolarData WHERE sailId = 1 ORDER BY tws, twa;");

// POLAR_FIXTURES is a string-literal macro naming the folder of sample import files; the literal
// "/" is joined to it at compile time.
QString polarFixture(const QString &name)
{
    return QStringLiteral(POLAR_FIXTURES "/") + name;
}

} // namespace

// These names decide where QSettings keeps its values and make up the window title checked later,
// "tst_curvista - v3.4  (path)", so they must be set before any window or settings are made.
void tst_Curvista::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_curvista"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.4"));
}

void tst_Curvista::cleanup()
{
    // Whether a case reset m_window itself or left through a failed check, the next case starts
    // with no window.
    m_window.reset();
}

std::unique_ptr<Curvista> tst_Curvista::window()
{
    // Every window gets curvistaOptions: discovery bound to this suite's client address, no
    // multicast group, and the short tick, poll and removal times.
    return std::make_unique<Curvista>(curvistaOptions(TestAddress::CurvistaClient));
}

void tst_Curvista::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    // Each row names an action by its object name in the form, with the menu text and tool tip it
    // must carry exactly.
    QTest::newRow("new") << "actionNew_File" << "Create New..." << "Create New";
    QTest::newRow("open") << "actionOpen" << "Open Polar File..." << "Open Polar File";
    QTest::newRow("restore") << "actionRestore" << "Restore Original" << "Restore Original";
    QTest::newRow("quit") << "actionExit" << "&Quit" << "Quit";
    QTest::newRow("about") << "actionAbout" << "About Curvista" << "About Curvista";
    QTest::newRow("upload") << "actionUpload" << "Push to Q9..." << "Upload polar data to Veltora system.";
    QTest::newRow("download") << "actionDownload" << "Load from Q9..." << "Downalod polar data from Veltora system";
    QTest::newRow("insert") << "actionInsert" << "Insert Points" << "Insert Points";
    QTest::newRow("3d") << "action3D_Plot" << "3D Plot" << "3D Plot";
    QTest::newRow("text") << "actionImport_Text" << "Polar Text File..."
                          << "Import text-based polars from Seatrack, Expedition or B&G.";
    QTest::newRow("orc") << "actionImport_ORC" << "ORC Speed Guide..." << "Import polars from an ORC Speed Guide file.";
    QTest::newRow("expedition") << "actionExport_Expedition" << "Expedition File..."
                                << "Export a Expedition polar text file.";
    QTest::newRow("seatrack") << "actionExport_Seatrack" << "Seatrack Polars..." << "Export a Seatrack polar file.";
}

// The actions as the form names them, with the menus and buttons that carry them.
void tst_Curvista::form()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    // Even a check of the form needs its own home folder, because constructing the window opens or
    // makes a polar file there (see firstStart).
    CurvistaHome home;
    m_window = window();
    QCOMPARE(m_window->objectName(), QStringLiteral("MainWindow"));
    auto *found = m_window->findChild<QAction *>(name);
    QVERIFY(found);
    QCOMPARE(found->text(), text);
    QCOMPARE(found->toolTip(), toolTip);

    QStringList menus;
    // The menu bar's actions stand for the top-level menus; their texts keep the "&" that marks
    // each shortcut letter.
    for (QAction *menu : m_window->menuBar()->actions())
        menus << menu->text();
    QCOMPARE(menus, (QStringList {"&File", "&System", "&Data", "&Views", "&Help"}));
    // The Help menu is disabled, and the data combo is disabled with "VPP Data" as its only entry.
    QVERIFY(!child<QMenu>(m_window.get(), "menuHelp")->isEnabled());
    QVERIFY(!child<QComboBox>(m_window.get(), "dataComboBox")->isEnabled());
    QCOMPARE(comboTexts(child<QComboBox>(m_window.get(), "dataComboBox")), QStringList {"VPP Data"});
    QCOMPARE(child<QPushButton>(m_window.get(), "man_polar")->text(), QStringLiteral("Manage Polar\n Sets"));
    // The tool buttons carry the actions themselves, so a disabled or checked action is what the
    // button shows, as firstStart checks for the upload button.
    QCOMPARE(child<QToolButton>(m_window.get(), "actionUploadButton")->defaultAction(), action("actionUpload"));
    QCOMPARE(child<QToolButton>(m_window.get(), "open3DButton")->defaultAction(), action("action3D_Plot"));
    QCOMPARE(child<QDockWidget>(m_window.get(), "dockWidget_3D")->windowTitle(), QStringLiteral("3D Boatspeed Plot"));
    QCOMPARE(child<QDockWidget>(m_window.get(), "dockWidget_Edit")->windowTitle(),
             QStringLiteral("Insert Polar Point"));
}

// The first start makes "Polars.pol" in the home folder and opens it, with
// both views hidden and nothing to restore.
void tst_Curvista::firstStart()
{
    CurvistaHome home;
    m_window = window();
    QCOMPARE(m_window->polarFile(), home.defaultFile());
    QVERIFY(checkPolarFile(home.defaultFile()));
    // The restore copy is made when the file is opened, so before any edit its bytes equal the
    // file's.
    QCOMPARE(fileBytes(m_window->backupFile()), fileBytes(home.defaultFile()));
    // Two spaces separate the version from the path in parentheses; with no file open only one
    // trailing space is left (see startFiles).
    QCOMPARE(m_window->windowTitle(), QStringLiteral("tst_curvista - v3.4  (%1)").arg(home.defaultFile()));
    QVERIFY(!action("actionInsert")->isChecked());
    QVERIFY(!action("action3D_Plot")->isChecked());
    QVERIFY(child<QDockWidget>(m_window.get(), "dockWidget_Edit")->isHidden());
    QVERIFY(child<QDockWidget>(m_window.get(), "dockWidget_3D")->isHidden());
    QVERIFY(!action("actionRestore")->isEnabled());
    QCOMPARE(statusLabel(), QStringLiteral("0 points for the current sail. 0 selected."));
    // A newly made polar file holds a single set, "BestPerf", and no points.
    QCOMPARE(comboTexts(sails()), QStringList {"BestPerf"});
    // No server on the network.
    QVERIFY(!action("actionUpload")->isEnabled());
    QVERIFY(!action("actionDownload")->isEnabled());
    QVERIFY(!child<QToolButton>(m_window.get(), "actionUploadButton")->isEnabled());
}

void tst_Curvista::startFiles_data()
{
    QTest::addColumn<QByteArray>("remembered"); // "valid", "missing", "invalid" or empty
    QTest::addColumn<QByteArray>("defaultFile"); // "valid", "invalid" or empty (absent)
    QTest::addColumn<QString>("opened"); // "remembered", "default" or empty
    QTest::newRow("remembered") << QByteArray("valid") << QByteArray() << "remembered";
    // The remembered file is missing and Polars.pol is absent, so Polars.pol is made and opened.
    QTest::newRow("remembered file gone") << QByteArray("missing") << QByteArray() << "default";
    // The remembered file is not a polar file, so the window falls back to a Polars.pol that
    // already exists and is valid.
    QTest::newRow("remembered file no polar file") << QByteArray("invalid") << QByteArray("valid") << "default";
    // An invalid Polars.pol is not replaced by a new one; nothing opens at all.
    QTest::newRow("invalid Polars.pol kept") << QByteArray() << QByteArray("invalid") << QString();
    // Both files are invalid: neither opens and neither is touched.
    QTest::newRow("both invalid") << QByteArray("invalid") << QByteArray("invalid") << QString();
}

// The remembered file, else "Polars.pol" in the home folder; that one is made
// only when there is no file of that name.
void tst_Curvista::startFiles()
{
    QFETCH(QByteArray, remembered);
    QFETCH(QByteArray, defaultFile);
    QFETCH(QString, opened);
    CurvistaHome home;
    const QString rememberedPath = home.path("boat.pol");
    // The remembered file is made only for "valid" and "invalid"; for "missing" the setting names
    // a path that does not exist.
    if (remembered == "valid")
        QVERIFY(makePolarFile(rememberedPath, "INSERT INTO Sail (name) VALUES ('Main');"));
    else if (remembered == "invalid")
        writeFile(rememberedPath, "TWS TWA BSP\n6 45 5.1\n");
    // The setting is written in every row except the one with no remembered file, always before
    // the window reads it.
    if (!remembered.isEmpty())
        QSettings().setValue("Polar/filename", rememberedPath);
    if (defaultFile == "valid")
        QVERIFY(makePolarFile(home.defaultFile(), "INSERT INTO Sail (name) VALUES ('Default');"));
    else if (defaultFile == "invalid")
        writeFile(home.defaultFile(), "not a polar file");
    // Bytes before the start, to show that a file that failed to open is left as it was; fileBytes
    // gives an empty array for an absent file.
    const QByteArray defaultBefore = fileBytes(home.defaultFile());
    const QByteArray rememberedBefore = fileBytes(rememberedPath);

    m_window = window();
    // An empty expected path means no file is open at all.
    const QString expected = opened == "remembered" ? rememberedPath
                             : opened == "default"  ? home.defaultFile()
                                                    : QString();
    QCOMPARE(m_window->polarFile(), expected);
    if (defaultFile == "invalid") {
        QCOMPARE(fileBytes(home.defaultFile()), defaultBefore);
        // A file that did not open gets no restore copy.
        QVERIFY(!QFile::exists(home.defaultFile() + "~"));
    }
    if (remembered == "invalid")
        QCOMPARE(fileBytes(rememberedPath), rememberedBefore);
    if (expected.isEmpty()) {
        // With nothing open the title ends after the version and its one space.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("tst_curvista - v3.4 "));
        QVERIFY2(m_window->statusBar()->currentMessage().contains("not a SQLite file"),
                 qPrintable(m_window->statusBar()->currentMessage()));
        QVERIFY(!action("actionUpload")->isEnabled());
        // Closing after a failed open remembers no file.
        m_window->close();
        // The setting is cleared, not left naming the file that failed to open, so the next start
        // does not try it again.
        QCOMPARE(QSettings().value("Polar/filename").toString(), QString());
    } else {
        QVERIFY(checkPolarFile(expected));
        // Every file that opened has its "~" restore copy beside it.
        QVERIFY(QFile::exists(expected + "~"));
    }
}

// What the window keeps for the next start: the views, the wind speed and the
// file; closing removes the backup copy.
void tst_Curvista::settingsKept()
{
    CurvistaHome home;
    const QString path = home.path("kept.pol");
    // Three points of set 1, so the reopened window's status label shows that the same file came
    // back.
    QVERIFY(makePolarFile(path, pointStatements(1, 3)));
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    // Checking the action shows the insert dock at once.
    action("actionInsert")->setChecked(true);
    QVERIFY(!child<QDockWidget>(m_window.get(), "dockWidget_Edit")->isHidden());
    // The wind speed set here comes back as "Polar/tws" and through windSpeed() at the next start.
    m_window->changeTWS(7.5);
    QVERIFY(m_window->close());
    // A normal close removes the restore copy of the open file.
    QVERIFY(!QFile::exists(path + "~"));
    m_window.reset();

    // Read after the window is destroyed, through a new QSettings object.
    QSettings settings;
    QCOMPARE(settings.value("Polar/filename").toString(), path);
    QCOMPARE(settings.value("Polar/tws").toDouble(), 7.5);
    QCOMPARE(settings.value("MainWindow/show_InsertView").toBool(), true);
    QCOMPARE(settings.value("MainWindow/show_3DView").toBool(), false);
    // The table header and the window layout are stored as non-empty byte arrays; their contents
    // are not checked.
    QVERIFY(!settings.value("MainWindow/tableView").toByteArray().isEmpty());
    QVERIFY(!settings.value("MainWindow/windowState").toByteArray().isEmpty());

    // A second window on the same settings restores the file, the wind speed and the views.
    m_window = window();
    QCOMPARE(m_window->polarFile(), path);
    QCOMPARE(m_window->windSpeed(), 7.5);
    QVERIFY(action("actionInsert")->isChecked());
    QVERIFY(!child<QDockWidget>(m_window.get(), "dockWidget_Edit")->isHidden());
    QVERIFY(!action("action3D_Plot")->isChecked());
    QVERIFY(child<QDockWidget>(m_window.get(), "dockWidget_3D")->isHidden());
    // The first two columns of the table stay hidden after the restart.
    QVERIFY(child<QTableView>(m_window.get(), "tableView")->isColumnHidden(0));
    QVERIFY(child<QTableView>(m_window.get(), "tableView")->isColumnHidden(1));
    QCOMPARE(statusLabel(), QStringLiteral("3 points for the current sail. 0 selected."));
}

void tst_Curvista::openFiles_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("reason"); // empty: the file opens
    QTest::newRow("polar file") << QByteArray("good") << QString();
    // The reason of each row is looked for in the box text together with the file's path.
    QTest::newRow("empty file") << QByteArray("empty") << "empty file";
    QTest::newRow("text file") << QByteArray("text") << "not a SQLite file";
    // user_version is a field of the SQLite header; a file made only by CREATE TABLE keeps its
    // default of 0.
    QTest::newRow("foreign SQLite file") << QByteArray("foreign") << "user version 0, not 2";
    QTest::newRow("missing") << QByteArray("missing") << "file not found";
}

// A file opens only when it is a polar file; otherwise a box names it and
// why, and the open file stays open as it was.
void tst_Curvista::openFiles()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, reason);
    CurvistaHome home;
    const QString current = home.path("current.pol");
    // Four points in the open file and six in the other, so the status label tells which of the
    // two is shown.
    QVERIFY(makePolarFile(current, pointStatements(1, 4)));
    const QString other = home.path("other.pol");
    if (kind == "good")
        QVERIFY(makePolarFile(other, pointStatements(1, 6)));
    else if (kind == "empty")
        writeFile(other, QByteArray());
    else if (kind == "text")
        writeFile(other, "6 45 5.1\n8 45 5.9\n");
    else if (kind == "foreign")
        QVERIFY(execOnFile(other, "CREATE TABLE Boat (name TEXT); INSERT INTO Boat VALUES ('x');"));
    // Bytes before the attempt, an empty array for the missing file.
    const QByteArray otherBefore = fileBytes(other);

    m_window = window();
    QVERIFY(m_window->openPolarFile(current));
    // Kept to show that a refused open leaves the title unchanged.
    const QString title = m_window->windowTitle();
    // The script answers the modals in the order then() queued them: the file dialog takes the
    // name, a box takes its button.
    ModalScript script;
    if (kind == "missing") {
        // The dialog offers existing files only: the name comes by the call.
        script.then(ModalScript::button(QMessageBox::Ok));
        QVERIFY(!m_window->openPolarFile(other));
    } else {
        script.then(ModalScript::file(other));
        if (!reason.isEmpty())
            script.then(ModalScript::button(QMessageBox::Ok));
        action("actionOpen")->trigger();
    }
    // Every queued answer was used, and no modal came that the script did not expect.
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    if (reason.isEmpty()) {
        QCOMPARE(m_window->polarFile(), other);
        QCOMPARE(statusLabel(), QStringLiteral("6 points for the current sail. 0 selected."));
        QVERIFY(QFile::exists(other + "~"));
        // Switching to another file removes the previous file's restore copy.
        QVERIFY(!QFile::exists(current + "~"));
        return;
    }
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes.first().title, QStringLiteral("Open Polar File"));
    QVERIFY2(script.boxes.first().text.contains(other) && script.boxes.first().text.contains(reason),
             qPrintable(script.boxes.first().text));
    QCOMPARE(m_window->polarFile(), current);
    QCOMPARE(m_window->windowTitle(), title);
    QCOMPARE(statusLabel(), QStringLiteral("4 points for the current sail. 0 selected."));
    // A refused file is neither changed nor given a copy, while the open file keeps its own.
    QCOMPARE(fileBytes(other), otherBefore);
    QVERIFY(!QFile::exists(other + "~"));
    QVERIFY(QFile::exists(current + "~"));
}

void tst_Curvista::activeSets_data()
{
    QTest::addColumn<QString>("activate"); // statements after the sets b, a, c were inserted
    QTest::addColumn<QString>("active"); // the one active set after the open
    QTest::addColumn<bool>("unchanged"); // open and close leave the file byte for byte
    // Exactly one active set is kept as it is, so opening and closing write nothing.
    QTest::newRow("one active") << "UPDATE Sail SET active = 1 WHERE name = 'b';" << "b" << true;
    // b and a newly inserted c are active: a, first by name, becomes the only active set, which
    // writes to the file.
    QTest::newRow("several active") << "UPDATE Sail SET active = 1 WHERE name = 'b';"
                                       "INSERT INTO Sail (active, name) VALUES (1, 'c');"
                                    << "a" << false;
    // No set is active: a, first by name, is made active.
    QTest::newRow("none active") << "UPDATE Sail SET active = 0;" << "a" << false;
}

// The sets by name; the active one stays active and is shown first. Only
// when none or several are active is the first by name made the one.
void tst_Curvista::activeSets()
{
    QFETCH(QString, activate);
    QFETCH(QString, active);
    QFETCH(bool, unchanged);
    CurvistaHome home;
    const QString path = home.path("sets.pol");
    // When the row's statements insert c themselves, the fixed part leaves it out so that there is
    // only one c.
    const bool withC = !activate.contains("'c'");
    // The DELETE drops the set a new polar file starts with, so only b, a and c exist.
    QVERIFY(makePolarFile(path, QStringLiteral("DELETE FROM Sail;"
                                               "INSERT INTO Sail (active, name) VALUES (0, 'b');"
                                               "INSERT INTO Sail (active, name) VALUES (0, 'a');")
                                    + (withC ? QStringLiteral("INSERT INTO Sail (active, name) VALUES (0, 'c');")
                                             : QString())
                                    + activate));
    const QByteArray before = fileBytes(path);

    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    // Sets are listed by name, not in the insertion order b, a, c.
    QCOMPARE(comboTexts(sails()), (QStringList {"a", "b", "c"}));
    QCOMPARE(sails()->currentText(), active);
    // The file is left with exactly one active set, the one shown.
    QCOMPARE(rowsOf(path, "SELECT name FROM Sail WHERE active = 1;"), QStringList {active});
    // A second open changes nothing more.
    QVERIFY(m_window->openPolarFile(path));
    QCOMPARE(sails()->currentText(), active);
    QVERIFY(m_window->close());
    m_window.reset();
    if (unchanged)
        QCOMPARE(fileBytes(path), before);
    QVERIFY(!QFile::exists(path + "~"));
}

void tst_Curvista::createFile_data()
{
    QTest::addColumn<bool>("ontoOpenFile");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("nameBytes"); // 0: "new.pol"
    QTest::addColumn<QString>("reason"); // in the failure box
    QTest::newRow("new file") << false << false << 0 << QString();
    QTest::newRow("onto the open file") << true << false << 0 << QString();
    QTest::newRow("in a folder that is a file") << false << true << 0 << QString();
    // 247 bytes: 243 "n"s followed by ".pol"; the file is made and opened.
    QTest::newRow("247-byte name") << false << false << 247 << QString();
    // Legal, but no room for the journal: the file could never be edited.
    QTest::newRow("250-byte name") << false << true << 250 << QStringLiteral("Its name is too long");
}

// "Create New..." makes a new file and opens it; onto the open file it
// replaces that one with the file closed; a failure changes nothing.
void tst_Curvista::createFile()
{
    QFETCH(bool, ontoOpenFile);
    QFETCH(bool, fails);
    QFETCH(int, nameBytes);
    QFETCH(QString, reason);
    CurvistaHome home;
    const QString current = home.path("current.pol");
    QVERIFY(makePolarFile(current, pointStatements(1, 5)));
    const QByteArray before = fileBytes(current);
    // Picked in order: the open file, a name of nameBytes bytes, a path under current.pol (which
    // is a file, so its folder cannot exist), or new.pol.
    const QString target = ontoOpenFile ? current
                           : nameBytes  ? home.path(QString(nameBytes - 4, QLatin1Char('n')) + ".pol")
                           : fails      ? home.path("current.pol/new.pol")
                                        : home.path("new.pol");
    m_window = window();
    QVERIFY(m_window->openPolarFile(current));

    ModalScript script;
    script.then(ModalScript::file(target));
    if (ontoOpenFile)
        script.then(ModalScript::button(QMessageBox::Yes)); // the dialog's "already exists" question
    if (fails)
        script.then(ModalScript::button(QMessageBox::Ok));
    action("actionNew_File")->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    // The connection used to create the file is gone when creation ends, whether it succeeded or
    // failed.
    QVERIFY(!QSqlDatabase::contains("CreateDB"));
    if (fails) {
        QCOMPARE(script.boxes.last().title, QStringLiteral("Create Polar File"));
        // The folder row has an empty reason, and any text contains an empty string, so only the
        // box's presence is checked for it.
        QVERIFY2(script.boxes.last().informativeText.contains(reason), qPrintable(script.boxes.last().informativeText));
        // A path under a file never exists, so this also holds for the folder row.
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(m_window->polarFile(), current);
        QCOMPARE(fileBytes(current), before);
        QCOMPARE(statusLabel(), QStringLiteral("5 points for the current sail. 0 selected."));
        return;
    }
    QCOMPARE(m_window->polarFile(), target);
    // A created file holds one set, BestPerf, with id 1 and active, and no points.
    QCOMPARE(rowsOf(target, "SELECT sailId, name, active FROM Sail;"), QStringList {"1|BestPerf|1"});
    QCOMPARE(rowsOf(target, "SELECT COUNT(*) FROM PolarData;"), QStringList {"0"});
    QCOMPARE(statusLabel(), QStringLiteral("0 points for the current sail. 0 selected."));
    // Its restore copy is made at once and equals it.
    QCOMPARE(fileBytes(target + "~"), fileBytes(target));
    // Replacing the open file leaves nothing to compare; in the other rows the open file must be
    // untouched.
    if (!ontoOpenFile)
        QCOMPARE(fileBytes(current), before);
}

void tst_Curvista::restore_data()
{
    QTest::addColumn<QString>("backup"); // "kept", "removed" or "broken"
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("restored");
    QTest::newRow("restored") << "kept" << true << true;
    QTest::newRow("answered No") << "kept" << false << false;
    QTest::newRow("no backup copy") << "removed" << true << false;
    QTest::newRow("backup copy no polar file") << "broken" << true << false;
}

// "Restore Original" brings back the file as it was opened, in one rename;
// without a usable copy the file stays open as it is.
void tst_Curvista::restore()
{
    QFETCH(QString, backup);
    QFETCH(bool, confirm);
    QFETCH(bool, restored);
    CurvistaHome home;
    const QString path = home.path("restore.pol");
    QVERIFY(makePolarFile(path, pointStatements(1, 3)));
    const QByteArray original = fileBytes(path);
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    // Nothing edited yet, so restoring is not offered.
    QVERIFY(!action("actionRestore")->isEnabled());

    PolarTableModel *model = m_window->tableModel();
    // setData writes to the file at once, which makes the file differ from its copy and enables
    // the action.
    QVERIFY(model->setData(model->index(0, column("boatspeed")), 9.5));
    QVERIFY(action("actionRestore")->isEnabled());
    const QByteArray edited = fileBytes(path);
    QVERIFY(edited != original);
    if (backup == "removed")
        QVERIFY(QFile::remove(path + "~"));
    else if (backup == "broken")
        writeFile(path + "~", "garbage");

    // A Yes/No question is queued unless the copy is gone, then an Ok for the explaining box
    // unless the copy is kept; "kept" answered No queues only the question.
    ModalScript script;
    if (backup != "removed")
        script.then(ModalScript::button(confirm ? QMessageBox::Yes : QMessageBox::No));
    if (backup != "kept")
        script.then(ModalScript::button(QMessageBox::Ok));
    action("actionRestore")->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    if (backup == "removed") {
        // The copy went after the open: a box says so, no question comes.
        QCOMPARE(script.boxes.size(), 1);
        QCOMPARE(script.boxes.first().title, QStringLiteral("Restore original file"));
        QVERIFY2(script.boxes.first().text.contains("restore copy") && script.boxes.first().text.contains("gone"),
                 qPrintable(script.boxes.first().text));
    } else {
        QCOMPARE(script.boxes.first().title, QStringLiteral("Restore original file"));
        QCOMPARE(script.boxes.first().text,
                 QStringLiteral("Restoring the original file will revert all changes you have done.\n"
                                "Do you really want to continue?"));
        // No is the default button, so pressing Enter keeps the edits.
        QCOMPARE(script.boxes.first().defaultButton, QMessageBox::No);
    }
    QCOMPARE(m_window->polarFile(), path);
    if (restored) {
        QCOMPARE(fileBytes(path), original);
        // After the restore the copy equals the file again, ready for a further restore.
        QCOMPARE(fileBytes(path + "~"), original);
        QVERIFY(!action("actionRestore")->isEnabled());
        // The table was read again: its first cell holds the stored value, no longer the edited
        // 9.5.
        QCOMPARE(model->data(model->index(0, column("boatspeed"))).toDouble(),
                 rowsOf(path, "SELECT boatspeed FROM PolarData ORDER BY tws, twa LIMIT 1;").first().toDouble());
    } else {
        QCOMPARE(fileBytes(path), edited);
        QCOMPARE(model->data(model->index(0, column("boatspeed"))).toDouble(), 9.5);
        // A restore that did not happen leaves the three points shown.
        QCOMPARE(statusLabel(), QStringLiteral("3 points for the current sail. 0 selected."));
    }
    if (backup == "broken")
        QVERIFY2(script.boxes.last().text.contains("no polar file"), qPrintable(script.boxes.last().text));
}

void tst_Curvista::noRestoreCopy_data()
{
    QTest::addColumn<bool>("atStart"); // the remembered file at start, else opened by the user
    QTest::newRow("opened by the user") << false;
    QTest::newRow("at start") << true;
}

// A folder holds the name of the restore copy, so none can be made: the open
// says so, "Restore Original" is never offered for the file, pressed anyway
// it says why, and nothing of the file or the folder is lost.
void tst_Curvista::noRestoreCopy()
{
    QFETCH(bool, atStart);
    CurvistaHome home;
    const QString path = home.path("nocopy.pol");
    QVERIFY(makePolarFile(path, pointStatements(1, 3)));
    // A folder with a file in it sits at the copy's name, so no copy can be written there and the
    // folder must survive.
    QVERIFY(QDir().mkdir(path + "~"));
    writeFile(path + "~/notes.txt", "kept");
    QCOMPARE(fileBytes(path + "~/notes.txt"), QByteArray("kept"));

    ModalScript script;
    QString told;
    // At start the message goes to the status bar; opened by the user, it comes as a Warning box
    // whose text and informative text are checked together.
    if (atStart) {
        QSettings().setValue("Polar/filename", path);
        m_window = window();
        told = m_window->statusBar()->currentMessage();
    } else {
        m_window = window();
        script.then(ModalScript::button(QMessageBox::Ok));
        QVERIFY(m_window->openPolarFile(path));
        QCOMPARE(script.pending(), 0);
        QCOMPARE(script.boxes.size(), 1);
        QCOMPARE(script.boxes.first().title, QStringLiteral("Open Polar File"));
        QCOMPARE(script.boxes.first().icon, QMessageBox::Warning);
        told = script.boxes.first().text + "\n" + script.boxes.first().informativeText;
    }
    QCOMPARE(m_window->polarFile(), path);
    QVERIFY2(told.contains("no restore copy", Qt::CaseInsensitive) && told.contains(path)
                 && told.contains("Restore Original"),
             qPrintable(told));
    QVERIFY(!action("actionRestore")->isEnabled());

    // An edit, which "Restore Original" would be offered for with a copy.
    PolarTableModel *model = m_window->tableModel();
    QVERIFY(model->setData(model->index(0, column("boatspeed")), 9.5));
    // An edit would enable the action with a copy; without one it stays disabled.
    QVERIFY(!action("actionRestore")->isEnabled());
    const QByteArray edited = fileBytes(path);
    // Switching sails enables the action too (see sailSwitch), but not when there is no copy.
    m_window->changeSail(0);
    QVERIFY(!action("actionRestore")->isEnabled());

    // Pressed anyway (the slot called): a box says there is nothing to restore.
    script.then(ModalScript::button(QMessageBox::Ok));
    // Calling the slot directly gets past the disabled action.
    m_window->restoreFile();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    QCOMPARE(script.boxes.last().title, QStringLiteral("Restore original file"));
    QVERIFY2(script.boxes.last().text.contains("restore copy"), qPrintable(script.boxes.last().text));
    QCOMPARE(fileBytes(path), edited);
    QCOMPARE(model->data(model->index(0, column("boatspeed"))).toDouble(), 9.5);

    // Closing removes the restore copy of a file in other cases; here the folder at that name and
    // its notes stay.
    QVERIFY(m_window->close());
    QCOMPARE(fileBytes(path), edited);
    QCOMPARE(fileBytes(path + "~/notes.txt"), QByteArray("kept"));
}

void tst_Curvista::tableEdits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::newRow("wind angle") << "twa" << QVariant(50.5) << QString();
    // Heel is stored with its sign.
    QTest::newRow("heel may be negative") << "heeling" << QVariant(-12.5) << QString();
    // The row moved to wind speed 3 becomes (3, 30), a pair no other point of the set has.
    QTest::newRow("wind speed") << "tws" << QVariant(3.0) << QString();
    // The file's CHECK constraint refuses a wind angle of 200; SQLite's own error text is matched.
    QTest::newRow("wind angle 200") << "twa" << QVariant(200.0) << "CHECK constraint failed";
    // Moving (5, 30) to wind speed 4 would repeat the existing (4, 30) of the same set.
    QTest::newRow("a pair the set has") << "tws" << QVariant(4.0) << "UNIQUE constraint failed";
}

// An edit is written at once and redraws the polar; one the file refuses is
// taken back, with the reason in the status bar.
void tst_Curvista::tableEdits()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, refusal);
    CurvistaHome home;
    const QString path = home.path("edit.pol");
    // Points at (4, 30), (4, 35) and (5, 30).
    QVERIFY(makePolarFile(path, "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 4, 30, 2.1);"
                                "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 4, 35, 2.3);"
                                "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (1, 5, 30, 2.5);"));
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    PolarTableModel *model = m_window->tableModel();
    const int row = 2; // (5, 30), sorted by wind speed
    QCOMPARE(model->data(model->index(row, column("tws"))).toDouble(), 5.0);
    const QByteArray before = fileBytes(path);
    // The old value, to show that a refused edit is put back in the model.
    const QVariant old = model->data(model->index(row, column(qPrintable(field))));

    // A stored edit must fire dataChanged exactly once and editRefused never; a refused one fires
    // editRefused once.
    QSignalSpy refused(model, &PolarTableModel::editRefused);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    const bool stored = model->setData(model->index(row, column(qPrintable(field))), value);
    QCOMPARE(stored, refusal.isEmpty());
    if (refusal.isEmpty()) {
        // polarId 3 is taken to be the third inserted point, (5, 30), which is row 2 of the sorted
        // table.
        QCOMPARE(rowsOf(path, QStringLiteral("SELECT %1 FROM PolarData WHERE polarId = 3;").arg(field)),
                 QStringList {value.toString()});
        QCOMPARE(refused.count(), 0);
        // The interpolator has the new point (5, 50.5) without the file being opened again.
        if (field == "twa")
            QVERIFY(m_window->polarInterpolator()->points().contains(5.0, 50.5));
        if (field == "tws") {
            // The edited row keeps its place until the table is read again;
            // the polar takes the point at its new wind speed.
            QCOMPARE(model->data(model->index(row, column("tws"))).toDouble(), 3.0);
            QVERIFY(m_window->polarInterpolator()->points().contains(3.0, 30.0));
        }
        QCOMPARE(changed.count(), 1);
        return;
    }
    QCOMPARE(refused.count(), 1);
    QVERIFY2(m_window->statusBar()->currentMessage().contains(refusal),
             qPrintable(m_window->statusBar()->currentMessage()));
    // Nothing of a refused edit reached the file.
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(model->data(model->index(row, column(qPrintable(field)))), old);
}

// The table's editors hold the stored value exactly: opened and left
// unchanged they write nothing; heel takes negative angles.
void tst_Curvista::editorsKeepTheStoredValue()
{
    CurvistaHome home;
    const QString path = home.path("precision.pol");
    // 12.345 needs three decimals, 0.25 two and heel is negative, so an editor that rounded or
    // clipped would change the file when written back.
    QVERIFY(makePolarFile(path, "INSERT INTO PolarData (sailId, tws, twa, boatspeed, heeling, reef) "
                                "VALUES (1, 6, 45, 12.345, -12.5, 0.25);"));
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    const QByteArray before = fileBytes(path);
    auto *table = child<QTableView>(m_window.get(), "tableView");
    QAbstractItemDelegate *delegate = table->itemDelegate();
    PolarTableModel *model = m_window->tableModel();

    // For each field an editor is made, filled from the model and written back untouched; the
    // file's bytes must stay the same.
    for (const char *field : {"boatspeed", "heeling", "reef", "twa"}) {
        const QModelIndex index = model->index(0, column(field));
        // An empty style option is enough to get the delegate's editor; the unique_ptr deletes it
        // at the end of each pass.
        std::unique_ptr<QWidget> editor(delegate->createEditor(table->viewport(), QStyleOptionViewItem(), index));
        auto *spinBox = qobject_cast<QDoubleSpinBox *>(editor.get());
        QVERIFY2(spinBox, field);
        delegate->setEditorData(editor.get(), index);
        delegate->setModelData(editor.get(), model, index);
        QCOMPARE(fileBytes(path), before);
        if (QByteArray(field) == "heeling")
            QVERIFY(spinBox->minimum() <= -90.0 && spinBox->maximum() >= 90.0);
        if (QByteArray(field) == "boatspeed") {
            QCOMPARE(spinBox->decimals(), 3);
            QCOMPARE(spinBox->value(), 12.345);
        }
    }
    // A change is written.
    const QModelIndex index = model->index(0, column("boatspeed"));
    std::unique_ptr<QWidget> editor(delegate->createEditor(table->viewport(), QStyleOptionViewItem(), index));
    delegate->setEditorData(editor.get(), index);
    // 0.001 is the smallest step three decimals show, and that change is written.
    qobject_cast<QDoubleSpinBox *>(editor.get())->setValue(12.346);
    delegate->setModelData(editor.get(), model, index);
    QCOMPARE(rowsOf(path, "SELECT boatspeed FROM PolarData;"), QStringList {"12.346"});
}

// Cells of three rows selected: one press deletes exactly those rows.
void tst_Curvista::deleteThreeRows()
{
    CurvistaHome home;
    const QString path = home.path("delete.pol");
    // Ten points of set 1, all at wind speed 4 with angles 30 to 75.
    QVERIFY(makePolarFile(path, pointStatements(1, 10)));
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    auto *table = child<QTableView>(m_window.get(), "tableView");
    PolarTableModel *model = m_window->tableModel();
    // The rows expected after the delete: all of them without the three selected ones.
    QStringList kept = rowsOf(path, pointsOf1);
    QItemSelection selection;
    // Each cell from tws to boatspeed of rows 2, 3 and 7 is selected one by one, not whole rows;
    // the status still counts 3.
    for (int row : {2, 3, 7}) {
        for (int col = column("tws"); col <= column("boatspeed"); ++col)
            selection.select(model->index(row, col), model->index(row, col));
        kept.removeOne(QStringLiteral("%1|%2|%3")
                           .arg(model->data(model->index(row, column("tws"))).toString(),
                                model->data(model->index(row, column("twa"))).toString(),
                                model->data(model->index(row, column("boatspeed"))).toString()));
    }
    table->selectionModel()->select(selection, QItemSelectionModel::Select);
    QCOMPARE(statusLabel(), QStringLiteral("10 points for the current sail. 3 selected."));

    QTest::mousePress(child<QToolButton>(m_window.get(), "deleteButton"), Qt::LeftButton);
    QTest::mouseRelease(child<QToolButton>(m_window.get(), "deleteButton"), Qt::LeftButton);
    QCOMPARE(rowsOf(path, pointsOf1), kept);
    QCOMPARE(model->rowCount(), 7);
    // The model still writes each field change at once after the delete.
    QCOMPARE(model->editStrategy(), QSqlTableModel::OnFieldChange);
    QCOMPARE(statusLabel(), QStringLiteral("7 points for the current sail. 0 selected."));
    // A delete is a change that Restore Original can take back.
    QVERIFY(action("actionRestore")->isEnabled());
}

// Choosing a sail shows its points, feeds its points to the views and
// enables "Restore Original" although nothing changed.
void tst_Curvista::sailSwitch()
{
    CurvistaHome home;
    const QString path = home.path("switch.pol");
    // BestPerf gets 3 points, all at wind speed 4; Zephyr (set 2) gets 40: i / 30 gives wind speed
    // 4 for the first 30 and 5 for the last 10, at angles 30 to 75.
    QVERIFY(makePolarFile(path, "INSERT INTO Sail (name) VALUES ('Zephyr');" + pointStatements(1, 3)
                                    + pointStatements(2, 40)));
    const QByteArray before = fileBytes(path);
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    QCOMPARE(sails()->currentText(), QStringLiteral("BestPerf"));
    QCOMPARE(statusLabel(), QStringLiteral("3 points for the current sail. 0 selected."));
    QVERIFY(!action("actionRestore")->isEnabled());

    // The 3-D surface follows the sail while it is shown.
    m_window->show();
    action("action3D_Plot")->setChecked(true);
    QVERIFY(QTest::qWaitForWindowExposed(m_window->plotView()));
    // The hull's top y is the highest wind speed times 1.1: 4 × 1.1 for BestPerf and 5 × 1.1 once
    // Zephyr is chosen.
    QCOMPARE(m_window->plotView()->plot()->hull().maxVertex.y, 4 * 1.1);
    sails()->setCurrentIndex(1);
    QCOMPARE(m_window->plotView()->plot()->hull().maxVertex.y, 5 * 1.1);
    QCOMPARE(statusLabel(), QStringLiteral("40 points for the current sail. 0 selected."));
    QVERIFY(action("actionRestore")->isEnabled());
    // (5, 75) is the last of Zephyr's points.
    QVERIFY(m_window->polarInterpolator()->points().contains(5.0, 75.0));
    QCOMPARE(m_window->polarInterpolator()->maxX(), 5 * 1.1);
    // The insert view now adds points to set 2.
    QCOMPARE(m_window->editView()->sailId(), 2);
    // Switching sets only reads: the file is unchanged although Restore Original is enabled.
    QCOMPARE(fileBytes(path), before);
}

// More points than the table fetches at once are all counted.
void tst_Curvista::manyPoints()
{
    CurvistaHome home;
    const QString path = home.path("many.pol");
    // 600 points: wind speeds 4 to 23 with 30 angles each.
    QVERIFY(makePolarFile(path, pointStatements(1, 600)));
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    QCOMPARE(m_window->tableModel()->rowCount(), 600);
    QCOMPARE(statusLabel(), QStringLiteral("600 points for the current sail. 0 selected."));
    // The insert view numbers the next entry one past the point count: 601.
    QCOMPARE(m_window->editView()->findChild<QGroupBox *>("groupBox")->title(), QStringLiteral("Entry Nr. 601"));
}

// The imports through the menu: the table, the sets and the views follow.
void tst_Curvista::imports()
{
    CurvistaHome home;
    const QString path = home.path("imports.pol");
    // An empty polar file: only the BestPerf set and no points.
    QVERIFY(makePolarFile(path));
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));

    {
        ModalScript text;
        // The text import asks in order for the file and for the set to fill, and ends with a
        // completion box.
        text.then(ModalScript::file(polarFixture("points.txt")))
            .then(ModalScript::item("BestPerf"))
            .then(ModalScript::button(QMessageBox::Ok));
        action("actionImport_Text")->trigger();
        QCOMPARE(text.pending(), 0);
        QCOMPARE(text.unexpected, QStringList());
        QVERIFY2(text.boxes.last().text.startsWith("Import completed."), qPrintable(text.boxes.last().text));
    }
    const int textPoints = rowsOf(path, "SELECT COUNT(*) FROM PolarData;").first().toInt();
    QVERIFY(textPoints > 0);
    QCOMPARE(statusLabel(), QStringLiteral("%1 points for the current sail. 0 selected.").arg(textPoints));
    // The sample file's point at wind speed 6 and angle 45 has boat speed 4.0, and the
    // interpolator has it without a reopen.
    QCOMPARE(m_window->polarInterpolator()->points().value(6.0, 45.0), 4.0);

    {
        ModalScript orc;
        orc.then(ModalScript::file(polarFixture("speedguide.slk")))
            .then(ModalScript::button(QMessageBox::Yes)) // replace the points there
            .then(ModalScript::button(QMessageBox::Ok));
        action("actionImport_ORC")->trigger();
        QCOMPARE(orc.pending(), 0);
        QCOMPARE(orc.unexpected, QStringList());
        QVERIFY2(orc.boxes.last().text.startsWith("Import completed."), qPrintable(orc.boxes.last().text));
    }
    // The guide's two sets, both written active: the first by name is the one.
    QCOMPARE(comboTexts(sails()), (QStringList {"Code0", "Genoa"}));
    QCOMPARE(sails()->currentText(), QStringLiteral("Code0"));
    QCOMPARE(rowsOf(path, "SELECT name FROM Sail WHERE active = 1;"), QStringList {"Code0"});
    // Code0 comes from the guide with two points.
    QCOMPARE(statusLabel(), QStringLiteral("2 points for the current sail. 0 selected."));
}

void tst_Curvista::exports_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("seatrack") << "actionExport_Seatrack" << "boat.Pol" << "Seatrack Polar Export";
    QTest::newRow("expedition") << "actionExport_Expedition" << "boat.txt" << "Expedition Polar Export";
}

// The exports write the polar of the shown set.
void tst_Curvista::exports()
{
    QFETCH(QString, actionName);
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    CurvistaHome home;
    const QString path = home.path("export.pol");
    // 120 points: wind speeds 4 to 7 with 30 angles each.
    QVERIFY(makePolarFile(path, pointStatements(1, 120)));
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    const QString target = home.path(fileName);
    ModalScript script;
    // The save dialog takes the target name, then the completion box is acknowledged.
    script.then(ModalScript::file(target)).then(ModalScript::button(QMessageBox::Ok));
    action(qPrintable(actionName))->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    QCOMPARE(script.boxes.last().title, title);
    QVERIFY2(script.boxes.last().text.startsWith("Export completed."), qPrintable(script.boxes.last().text));
    // The written file reads back through the text polar import.
    const TextPolarReading reading = readTextPolarFile(target);
    QVERIFY2(reading.accepted(), qPrintable(reading.refusals.join('\n')));
    QVERIFY(isPlausiblePolar(reading.points));
    QVERIFY(!reading.points.isEmpty());
}

// The sail manager works on the open file; when it closes, the sets are read again.
void tst_Curvista::managerClosedReloadsSets()
{
    CurvistaHome home;
    const QString path = home.path("manager.pol");
    QVERIFY(makePolarFile(path));
    m_window = window();
    QVERIFY(m_window->openPolarFile(path));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The button opens the manager as an application-modal dialog; QTRY_VERIFY waits until it is
    // the active modal widget.
    QTest::mouseClick(child<QPushButton>(m_window.get(), "man_polar"), Qt::LeftButton);
    PolarManager *manager = nullptr;
    QTRY_VERIFY((manager = qobject_cast<PolarManager *>(QApplication::activeModalWidget())));
    QCOMPARE(manager->windowModality(), Qt::ApplicationModal);
    QTest::mouseClick(child<QPushButton>(manager, "addButton"), Qt::LeftButton);
    // Adding a set in the manager does not change the main window's list while the manager is
    // open.
    QCOMPARE(comboTexts(sails()), QStringList {"BestPerf"});
    // The QPointer becomes null when the manager is deleted, so the wait below lasts until the
    // manager is gone, not just hidden.
    QPointer<PolarManager> watch(manager);
    QTest::mouseClick(child<QPushButton>(manager, "closeButton"), Qt::LeftButton);
    QTRY_VERIFY(!watch);
    // The set added by the manager is named Sail2 and listed after BestPerf.
    QCOMPARE(comboTexts(sails()), (QStringList {"BestPerf", "Sail2"}));
    // The new set came in active beside the old one: the first by name is the one.
    QCOMPARE(rowsOf(path, "SELECT name FROM Sail WHERE active = 1;"), QStringList {"BestPerf"});
}

QTEST_MAIN(tst_Curvista)
#include "tst_curvista.moc"
