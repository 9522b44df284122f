/*
 * Main window of a tool that records raw sensor messages from a discovered server into a local
 * SQLite log, replays such a log back to the server, and backs the server's own log up or restores
 * it over FTP. A heartbeat client reports the server, and trackServer then sets its address for
 * the FTP URL, the calls and the controls. While recording, the reader's thread lists messages
 * under a lock, and a timer on the GUI thread drains them into batched inserts committed by count,
 * age or a stall timer. A replay reads blocks ahead into a queue and, at each tick, sends the
 * records whose log time falls before a clock that moves one tick forward per tick. stop() ends
 * either one, commits any open batch and returns the server to normal input; most actions call it
 * first.
 */
#include "echovar.h"

#include "ftpclient.h"
#include "logdatabase.h"
#include "nanoreader.h"
#include "nanowriter.h"
#include "rawmessage.h"
#include "serverinterface.h"
#include "sqlitefile.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutexLocker>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace {

constexpr quint16 rawPort = 6152; // the server publishes "RAW" here
constexpr quint16 simPort = 6154; // ... and takes "SIM" here
constexpr int batchRows = 500; // a batch ends with the message that brings its count above this
constexpr int batchMs = 3000; // ... or with the first message that finds it this old
constexpr int tickMs = 20; // replay tick
// With refillBelow, a read happens only when 99 or fewer records are queued, so the queue holds at
// most 99 + 201 = 300 records.
constexpr int blockRows = 201; // rows read ahead at a time
constexpr int refillBelow = 100; // queued records below which the next block is read
constexpr qint64 clockRestartMs = 60000; // a record this far behind the replay clock restarts it
constexpr int shownLines = 200; // lines the debug view keeps
constexpr qint64 connectWaitMs = 2000; // a replay holds its first record this long for the connection
constexpr int takeIntervalMs = 25; // while recording, the reader's messages are taken this often

const QString dialogFilter = QStringLiteral("Veltora Raw Log File (*.db)");

// "\n<time>\tSensor <sensor>\tID <raw id>\tValue  <value>"
QString debugLine(const LogRecord &record)
{
    // The time is the fourth argument, yet %4 stands first, so each line begins with it; the value
    // and the time print with at most 6 significant digits.
    return QStringLiteral("\n%4\tSensor %1\tID %2\tValue  %3")
        .arg(record.sensorId)
        .arg(record.rawId)
        .arg(LogDatabase::storedValue(record.value), 0, 'g', 6)
        .arg(record.time, 0, 'g', 6);
}

// "<h>h <m>m <s>s" with the seconds to one decimal.
QString timeText(double t)
{
    // Values that are not finite, or too large for the qint64 conversions below, print as plain
    // seconds.
    if (!std::isfinite(t) || std::fabs(t) > 1e15)
        return QStringLiteral("%1s").arg(t, 0, 'g', 6);
    const qint64 h = qint64(std::trunc(t / 3600.0));
    const qint64 m = qint64(std::trunc((t - double(h) * 3600.0) / 60.0));
    const double s = t - double(h) * 3600.0 - double(m) * 60.0;
    // For example, t = 3725.4 gives h 1, m 2 and s 5.4: "1h 2m 5.4s". Since trunc rounds toward
    // zero, -3725.4 gives "-1h -2m -5.4s".
    return QStringLiteral("%1h %2m %3s").arg(h).arg(m).arg(s, 0, 'f', 1);
}

// A record's log time in whole milliseconds; false when it has none that
// the replay clock can count with (a foreign file may hold anything).
bool logTimeMs(const LogRecord &record, qint64 *ms)
{
    const double t = std::round(record.time * 1000.0);
    // 4e18 lies below the qint64 limit, and a NaN fails the negated test; for example, a time of
    // 12.3456 s gives 12346 ms.
    if (!(std::fabs(t) < 4e18))
        return false;
    *ms = qint64(t);
    return true;
}

// The mode as text, or JSON null (a null pointer: an invalid variant has no JSON).
QVariantMap simulationMode(const QVariant &value)
{
    return {{QStringLiteral("interface"), QStringLiteral("simulation")},
            {QStringLiteral("name"), QStringLiteral("mode")},
            {QStringLiteral("value"), value}};
}

QVariantMap dataTimeout(bool enabled)
{
    return {{QStringLiteral("enabled"), enabled}};
}

} // namespace

Echovar::Echovar(QWidget *parent)
    : Echovar(Options(), parent)
{
}

