/*
 * Tests the Echovar window against two simulated server boxes, each run in its own thread and
 * started once for the whole run. Before every test, init clears the settings, removes the dated
 * logs and folders in the home directory, and empties the temporary folder. It also makes m_box
 * heard and m_other silent, and forgets the calls m_box has seen. Each test builds a window with
 * makeWindow and queues its dialog and message-box answers in a ModalScript before triggering the
 * action that opens them. It then checks the title, the count label and which buttons are enabled,
 * and reads the box side through calledMethods, playbackState and the captured log.
 */
#include "echovarfixture.h"
#include "logcapture.h"
#include "modalscript.h"
#include "serverinterface.h"
#include "testaddresses.h"
#include "testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

using namespace EchovarFixture;

// Echovar's window against the simulated box: the start on the remembered
// log or the log of the day, opening and creating logs with their dialogs and
// boxes, no server call before a server is known, and a server change in the
// middle of a recording or a replay.
class tst_EchovarWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs once: the application setup comes before the boxes, and both boxes keep running across
    // tests, so later tests only switch whether each one is heard.
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void rememberedFileMissing();
    void invalidDatedFileKept();
    void startOnLargeLog();
    void openFile_data();
    void openFile();
    void noLogAtStart();
    void createFile();
    void noServerCallBeforeServer();
    void serverChangeKeepsState_data();
    void serverChangeKeepsState();

private:
    std::unique_ptr<Echovar> makeWindow();
    // Path of the log of the day in the home directory, for the day logDay gives; the window
    // creates or opens this file when it has no usable remembered log.
    QString datedLog() const
    {
        return Echovar::datedLogName(QDir::homePath(), logDay());
    }
    // Expected window title for an open log; the no-log title in noLogAtStart is the same prefix
    // with no path after it.
    QString title(const QString &path) const
    {
        return QStringLiteral("Echovar - v3.5  (%1)").arg(path);
    }
    // Stores a path under the settings key the window reads at start; firstStart, openFile and
    // noLogAtStart show that aboutToQuit writes the open log back to the same key.
    void remember(const QString &path) { QSettings().setValue(QStringLiteral("Log/filename"), path); }

    // The box heard at the start of each test, through init.
    SimThread m_box;
    // Stays silent until serverChangeKeepsState makes it the only box heard, to test a server
    // change.
    SimThread m_other;
    QTemporaryDir m_dir;
};

void tst_EchovarWindow::initTestCase()
{
    setUpApplication();
    // Each box is given the client's test address in its list, and the tests stop if either box
    // fails to start.
    QVERIFY(startBox(m_box, TestAddress::EchovarBox, {TestAddress::EchovarClient}));
    QVERIFY(startBox(m_other, TestAddress::EchovarOtherBox, {TestAddress::EchovarClient}));
}

