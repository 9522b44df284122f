#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class BackgroundCheck;
class QLockFile;
class QNetworkAccessManager;
class QTimer;

// Moves one file at a time between a local file and a URL: FTP PUT and GET
// to the instruments' FTP service (user "ftp"), or an HTTPS GET once the URL
// is set to one. A download is written to the final name + ".part" (a
// shortened name in the same folder when that would be longer than a file
// name may be) and takes the final name only when every byte has arrived
// (and, with a part check, when the whole part file passed it). A request
// while a transfer runs fails at once through its fail signal: the running
// transfer goes on.
class FtpClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString host READ host WRITE setHost)
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    // True from the start of a transfer to its ok or fail signal: pages
    // disable what would start another one.
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
public:
    explicit FtpClient(QObject *parent = nullptr);
    ~FtpClient() override;

    QString host() const;
    void setHost(const QString &host);
    // The URL without its password.
    QUrl url() const;
    void setUrl(const QUrl &url);

    // A transfer that moves no byte this long fails (30 s).
    void setStallTimeout(int ms);
    // A transfer runs, or its file is being checked.
    bool isBusy() const;
    // The last failure's text, with no URL or password in it.
    QString errorText() const { return m_errorText; }
    // The network error of the last transfer (NoError after a success):
    // ContentNotFoundError, for one, when the remote file is not there.
    QNetworkReply::NetworkError errorCode() const { return m_error; }

    // Checks a whole download before it takes the final name: true when the
    // file at path is good, else false with the reason. A failed check fails
    // the download; the final name stays untouched and no part file is left.
    // The check runs on a thread of its own (it may read a large file); it
    // should end early once cancel is set (by abort or the client's end).
    using CancellablePartCheck
        = std::function<bool(const QString &path, QString *reason, const std::atomic_bool &cancel)>;
    using PartCheck = std::function<bool(const QString &path, QString *reason)>;
    void setPartCheck(CancellablePartCheck check) { m_partCheck = std::move(check); }
    void setPartCheck(PartCheck check);

    // Downloads hold their part file's lock (PartFileLock) from before the
    // part file is made until it has taken the final name or gone, and one
    // whose part file another download holds fails at once, leaving that
    // file alone: for a folder that other processes write and clean (the
    // firmware folder). Off by default.
    void setLockPartFile(bool on) { m_lockPartFile = on; }

    // file:// URLs become local paths; other texts are taken as paths.
    static QString localPath(const QString &name);
    // The part file of a download into fileName (a local path): fileName +
    // ".part", or, where that name would be too long, one of bounded length
    // beside it.
    static QString partFileName(const QString &fileName);
    // A URL for logs and messages: no user information.
    static QString displayUrl(const QUrl &url);
    // The name of a network error for log lines ("ContentNotFoundError").
    static QString errorName(int code);
    // Whether two paths name one file, the second perhaps not there yet: a
    // download's target and a file in use.
    static bool sameFile(const QString &a, const QString &b);

    Q_INVOKABLE void uploadFile(QString fileName, QString targetName);
    Q_INVOKABLE void downloadFile(QString sourceName, QString fileName);

public slots:
    void abort();

signals:
    void uploadOk();
    void uploadFail();
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void downloadOk();
    void downloadFail();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    // Once per download, with its first bytes, when the peer has taken the
    // request: over HTTP(S) an answer with a success status (2xx, after any
    // redirect), over FTP a transfer that has started. An error page (a 404
    // or 5xx with a body) is no such answer. Before downloadOk or downloadFail.
    void downloadAccepted();
    void busyChanged();

private slots:
    void uploadFinished();
    void uploadError(QNetworkReply::NetworkError code);
    void downloadFinished();
    void downloadError(QNetworkReply::NetworkError code);
    void downloadReadyRead();

private:
    QUrl transferUrl(const QString &remotePath) const;
    void beginTransfer(const QString &localName);
    void refuseStart(void (FtpClient::*failSignal)());
    bool refuseWhileBusy(void (FtpClient::*failSignal)());
    bool writeAvailable();
    QString fileErrorText() const;
    void startWatchdog();
    bool replaceWithPart(const QString &partName, const QString &finalName);
    void finishReply();
    void startPartCheck(const QString &partName, const QString &finalName);
    void completeDownload(const QString &partName, const QString &finalName);

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QPointer<QFile> m_file;
    QUrl m_url;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    QString m_errorText;
    qint64 m_received = 0;
    bool m_accepted = false; // downloadAccepted was sent for the download under way
    QTimer *m_watchdog;
    CancellablePartCheck m_partCheck;
    BackgroundCheck *m_check;
    QString m_checkedPart; // the part file under check
    QString m_finalName; // of the download under way
    bool m_lockPartFile = false;
    std::unique_ptr<QLockFile> m_partLock; // of the download under way
};
