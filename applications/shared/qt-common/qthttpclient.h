#pragma once

#include <jsonrpccxx/iclientconnector.h>

#include <QByteArray>
#include <QNetworkRequest>

#include <memory>

class QNetworkAccessManager;

// Posts each JSON-RPC request to the server box over HTTP and waits for the
// reply in a local event loop (user input excluded), at most the time-out.
// Redirects are followed only to the host the request went to.
class QtHttpClient : public jsonrpccxx::IClientConnector
{
public:
    static constexpr int maxRedirects = 2;

    explicit QtHttpClient(const QByteArray &url);
    ~QtHttpClient() override;

    QtHttpClient(const QtHttpClient &) = delete;
    QtHttpClient &operator=(const QtHttpClient &) = delete;

    // Points the client at a new URL and opens the connection to its host in
    // advance. The same URL again changes nothing.
    void setUrl(const QByteArray &url);
    QByteArray url() const { return m_url; }
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    int timeout() const { return m_timeout; }

    // Throws jsonrpccxx::JsonRpcException (-32000) on time-out ("network
    // timeout") and on HTTP errors (the reply's error text).
    std::string Send(const std::string &request) override;

private:
    QByteArray m_url;
    int m_timeout = 4000;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QNetworkRequest m_request;
};
