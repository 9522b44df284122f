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
    // Redirects are followed by Send itself: only to the same host, at most
    // maxRedirects, and always as a POST of the same request.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    m_request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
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

    // One time-out for the whole exchange, redirects included.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(m_timeout);

    for (int redirects = 0;; ++redirects) {
        QNetworkReply *reply = m_manager->post(networkRequest, body);
        const ReplyGuard guard {reply};
        const QMetaObject::Connection finished
            = QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished() && timer.isActive())
            loop.exec(QEventLoop::ExcludeUserInputEvents);

        if (!reply->isFinished()) {
            QObject::disconnect(finished);
            reply->abort();
            throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error, "network timeout");
        }
        QObject::disconnect(finished);

        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (target.isValid() && reply->error() == QNetworkReply::NoError) {
            const QUrl next = networkRequest.url().resolved(target.toUrl());
            if (next.host().compare(networkRequest.url().host(), Qt::CaseInsensitive) != 0) {
                qWarning().noquote() << "QtHttpClient: redirect to another host refused:" << next.toString();
                throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error,
                                                   "redirect to another host refused");
            }
            if (redirects == maxRedirects)
                throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error, "too many redirects");
            networkRequest.setUrl(next);
            continue;
        }
        if (reply->error() != QNetworkReply::NoError)
            throw jsonrpccxx::JsonRpcException(jsonrpccxx::server_error, reply->errorString().toStdString());
        return reply->readAll().toStdString();
    }
}
