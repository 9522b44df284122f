/*
 * Downloads one file over plain HTTP into m_data. download() builds the URL and resets the state,
 * and get() issues each request, including redirects, which this code follows itself. A
 * single-shot watchdog is restarted on each request and each readyRead. downloadReadyRead()
 * appends data and enforces the size cap, downloadError() keeps the first error code, and
 * downloadFinished() either follows a redirect or judges the status and emits finished. After
 * finished, data() holds the file, or is empty on failure.
 */
#include "fileloader.h"

#include "ftpclient.h"
#include "serverports.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

FileLoader::FileLoader(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_watchdog(new QTimer(this))
{
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(defaultStallTimeoutMs);
    connect(m_watchdog, &QTimer::timeout, this, &FileLoader::stalled);
}

void FileLoader::setStallTimeout(int ms)
{
    m_watchdog->setInterval(ms);
}

void FileLoader::download(QString host, QString path)
{
    if (m_reply) {
        // The running download goes on and ends with its own finished.
        qDebug().noquote() << "FileLoader: request ignored, a download is running:" << path;
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::DecodedMode);
    // The default port is left out of the URL; only a different one is set.
    const quint16 port = ServerPorts::httpPort();
    if (port != ServerPorts::defaultHttpPort)
        url.setPort(port);
    // The path is made absolute: "fw/a.gz" becomes "/fw/a.gz".
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path, QUrl::DecodedMode);
    if (!url.isValid() || url.host().isEmpty()) {
        qDebug() << "FileLoader: invalid host or path";
        return;
    }
    // Reset per download because every handler keeps only the first error it sees.
    m_error = QNetworkReply::NoError;
    m_data.clear();
    m_redirects = 0;
    get(url);
}

void FileLoader::get(const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirects are followed here, each checked: at most 2, on the same host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &FileLoader::downloadFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileLoader::downloadReadyRead);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &FileLoader::downloadError);
    m_watchdog->start();
}

void FileLoader::stalled()
{
    if (!m_reply)
        return;
    qDebug() << "FileLoader: no data for" << m_watchdog->interval() << "ms, download given up";
    // An earlier error is kept. The abort then reports OperationCanceledError, which downloadError
    // does not store because m_error is already set.
    if (m_error == QNetworkReply::NoError)
        m_error = QNetworkReply::TimeoutError;
    // The reply finishes with OperationCanceledError: downloadFinished ends it.
    m_reply->abort();
}

bool FileLoader::followRedirect()
{
    const QUrl from = m_reply->url();
    const QUrl target = from.resolved(m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    // The scheme, host and port must all match. Two URLs that both use the default port compare as
    // -1 == -1.
    if (target.host() != from.host() || target.port() != from.port() || target.scheme() != from.scheme()) {
        qDebug().noquote() << "FileLoader: refusing a redirect to another host:"
                           << target.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString();
        return false;
    }
    // With maximumRedirects at 2, m_redirects values 0 and 1 are followed, and a third redirect
    // (value 2) is refused.
    if (m_redirects >= maximumRedirects) {
        qDebug() << "FileLoader: too many redirects";
        return false;
    }
    ++m_redirects;
    // The old reply is disconnected so its finished never reaches downloadFinished; get() then
    // replaces m_reply.
    m_reply->disconnect(this);
    m_reply->deleteLater();
    // Any body of the redirect response is discarded.
    m_data.clear();
    get(target);
    return true;
}

void FileLoader::downloadReadyRead()
{
    if (!m_reply)
        return;
    m_watchdog->start();
    // The check is made before reading. With the 32 MiB cap, 30 MiB already held plus 3 MiB
    // available aborts the download.
    if (m_data.size() + m_reply->bytesAvailable() > maximumSize) {
        qDebug() << "FileLoader: the file is larger than" << maximumSize << "bytes";
        // Set before the abort so the abort's own OperationCanceledError does not replace it.
        m_error = QNetworkReply::UnknownContentError;
        m_reply->abort();
        return;
    }
    m_data += m_reply->readAll();
}

void FileLoader::downloadError(QNetworkReply::NetworkError code)
{
    if (code == QNetworkReply::NoError)
        return;
    qDebug().noquote() << "FileLoader: download error:" << FtpClient::errorName(code);
    if (m_error == QNetworkReply::NoError)
        m_error = code;
}

void FileLoader::downloadFinished()
{
    if (!m_reply)
        return;
    // Bytes still buffered are read through downloadReadyRead, so the size cap applies to them
    // too.
    if (m_error == QNetworkReply::NoError && m_reply->bytesAvailable() > 0)
        downloadReadyRead();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirect = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
    // A refused redirect falls through, and its 3xx status then fails below as ProtocolFailure.
    if (m_error == QNetworkReply::NoError && redirect && followRedirect())
        return;
    if (m_error == QNetworkReply::NoError && (status < 200 || status > 299)) {
        qDebug() << "FileLoader: the host answered with status" << status;
        m_error = QNetworkReply::ProtocolFailure;
    }
    // On any failure the partial data is dropped, so data() is empty.
    if (m_error != QNetworkReply::NoError)
        m_data.clear();
    m_watchdog->stop();
    // Disconnected and deleted later, because this runs inside the reply's own finished signal.
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    emit finished();
}

QByteArray FileLoader::data() const
{
    // No data is returned while a reply is still running.
    if (m_reply && m_reply->isRunning())
        return QByteArray();
    return m_data;
}