void tst_EchovarWindow::init()
{
    // Cleared so that no remembered log or dialog state from an earlier test changes the start.
    QSettings().clear();
    TestServerBox::useTestPorts();
    // Dated logs are removed so that each start has to create the log of the day again.
    for (const QString &name : QDir::home().entryList({QStringLiteral("raw_log-*")}, QDir::Files))
        QVERIFY(QDir::home().remove(name));
    // Folders with dated-log names are left behind by DayLogNamesTaken in noLogAtStart and would
    // block the name of the day.
    for (const QString &name : QDir::home().entryList({QStringLiteral("raw_log-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY(QDir(QDir::home().filePath(name)).removeRecursively());
    // Removed so that firstStart decides whether a documents folder exists for the dialogs to
    // start in.
    QDir(QDir::home().filePath(QStringLiteral("Documents"))).removeRecursively();
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    // m_box is made heard and m_other silent again, since serverChangeKeepsState and
    // noServerCallBeforeServer switch them.
    m_box.run([](ServerBoxSim &box) { box.discovery()->setSilent(false); });
    m_other.run([](ServerBoxSim &box) { box.discovery()->setSilent(true); });
    // Without this, calledMethods would also return calls left over from earlier tests.
    clearCalls(m_box);
}

void tst_EchovarWindow::cleanup()
{
    // Stops the numbered stream that openFile starts, so that its messages do not reach the next
    // test's window.
    m_box.run([](ServerBoxSim &box) { box.bus()->stopNumberedStream(); });
}

std::unique_ptr<Echovar> tst_EchovarWindow::makeWindow()
{
    Echovar::Options options = EchovarFixture::options(TestAddress::EchovarClient);
    options.discovery.removeAfterMs = 600;
    auto window = std::make_unique<Echovar>(options);
    window->show();
    return window;
}

void tst_EchovarWindow::firstStart()
{
    // Created before the window so that the Create dialog can be checked to start there.
    QVERIFY(QDir::home().mkpath(QStringLiteral("Documents")));
    auto window = makeWindow();
    // With nothing remembered, the first start creates the log of the day as a real file.
    QVERIFY(QFileInfo(datedLog()).isFile());
    QCOMPARE(window->windowTitle(), title(datedLog()));
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("0 points stored"));
    auto *record = child<QPushButton>(window.get(), "recordButton");
    auto *play = child<QPushButton>(window.get(), "playButton");
    auto *slider = child<QSlider>(window.get(), "timeSlider");
    auto *backup = child<QAction>(window.get(), "actionBackup");
    // No server yet.
    QVERIFY(!record->isEnabled());
    // Before a server is known, Record and Replay are off and the slider is on; after
    // waitForServer the slider turns off.
    QVERIFY(!play->isEnabled());
    QVERIFY(slider->isEnabled());
    QVERIFY(!backup->isEnabled());
    QVERIFY(!child<QPushButton>(window.get(), "stopButton")->isEnabled());
    QCOMPARE(play->text(), QStringLiteral("Replay"));

    QVERIFY(waitForServer(*window));
    // The comment ties the enabled Replay button to the service the simulated box offers.
    QVERIFY(play->isEnabled()); // the box offers "data-playback"
    QVERIFY(!slider->isEnabled());
    QVERIFY(backup->isEnabled());
    QVERIFY(child<QAction>(window.get(), "actionRestore")->isEnabled());

    // The dialogs start in the documents folder, Create proposes the file of the day.
    QString folder;
    QString proposed;
    // Queued before the trigger: the handler reads the folder the dialog shows and the name it
    // proposes, then cancels.
    ModalScript script;
    script.then([&](QWidget *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        folder = fileDialog->directory().absolutePath();
        proposed = fileDialog->selectedFiles().value(0);
        fileDialog->reject();
    });
    child<QAction>(window.get(), "actionNew_File")->trigger();
    QCOMPARE(folder, QDir::home().filePath(QStringLiteral("Documents")));
    // Only the start is compared, because the proposed name may carry a suffix after the date.
    QVERIFY2(QFileInfo(proposed).fileName().startsWith(
                 QStringLiteral("raw_log-") + logDay().toString("yyyy-MM-dd")),
             qPrintable(proposed));
    QCOMPARE(window->windowTitle(), title(datedLog())); // a cancelled dialog changes nothing

    // Quitting saves the open log's path; here it is the log of the day.
    window->aboutToQuit();
    QCOMPARE(QSettings().value(QStringLiteral("Log/filename")).toString(), datedLog());
}

void tst_EchovarWindow::rememberedFileMissing()
{
    // This path is never created, so the remembered log is missing at start.
    remember(m_dir.filePath(QStringLiteral("deleted.db")));
    LogCapture log;
    auto window = makeWindow();
    // The window logs the missing path, opens the log of the day instead, and does not recreate
    // the deleted file.
    QVERIFY(log.contains(QStringLiteral("file not found \"%1\"").arg(m_dir.filePath(QStringLiteral("deleted.db")))));
    QCOMPARE(window->windowTitle(), title(datedLog()));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("deleted.db"))));
}

void tst_EchovarWindow::invalidDatedFileKept()
{
    // Someone's file of the day that is no log: it stays as it is.
    const QByteArray foreign = QByteArray(5000, 'x');
    writeFile(datedLog(), foreign);
    auto window = makeWindow();
    // The window falls back to the same date with "-2" added, leaving the foreign file as it was
    // and making an empty log.
    const QString next = QDir::home().filePath(
        QStringLiteral("raw_log-%1-2.db").arg(logDay().toString("yyyy-MM-dd")));
    QCOMPARE(window->windowTitle(), title(next));
    QCOMPARE(fileBytes(datedLog()), foreign);
    QCOMPARE(rowsIn(next), 0);
}

