#pragma once

#include "httpmessage.h"

#include <QHostAddress>
#include <QObject>
#include <QVector>

#include <functional>

class QTcpServer;

// The server box's web server: a small HTTP/1.1 server with keep-alive and
// pipelined requests answered in order. Routes are added by the surfaces that
// use it (POST "/api/" for JSON-RPC; a prefix route such as GET "/media/"
// serves every path below it).
class HttpService : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &request)>;

    static constexpr int maxHeaderSize = 16 * 1024;
    // A request body beyond this gets 413 as soon as its header is read.
    static constexpr int maxBodySize = 1024 * 1024;
    // A connection whose peer takes no byte of its answer (or, once answered,
    // does not end its stream) for this long is dropped.
    static constexpr int defaultSendTimeoutMs = 30000; // as PeerSocket's

    explicit HttpService(QObject *parent = nullptr);
    ~HttpService() override;

    // An exact path, or with prefix set every path that begins with it.
    void addRoute(const QByteArray &method, const QByteArray &path, Handler handler, bool prefix = false);

    bool start(const QHostAddress &address, quint16 port = 80);
    void stop();
    bool isListening() const;
    quint16 port() const;

    // The answer of the matching route; 404 or 405 when there is none.
    HttpResponse respond(const HttpRequest &request) const;

    // For the connections accepted from now on.
    void setSendTimeout(int ms) { m_sendTimeoutMs = ms; }
    int sendTimeout() const { return m_sendTimeoutMs; }

    // Connections accepted and requests answered since start.
    int connectionCount() const { return m_connections; }
    int requestCount() const { return m_requests; }
    void countRequest() { ++m_requests; }

    // Sends the answers held back so far (HttpResponse::held).
    void releaseHeld() { emit heldReleased(); }

signals:
    void connectionAccepted();
    void heldReleased();

private:
    void acceptConnection(qintptr descriptor);

    struct Route
    {
        QByteArray method;
        QByteArray path;
        bool prefix;
        Handler handler;
    };

    QTcpServer *m_server;
    QVector<Route> m_routes;
    int m_connections = 0;
    int m_requests = 0;
    int m_sendTimeoutMs = defaultSendTimeoutMs;
};
