/*
 * Checks the window's backup and restore of the box's raw log, talking to the box's FTP service
 * through a SimThread. Before each case, init makes a fresh 20-row local log the current log. It
 * also writes a raw log at the box's FTP path, clears FTP faults and sets the bus publish interval
 * to 0. A case may then inject a fault and trigger an action while a ModalScript answers each
 * dialog in the order its steps were queued with then(). Each step records the message boxes it
 * meets in boxes. The case then compares file bytes, the window title, the point count, the
 * actions' enabled state, the captured log lines and script.unexpected.
 */
#include "echovarfixture.h"
#include "ftpservice.h"
#include "logcapture.h"
#include "modalscript.h"
#include "serverrawlog.h"
#include "testaddresses.h"
#include "testfiles.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

using namespace EchovarFixture;

// Backup and restore of the box's raw log over its real FTP service: the
// download opened as the current log, its failures with their boxes (the file
// of the chosen name replaced only on success), the upload after a question,
// a cut upload shown as failed, and the FTP password in no box or log line.
class tst_EchovarTransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void backupOpensTheCopy();
    void backupFails_data();
    void backupFails();
    void backupOverCurrentFails_data();
    void backupOverCurrentFails();
    void restore_data();
    void restore();
    void restoreWhileRunning_data();
    void restoreWhileRunning();
    void restoreWithoutLog();

private:
    std::unique_ptr<Echovar> makeWindow();
    QString boxLog()
    {
        // The box's raw log as a local file path, asked of the box through m_box.
        return m_box.get<QString>([](ServerBoxSim &box) { return box.ftp()->path(QStringLiteral("log/raw_log.db")); });
    }
    // No box text and no log line holds the FTP password.
    bool passwordShown(const ModalScript &script);

    // Started once in initTestCase; init clears its FTP faults and rewrites its raw log before
    // every case.
    SimThread m_box;
    QTemporaryDir m_dir;
    QString m_local; // the current log at the start
    QString m_target; // the file a backup goes to
    std::unique_ptr<LogCapture> m_log;
};

void tst_EchovarTransfer::initTestCase()
{
    setUpApplication();
    QVERIFY(startBox(m_box, TestAddress::EchovarTransferBox, {TestAddress::EchovarTransferClient}, true));
}

void tst_EchovarTransfer::init()
{
    QSettings().clear();
    TestServerBox::useTestPorts();
    // Emptying the directory removes files left by earlier cases, such as the backup, other.db or
    // a ".part" symlink; mkpath recreates it because m_dir keeps its path.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
    m_local = m_dir.filePath(QStringLiteral("local.db"));
    m_target = m_dir.filePath(QStringLiteral("backup.db"));
    // 20 rows: the count that later checks expect to see as "20 points stored".
    QVERIFY(writeLog(m_local, numberedRecords(20)));
    QSettings().setValue(QStringLiteral("Log/filename"), m_local);
    // Undoes faults an earlier case set, such as a refused login or a cut transfer.
    QVERIFY(m_box.get<bool>([](ServerBoxSim &box) { return box.ftp()->clearFaults(); }));
    // restoreWhileRunning raises the interval; resetting it here also covers a case that stopped
    // early.
    m_box.run([](ServerBoxSim &box) { box.bus()->setPublishInterval(0); });
    // A fresh raw log each time, since some cases remove, replace or overwrite it.
    QVERIFY(ServerRawLog::write(boxLog()));
    // The old capture is destroyed before the new one is made.
    m_log.reset();
    m_log = std::make_unique<LogCapture>();
}

// No log is written here: the window opens whatever Log/filename names, which init set to the
// local log unless the case changed it.
std::unique_ptr<Echovar> tst_EchovarTransfer::makeWindow()
{
    auto window = std::make_unique<Echovar>(EchovarFixture::options(TestAddress::EchovarTransferClient));
    window->show();
    if (!waitForServer(*window))
        return nullptr;
    return window;
}

bool tst_EchovarTransfer::passwordShown(const ModalScript &script)
{
    // The password is read from the box's FTP service, then looked for in the main and detailed
    // text of each recorded box and in every captured log line.
    const QString password = m_box.get<QString>([](ServerBoxSim &box) { return box.ftp()->password(); });
    for (const ModalScript::Box &box : script.boxes) {
        if (box.text.contains(password) || box.detailedText.contains(password))
            return true;
    }
    return !m_log->lines().filter(password).isEmpty();
}

