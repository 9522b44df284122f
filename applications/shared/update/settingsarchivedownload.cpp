/*
 * Runs one fetch as a chain of attempts on a shared FtpClient. start() installs a gzip part check
 * and connects the client's end signals. attempt() asks for one download, and attemptEnded() sorts
 * each outcome into success, a retry through the single-shot timer, or a final result. The check
 * runs on a thread of the client's and reports through the shared m_notWhole flag, which each
 * attempt clears first. finish() takes back what start() set up, so the client keeps no connection
 * or check of this object once a fetch ends.
 */
#include "settingsarchivedownload.h"

#include "firmwarearchive.h"
#include "ftpclient.h"

#include <QDebug>
#include <QTimer>

SettingsArchiveDownload::SettingsArchiveDownload(QObject *parent)
    : QObject(parent)
    , m_retry(new QTimer(this))
    , m_notWhole(std::make_shared<std::atomic_bool>(false))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &SettingsArchiveDownload::attempt);
}

SettingsArchiveDownload::~SettingsArchiveDownload()
{
    // Nothing to undo when no fetch runs or the client is already gone; the QPointer turns null
    // once the client is deleted.
    if (!m_running || !m_client)
        return;
    // The client ends the attempt on its own; its part file goes with it.
    m_client->disconnect(this);
    m_client->setPartCheck(FtpClient::CancellablePartCheck());
    m_client->abort();
}

void SettingsArchiveDownload::setClient(FtpClient *client)
{
    if (client == m_client)
        return;
    // A new client now would leave the connections and the part check of this fetch on the old
    // one.
    if (m_running) {
        qWarning() << "SettingsArchiveDownload: the client stays while a fetch runs";
        return;
    }
    m_client = client;
    emit clientChanged();
}

void SettingsArchiveDownload::setAttempts(int attempts)
{
    attempts = qMax(1, attempts);
    if (attempts == m_attempts)
        return;
    m_attempts = attempts;
    emit attemptsChanged();
}

void SettingsArchiveDownload::setAttemptDelay(int ms)
{
    ms = qMax(0, ms);
    if (ms == m_attemptDelay)
        return;
    m_attemptDelay = ms;
    emit attemptDelayChanged();
}

bool SettingsArchiveDownload::start(const QString &remotePath, const QString &fileName)
{
    if (m_running || !m_client) {
        qWarning() << "SettingsArchiveDownload: not started:" << (m_running ? "a fetch runs" : "no client");
        return false;
    }
    m_remotePath = remotePath;
    m_fileName = fileName;
    m_attemptsLeft = m_attempts;
    m_errorText.clear();
    m_running = true;
    emit runningChanged();

    // Only a whole archive is the backup: one still being written, or cut
    // short, is not ready yet.
    const std::shared_ptr<std::atomic_bool> notWhole = m_notWhole;
    m_client->setPartCheck([notWhole](const QString &path, QString *reason, const std::atomic_bool &cancel) {
        const bool whole = verifyGzipFile(path, 0, reason, &cancel);
        // A check stopped by cancel says nothing about the file, so it does not mark the archive
        // as cut short.
        if (!whole && !cancel)
            *notWhole = true;
        return whole;
    });
    connect(m_client, &FtpClient::downloadOk, this, [this] { attemptEnded(true); });
    connect(m_client, &FtpClient::downloadFail, this, [this] { attemptEnded(false); });
    // Without this the fetch would stay running for good once the client is deleted; finished is
    // not sent for this end.
    connect(m_client, &QObject::destroyed, this, [this] {
        qWarning() << "SettingsArchiveDownload: the transfer client went during a fetch";
        m_retry->stop();
        m_result = NoAccess;
        m_running = false;
        emit runningChanged();
    });
    attempt();
    return true;
}

void SettingsArchiveDownload::attempt()
{
    *m_notWhole = false;
    m_client->downloadFile(m_remotePath, m_fileName);
}

void SettingsArchiveDownload::attemptEnded(bool ok)
{
    // End signals that arrive while no fetch runs are dropped.
    if (!m_running)
        return;
    if (ok)
        return finish(Saved);
    m_errorText = m_client->errorText();
    const QNetworkReply::NetworkError code = m_client->errorCode();
    qDebug().noquote() << "download error:" << m_errorText;
    // Every failure uses up one attempt before it is sorted; only notReady looks at the count.
    --m_attemptsLeft;
    // A missing file is taken to mean the box has not written it yet, so it is retried like a cut
    // archive.
    if (code == QNetworkReply::ContentNotFoundError)
        return notReady(QStringLiteral("not on the server"));
    // Fewer bytes than announced, or no whole gzip stream: still being written.
    if (*m_notWhole || code == QNetworkReply::ProtocolFailure)
        return notReady(QStringLiteral("not a whole archive: ") + m_errorText);
    // The local file could not be written or take its name.
    if (code == QNetworkReply::UnknownContentError)
        return finish(FileFailed);
    finish(NoAccess);
}

void SettingsArchiveDownload::notReady(const QString &why)
{
    // Example: with attempts 3, the first failure leaves 2 and the second 1, and both retry after
    // attemptDelay; the third leaves 0 and ends with NotReady, with why as the error text.
    if (m_attemptsLeft > 0) {
        qDebug().noquote() << "backup not ready" << m_attemptsLeft << "attempts left" << ("(" + why + ")");
        m_retry->start(m_attemptDelay);
        return;
    }
    m_errorText = why;
    finish(NotReady);
}

void SettingsArchiveDownload::finish(Result result)
{
    m_result = result;
    m_running = false;
    // Clearing the check leaves the shared client without one for its next user.
    if (m_client) {
        m_client->disconnect(this);
        m_client->setPartCheck(FtpClient::CancellablePartCheck());
    }
    emit runningChanged();
    emit finished(result);
}
