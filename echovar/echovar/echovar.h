#pragma once

#include "logrecord.h"
#include "udphbclient.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QMutex>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>

class FtpClient;
class LogDatabase;
class NanoReader;
class NanoWriter;
class QTimer;
class ServerInterface;
class Ui_MainWindow;

// Echovar's one window: records the server box's raw sensor stream into a
// local raw log, replays a log into the server as simulated input, and moves
// the server's own raw log ("/log/raw_log.db" over FTP) to and from the PC.
//
// Recording: the bus reader's messages, taken over from its thread every
// 25 ms, are appended in batches of one transaction (some 500 rows or 3 s).
// Replay: the log is read ahead in blocks of 201 rows in ROWID order; a 20 ms
// tick sends every record whose log time lies before the replay clock, which
// moves one tick per tick.
// Nothing is asked of the server before discovery has found one.
class Echovar : public QMainWindow
{
    Q_OBJECT
public:
    // The network's and the program's times; tests bind a loopback address,
    // shorten the times honestly and move the clock by hand.
    struct Options
    {
        udpHBClient::Settings discovery;
        int stallMs = 3000; // an open batch is committed this long after it began, messages or not
        int resumeTimeoutMs = 2000; // "setDataTimeout" true after a resume
        // Milliseconds on a monotonic clock for the display and rate clocks;
        // empty: the system's.
        std::function<qint64()> clock;
        // The UTC date that names the log of the day; empty: the system's.
        std::function<QDate()> utcDate;
    };

    explicit Echovar(QWidget *parent = nullptr);
    explicit Echovar(const Options &options, QWidget *parent = nullptr);
    ~Echovar() override;

    // The log file of the day in a folder: "raw_log-<UTC date>.db", or from
    // the second on "raw_log-<UTC date>-<number>.db".
    static QString datedLogName(const QString &folder, const QDate &utcDate, int number = 1);

public slots:
    void aboutToQuit();
    void play();
    void record();
    void stop();

private slots:
    void createFile();
    void openFile();
    void updateCount(unsigned count);
    void timeJump(int sample);
    void fetchAndSend();
    void startBackup();
    void uploadFinished();
    void uploadError(QNetworkReply::NetworkError error);
    void startRestore();
    void downloadFinished();
    void downloadError(QNetworkReply::NetworkError error);
    void trackServer(const QHostAddress &server);
    void handleRawData(const QJsonObject &msg);

private:
    // True when fileName is now the open log. Otherwise the log that was
    // open stays open (with none, the window shows that none is), and
    // failure says why for the user.
    bool openLogFile(const QString &fileName, QString *failure = nullptr);
    void showNoLog();
    void openStartLog();
    void restoreWindowSettings();
    void saveWindowSettings();
    // The "Create Log File", "Download Log File" and "Open Log File" dialogs:
    // the chosen file, or empty when cancelled.
    QString askFileName(const QString &title, const char *stateKey, bool save, const QString &proposed);
    void showLogOpenFailure(const QString &fileName, const QString &reason);

    // Recording.
    void takeMessages();
    bool endBatch();
    void recordingFailed(const QString &reason);
    // Replay.
    void sendLogRecord(const LogRecord &record);
    void addDebugLine(const LogRecord &record);
    void showDebugLines();
    void flushDisplay(double time, bool replay);
    bool replayOpen() const;
    bool replayPlaying() const;
    void setIdleControls();
    void callLater(int ms, std::function<bool()> stillWanted, const char *method, const QVariantMap &params);
    void callServerNow(const char *method, const QVariantMap &params);

    // Transfers.
    void startDownload(const QString &fileName);
    void startUpload(const QString &fileName);
    void setTransferActionsEnabled();
    QNetworkReply::NetworkError transferError() const;
    void transferEnded();

    qint64 nowMs() const;
    QDate utcToday() const;

    const Options m_options;
    std::unique_ptr<Ui_MainWindow> ui;
    std::unique_ptr<LogDatabase> m_logDb;
    ServerInterface *m_server;
    std::unique_ptr<NanoReader> m_reader;
    std::unique_ptr<NanoWriter> m_writer;
    std::unique_ptr<udpHBClient> m_hbClient;
    FtpClient *m_transfer; // carries both transfers, one at a time
    QTimer *m_replayTimer;
    QTimer *m_batchTimer; // ends a batch that messages no longer end
    QTimer *m_takeTimer; // takes the reader's messages while recording
    // The reader's messages not yet taken, in order.
    QMutex m_incomingLock;
    QVector<QJsonObject> m_incoming;
    QUrl m_logUrl; // the server's raw log; no password (the transfer holds it)
    int m_lastError = 0;
    QString m_downloadName; // where the download goes
    QString m_uploadCopy; // what the upload reads: a copy of the log
    QString m_defaultFolder;
    QString m_titleBase;
    QString m_logFileName;
    qint64 m_displayClock = 0;
    qint64 m_rateClock = 0;
    bool m_serverKnown = false;
    bool m_playbackSupported = false;
    bool m_recording = false;
    bool m_failurePending = false;
    bool m_useCurrentTime = false;
    bool m_sliderHeld = false;
    int m_batchCount = 0;
    int m_batchRows = 0; // rows in the open batch, counted in m_pointCount
    quint32 m_pointCount = 0;
    quint64 m_readPos = 0; // position (row number from 0) of the next block to read
    qint64 m_lastRowId = 0; // ROWID of the last row read
    bool m_readByPosition = true; // at the start and after a jump
    qint64 m_replayClock = 0;
    QElapsedTimer m_connectWait; // since the replay started (its connection is awaited)
    QList<LogRecord> m_replayQueue;
    // The records whose debug lines are not shown yet; the view keeps its
    // last lines only, so only as many are kept.
    std::deque<LogRecord> m_pendingLines;
};