Echovar::Echovar(const Options &options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(options)
    , ui(std::make_unique<Ui_MainWindow>())
{
    ui->setupUi(this);
    // The title starts with this; openLogFile appends the open log's path to it.
    m_titleBase = QCoreApplication::applicationName() + QStringLiteral(" - v")
        + QCoreApplication::applicationVersion() + QLatin1Char(' ');

    m_logUrl.setScheme(QStringLiteral("ftp"));
    // An anonymous FTP login; the host is set only when trackServer learns the server's address.
    m_logUrl.setUserName(QStringLiteral("ftp"), QUrl::DecodedMode);
    m_logUrl.setPath(QStringLiteral("/log/raw_log.db"), QUrl::DecodedMode);

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when there is no Documents folder.
    m_defaultFolder = (!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath())
        + QLatin1Char('/');

    m_server = new ServerInterface(0, this);
    m_reader = std::make_unique<NanoReader>();
    m_reader->subscribe("RAW");
    m_writer = std::make_unique<NanoWriter>();
    m_hbClient = std::make_unique<udpHBClient>(udpHBClient::RequestWhileNoServer, m_options.discovery);
    m_transfer = new FtpClient(this);
    // The check FtpClient is given is LogDatabase's own log-file check.
    m_transfer->setPartCheck([](const QString &path, QString *reason) {
        return LogDatabase::checkLogFile(path, reason);
    });

    // This comes before openStartLog, which opens the file name read here.
    restoreWindowSettings();

    QStyle *style = this->style();
    ui->actionNew_File->setIcon(style->standardIcon(QStyle::SP_FileIcon));
    ui->actionOpen->setIcon(style->standardIcon(QStyle::SP_DirOpenIcon));
    ui->actionExit->setIcon(style->standardIcon(QStyle::SP_DialogCloseButton));
    ui->actionBackup->setIcon(style->standardIcon(QStyle::SP_DriveNetIcon));
    ui->actionRestore->setIcon(style->standardIcon(QStyle::SP_ComputerIcon));
    ui->stopButton->setIcon(style->standardIcon(QStyle::SP_MediaStop));
    ui->playButton->setIcon(style->standardIcon(QStyle::SP_MediaPlay));
    ui->recordButton->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    ui->actionNewButton->setDefaultAction(ui->actionNew_File);
    ui->actionOpenButton->setDefaultAction(ui->actionOpen);
    ui->actionBackupButton->setDefaultAction(ui->actionBackup);
    ui->actionRestoreButton->setDefaultAction(ui->actionRestore);

    // The log opens only after setupUi, since opening a log writes the count label, the slider and
    // the title.
    openStartLog();

    m_replayTimer = new QTimer(this);
    // The replay clock moves one tick per timeout, whatever time has really passed, so the replay
    // keeps log speed only while the ticks stay near 20 ms.
    m_replayTimer->setTimerType(Qt::PreciseTimer);
    m_batchTimer = new QTimer(this);
    // Started when a batch opens, with the stall time from the options; when it fires and the
    // batch is still open, the batch is committed even if no further message arrives.
    m_batchTimer->setSingleShot(true);
    m_takeTimer = new QTimer(this);
    m_takeTimer->setInterval(takeIntervalMs);
    connect(m_replayTimer, &QTimer::timeout, this, &Echovar::fetchAndSend);
    connect(m_batchTimer, &QTimer::timeout, this, [this] {
        if (m_recording && !m_failurePending && m_logDb && m_logDb->batchOpen())
            endBatch();
    });
    // The reader's thread only lists a message. While recording, the GUI
    // thread takes all that came meanwhile every few milliseconds: waking it
    // for each message would cost more than storing it. stop() takes what
    // the reader delivered before it stopped.
    connect(
        m_reader.get(), &NanoReader::message, m_takeTimer,
        [this](const QJsonObject &msg) {
            // This runs on the reader's thread (a direct connection), so m_incoming is shared
            // between the two threads and is touched only under m_incomingLock.
            const QMutexLocker locker(&m_incomingLock);
            m_incoming.append(msg);
        },
        Qt::DirectConnection);
    connect(m_takeTimer, &QTimer::timeout, this, &Echovar::takeMessages);
    connect(m_hbClient.get(), &udpHBClient::serverChanged, this, &Echovar::trackServer);
    connect(ui->actionOpen, &QAction::triggered, this, &Echovar::openFile);
    connect(ui->actionNew_File, &QAction::triggered, this, &Echovar::createFile);
    connect(ui->actionBackup, &QAction::triggered, this, &Echovar::startBackup);
    connect(ui->actionRestore, &QAction::triggered, this, &Echovar::startRestore);
    connect(ui->playButton, &QPushButton::clicked, this, &Echovar::play);
    connect(ui->recordButton, &QPushButton::clicked, this, &Echovar::record);
    connect(ui->stopButton, &QPushButton::clicked, this, &Echovar::stop);
    // Moves the slider makes in code are hidden from this by QSignalBlocker, so only the user's
    // moves jump.
    connect(ui->timeSlider, &QSlider::valueChanged, this, &Echovar::timeJump);
    // While the handle is held, flushDisplay leaves it where the user has it.
    connect(ui->timeSlider, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
    connect(ui->timeSlider, &QSlider::sliderReleased, this, [this] { m_sliderHeld = false; });
    connect(m_transfer, &FtpClient::downloadOk, this, &Echovar::downloadFinished);
    connect(m_transfer, &FtpClient::downloadFail, this, [this] {
        // transferError never gives NoError, so the finish handler that follows always sees the
        // failure.
        downloadError(transferError());
        downloadFinished();
    });
    connect(m_transfer, &FtpClient::uploadOk, this, &Echovar::uploadFinished);
    connect(m_transfer, &FtpClient::uploadFail, this, [this] {
        uploadError(transferError());
        uploadFinished();
    });
}

Echovar::~Echovar()
{
    // The reader's thread ends first; a batch still open is kept.
    m_reader.reset();
    // A batch still open at this point is committed, not lost.
    if (m_logDb)
        m_logDb->commitBatch();
    m_writer.reset();
    m_hbClient.reset();
    m_logDb.reset();
    if (!m_uploadCopy.isEmpty()) {
        // The temporary copy is removed only once the transfer that reads it is gone.
        delete m_transfer; // ends the upload
        QFile::remove(m_uploadCopy);
    }
}

QString Echovar::datedLogName(const QString &folder, const QDate &utcDate, int number)
{
    const QString date = utcDate.toString(QStringLiteral("yyyy-MM-dd"));
    // Number 1 gives raw_log-<yyyy-MM-dd>.db and number 3 gives raw_log-<yyyy-MM-dd>-3.db.
    return QDir(folder).filePath(number > 1 ? QStringLiteral("raw_log-%1-%2.db").arg(date).arg(number)
                                            : QStringLiteral("raw_log-%1.db").arg(date));
}

QDate Echovar::utcToday() const
{
    // A date function given in the options takes the place of the real UTC date.
    return m_options.utcDate ? m_options.utcDate() : QDateTime::currentDateTimeUtc().date();
}

qint64 Echovar::nowMs() const
{
    if (m_options.clock)
        return m_options.clock();
    // One static timer shared by every window, started on the first call; only differences of its
    // values are used.
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

// ---------------------------------------------------------------------------
// Log files and window settings

void Echovar::restoreWindowSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    restoreState(settings.value(QStringLiteral("windowState")).toByteArray());
    if (settings.value(QStringLiteral("maximized"), false).toBool())
        showMaximized();
    settings.endGroup();
    // Read outside the group, under the key "Log/filename".
    m_logFileName = settings.value(QStringLiteral("Log/filename")).toString();
    m_useCurrentTime = ui->currentTimeCheckBox->isChecked();
}

void Echovar::saveWindowSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    settings.endGroup();
    settings.setValue(QStringLiteral("Log/filename"), m_logFileName);
}

void Echovar::openStartLog()
{
    // The log used last opens first.
    if (openLogFile(m_logFileName))
        return;
    // The file of the day in the home folder. One that is there but does not
    // open is kept (it may be someone's data): the next free name is taken.
    const QString home = QDir::homePath();
    const QDate today = utcToday();
    // At most 99 names are tried; when none of them opens, openLogFile has already left the window
    // showing that no log is open.
    for (int n = 1; n <= 99; ++n) {
        const QString name = datedLogName(home, today, n);
        if (QFileInfo::exists(name)) {
            if (openLogFile(name))
                return;
            continue;
        }
        // The first free name is created and opened, and the search stops there whether or not
        // that worked.
        if (!LogDatabase::createLogSchema(name) || !openLogFile(name))
            qWarning() << "Echovar: no log file could be made in" << home;
        return;
    }
}

bool Echovar::openLogFile(const QString &fileName, QString *failure)
{
    // A file that does not open leaves the open log open and in use; with
    // none open, the window says so.
    const auto refuse = [&](const QString &reason) {
        if (failure)
            *failure = reason;
        if (!m_logDb || !m_logDb->isOpen())
            showNoLog();
        return false;
    };
    const QFileInfo info(fileName);
    // An empty name, such as on the first start with no saved setting, is refused before a
    // LogDatabase is built.
    if (fileName.isEmpty() || !info.exists()) {
        qDebug() << "file not found" << fileName;
        return refuse(tr("The file does not exist."));
    }
    auto log = std::make_unique<LogDatabase>(fileName);
    if (!log->isOpen()) {
        qDebug() << "file invalid" << fileName;
        QString reason;
        switch (log->openFailure()) {
        case SqliteDatabase::OpenFailure::Missing:
            reason = tr("The file does not exist.");
            break;
        case SqliteDatabase::OpenFailure::Unreadable:
            reason = tr("The file can not be read: %1.").arg(log->openError());
            break;
        case SqliteDatabase::OpenFailure::Damaged:
            reason = tr("The log database is damaged: %1.").arg(log->openError());
            break;
        // A log that is not open yet names no failure gets the same answer as a foreign file.
        case SqliteDatabase::OpenFailure::None:
        case SqliteDatabase::OpenFailure::NotADatabase:
        case SqliteDatabase::OpenFailure::WrongContent:
            reason = tr("It is not a Veltora raw log.");
            break;
        }
        log.reset();
        return refuse(reason);
    }
    // The log open until now is replaced, and so closed, only when the new one has opened.
    m_logDb = std::move(log);
    updateCount(m_logDb->rowCount());
    ui->debugEdit->clear();
    const QString path = info.absoluteFilePath();
    setWindowTitle(m_titleBase + QStringLiteral(" (") + path + QLatin1Char(')'));
    // Kept absolute; saveWindowSettings stores it for the next start.
    m_logFileName = path;
    return true;
}

void Echovar::showNoLog()
{
    m_logDb.reset();
    m_logFileName.clear();
    setWindowTitle(m_titleBase);
    updateCount(0);
    // Replaces the "0 points stored" text that updateCount has just set.
    ui->countLabel->setText(tr("No log file is open"));
}

void Echovar::showLogOpenFailure(const QString &fileName, const QString &reason)
{
    QMessageBox::warning(this, tr("Open Log File"),
                         tr("Can not open the log file\n%1\n%2").arg(QDir::toNativeSeparators(fileName), reason));
}

void Echovar::updateCount(unsigned count)
{
    m_pointCount = count;
    ui->countLabel->setText(tr("%1 points stored").arg(count));
    // A smaller range moves the handle: that is no jump of the user's.
    const QSignalBlocker blocker(ui->timeSlider);
    // The slider counts in steps of 10 records: 1234 records give a maximum of 123. timeJump and
    // flushDisplay use the same factor.
    ui->timeSlider->setMaximum(int(count / 10));
}

QString Echovar::askFileName(const QString &title, const char *stateKey, bool save, const QString &proposed)
{
    QFileDialog dialog(this, title);
    dialog.setNameFilter(dialogFilter);
    QSettings settings;
    // Each key keeps its own folder and view; backups share the "create" key with new files.
    const QString key = QStringLiteral("Dialogs/") + QLatin1String(stateKey);
    const QByteArray state = settings.value(key).toByteArray();
    // A missing or unreadable saved state falls back to the default folder.
    if (state.isEmpty() || !dialog.restoreState(state))
        dialog.setDirectory(m_defaultFolder);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("db"));
        if (!proposed.isEmpty())
            dialog.selectFile(proposed);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // An empty name tells the caller that the user cancelled; the dialog's state is saved only on
    // acceptance.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    settings.setValue(key, dialog.saveState());
    return dialog.selectedFiles().constFirst();
}