void tst_EchovarTransfer::backupOpensTheCopy()
{
    // The target already exists, so the file dialog asks whether to replace it, and that question
    // is the first recorded box.
    QVERIFY(writeLog(m_target, numberedRecords(3)));
    auto window = makeWindow();
    QVERIFY(window);
    auto *backup = child<QAction>(window.get(), "actionBackup");
    auto *restore = child<QAction>(window.get(), "actionRestore");
    QVERIFY(backup->isEnabled());

    ModalScript script;
    // The steps answer in order: the save dialog gets the target, Yes replaces it, and Ok closes
    // the completion box.
    script.then(ModalScript::file(m_target))
        .then(ModalScript::button(QMessageBox::Yes)) // replace the file
        .then(ModalScript::button(QMessageBox::Ok));
    backup->trigger();
    // The transfer runs: neither action is offered.
    QVERIFY(!backup->isEnabled());
    QVERIFY(!restore->isEnabled());
    // The first box is the file dialog's question whether to replace the file.
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 2, 15000);
    QCOMPARE(script.boxes[1].icon, QMessageBox::Information);
    QCOMPARE(script.boxes[1].title, QStringLiteral("Log data download complete!"));
    QCOMPARE(script.boxes[1].text, QStringLiteral("Download from system complete.\nOpening the file now."));
    // The downloaded copy becomes the open log, named in the title.
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Echovar - v3.5  (%1)").arg(m_target));
    QCOMPARE(fileBytes(m_target), fileBytes(boxLog()));
    // The download goes to a ".part" file beside the target, and none may be left after success.
    QVERIFY(!QFile::exists(m_target + QStringLiteral(".part")));
    // The count is that of the box's log, not the 3 rows the target held before.
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("300 points stored"));
    QVERIFY(backup->isEnabled());
    QVERIFY(restore->isEnabled());
    QVERIFY(m_log->contains(QStringLiteral("download finished")));
    QVERIFY(script.unexpected.isEmpty());
    QVERIFY(!passwordShown(script));
}

void tst_EchovarTransfer::backupFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    const QString noLog = QStringLiteral("Can not download from system.\nThe system does not have any log data yet.");
    const QString noServer = QStringLiteral("Can not download from system.\nTry again when a server is available.");
    QTest::newRow("no raw log on the box") << "missing" << int(QMessageBox::Warning) << noLog;
    QTest::newRow("login refused") << "login" << int(QMessageBox::Critical) << noServer;
    QTest::newRow("not a raw log") << "polar" << int(QMessageBox::Critical) << noServer;
    QTest::newRow("download cut") << "cut" << int(QMessageBox::Critical) << noServer;
    QTest::newRow("the part file a full disk") << "full" << int(QMessageBox::Critical) << noServer;
}

void tst_EchovarTransfer::backupFails()
{
    QFETCH(QString, fault);
    QFETCH(int, icon);
    QFETCH(QString, text);
    QVERIFY(writeLog(m_target, numberedRecords(3)));
    const QByteArray before = fileBytes(m_target);
    if (fault == QLatin1String("missing")) {
        QVERIFY(QFile::remove(boxLog()));
    } else if (fault == QLatin1String("login")) {
        QVERIFY(m_box.get<bool>([](ServerBoxSim &box) { return box.ftp()->setRefuseLogin(true); }));
    } else if (fault == QLatin1String("polar")) {
        QVERIFY(QFile::remove(boxLog()));
        QVERIFY(execute(boxLog(), {QStringLiteral("PRAGMA page_size=4096;"),
                                   QStringLiteral("CREATE TABLE PolarData (sailId INTEGER, tws REAL, twa REAL);"),
                                   QStringLiteral("INSERT INTO PolarData VALUES (1, 6, 40);")}));
        QVERIFY(QFileInfo(boxLog()).size() >= 4096);
    } else if (fault == QLatin1String("cut")) {
        // The box's FTP service cuts the download after 5000.
        QVERIFY(m_box.get<bool>([](ServerBoxSim &box) { return box.ftp()->setCutAfter(5000); }));
    } else {
        QVERIFY(QFile::exists(QStringLiteral("/dev/full")));
        // The ".part" path links to /dev/full, so writing the download fails as on a full disk;
        // the symlink itself is left behind.
        QCOMPARE(::symlink("/dev/full", QFile::encodeName(m_target + QStringLiteral(".part")).constData()), 0);
    }
    auto window = makeWindow();
    QVERIFY(window);
    // The title before the backup, to show afterwards that the current log stayed open.
    const QString title = window->windowTitle();

    ModalScript script;
    script.then(ModalScript::file(m_target))
        .then(ModalScript::button(QMessageBox::Yes)) // replace the file
        .then(ModalScript::button(QMessageBox::Ok));
    child<QAction>(window.get(), "actionBackup")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 2, 15000);
    QCOMPARE(int(script.boxes[1].icon), icon);
    QCOMPARE(script.boxes[1].title, QStringLiteral("Log data download failed!"));
    // startsWith allows details after the text; on failure the whole text is printed.
    QVERIFY2(script.boxes[1].text.startsWith(text), qPrintable(script.boxes[1].text));
    QCOMPARE(script.boxes[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Nothing replaced, no part file left, the current log as it was.
    QCOMPARE(fileBytes(m_target), before);
    // In the "full" case the symlink occupies the ".part" path, so that check is skipped; the link
    // is removed at the end of the case.
    if (fault != QLatin1String("full"))
        QVERIFY(!QFileInfo::exists(m_target + QStringLiteral(".part")));
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("20 points stored"));
    QVERIFY(child<QAction>(window.get(), "actionBackup")->isEnabled());
    QVERIFY(child<QAction>(window.get(), "actionRestore")->isEnabled());
    QVERIFY(!m_log->lines().filter(QStringLiteral("download error:")).isEmpty());
    QVERIFY(!passwordShown(script));
    QFile::remove(m_target + QStringLiteral(".part"));
}

