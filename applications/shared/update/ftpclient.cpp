/*
 * Transfers one file at a time through QNetworkAccessManager, by default over FTP with the user,
 * password, port and host held in m_url. An upload sends an open file. A download writes to a
 * ".part" sibling, which may be locked, then runs an optional part check through BackgroundCheck,
 * and finally gives the part file its final name. m_error and m_errorText keep the first failure
 * of each transfer. Every transfer that starts ends by emitting busyChanged, then its Ok or Fail
 * signal, while a refused request only gets a queued Fail. A single-shot watchdog aborts a
 * transfer that moves no data for the stall time.
 */
#include "ftpclient.h"

#include "backgroundcheck.h"
#include "partfilelock.h"
#include "serverports.h"
#include "siblingname.h"
#include "updatesettings.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int defaultStallMs = 30000;

// Error texts of the network layer quote the URL, user information included.
QString withoutUrls(QString text)
{
    static const QRegularExpression urlPattern(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S+"));
    QString result;
    int from = 0;
    auto match = urlPattern.globalMatch(text);
    while (match.hasNext()) {
        const QRegularExpressionMatch m = match.next();
        result += text.mid(from, m.capturedStart() - from);
        result += FtpClient::displayUrl(QUrl(m.captured()));
        from = m.capturedEnd();
    }
    // Adds the text that follows the last match.
    result += text.mid(from);
    return result;
}

bool isHttp(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

FtpClient::FtpClient(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_watchdog(new QTimer(this))
    , m_check(new BackgroundCheck(this))
{
    m_url.setScheme(QStringLiteral("ftp"));
    m_url.setUserName(QStringLiteral("ftp"), QUrl::DecodedMode);
    m_url.setPassword(UpdateSettings::ftpPassword(), QUrl::DecodedMode);
    const quint16 port = ServerPorts::ftpPort();
    if (port != ServerPorts::defaultFtpPort)
        m_url.setPort(port);
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(defaultStallMs);
    connect(m_watchdog, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        qDebug() << "FTP transfer stalled: no data for" << m_watchdog->interval() << "ms";
        // Only the first error is kept, so the OperationCanceledError that the abort produces does
        // not replace TimeoutError.
        if (m_error == QNetworkReply::NoError) {
            m_error = QNetworkReply::TimeoutError;
            m_errorText = QStringLiteral("No data moved for %1 ms").arg(m_watchdog->interval());
        }
        m_reply->abort();
    });
}

FtpClient::~FtpClient()
{
    // A running check means the part file still exists. Deleting the check cancels it and waits
    // for it before the file is removed.
    if (m_check->isRunning()) {
        // The file under check is a part file: it goes with the client.
        m_check->disconnect(this);
        delete m_check;
        QFile::remove(m_checkedPart);
    }
    if (!m_reply)
        return;
    // Only a download's local file is removed, because an upload's file is the caller's source.
    const bool download = m_reply->operation() == QNetworkAccessManager::GetOperation;
    // Disconnected so that the abort does not call this object's handlers during destruction.
    m_reply->disconnect(this);
    m_reply->abort();
    delete m_reply.data();
    if (m_file) {
        const QString name = m_file->fileName();
        delete m_file.data();
        if (download)
            QFile::remove(name);
    }
}

QString FtpClient::host() const
{
    return m_url.host(QUrl::FullyDecoded);
}

void FtpClient::setHost(const QString &host)
{
    // An empty host is ignored and the previous host is kept.
    if (host.isEmpty())
        return;
    m_url.setHost(host, QUrl::DecodedMode);
}

QUrl FtpClient::url() const
{
    // The password is stripped before the URL is handed out.
    return m_url.adjusted(QUrl::RemovePassword);
}

void FtpClient::setUrl(const QUrl &url)
{
    m_url = url;
}

void FtpClient::setPartCheck(PartCheck check)
{
    if (!check) {
        m_partCheck = nullptr;
        return;
    }
    // The plain check ignores the cancel flag. An abort still ends the check as canceled, but only
    // after the check has run to its end.
    m_partCheck = [check](const QString &path, QString *reason, const std::atomic_bool &) {
        return check(path, reason);
    };
}

void FtpClient::setStallTimeout(int ms)
{
    m_watchdog->setInterval(ms);
}

QString FtpClient::localPath(const QString &name)
{
    // Only a file: URL that names a local file is converted; any other name is returned unchanged.
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(name);
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return name;
}

QString FtpClient::displayUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo).toString();
}

QString FtpClient::errorName(int code)
{
    // Gives the enum key, such as "TimeoutError", or the number when the code has no key.
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return name ? QString::fromLatin1(name) : QString::number(code);
}

bool FtpClient::sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a), second(b);
    // When both files exist, canonical paths resolve links; otherwise the cleaned absolute paths
    // are compared. An empty name never matches.
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