void Echovar::createFile()
{
    const QString name
        = askFileName(tr("Create Log File"), "create", true,
                      QStringLiteral("raw_log-") + utcToday().toString(QStringLiteral("yyyy-MM-dd")));
    if (name.isEmpty())
        return;
    // A name without room for the journal beside it would give a log that
    // can never be recorded into: refused before anything stops.
    if (!sqliteNameFits(name)) {
        qDebug() << "could not create file" << name << "(name too long for its journal)";
        QMessageBox::critical(this, tr("Create Log File"),
                              tr("Can not create the log file\n%1\nIts name is too long: a log's name may have at "
                                 "most %2 bytes, so that its journal fits beside it.")
                                  .arg(QDir::toNativeSeparators(name))
                                  .arg(maxSqliteNameLength));
        return;
    }
    // A recording or replay ends, and its batch is committed into the old log, before any log is
    // closed.
    stop();
    // The current log closes before another file takes its name.
    const bool current = FtpClient::sameFile(name, m_logFileName);
    const QString previous = m_logFileName;
    if (current)
        m_logDb.reset();
    if (!LogDatabase::createLogSchema(name)) {
        if (current)
            openLogFile(previous);
        QMessageBox::critical(this, tr("Create Log File"),
                              tr("Can not create the log file\n%1").arg(QDir::toNativeSeparators(name)));
        return;
    }
    QString failure;
    if (!openLogFile(name, &failure))
        showLogOpenFailure(name, failure);
}