void tst_EchovarTransfer::backupOverCurrentFails_data()
{
    QTest::addColumn<bool>("openOther");
    QTest::newRow("the log opens again") << false;
    QTest::newRow("another log opened meanwhile stays") << true;
}

// A backup over the current log closes it; when the backup fails, that log
// opens again, unless the user opened another one meanwhile.
void tst_EchovarTransfer::backupOverCurrentFails()
{
    QFETCH(bool, openOther);
    const QString other = m_dir.filePath(QStringLiteral("other.db"));
    QVERIFY(writeLog(other, numberedRecords(7)));
    const QByteArray before = fileBytes(m_local);
    // A cut download makes this backup fail.
    QVERIFY(m_box.get<bool>([](ServerBoxSim &box) { return box.ftp()->setCutAfter(5000); }));
    auto window = makeWindow();
    QVERIFY(window);

    ModalScript script;
    // The backup target is the current log itself.
    script.then(ModalScript::file(m_local)).then(ModalScript::button(QMessageBox::Yes)); // replace the file
    if (openOther)
        script.then(ModalScript::file(other));
    script.then(ModalScript::button(QMessageBox::Ok));
    child<QAction>(window.get(), "actionBackup")->trigger();
    if (openOther)
        child<QAction>(window.get(), "actionOpen")->trigger();
    // File dialogs are not counted: the two boxes are the replace question and the failure.
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 2, 15000);
    QCOMPARE(script.boxes[1].title, QStringLiteral("Log data download failed!"));
    // Although it was the target, the current log keeps its bytes.
    QCOMPARE(fileBytes(m_local), before);
    QCOMPARE(window->windowTitle(), QStringLiteral("Echovar - v3.5  (%1)").arg(openOther ? other : m_local));
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(),
             QStringLiteral("%1 points stored").arg(openOther ? 7 : 20));
    QVERIFY(script.unexpected.isEmpty());
}

void tst_EchovarTransfer::restore_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<qint64>("cutAfter");
    QTest::newRow("No") << false << qint64(0);
    QTest::newRow("Yes") << true << qint64(0);
    QTest::newRow("Yes, the upload cut") << true << qint64(2000);
}

