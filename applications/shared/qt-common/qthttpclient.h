#pragma once

#include <jsonrpccxx/iclientconnector.h>

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <vector>

class QTcpSocket;

// Posts each JSON-RPC request to the server box over HTTP/1.1 and waits for
// the reply in a local event loop (user input excluded), at most the
// time-out. The request leaves in one write on a socket without send delay,
// so it never waits for the peer's delayed acknowledgement; connections are
// kept alive between calls. Redirects are followed only to the host the
// request went to.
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
    // timeout"), on HTTP errors (with the status text), on connection
    // failures and on malformed or cut-off replies.
    std::string Send(const std::string &request) override;

    struct Connection;

private:
    struct Exchange;

    // An idle connection to the host and port, or a new one. A call made
    // while another waits gets a connection of its own.
    std::unique_ptr<Connection> takeConnection(const QUrl &url);
    void giveBack(std::unique_ptr<Connection> connection);
    // One POST and its reply on one connection; retried once on a fresh
    // connection when a kept-alive one turns out to be closed.
    void post(const QUrl &url, const QByteArray &body, Exchange &exchange);

    QByteArray m_url;
    QUrl m_parsedUrl;
    QByteArray m_head; // of a request to m_parsedUrl
    int m_timeout = 4000;
    std::vector<std::unique_ptr<Connection>> m_idle;
};