void Echovar::openFile()
{
    const QString name = askFileName(tr("Open Log File"), "open", false, QString());
    if (name.isEmpty())
        return;
    // Ends any recording or replay before the log is changed.
    stop();
    QString failure;
    if (!openLogFile(name, &failure))
        showLogOpenFailure(name, failure);
}

void Echovar::trackServer(const QHostAddress &server)
{
    qDebug() << "Found server at:" << server.toString();
    // A null address changes nothing: the server known last stays in use.
    if (server.isNull())
        return;
    m_serverKnown = true;
    m_logUrl.setHost(server.toString(), QUrl::DecodedMode);
    ServerInterface::setServerAddress(server);
    // The reader runs only while recording; it follows the server to its new address.
    if (m_reader->isRunning()) {
        m_reader->stopReading();
        m_reader->startReading(server.toString(), rawPort);
    }
    // Asked again each time a server is found, because the Playback button depends on it.
    m_playbackSupported = ServerInterface::getSupportedFeatures().contains(QStringLiteral("data-playback"));

    // A recording or a replay keeps its controls; a replay goes on to the new
    // server, which is switched to simulated input as at the replay's start.
    if (!m_recording && replayOpen()) {
        m_writer->closeEndpoint();
        m_writer->connectToHost(server.toString(), simPort);
        // Delayed and guarded like play()'s own call, so a replay that has ended meanwhile is not
        // switched back to simulated input.
        callLater(
            0, [this] { return replayOpen(); }, "writeInputConfig", simulationMode(QStringLiteral("network")));
    } else if (!m_recording) {
        ui->playButton->setEnabled(m_playbackSupported);
        ui->recordButton->setEnabled(true);
        ui->timeSlider->setEnabled(false);
    }
    setTransferActionsEnabled();
}

void Echovar::aboutToQuit()
{
    qDebug() << "Echovar closing.";
    stop();
    saveWindowSettings();
}

// ---------------------------------------------------------------------------
// Recording