QString FtpClient::partFileName(const QString &fileName)
{
    return siblingName(fileName, QString(), QStringLiteral(".part"));
}

QUrl FtpClient::transferUrl(const QString &remotePath) const
{
    QUrl url = m_url;
    // The remote path is made absolute, as in FileLoader.
    url.setPath(remotePath.startsWith(QLatin1Char('/')) ? remotePath : QLatin1Char('/') + remotePath,
                QUrl::DecodedMode);
    return url;
}

void FtpClient::startWatchdog()
{
    m_watchdog->start();
}

void FtpClient::beginTransfer(const QString &localName)
{
    // Resets all per-transfer state; every transfer start calls this first.
    m_error = QNetworkReply::NoError;
    m_errorText.clear();
    m_received = 0;
    m_accepted = false;
    m_file = new QFile(localName);
}

void FtpClient::refuseStart(void (FtpClient::*failSignal)())
{
    // No reply is made, so isBusy() stays false; only the local file and the lock are released.
    m_error = QNetworkReply::UnknownContentError;
    delete m_file.data();
    m_partLock.reset();
    // After the call has returned, so that a caller connected afterwards hears it too.
    QMetaObject::invokeMethod(this, failSignal, Qt::QueuedConnection);
}

bool FtpClient::refuseWhileBusy(void (FtpClient::*failSignal)())
{
    if (!isBusy())
        return false;
    // The running transfer keeps its own error code and text.
    const QString reason = QStringLiteral("another transfer is running");
    if (m_error == QNetworkReply::NoError)
        m_errorText = reason;
    qWarning().noquote() << "FtpClient: request refused:" << reason;
    // Queued, so the caller hears the failure after its call has returned.
    QMetaObject::invokeMethod(this, failSignal, Qt::QueuedConnection);
    return true;
}

void FtpClient::uploadFile(QString fileName, QString targetName)
{
    if (refuseWhileBusy(&FtpClient::uploadFail))
        return;
    const QString local = localPath(fileName);
    qDebug() << "Sending file:" << local << "to:" << targetName;
    beginTransfer(local);
    if (!m_file->open(QIODevice::ReadOnly)) {
        m_errorText = m_file->errorString();
        qDebug() << "Open error = " + m_errorText;
        refuseStart(&FtpClient::uploadFail);
        return;
    }
    const QUrl url = transferUrl(targetName);
    if (!url.isValid() || url.host().isEmpty()) {
        m_errorText = QStringLiteral("No valid host to send to");
        qDebug() << "FTP upload error:" << m_errorText;
        refuseStart(&FtpClient::uploadFail);
        return;
    }
    QNetworkRequest request(url);
    // The file is the PUT body; it is deleted only in uploadFinished.
    m_reply = m_manager->put(request, m_file.data());
    connect(m_reply, &QNetworkReply::finished, this, &FtpClient::uploadFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &FtpClient::uploadError);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &FtpClient::uploadProgress);
    // Every progress report restarts the watchdog.
    connect(m_reply, &QNetworkReply::uploadProgress, this, &FtpClient::startWatchdog);
    startWatchdog();
    emit busyChanged();
}

void FtpClient::uploadError(QNetworkReply::NetworkError code)
{
    qDebug().noquote() << "UploadError called: " + errorName(code);
    if (code == QNetworkReply::NoError)
        return;
    qDebug().noquote() << "FTP upload error:" << errorName(code) << withoutUrls(m_reply ? m_reply->errorString() : QString());
    if (m_error == QNetworkReply::NoError) {
        m_error = code;
        m_errorText = withoutUrls(m_reply ? m_reply->errorString() : QString());
    }
}

void FtpClient::uploadFinished()
{
    m_watchdog->stop();
    delete m_file.data();
    finishReply();
    const bool failed = m_error != QNetworkReply::NoError;
    qDebug() << (failed ? "FTP Upload failed!" : "FTP Upload complete!");
    // Idle before the result, whose handler may start the next transfer.
    emit busyChanged();
    if (failed)
        emit uploadFail();
    else
        emit uploadOk();
}

