/*
 * Runs the route table of the simulator's web server: a PeerServer hands each accepted descriptor
 * to acceptConnection, which builds an HttpConnection for it and counts it, and respond picks the
 * answer for a parsed request. start first calls stop, so a restart drops the old connections and
 * zeroes both counters. stop deletes the HttpConnection objects that are direct children of the
 * service.
 */
#include "httpservice.h"

#include "httpconnection.h"
#include "peersocket.h"

HttpService::HttpService(QObject *parent)
    : QObject(parent)
    , m_server(new PeerServer([this](qintptr descriptor) { acceptConnection(descriptor); }, this))
{
}

HttpService::~HttpService()
{
    stop();
}

void HttpService::addRoute(const QByteArray &method, const QByteArray &path, Handler handler, bool prefix)
{
    m_routes.append({method, path, prefix, std::move(handler)});
}

bool HttpService::start(const QHostAddress &address, quint16 port)
{
    stop();
    m_connections = 0;
    m_requests = 0;
    return m_server->listen(address, port);
}

void HttpService::stop()
{
    m_server->close();
    const QList<HttpConnection *> connections
        = findChildren<HttpConnection *>(QString(), Qt::FindDirectChildrenOnly);
    for (HttpConnection *connection : connections)
        delete connection;
}

bool HttpService::isListening() const
{
    return m_server->isListening();
}

quint16 HttpService::port() const
{
    return m_server->serverPort();
}

void HttpService::acceptConnection(qintptr descriptor)
{
    ++m_connections;
    new HttpConnection(descriptor, this);
    emit connectionAccepted();
}

HttpResponse HttpService::respond(const HttpRequest &request) const
{
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        // Routes are tried in the order they were added; the first one whose path and method both
        // match answers. A path matched by some route but never with the request's method ends as
        // 405; for example, GET on a path registered only for POST.
        const bool matches = route.prefix ? request.path.startsWith(route.path) : request.path == route.path;
        if (!matches)
            continue;
        pathKnown = true;
        if (route.method == request.method)
            return route.handler(request);
    }
    HttpResponse response;
    response.contentType = QByteArrayLiteral("text/plain");
    response.status = pathKnown ? 405 : 404;
    response.body = pathKnown ? QByteArrayLiteral("Method Not Allowed") : QByteArrayLiteral("Not Found");
    return response;
}