void tst_EchovarWindow::startOnLargeLog()
{
    const QString path = m_dir.filePath(QStringLiteral("large.db"));
    // The log written here has 12345 numbered records.
    QVERIFY(writeLog(path, numberedRecords(12345)));
    remember(path);
    auto window = makeWindow();
    QCOMPARE(window->windowTitle(), title(path));
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("12345 points stored"));
    // Each slider step stands for ten samples: 12345 / 10 = 1234 in integer division. In
    // noServerCallBeforeServer, the value 50 is logged as sample 500.
    QCOMPARE(child<QSlider>(window.get(), "timeSlider")->maximum(), 1234);
    // A remembered log that opens means no log of the day is created.
    QVERIFY(!QFile::exists(datedLog()));
}

void tst_EchovarWindow::openFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the box's reason; empty: the file opens
    // The short file and the valid SQLite file with another schema both get this same reason.
    const QString notALog = QStringLiteral("It is not a Veltora raw log.");
    QTest::newRow("log") << "log" << QString();
    QTest::newRow("short file") << "short" << notALog;
    QTest::newRow("polar file") << "polar" << notALog;
    QTest::newRow("damaged log") << "damaged"
                                 << "The log database is damaged: database disk image is malformed.";
    QTest::newRow("log in use") << "locked" << "The file can not be read: database is locked.";
    QTest::newRow("no read permission") << "unreadable" << "The file can not be read: Permission denied.";
}

// A file that does not open leaves the log that was open open and usable;
// the box says why the file did not open.
void tst_EchovarWindow::openFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(kind + QStringLiteral(".db"));
    // Stays closed unless the row is "locked"; when opened, it is a second connection that keeps
    // the file locked while the window tries to open it.
    QSqlDatabase holder; // holds the file's lock while it is opened
    if (kind == QLatin1String("short")) {
        // 4095 zero bytes, expected to be refused as not a log.
        writeFile(path, QByteArray(4095, '\0'));
    } else if (kind == QLatin1String("polar")) {
        // A working SQLite database whose only table is Sail, so it opens as a database but is not
        // a log.
        QVERIFY(SqliteDatabase::createDatabase(
            path, {QStringLiteral("CREATE TABLE Sail (sailId INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL);")}));
    } else {
        // Every other kind starts as a valid three-record log and is then changed below.
        QVERIFY(writeLog(path, numberedRecords(3)));
    }
    if (kind == QLatin1String("damaged")) {
        // The schema page overwritten: the file still starts as a database.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The bytes before offset 100 are left untouched, so the database header stays intact.
        QVERIFY(file.seek(100));
        QVERIFY(file.write(QByteArray(400, '\xA5')) == 400);
    } else if (kind == QLatin1String("locked")) {
        // Its own named connection, separate from the window's, so that the lock belongs to
        // another holder.
        holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        // The exclusive transaction stays open until holder is closed after the open attempt.
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE;")));
    } else if (kind == QLatin1String("unreadable")) {
        if (geteuid() == 0)
            QSKIP("root reads a file without read permission");
        // The owner may only write, so reading fails for any user other than root.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    // Kept for the comparison at the end, which proves a failed open leaves the file unchanged;
    // that comparison is skipped for the unreadable row.
    const QByteArray before = fileBytes(path);

    auto window = makeWindow();
    // The server has to be known so that the Record check at the end can run.
    QVERIFY(waitForServer(*window));
    LogCapture log;
    ModalScript script;
    script.then(ModalScript::file(path));
    // The OK is queued only when a message box is expected, so an unexpected box is caught in
    // script.unexpected.
    if (!reason.isEmpty())
        script.then(ModalScript::button(QMessageBox::Ok));
    child<QAction>(window.get(), "actionOpen")->trigger();
    // The lock is released right after the attempt. The handle is reset before removeDatabase
    // because Qt warns if a connection is removed while still in use, and the name "holder" is
    // needed again in a later run.
    if (holder.isOpen()) {
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
    // Zero pending steps means that both the file dialog and any queued box were actually shown
    // and answered.
    QCOMPARE(script.pending(), 0);
    QVERIFY(script.unexpected.isEmpty());
    if (reason.isEmpty()) {
        QCOMPARE(window->windowTitle(), title(path));
        QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("3 points stored"));
        QVERIFY(script.boxes.isEmpty());
        return;
    }
    QVERIFY(log.contains(QStringLiteral("file invalid \"%1\"").arg(path)));
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes[0].title, QStringLiteral("Open Log File"));
    // The box text holds three lines: the fixed sentence, the path and the box's reason.
    QCOMPARE(script.boxes[0].text, QStringLiteral("Can not open the log file\n%1\n%2").arg(path, reason));
    if (kind != QLatin1String("unreadable"))
        QCOMPARE(fileBytes(path), before);

    // The log of the day is still the open one, and records.
    QCOMPARE(window->windowTitle(), title(datedLog()));
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("0 points stored"));
    // Recording into the log that stayed open must not show any new box.
    child<QPushButton>(window.get(), "recordButton")->click();
    QCOMPARE(script.boxes.size(), 1);
    QVERIFY(child<QPushButton>(window.get(), "stopButton")->isEnabled());
    BusService::NumberedStream numbered;
    // 100000 numbers at 200 per second last far longer than the wait; cleanup stops the stream.
    numbered.count = 100000;
    numbered.perSecond = 200;
    QVERIFY(m_box.get<bool>([&](ServerBoxSim &box) { return box.bus()->startNumberedStream(numbered); }));
    // Waits up to 10 s for the first stored point.
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(window.get(), "countLabel")->text() != QStringLiteral("0 points stored"),
                             10000);
    window->stop();
    // The points land in the log of the day, which a failed open leaves as the remembered log.
    QVERIFY(rowsIn(datedLog()) > 0);
    window->aboutToQuit();
    QCOMPARE(QSettings().value(QStringLiteral("Log/filename")).toString(), datedLog());
}