void FtpClient::downloadFile(QString sourceName, QString fileName)
{
    if (refuseWhileBusy(&FtpClient::downloadFail))
        return;
    const QString finalName = localPath(fileName);
    // Data goes to the part file; the final name is not touched until completeDownload.
    const QString partName = partFileName(finalName);
    qDebug() << "Receiving file:" << sourceName << "to:" << partName;
    beginTransfer(partName);
    m_finalName = finalName;
    // Before the part file is opened: another download's is never cut short.
    if (m_lockPartFile) {
        QLockFile::LockError lockError = QLockFile::NoError;
        QString reason;
        // Taken before the part file is opened with Truncate, so another download's file is never
        // emptied.
        m_partLock = PartFileLock::tryLock(partName, &lockError, &reason);
        if (!m_partLock) {
            m_errorText = lockError == QLockFile::LockFailedError
                              ? QStringLiteral("Another download is writing ") + partName
                              : QStringLiteral("Could not lock ") + partName + QStringLiteral(": ") + reason;
            qDebug().noquote() << "FTP download error:" << m_errorText;
            refuseStart(&FtpClient::downloadFail);
            return;
        }
    }
    // Unbuffered: every piece goes to the system as it comes, so that a
    // write that fails (a full disk, a size limit) carries the system's
    // reason whatever the piece's size. A buffered file takes small pieces
    // into its buffer and flushes them later, where a flush that the disk
    // cuts short reports no reason at all ("Unknown error").
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_errorText = m_file->errorString();
        qDebug().noquote() << "Unable to create file!" << partName + QLatin1Char('\n') + m_errorText;
        refuseStart(&FtpClient::downloadFail);
        return;
    }
    const QUrl url = transferUrl(sourceName);
    if (!url.isValid() || url.host().isEmpty()) {
        m_errorText = QStringLiteral("No valid host to fetch from");
        qDebug() << "FTP download error:" << m_errorText;
        // Removes the empty part file that the open just created.
        m_file->remove();
        refuseStart(&FtpClient::downloadFail);
        return;
    }
    QNetworkRequest request(url);
    // Redirects only to an address at least as safe (never HTTPS to HTTP).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // At most 2 redirects are followed.
    request.setMaximumRedirectsAllowed(2);
    // The update cloud's own certificate is trusted for the cloud alone.
    m_reply = UpdateSettings::get(m_manager, request, [this] {
        if (m_error == QNetworkReply::NoError) {
            m_error = QNetworkReply::InsecureRedirectError;
            m_errorText = QStringLiteral("Redirect to another origin refused");
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &FtpClient::downloadFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &FtpClient::downloadReadyRead);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &FtpClient::downloadError);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &FtpClient::downloadProgress);
    startWatchdog();
    emit busyChanged();
}

void FtpClient::downloadReadyRead()
{
    if (!m_reply || !m_file)
        return;
    // Every piece received restarts the watchdog.
    startWatchdog();
    // After a write failure the abort's canceled error does not replace the write error.
    if (!writeAvailable()) {
        m_reply->abort();
        return;
    }
    // downloadAccepted is emitted at most once per download, after the first bytes are written
    // without error and, over HTTP, only with a 2xx status. A 404 page body never counts.
    if (m_accepted || m_received <= 0 || m_error != QNetworkReply::NoError)
        return;
    if (isHttp(m_reply->url())) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return;
    }
    m_accepted = true;
    emit downloadAccepted();
}

bool FtpClient::writeAvailable()
{
    // Read even after an error, to empty the reply's buffer, but then discarded.
    const QByteArray data = m_reply->readAll();
    if (m_error != QNetworkReply::NoError)
        return true;
    // A disk that fills takes part of a piece without an error; the write of
    // the rest then fails with the system's reason.
    qint64 written = 0;
    // Loops over short writes; a write of zero or fewer bytes ends the download.
    while (written < data.size()) {
        const qint64 n = m_file->write(data.constData() + written, data.size() - written);
        if (n <= 0) {
            m_error = QNetworkReply::UnknownContentError;
            m_errorText = QStringLiteral("Could not write the file: ") + fileErrorText();
            qDebug().noquote() << "FTP download error:" << m_errorText;
            return false;
        }
        written += n;
    }
    // m_received counts bytes written to disk and is checked later against Content-Length.
    m_received += data.size();
    return true;
}

QString FtpClient::fileErrorText() const
{
    // Used when a write failed but the file reports no error.
    if (m_file && m_file->error() != QFileDevice::NoError)
        return m_file->errorString();
    return QStringLiteral("no byte could be written");
}

void FtpClient::downloadError(QNetworkReply::NetworkError code)
{
    if (code == QNetworkReply::NoError)
        return;
    // The reply's text is stripped of user information; only the first error is kept.
    const QString text = withoutUrls(m_reply ? m_reply->errorString() : QString());
    qDebug().noquote() << "FTP download error:" << errorName(code) << text;
    if (m_error == QNetworkReply::NoError) {
        m_error = code;
        m_errorText = text;
    }
}

