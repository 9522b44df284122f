#pragma once

#include "httpmessage.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <deque>

class HttpService;

// Map tiles for the chart, so a program on this machine shows a chart without
// going online: GET "/tiles/<zoom>/<x>/<y>.png" answers one plain sea tile
// for every tile of the world. The requests are recorded for tests.
class TileService : public QObject
{
    Q_OBJECT
public:
    explicit TileService(QObject *parent = nullptr);

    void registerRoutes(HttpService *http);
    // "<zoom>/<x>/<y>" of every tile asked for, oldest first (bounded).
    QStringList requests() const;
    void clearRequests() { m_requests.clear(); }

    static QByteArray seaTile();

private:
    HttpResponse serve(const HttpRequest &request);

    std::deque<QString> m_requests;
};