// No log could be opened or made at start (every name of the day taken by a
// folder): the window says that no log is open, and still after a failed
// open; Record and Replay say there is nothing to record into or replay.
void tst_EchovarWindow::noLogAtStart()
{
    // Every name of the day is taken by a folder, so no log can be made at start.
    DayLogNamesTaken taken;
    QVERIFY(taken.complete());
    // The title prefix with its trailing space and no path after it.
    const QString noLogTitle = QStringLiteral("Echovar - v3.5 ");
    const QString noLogCount = QStringLiteral("No log file is open");
    auto window = makeWindow();
    QVERIFY(waitForServer(*window));
    QCOMPARE(window->windowTitle(), noLogTitle);
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), noLogCount);

    const QString notALog = m_dir.filePath(QStringLiteral("text.db"));
    writeFile(notALog, QByteArray(5000, 'x'));
    ModalScript script;
    script.then(ModalScript::file(notALog)).then(ModalScript::button(QMessageBox::Ok));
    child<QAction>(window.get(), "actionOpen")->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes[0].text,
             QStringLiteral("Can not open the log file\n%1\nIt is not a Veltora raw log.").arg(notALog));
    QCOMPARE(window->windowTitle(), noLogTitle);
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), noLogCount);

    // Nothing to record into: a box, and no recording.
    script.then(ModalScript::button(QMessageBox::Ok));
    child<QPushButton>(window.get(), "recordButton")->click();
    QCOMPARE(script.boxes.size(), 2);
    QCOMPARE(script.boxes[1].title, QStringLiteral("Recording"));
    QCOMPARE(script.boxes[1].text,
             QStringLiteral("There is no log file to record into.\nCreate or open a log file first."));
    // The Stop button staying off shows that nothing started.
    QVERIFY(!child<QPushButton>(window.get(), "stopButton")->isEnabled());
    // Nor to replay.
    script.then(ModalScript::button(QMessageBox::Ok));
    child<QPushButton>(window.get(), "playButton")->click();
    QCOMPARE(script.boxes.size(), 3);
    QCOMPARE(script.boxes[2].title, QStringLiteral("Playback"));
    QCOMPARE(script.boxes[2].text, QStringLiteral("There is no log file to replay.\nCreate or open a log file first."));
    QVERIFY(!child<QPushButton>(window.get(), "stopButton")->isEnabled());

    // A log that opens is the open one.
    const QString path = m_dir.filePath(QStringLiteral("log.db"));
    QVERIFY(writeLog(path, numberedRecords(3)));
    script.then(ModalScript::file(path));
    child<QAction>(window.get(), "actionOpen")->trigger();
    QCOMPARE(script.pending(), 0);
    // Still three boxes: a successful open shows no box.
    QCOMPARE(script.boxes.size(), 3);
    QCOMPARE(window->windowTitle(), title(path));
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("3 points stored"));
    window->aboutToQuit();
    // The opened log replaces the no-log state in the saved settings.
    QCOMPARE(QSettings().value(QStringLiteral("Log/filename")).toString(), path);
}

