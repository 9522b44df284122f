#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class FtpClient;
class QTimer;

// Fetches the server box's settings archive into a local file through an
// FtpClient (whose host the caller sets). Only one whole gzip stream is the
// archive: one the box is still writing (not there yet, fewer bytes than
// announced, no whole gzip stream) is fetched again after a pause, at most
// `attempts` times in all. The file takes its name only when whole (through
// the client's part file and part check), so a cut archive never becomes a
// backup and leaves no file behind.
//
// Servaro's server page and Marovex's backup page (as the QML type
// SettingsArchiveDownload) fetch the archive with it.
class SettingsArchiveDownload : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FtpClient *client READ client WRITE setClient NOTIFY clientChanged)
    Q_PROPERTY(int attempts READ attempts WRITE setAttempts NOTIFY attemptsChanged)
    Q_PROPERTY(int attemptDelay READ attemptDelay WRITE setAttemptDelay NOTIFY attemptDelayChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
public:
    enum Result {
        Saved, // the whole archive took the file's name
        NotReady, // no whole archive after every attempt
        FileFailed, // the local file could not be written or take its name
        NoAccess, // any other failure of the transfer (no server, login refused)
    };
    Q_ENUM(Result)

    explicit SettingsArchiveDownload(QObject *parent = nullptr);
    ~SettingsArchiveDownload() override;

    // The client must stay as long as a fetch runs; it is not owned.
    FtpClient *client() const { return m_client; }
    void setClient(FtpClient *client);
    int attempts() const { return m_attempts; }
    void setAttempts(int attempts);
    // Milliseconds between a failed attempt and the next (1000).
    int attemptDelay() const { return m_attemptDelay; }
    void setAttemptDelay(int ms);
    bool isRunning() const { return m_running; }

    // Starts fetching remotePath into fileName (a path or a file URL); false,
    // with nothing started, without a client or while a fetch runs. Deleting
    // this object ends a running fetch; its part file goes.
    Q_INVOKABLE bool start(const QString &remotePath, const QString &fileName);

    // Of the last fetch that ended.
    Result result() const { return m_result; }
    // The last failure's reason, for log lines and details.
    Q_INVOKABLE QString errorText() const { return m_errorText; }

signals:
    // Once per fetch; result is a Result.
    void finished(int result);
    void clientChanged();
    void attemptsChanged();
    void attemptDelayChanged();
    void runningChanged();

private:
    void attempt();
    void attemptEnded(bool ok);
    void notReady(const QString &why);
    void finish(Result result);

    QPointer<FtpClient> m_client;
    int m_attempts = 15;
    int m_attemptDelay = 1000;
    int m_attemptsLeft = 0;
    bool m_running = false;
    Result m_result = Saved;
    QString m_errorText;
    QString m_remotePath;
    QString m_fileName;
    QTimer *m_retry;
    // Set by the part check of an attempt whose file is no whole gzip stream.
    std::shared_ptr<std::atomic_bool> m_notWhole;
};