void tst_EchovarTransfer::restore()
{
    QFETCH(bool, confirmed);
    QFETCH(qint64, cutAfter);
    const QByteArray boxBefore = fileBytes(boxLog());
    if (cutAfter > 0)
        QVERIFY(m_box.get<bool>([cutAfter](ServerBoxSim &box) { return box.ftp()->setStoreCutAfter(cutAfter); }));
    auto window = makeWindow();
    QVERIFY(window);

    ModalScript script;
    script.then(ModalScript::button(confirmed ? QMessageBox::Yes : QMessageBox::No));
    if (confirmed)
        script.then(ModalScript::button(QMessageBox::Ok));
    child<QAction>(window.get(), "actionRestore")->trigger();
    // On No only the question appears; on Yes the result box follows.
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), confirmed ? 2 : 1, 15000);
    const ModalScript::Box question = script.boxes[0];
    QCOMPARE(question.icon, QMessageBox::Question);
    // No is the default, so the question is answered No unless Yes is chosen.
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.defaultButton, QMessageBox::No);
    // The question names the local log with native separators and gives its 20 points.
    QVERIFY2(question.text.contains(QDir::toNativeSeparators(m_local)), qPrintable(question.text));
    QVERIFY2(question.text.contains(QStringLiteral("(20 points)")), qPrintable(question.text));

    if (!confirmed) {
        QVERIFY(child<QAction>(window.get(), "actionRestore")->isEnabled());
        QCOMPARE(fileBytes(boxLog()), boxBefore);
    } else if (cutAfter == 0) {
        QCOMPARE(script.boxes[1].icon, QMessageBox::Information);
        QCOMPARE(script.boxes[1].title, QStringLiteral("Log data upload complete!"));
        QCOMPARE(script.boxes[1].text,
                 QStringLiteral("Log data is now available for simulation.\nYou can enable playback in Marovex."));
        // A completed upload makes the box's log a byte copy of the local one.
        QCOMPARE(fileBytes(boxLog()), fileBytes(m_local));
    } else {
        QCOMPARE(script.boxes[1].icon, QMessageBox::Critical);
        QCOMPARE(script.boxes[1].title, QStringLiteral("Log data upload failed!"));
        QVERIFY(script.boxes[1].text.startsWith(
            QStringLiteral("Can not upload to log data.\nTry again when a server is available.")));
        // A cut upload shows the server message and logs an "upload error:" line.
        QVERIFY(!m_log->lines().filter(QStringLiteral("upload error:")).isEmpty());
    }
    // The action comes back once the transfer ends, so it is waited for.
    QTRY_VERIFY(child<QAction>(window.get(), "actionRestore")->isEnabled());
    QVERIFY(child<QAction>(window.get(), "actionBackup")->isEnabled());
    // The current log is as it was.
    QCOMPARE(rowsIn(m_local), 20);
    QVERIFY(script.unexpected.isEmpty());
    QVERIFY(!passwordShown(script));
}

void tst_EchovarTransfer::restoreWhileRunning_data()
{
    QTest::addColumn<bool>("replay");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("recording, No") << false << false;
    QTest::newRow("recording, Yes") << false << true;
    QTest::newRow("replay, No") << true << false;
    QTest::newRow("replay, Yes") << true << true;
}