void tst_EchovarWindow::createFile()
{
    const QString path = m_dir.filePath(QStringLiteral("current.db"));
    QVERIFY(writeLog(path, numberedRecords(20)));
    remember(path);
    auto window = makeWindow();
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("20 points stored"));

    // Created over the current log: the log is empty, and still the current one.
    ModalScript script;
    // The same path is chosen, then Yes answers the box that asks before the current log is
    // overwritten.
    script.then(ModalScript::file(path)).then(ModalScript::button(QMessageBox::Yes));
    child<QAction>(window.get(), "actionNew_File")->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("0 points stored"));
    // Overwriting empties the file: the 20 rows are gone and the title stays the same.
    QCOMPARE(rowsIn(path), 0);
    QCOMPARE(window->windowTitle(), title(path));

    // A file that can not be made (a link into a folder that is not there):
    // a box, and the current log stays.
    const QString nowhere = m_dir.filePath(QStringLiteral("link.db"));
    // A symbolic link that points into a "missing" folder that does not exist.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("missing/new.db")), nowhere));
    script.then(ModalScript::file(nowhere)).then(ModalScript::button(QMessageBox::Ok));
    child<QAction>(window.get(), "actionNew_File")->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.boxes.size(), 2);
    QCOMPARE(script.boxes[1].title, QStringLiteral("Create Log File"));
    QCOMPARE(script.boxes[1].icon, QMessageBox::Critical);
    QCOMPARE(window->windowTitle(), title(path));
    // The failed creation does not make the folder the link points into.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));

    // A legal name without room for the journal beside it: refused with the
    // reason, nothing made, the current log still recording.
    const QString tooLong = m_dir.filePath(QString(247, QLatin1Char('r')) + QStringLiteral(".db"));
    script.then(ModalScript::file(tooLong)).then(ModalScript::button(QMessageBox::Ok));
    child<QAction>(window.get(), "actionNew_File")->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.boxes.size(), 3);
    QCOMPARE(script.boxes[2].title, QStringLiteral("Create Log File"));
    QVERIFY2(script.boxes[2].text.contains(QStringLiteral("Its name is too long")), qPrintable(script.boxes[2].text));
    // Nothing is left on disk for the refused name.
    QVERIFY(!QFileInfo::exists(tooLong));
    QCOMPARE(window->windowTitle(), title(path));

    // A new file elsewhere becomes the current log; the dialog remembers its folder.
    const QString fresh = m_dir.filePath(QStringLiteral("fresh.db"));
    // No box is queued, because a new file that does not exist needs no confirmation.
    script.then(ModalScript::file(fresh));
    child<QAction>(window.get(), "actionNew_File")->trigger();
    QCOMPARE(window->windowTitle(), title(fresh));
    // A created file leaves the dialog state stored in the settings.
    QVERIFY(!QSettings().value(QStringLiteral("Dialogs/create")).toByteArray().isEmpty());
}

void tst_EchovarWindow::noServerCallBeforeServer()
{
    // m_box is made silent, so no server becomes known in this block.
    m_box.run([](ServerBoxSim &box) { box.discovery()->setSilent(true); });
    LogCapture log;
    const QString path = m_dir.filePath(QStringLiteral("log.db"));
    QVERIFY(writeLog(path, numberedRecords(500)));
    remember(path);
    {
        auto window = makeWindow();
        // A jump moves the handle and starts nothing.
        auto *slider = child<QSlider>(window.get(), "timeSlider");
        QVERIFY(slider->isEnabled());
        // One page step moves the slider 0 → 50; with ten samples per step, that is logged as
        // sample 500, with no call to a server.
        slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(slider->value(), 50);
        QVERIFY(log.contains(QStringLiteral("jump to sample 500")));
        QVERIFY(!child<QPushButton>(window.get(), "stopButton")->isEnabled());
        QVERIFY(!child<QPushButton>(window.get(), "recordButton")->isEnabled());
        // Opening a file stops, with no call.
        ModalScript script;
        script.then(ModalScript::file(path));
        child<QAction>(window.get(), "actionOpen")->trigger();
        QCOMPARE(script.pending(), 0);
        // Events are processed so that any server call the open queued would run before the
        // checks.
        QCoreApplication::processEvents(); // the deferred calls would run here
        // Quitting inside the block destroys the window before the call list is read.
        window->aboutToQuit();
    }
    // Neither the jump, the open nor the quit reached the box, and nothing logged under the
    // ServerInterface prefix.
    QVERIFY(calledMethods(m_box).isEmpty());
    QVERIFY2(log.startingWith(QStringLiteral("ServerInterface:")).isEmpty(),
             qPrintable(log.startingWith(QStringLiteral("ServerInterface:")).join('\n')));

    // Once the box is heard, it is asked, and told at quit.
    m_box.run([](ServerBoxSim &box) { box.discovery()->setSilent(false); });
    auto window = makeWindow();
    QVERIFY(waitForServer(*window));
    // Once heard, the box is asked once with getService and nothing else.
    QCOMPARE(calledMethods(m_box), QStringList {QStringLiteral("getService")});
    window->aboutToQuit();
    // QTRY is used because the call at quit reaches the box only after a delay.
    QTRY_COMPARE(calledMethods(m_box), (QStringList {QStringLiteral("getService"), QStringLiteral("writeInputConfig")}));
    // After quit, the box has no playback mode set.
    QCOMPARE(playbackState(m_box)["mode"], nlohmann::json());
}

