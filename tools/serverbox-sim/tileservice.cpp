/*
 * Serves one sea PNG for every well-formed tile path under "/tiles/" and records which tiles were
 * asked for. Any other path under the prefix gets a plain-text 404 and is not recorded.
 */
#include "tileservice.h"

#include "boundedrecord.h"
#include "httpservice.h"

#include <QFile>
#include <QRegularExpression>

TileService::TileService(QObject *parent)
    : QObject(parent)
{
}

void TileService::registerRoutes(HttpService *http)
{
    http->addRoute(
        QByteArrayLiteral("GET"), QByteArrayLiteral("/tiles/"),
        [this](const HttpRequest &request) { return serve(request); }, true);
}

QStringList TileService::requests() const
{
    return QStringList(m_requests.cbegin(), m_requests.cend());
}

QByteArray TileService::seaTile()
{
    // The tile is read from the resources once. If the resource cannot be read, every tile is
    // served with an empty body.
    static const QByteArray tile = [] {
        QFile file(QStringLiteral(":/tiles/sea.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return tile;
}

HttpResponse TileService::serve(const HttpRequest &request)
{
    // The zoom has one or two digits and x and y have up to eight digits each. Only the zoom is
    // range-checked below, so "/tiles/23/0/0.png" is a 404.
    static const QRegularExpression tilePath(QStringLiteral("^/tiles/(\\d{1,2})/(\\d{1,8})/(\\d{1,8})\\.png$"));
    const QString path = QString::fromLatin1(request.path);
    const QRegularExpressionMatch match = tilePath.match(path);
    HttpResponse response;
    if (!match.hasMatch() || match.captured(1).toInt() > 22) {
        response.status = 404;
        response.contentType = QByteArrayLiteral("text/plain");
        response.body = QByteArrayLiteral("Not Found");
        return response;
    }
    // Drops the seven characters of "/tiles/", leaving "<zoom>/<x>/<y>.png".
    BoundedRecord::append(m_requests, path.mid(7));
    response.contentType = QByteArrayLiteral("image/png");
    response.body = seaTile();
    return response;
}