// The recording or replay goes on while the question is open and after No;
// Yes ends it before the upload, which then holds every row of the file.
void tst_EchovarTransfer::restoreWhileRunning()
{
    QFETCH(bool, replay);
    QFETCH(bool, confirmed);
    const QByteArray boxBefore = fileBytes(boxLog());
    // 1000 rows keep the replay running through the question.
    if (replay)
        QVERIFY(writeLog(m_local, numberedRecords(1000))); // 10 s of replay
    auto window = makeWindow();
    QVERIFY(window);
    auto *stopButton = child<QPushButton>(window.get(), "stopButton");
    auto *countLabel = child<QLabel>(window.get(), "countLabel");
    // The capture starts here, so in a replay it counts only this case's messages.
    SimMessages sims(m_box);
    // Rows recorded (counted as they come) or sent to the box so far.
    const auto progress = [&] { return replay ? sims.count() : countLabel->text().section(QLatin1Char(' '), 0, 0).toInt(); };

    ModalScript script;
    if (replay) {
        child<QPushButton>(window.get(), "playButton")->click();
    } else {
        // A non-zero interval makes the bus publish values for the recording to store.
        m_box.run([](ServerBoxSim &box) { box.bus()->setPublishInterval(20); });
        script.then(ModalScript::button(QMessageBox::Yes)); // append to the log
        child<QPushButton>(window.get(), "recordButton")->click();
    }
    QVERIFY(stopButton->isEnabled());
    // A recording starts from the 20 stored rows; a replay starts from no sent messages.
    const int before = replay ? 0 : 20;
    QTRY_VERIFY_WITH_TIMEOUT(progress() > before, 10000);

    bool runningAtQuestion = false;
    int progressAtAnswer = 0;
    // The answer is given from inside the question, after noting whether the run is still going
    // and how far it has got.
    script.then([&](QWidget *dialog) {
        runningAtQuestion = stopButton->isEnabled();
        progressAtAnswer = progress();
        ModalScript::button(confirmed ? QMessageBox::Yes : QMessageBox::No)(dialog);
    });
    if (confirmed)
        script.then(ModalScript::button(QMessageBox::Ok));
    // In a recording the append question is already recorded, so the new boxes are counted from
    // here.
    const int boxesBefore = script.boxes.size();
    child<QAction>(window.get(), "actionRestore")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), boxesBefore + (confirmed ? 2 : 1), 15000);
    QVERIFY(runningAtQuestion);
    const ModalScript::Box question = script.boxes[boxesBefore];
    QCOMPARE(question.icon, QMessageBox::Question);
    QVERIFY2(question.text.contains(QDir::toNativeSeparators(m_local)), qPrintable(question.text));
    QVERIFY2(question.text.contains(replay ? QStringLiteral("Yes stops the replay.")
                                           : QStringLiteral("Yes stops the recording")),
             qPrintable(question.text));

    if (!confirmed) {
        // Still running: rows keep coming, the box's log untouched.
        QVERIFY(stopButton->isEnabled());
        // More than 5 new rows after No show the run went on.
        QTRY_VERIFY_WITH_TIMEOUT(progress() > progressAtAnswer + 5, 10000);
        QVERIFY(stopButton->isEnabled());
        stopButton->click();
        QCOMPARE(fileBytes(boxLog()), boxBefore);
        // Rows recorded after the question reached the local file.
        if (!replay)
            QVERIFY(rowsIn(m_local) > progressAtAnswer);
    } else {
        QCOMPARE(script.boxes.last().title, QStringLiteral("Log data upload complete!"));
        // Yes stopped the run before uploading.
        QVERIFY(!stopButton->isEnabled());
        // What went is the whole file as the stop left it.
        QCOMPARE(fileBytes(boxLog()), fileBytes(m_local));
        if (!replay) {
            // The stop may add rows after the answer but never fewer than were counted.
            QVERIFY(rowsIn(m_local) >= progressAtAnswer);
            QCOMPARE(countLabel->text(), QStringLiteral("%1 points stored").arg(rowsIn(m_local)));
        }
    }
    // Sets the interval back to 0 for the next case; init does so as well.
    m_box.run([](ServerBoxSim &box) { box.bus()->setPublishInterval(0); });
    QVERIFY(script.unexpected.isEmpty());
    QVERIFY(!passwordShown(script));
}

void tst_EchovarTransfer::restoreWithoutLog()
{
    // The remembered file is no raw log and no log of the day can be made:
    // the window starts with no log, and a failed open leaves it so.
    const QString invalid = m_dir.filePath(QStringLiteral("invalid.db"));
    // 8192 'x' bytes: a file that is not a SQLite log.
    QCOMPARE(fileBytes(writeFile(invalid, QByteArray(8192, 'x'))).size(), 8192);
    QSettings().setValue(QStringLiteral("Log/filename"), invalid);
    DayLogNamesTaken taken;
    // complete() confirms every day-log name is taken, so the window cannot make a log of the day
    // either.
    QVERIFY(taken.complete());
    const QByteArray boxBefore = fileBytes(boxLog());
    auto window = makeWindow();
    QVERIFY(window);
    // With no log open, the title names no file.
    QCOMPARE(window->windowTitle(), QStringLiteral("Echovar - v3.5 "));
    ModalScript script;
    // Opening the invalid file again brings one error box, answered with Ok.
    script.then(ModalScript::file(invalid)).then(ModalScript::button(QMessageBox::Ok));
    child<QAction>(window.get(), "actionOpen")->trigger();
    QTRY_COMPARE(script.boxes.size(), 1);

    script.then(ModalScript::button(QMessageBox::Ok));
    // With no log to upload there is no question: the next box is the Warning that the upload
    // failed.
    child<QAction>(window.get(), "actionRestore")->trigger();
    QTRY_COMPARE(script.boxes.size(), 2);
    QCOMPARE(script.boxes[1].title, QStringLiteral("Log data upload failed!"));
    QCOMPARE(script.boxes[1].icon, QMessageBox::Warning);
    QVERIFY(child<QAction>(window.get(), "actionRestore")->isEnabled());
    // The box's log is left as it was.
    QCOMPARE(fileBytes(boxLog()), boxBefore);
    QVERIFY(script.unexpected.isEmpty());
}

QTEST_MAIN(tst_EchovarTransfer)
#include "tst_echovar_transfer.moc"