void tst_EchovarWindow::serverChangeKeepsState_data()
{
    QTest::addColumn<bool>("replay");
    QTest::newRow("recording") << false;
    QTest::newRow("replay") << true;
}

void tst_EchovarWindow::serverChangeKeepsState()
{
    QFETCH(bool, replay);
    const QString path = m_dir.filePath(QStringLiteral("log.db"));
    // A replay of some 60 s.
    QVERIFY(writeLog(path, replay ? numberedRecords(3000, 100.0, 20) : QList<LogRecord>()));
    remember(path);
    auto window = makeWindow();
    QVERIFY(waitForServer(*window));
    auto *record = child<QPushButton>(window.get(), "recordButton");
    auto *play = child<QPushButton>(window.get(), "playButton");
    auto *stop = child<QPushButton>(window.get(), "stopButton");
    auto *slider = child<QSlider>(window.get(), "timeSlider");
    (replay ? play : record)->click();
    QVERIFY(stop->isEnabled());

    // Counts messages reaching m_other from here on.
    SimMessages atOther(m_other);
    LogCapture log;
    // Switches which box is heard: the old box goes silent and the other is announced.
    m_box.run([](ServerBoxSim &box) { box.discovery()->setSilent(true); });
    m_other.run([](ServerBoxSim &box) { box.discovery()->setSilent(false); });
    // Waits up to 10 s for the window to switch to the other box.
    QTRY_COMPARE_WITH_TIMEOUT(ServerInterface::serverAddress(), TestAddress::host(TestAddress::EchovarOtherBox), 10000);
    QTRY_VERIFY(log.contains(QStringLiteral("Found server at: \"%1\"").arg(TestAddress::EchovarOtherBox)));

    // Record stays off and Stop stays on after the switch, so the running state survives the
    // server change.
    QVERIFY(!record->isEnabled());
    QVERIFY(stop->isEnabled());
    if (replay) {
        QVERIFY(play->isEnabled());
        QCOMPARE(play->text(), QStringLiteral("Pause"));
        QVERIFY(slider->isEnabled());
        // The replay goes on to the new server, switched to simulated input.
        QTRY_VERIFY(atOther.count() > 0);
        // The replay goes on at the new box, which is set to the "network" input mode.
        QTRY_COMPARE(playbackState(m_other)["mode"], nlohmann::json("network"));
    } else {
        QVERIFY(!play->isEnabled());
        QVERIFY(!slider->isEnabled());
        // The reader reads the new server: a message there is heard.
        QVERIFY(QTest::qWaitFor([&] {
            m_other.run([](ServerBoxSim &box) { box.bus()->publish(R"(RAW|{"source":0,"id":1,"tref":1,"value":1})"); });
            return QTest::qWaitFor([&] { return log.contains(QStringLiteral("invalid raw data message")); }, 50);
        }));
    }
    stop->click();
    // Stopping enables Record again, puts the play button back to "Playback" and clears the mode
    // on the new box.
    QVERIFY(record->isEnabled());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(play->text(), QStringLiteral("Playback"));
    QCOMPARE(playbackState(m_other)["mode"], nlohmann::json());
}

QTEST_MAIN(tst_EchovarWindow)
#include "tst_echovar_window.moc"