void FtpClient::downloadFinished()
{
    m_watchdog->stop();
    // The watchdog is stopped first; the reply may already be gone.
    if (!m_reply)
        return;
    // Whatever is still buffered belongs to the file.
    if (m_file && m_reply->bytesAvailable() > 0)
        writeAvailable();
    if (m_error == QNetworkReply::NoError && isHttp(m_reply->url())) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            m_error = QNetworkReply::ProtocolFailure;
            m_errorText = QStringLiteral("Unexpected HTTP status %1").arg(status);
        }
    }
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // For example, Content-Length 5000 with 4096 bytes written gives "4096 of 5000 bytes arrived".
    if (m_error == QNetworkReply::NoError && announced.isValid() && announced.toLongLong() != m_received) {
        m_error = QNetworkReply::ProtocolFailure;
        m_errorText = QStringLiteral("%1 of %2 bytes arrived").arg(m_received).arg(announced.toLongLong());
    }
    // Both names are copied before the file is deleted and the members are reused.
    const QString partName = m_file ? m_file->fileName() : QString();
    const QString finalName = m_finalName;
    if (m_file) {
        // Flush and close are checked separately, because either can report a disk failure.
        if (m_error == QNetworkReply::NoError && !m_file->flush()) {
            m_error = QNetworkReply::UnknownContentError;
            m_errorText = QStringLiteral("Could not write the file: ") + fileErrorText();
        }
        m_file->close();
        if (m_error == QNetworkReply::NoError && m_file->error() != QFileDevice::NoError) {
            m_error = QNetworkReply::UnknownContentError;
            m_errorText = QStringLiteral("Could not write the file: ") + fileErrorText();
        }
        delete m_file.data();
    }
    // The reply is released before the check; isBusy() stays true while m_check runs.
    finishReply();
    // The part check runs only on a download that has succeeded so far.
    if (m_error == QNetworkReply::NoError && m_partCheck) {
        startPartCheck(partName, finalName);
        return;
    }
    completeDownload(partName, finalName);
}

void FtpClient::startPartCheck(const QString &partName, const QString &finalName)
{
    // Kept so the destructor can remove the part file while the check runs.
    m_checkedPart = partName;
    const CancellablePartCheck check = m_partCheck;
    // The check and name are captured by value, so a later setPartCheck does not affect this run.
    m_check->start([check, partName](QString *reason, const std::atomic_bool &cancel) {
        return check(partName, reason, cancel);
    });
    connect(
        m_check, &BackgroundCheck::finished, this,
        [this, partName, finalName](bool good, const QString &reason, bool canceled) {
            // Disconnected so the next check's finished never reaches this lambda with old names.
            m_check->disconnect(this);
            m_checkedPart.clear();
            if (canceled) {
                m_error = QNetworkReply::OperationCanceledError;
                m_errorText = QStringLiteral("Operation canceled");
            } else if (!good) {
                m_error = QNetworkReply::UnknownContentError;
                m_errorText = QStringLiteral("The received file is not usable: ") + reason;
            }
            completeDownload(partName, finalName);
        });
}

void FtpClient::completeDownload(const QString &partName, const QString &finalName)
{
    // Renaming happens only on success; on any failure the part file is removed below.
    if (m_error == QNetworkReply::NoError && !replaceWithPart(partName, finalName)) {
        m_error = QNetworkReply::UnknownContentError;
        m_errorText = QStringLiteral("Could not replace ") + finalName;
    }
    const bool failed = m_error != QNetworkReply::NoError;
    if (failed) {
        QFile::remove(partName);
        qDebug().noquote() << "FTP download failed!" << m_errorText;
    } else {
        qDebug() << "FTP download complete.";
    }
    // The part file has gone or taken the final name.
    m_partLock.reset();
    // busyChanged comes before the result, as for uploads, so a result handler may start the next
    // transfer.
    emit busyChanged();
    if (failed)
        emit downloadFail();
    else
        emit downloadOk();
}

bool FtpClient::replaceWithPart(const QString &partName, const QString &finalName)
{
    // Refuses an empty part name and a final name that is a directory.
    if (partName.isEmpty() || QFileInfo(finalName).isDir())
        return false;
#ifdef Q_OS_UNIX
    // Replaces an older file in one step: it stays until the new one stands.
    return std::rename(QFile::encodeName(partName).constData(), QFile::encodeName(finalName).constData()) == 0;
#else
    if (!QFileInfo::exists(finalName))
        return QFile::rename(partName, finalName);
    // The old file is moved aside first and renamed back if moving the part file in fails.
    const QString aside = siblingName(finalName, QString(), QStringLiteral(".replaced"));
    QFile::remove(aside);
    if (!QFile::rename(finalName, aside))
        return false;
    if (!QFile::rename(partName, finalName)) {
        QFile::rename(aside, finalName);
        return false;
    }
    QFile::remove(aside);
    return true;
#endif
}

void FtpClient::finishReply()
{
    if (!m_reply)
        return;
    // Deleted later, since this runs inside the reply's own finished signal.
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
}

void FtpClient::abort()
{
    // During a transfer the reply is aborted; during the part check the check is canceled.
    if (m_reply)
        m_reply->abort();
    else
        m_check->cancel();
}

bool FtpClient::isBusy() const
{
    // A download also counts as busy while its part check runs.
    return !m_reply.isNull() || m_check->isRunning();
}