void Echovar::record()
{
    qDebug() << "record clicked";
    // Ignored while recording or replaying, and until a server is known.
    if (m_recording || replayOpen() || !m_serverKnown)
        return;
    if (!m_logDb || !m_logDb->isOpen()) {
        QMessageBox::warning(this, tr("Recording"),
                             tr("There is no log file to record into.\nCreate or open a log file first."));
        return;
    }
    if (m_pointCount != 0
        && QMessageBox::question(this, tr("Recording"),
                                 tr("This file already contains data.\nContinue writing new logs into it?"),
                                 QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;

    ui->playButton->setEnabled(false);
    ui->recordButton->setEnabled(false);
    ui->timeSlider->setEnabled(false);
    ui->stopButton->setEnabled(true);
    // -1, like 0, makes the next message open a new batch.
    m_batchCount = -1;
    m_batchRows = 0;
    m_displayClock = nowMs();
    m_pendingLines.clear();
    m_recording = true;
    // A failure left from an earlier recording would otherwise drop every message.
    m_failurePending = false;
    m_reader->startReading(ServerInterface::serverAddress().toString(), rawPort);
    m_takeTimer->start();
}

void Echovar::takeMessages()
{
    QVector<QJsonObject> messages;
    {
        const QMutexLocker locker(&m_incomingLock);
        // The lock is held only for the swap; the database writes happen without it, so the
        // reader's thread never waits on them.
        messages.swap(m_incoming);
    }
    for (const QJsonObject &msg : qAsConst(messages))
        handleRawData(msg);
}

void Echovar::handleRawData(const QJsonObject &msg)
{
    // After a stop (or a failed write) nothing more is stored.
    if (!m_recording || m_failurePending)
        return;
    LogRecord record;
    if (RawMessage::read(msg, &record) != RawMessage::Fault::None) {
        qDebug() << "invalid raw data message";
        return;
    }
    if (!m_logDb || !m_logDb->isOpen()) {
        recordingFailed(tr("The log file is closed."));
        return;
    }
    // The count is -1 after record() and 0 after endBatch, so either way this message opens a new
    // batch.
    if (m_batchCount <= 0) {
        if (!m_logDb->beginBatch()) {
            recordingFailed(tr("The log file is locked or can not be written."));
            return;
        }
        m_rateClock = nowMs();
        // The stall deadline is counted from the batch's first row and is not restarted by later
        // rows.
        m_batchTimer->start(m_options.stallMs);
    }
    if (!m_logDb->insertRecord(record)) {
        recordingFailed(tr("A value could not be stored (disk full or file locked)."));
        return;
    }
    ++m_pointCount;
    ++m_batchRows;
    ++m_batchCount;
    // A batch closes at its 501st row (count above 500) or once it has been open for 3000 ms or
    // more. After a failed commit, this message gets no debug line.
    if ((m_batchCount > batchRows || nowMs() - m_rateClock > batchMs - 1) && !endBatch())
        return;
    addDebugLine(record);
    // The display is refreshed at most about every 100 ms.
    if (nowMs() - m_displayClock > 99)
        flushDisplay(record.time, false);
}

bool Echovar::endBatch()
{
    const qint64 elapsed = nowMs() - m_rateClock;
    qDebug() << "commit after" << elapsed << "ms and count" << m_batchCount;
    m_batchTimer->stop();
    if (!m_logDb->commitBatch()) {
        recordingFailed(tr("The last values could not be stored (disk full or file locked)."));
        return false;
    }
    // The committed rows are no longer subtracted from the count if a later failure occurs.
    m_batchRows = 0;
    // A batch that ends within its first millisecond counts as one.
    ui->recLabel->setText(tr("%1 points / sec").arg(qint64(m_batchCount) * 1000 / qMax<qint64>(elapsed, 1)));
    m_batchCount = 0;
    return true;
}

void Echovar::recordingFailed(const QString &reason)
{
    // Only the first failure of a recording acts; later ones return until the deferred handler has
    // run.
    if (m_failurePending)
        return;
    qWarning().noquote() << "Echovar: recording stopped:" << reason;
    m_failurePending = true;
    m_batchTimer->stop();
    if (m_logDb)
        m_logDb->rollbackBatch();
    // The rows of the batch are gone (a failed commit is rolled back).
    m_pointCount -= quint32(m_batchRows);
    m_batchRows = 0;
    m_batchCount = 0;
    // Out of the message handler: stop() takes the reader's last messages.
    QTimer::singleShot(0, this, [this, reason] {
        if (m_recording)
            stop();
        // Cleared only after stop(), so the messages that stop() takes are still dropped.
        m_failurePending = false;
        // Counted again; a file still locked keeps the count kept here.
        bool counted = false;
        const quint32 rows = m_logDb ? m_logDb->rowCount(&counted) : 0;
        updateCount(counted ? rows : m_pointCount);
        QMessageBox::critical(this, tr("Recording"),
                              tr("The recording has stopped: the log file can not be written.\n%1").arg(reason));
    });
}

void Echovar::addDebugLine(const LogRecord &record)
{
    // Lines the view would drop at once are never written.
    m_pendingLines.push_back(record);
    // Only the newest 200 records are held, which is all the view could show.
    if (m_pendingLines.size() > size_t(shownLines))
        m_pendingLines.pop_front();
}

void Echovar::showDebugLines()
{
    if (m_pendingLines.empty())
        return;
    QString text;
    for (const LogRecord &record : m_pendingLines)
        text += debugLine(record);
    const int added = int(m_pendingLines.size());
    m_pendingLines.clear();

    // The lines that make room go first, taken by position: the view's own
    // trimming lays out every line it removes.
    QTextDocument *document = ui->debugEdit->document();
    // An empty document still has one block; it is counted as 0 lines.
    const int kept = document->isEmpty() ? 0 : document->blockCount();
    const int excess = kept + added - shownLines;
    // For example, with 150 lines shown and 80 added, excess is 30 and blocks 0 to 29 go. When
    // excess is at least the lines shown, the view is cleared, and at most 200 lines are then
    // added.
    if (excess >= kept) {
        ui->debugEdit->clear();
    } else if (excess > 0) {
        QTextCursor cursor(document);
        cursor.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // One addition, without the first line break.
    ui->debugEdit->appendPlainText(text.mid(1));
}

void Echovar::flushDisplay(double time, bool replay)
{
    m_displayClock = nowMs();
    showDebugLines();
    if (!replay)
        updateCount(m_pointCount);
    ui->timeEdit->setText(timeText(time));
    if (replay && !m_sliderHeld) {
        const QSignalBlocker blocker(ui->timeSlider);
        // The records read minus those still queued: the position of the next record to send.
        const quint64 position = m_readPos - quint64(m_replayQueue.size());
        // For example, 3000 records read with 250 still queued give 2750, which becomes 275 and is
        // held at the slider's maximum.
        ui->timeSlider->setValue(int(qMin<quint64>(position / 10, quint64(ui->timeSlider->maximum()))));
    }
}

// ---------------------------------------------------------------------------
// Replay

bool Echovar::replayOpen() const
{
    // An open writer with a stopped timer is a paused replay.
    return m_writer->isOpen() || m_replayTimer->isActive();
}

bool Echovar::replayPlaying() const
{
    return m_replayTimer->isActive();
}

void Echovar::callServerNow(const char *method, const QVariantMap &params)
{
    // Never the HTTP connector's local default.
    if (m_serverKnown)
        ServerInterface::callServer(method, params);
}

void Echovar::callLater(int ms, std::function<bool()> stillWanted, const char *method, const QVariantMap &params)
{
    // A call asked for by a state that has passed meanwhile (a replay that
    // ended at its first tick, a pause resumed) would undo what came later.
    QTimer::singleShot(ms, this, [this, stillWanted = std::move(stillWanted), method, params] {
        if (stillWanted())
            callServerNow(method, params);
    });
}

void Echovar::play()
{
    // Read at each press; while a replay is open the checkbox is disabled, so its value does not
    // change.
    m_useCurrentTime = ui->currentTimeCheckBox->isChecked();
    qDebug() << "play clicked, using current time?" << m_useCurrentTime;
    if (!m_serverKnown || m_recording)
        return;

    // An open writer means a replay already exists, so the button pauses or resumes it.
    if (m_writer->isOpen()) {
        if (!m_replayTimer->isActive()) {
            m_replayTimer->start(tickMs);
            ui->playButton->setText(tr("Pause"));
            // Resuming turns the server's data timeout on only after resumeTimeoutMs, and only if
            // the replay is still playing then; pausing turns it off at once.
            callLater(
                m_options.resumeTimeoutMs, [this] { return replayPlaying(); }, "setDataTimeout", dataTimeout(true));
        } else {
            callLater(
                0, [this] { return replayOpen() && !replayPlaying(); }, "setDataTimeout", dataTimeout(false));
            m_replayTimer->stop();
            ui->playButton->setText(tr("Resume"));
        }
        return;
    }
    if (!m_logDb || !m_logDb->isOpen()) {
        QMessageBox::warning(this, tr("Playback"),
                             tr("There is no log file to replay.\nCreate or open a log file first."));
        return;
    }

    ui->playButton->setText(tr("Pause"));
    ui->recordButton->setEnabled(false);
    ui->currentTimeCheckBox->setEnabled(false);
    ui->stopButton->setEnabled(true);
    ui->timeSlider->setEnabled(true);
    // Queued rather than called now, and dropped if the replay has ended by the time it runs.
    callLater(
        0, [this] { return replayOpen(); }, "writeInputConfig", simulationMode(QStringLiteral("network")));
    m_writer->connectToHost(ServerInterface::serverAddress().toString(), simPort);
    m_batchCount = -1;
    m_displayClock = nowMs();
    m_pendingLines.clear();
    m_readPos = 0;
    m_lastRowId = 0;
    // The first block is read by position; later blocks follow the last row id read, as a jump
    // also does after its first block.
    m_readByPosition = true;
    m_replayClock = 0;
    m_replayQueue.clear();
    m_connectWait.start();
    m_replayTimer->start(tickMs);
    // The first tick runs at once instead of 20 ms later.
    fetchAndSend();
}

void Echovar::fetchAndSend()
{
    const qint64 interval = tickMs;
    if (m_replayQueue.size() < refillBelow) {
        qint64 last = 0;
        QList<LogRecord> rows;
        if (m_logDb) {
            // last receives the row id of the last row read, from which the next block goes on.
            rows = m_readByPosition ? m_logDb->readRowsAt(m_readPos, blockRows, &last)
                                    : m_logDb->readRowsAfter(m_lastRowId, blockRows, &last);
        }
        if (!rows.isEmpty()) {
            m_replayQueue.append(rows);
            m_readPos += quint64(rows.size());
            m_lastRowId = last;
            m_readByPosition = false;
        } else if (m_replayQueue.isEmpty()) {
            qDebug() << "Reached end of recorded data";
            stop();
            return;
        }
    }

    // What goes out before the connection to the server is up reaches
    // nobody: the clock starts with it (or when it does not come).
    if (m_replayClock == 0 && !m_writer->isConnected() && m_connectWait.elapsed() < connectWaitMs)
        return;

    while (!m_replayQueue.isEmpty()) {
        qint64 t = 0;
        if (!logTimeMs(m_replayQueue.constFirst(), &t)) {
            qDebug() << "Echovar: a record without a usable time is skipped:" << m_replayQueue.constFirst().time;
            m_replayQueue.removeFirst();
            continue;
        }
        // The clock starts just past the first record's time, and starts again when a record lies
        // more than 60 s behind it, as after a jump back. For example, a first record at 5000 ms
        // sets the clock to 5020, every record before 5020 goes out, and the clock then moves to
        // 5040. A record far ahead is not restarted for: a gap in the log is waited out tick by
        // tick.
        if (m_replayClock == 0 || t + clockRestartMs < m_replayClock)
            m_replayClock = t + interval;
        if (t >= m_replayClock)
            break;
        sendLogRecord(m_replayQueue.takeFirst());
    }
    // One tick of log time per timer tick keeps log speed.
    m_replayClock += interval;
}

void Echovar::sendLogRecord(const LogRecord &record)
{
    QVariant value = record.value;
    // With the box checked, raw id 0 takes the current day number since the epoch (UTC) and raw id
    // 1 the seconds since that day began. For example, now = 90,061,500 ms gives day 1 and 3661.5
    // s.
    if (m_useCurrentTime && (record.rawId == 0 || record.rawId == 1)) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 day = now / 86400000;
        if (record.rawId == 0)
            value = int(day);
        else
            value = double(now - day * 86400000) / 1000.0;
    }
    m_writer->sendSimData(record.sensorId, record.rawId, value);
    addDebugLine(record);

    const qint64 now = nowMs();
    // The rate window starts again after each shown rate, and at the first record after play().
    if (m_batchCount <= 0)
        m_rateClock = now;
    ++m_batchCount;
    const qint64 elapsed = now - m_rateClock;
    // The rate is shown about every 2 s: 1000 records in 2000 ms show 500 points / sec.
    if (elapsed > 1999) {
        ui->playLabel->setText(tr("%1 points / sec").arg(qint64(m_batchCount) * 1000 / elapsed));
        m_batchCount = 0;
    }
    if (now - m_displayClock > 99)
        flushDisplay(record.time, true);
}

void Echovar::timeJump(int sample)
{
    qDebug() << "jump to sample" << qint64(sample) * 10;
    // Without a server there is no replay to move: only the handle moves.
    if (!m_serverKnown || m_recording)
        return;
    // Slider step 10 is record 100; a negative value is held at 0.
    m_readPos = quint64(qMax(sample, 0)) * 10;
    m_readByPosition = true;
    m_replayClock = 0;
    m_replayQueue.clear();
    // A paused replay resumes from the new position.
    if (!m_replayTimer->isActive())
        play();
    QTimer::singleShot(0, this, [this] {
        if (!replayOpen())
            return;
        // Sent after this returns, and only if the replay is still open by then.
        callServerNow("resetDataInput", {});
        callServerNow("resetDataOutput", {});
    });
}

void Echovar::stop()
{
    qDebug() << "stop clicked";
    // Both are taken before the calls below clear the states they depend on.
    const bool wasReplay = replayOpen();
    const bool wasRecording = m_recording;
    m_reader->stopReading();
    // What the reader delivered before it stopped is stored; nothing after.
    m_takeTimer->stop();
    takeMessages();
    m_recording = false;
    m_batchTimer->stop();
    m_writer->closeEndpoint();
    m_replayTimer->stop();

    // Sent at every stop with a server known, after a recording too; a null mode leaves simulated
    // input.
    callServerNow("writeInputConfig", simulationMode(QVariant::fromValue(nullptr)));
    if (wasReplay) {
        callServerNow("resetDataInput", {});
        callServerNow("resetDataOutput", {});
        // A replay ends with the data timeout on again, whether it was paused or not.
        callServerNow("setDataTimeout", dataTimeout(true));
    }

    if (m_logDb && m_logDb->batchOpen()) {
        qDebug() << "commit after" << nowMs() - m_rateClock << "ms and count" << m_batchCount;
        // A failed commit goes through recordingFailed, which rolls the batch back and reports it
        // later.
        if (m_logDb->commitBatch())
            m_batchRows = 0;
        else
            recordingFailed(tr("The last values could not be stored (disk full or file locked)."));
    }
    // The last lines show, and the whole count of a recording.
    showDebugLines();
    if (wasRecording)
        updateCount(m_pointCount);
    setIdleControls();
}

void Echovar::setIdleControls()
{
    ui->timeEdit->setText(tr("Time"));
    ui->playButton->setEnabled(m_serverKnown && m_playbackSupported);
    ui->playButton->setText(tr("Playback"));
    ui->recordButton->setEnabled(m_serverKnown);
    ui->stopButton->setEnabled(false);
    ui->timeSlider->setEnabled(false);
    ui->currentTimeCheckBox->setEnabled(true);
    ui->playLabel->clear();
    ui->recLabel->clear();
}

// ---------------------------------------------------------------------------
// Backup and restore of the server's raw log

void Echovar::setTransferActionsEnabled()
{
    // Both actions stay off while a transfer runs; transferEnded turns them on again.
    const bool enabled = m_serverKnown && !m_transfer->isBusy();
    ui->actionBackup->setEnabled(enabled);
    ui->actionRestore->setEnabled(enabled);
}

QNetworkReply::NetworkError Echovar::transferError() const
{
    // Even a failure that gave no code counts as an error, so the finish handler never takes it
    // for success.
    return m_transfer->errorCode() != QNetworkReply::NoError ? m_transfer->errorCode()
                                                             : QNetworkReply::UnknownContentError;
}

void Echovar::transferEnded()
{
    m_downloadName.clear();
    // A copy made for an upload is removed once the upload has ended.
    if (!m_uploadCopy.isEmpty())
        QFile::remove(m_uploadCopy);
    m_uploadCopy.clear();
    setTransferActionsEnabled();
}

void Echovar::startBackup()
{
    if (m_transfer->isBusy())
        return;
    // Shares its folder and view with "Create Log File".
    const QString name = askFileName(tr("Download Log File"), "create", true, QString());
    if (name.isEmpty())
        return;
    // A recording's batch is committed into the current log before the download starts.
    stop();
    ui->actionBackup->setEnabled(false);
    ui->actionRestore->setEnabled(false);
    startDownload(name);
}

void Echovar::startDownload(const QString &fileName)
{
    m_lastError = 0;
    // Kept absolute, since openLogFile later opens it by this name.
    m_downloadName = QFileInfo(fileName).absoluteFilePath();
    // The current log closes before the download may take its name.
    if (FtpClient::sameFile(fileName, m_logFileName))
        m_logDb.reset();
    // The host is the one from the last trackServer.
    m_transfer->setHost(m_logUrl.host());
    m_transfer->downloadFile(m_logUrl.path(), m_downloadName);
}

void Echovar::downloadError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return;
    qDebug().noquote() << "download error:" << FtpClient::errorName(error);
    // Kept for the finish handler, which chooses its message by this value.
    m_lastError = error;
}

void Echovar::downloadFinished()
{
    qDebug() << "download finished";
    // Copied because transferEnded clears the member.
    const QString finalName = m_downloadName;
    if (m_lastError != 0) {
        // The file of that name is as it was: the log closed for it opens
        // again, unless another was opened meanwhile.
        if (!m_logDb && !m_logFileName.isEmpty())
            openLogFile(m_logFileName);
        // A missing file on the server means it has no log yet: a warning, not an error.
        if (m_lastError == QNetworkReply::ContentNotFoundError) {
            QMessageBox::warning(this, tr("Log data download failed!"),
                                 tr("Can not download from system.\nThe system does not have any log data yet."));
        } else {
            QMessageBox::critical(this, tr("Log data download failed!"),
                                  tr("Can not download from system.\nTry again when a server is available.")
                                      + QStringLiteral("\n\n") + m_transfer->errorText());
        }
    } else {
        QMessageBox::information(this, tr("Log data download complete!"),
                                 tr("Download from system complete.\nOpening the file now."));
        // A recording or replay started meanwhile ends before its log goes.
        stop();
        QString failure;
        if (!openLogFile(finalName, &failure))
            showLogOpenFailure(finalName, failure);
    }
    // Ends the transfer whichever way it went.
    transferEnded();
}

void Echovar::startRestore()
{
    if (m_transfer->isBusy())
        return;
    if (m_logFileName.isEmpty() || !m_logDb || !m_logDb->isOpen()) {
        QMessageBox::warning(this, tr("Log data upload failed!"),
                             tr("There is no log file to upload.\nCreate or open a log file first."));
        return;
    }
    const QString fileName = m_logFileName;
    QString reason;
    // The file is checked before the user is asked.
    if (!LogDatabase::checkLogFile(fileName, &reason)) {
        QMessageBox::warning(this, tr("Log data upload failed!"),
                             tr("Can not read the log file\n%1\n%2").arg(QDir::toNativeSeparators(fileName), reason));
        return;
    }
    // A recording or replay goes on while the user decides; only Yes ends it.
    // A recording's count is kept as it goes; the file grows until then.
    const bool recording = m_recording;
    if (!recording)
        updateCount(m_logDb->rowCount());
    QString text = tr("Replace the log data of the system with\n%1\n(%2 points)?")
                       .arg(QDir::toNativeSeparators(fileName))
                       .arg(m_pointCount);
    if (recording)
        text += tr("\n\nYes stops the recording and uploads the file with every point recorded until then.");
    else if (replayOpen())
        text += tr("\n\nYes stops the replay.");
    QMessageBox question(QMessageBox::Question, tr("Restore Config"), text, QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so a stray Enter replaces nothing.
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    // The file no longer grows before its copy is taken.
    stop();
    ui->actionBackup->setEnabled(false);
    ui->actionRestore->setEnabled(false);
    startUpload(fileName);
}

void Echovar::startUpload(const QString &fileName)
{
    m_lastError = 0;
    // A copy goes: a recording started meanwhile must not change what is read.
    QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("echovar-upload-XXXXXX.db")));
    // The copy has to outlive this object; transferEnded or the destructor removes it.
    copy.setAutoRemove(false);
    QFile source(fileName);
    bool copied = copy.open() && source.open(QIODevice::ReadOnly);
    while (copied && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        // Read in 1 MiB chunks; an empty chunk before the end counts as a read failure.
        copied = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    copied = copied && copy.flush();
    // The name is taken before close so that the copy can be found and removed.
    m_uploadCopy = copy.fileName();
    copy.close();
    if (!copied) {
        QFile::remove(m_uploadCopy);
        m_uploadCopy.clear();
        QMessageBox::critical(this, tr("Log data upload failed!"),
                              tr("Can not read the log file\n%1").arg(QDir::toNativeSeparators(fileName)));
        setTransferActionsEnabled();
        return;
    }
    m_transfer->setHost(m_logUrl.host());
    m_transfer->uploadFile(m_uploadCopy, m_logUrl.path());
}

void Echovar::uploadError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return;
    qDebug().noquote() << "upload error:" << FtpClient::errorName(error);
    m_lastError = error;
}

void Echovar::uploadFinished()
{
    // Either message ends in transferEnded, which removes the copy and turns the actions back on.
    if (m_lastError != 0) {
        QMessageBox::critical(this, tr("Log data upload failed!"),
                              tr("Can not upload to log data.\nTry again when a server is available.")
                                  + QStringLiteral("\n\n") + m_transfer->errorText());
    } else {
        QMessageBox::information(this, tr("Log data upload complete!"),
                                 tr("Log data is now available for simulation.\nYou can enable playback in Marovex."));
    }
    transferEnded();
}
