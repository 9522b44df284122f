#include "qthttpclient.h"

#include <jsonrpccxx/common.h>

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

// Releases a reply from the event loop, however Send ends.
struct ReplyGuard
{
    QNetworkReply *reply;
    ~ReplyGuard() { reply->deleteLater(); }
};

} // namespace

QtHttpClient::QtHttpClient(const QByteArray &url)
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::UserVerifiedRedirectPolicy);
    m_request.setMaximumRedirectsAllowed(2);
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The upload stays buffered: Qt can re-send a POST body on a 307/308
    // redirect only when it holds the data itself.
    m_request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, false);
    m_request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    m_request.setPriority(QNetworkRequest::HighPriority);
    if (!url.isEmpty())
        setUrl(url);
}

QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::setUrl(const QByteArray &url)
{
    if (url == m_url)
        return;
    m_url = url;
    const QUrl parsed = QUrl::fromEncoded(url);
    m_request.setUrl(parsed);
    m_manager->clearConnectionCache();
    if (!parsed.host().isEmpty())
        m_manager->connectToHost(parsed.host(), static_cast<quint16>(parsed.port(80)));
}

std::string QtHttpClient::Send(const std::string &request)
{
    const QByteArray body = QByteArray::fromStdString(request);
    // A copy per call: a slot run while this call waits may send another one.
    QNetworkRequest networkRequest = m_request;
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

    QNetworkReply *reply = m_manager->post(networkRequest, body);
    const ReplyGuard guard{reply};

    // The connections below end with these locals, before the reply is released.
    QEventLoop loop;
    QTimer timer;
    const QString host = networkRequest.url().host();
    bool redirectRefused = false;
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [reply, host, &redirectRefused](const QUrl &target) {
        if (target.host().compare(host, Qt::CaseInsensitive) == 0) {
            emit reply->redirectAllowed();
            return;
        }
        qWarning().noquote() << "QtHttpClient: redirect to another host refused:" << target.toString();
        redirectRefused = true;
        reply->abort();
    });

    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!reply->isFinished()) {
        QObject::disconnect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        reply->abort();
        throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error, "network timeout");
    }
    timer.stop();
    if (redirectRefused)
        throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error, "redirect to another host refused");
    if (reply->error() != QNetworkReply::NoError)
        throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error, reply->errorString().toStdString());
    return reply->readAll().toStdString();
}
