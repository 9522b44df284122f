#pragma once

#include "httpmessage.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class HttpService;

// The server box's media folder as the dashboard's picture and video elements
// fetch it: GET "/media/<file>" on the web server. It holds a boat picture
// ("boat.png"), a standby picture ("standby.png") and a short clip
// ("clip.avi"), all made by the project; every other path below "/media/"
// is answered with 404. The folder is flat: a name is the percent-decoded
// rest of the path, and a name with a "/" in it is never found.
class MediaService : public QObject
{
    Q_OBJECT
public:
    explicit MediaService(QObject *parent = nullptr);

    // Adds the prefix route GET "/media/" to the web server.
    void registerRoutes(HttpService *http);
    HttpResponse serve(const HttpRequest &request);

    QStringList files() const { return m_files.keys(); }
    QByteArray file(const QString &name) const { return m_files.value(name); }
    // Adds or replaces a file; its content type follows from the suffix.
    void setFile(const QString &name, const QByteArray &data);
    void removeFile(const QString &name);
    // Serves the files of a folder (the FTP service's "media/") before those
    // held here, which are written into it unless it has them already.
    void setFolder(const QString &folder);

    // The decoded names asked for since the last clearRequests, in order
    // (also those of missing files, which the pages retry): a bounded record
    // (boundedrecord.h).
    QStringList requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // One line for the simulator's list of surfaces.
    QString describe(const QString &host) const;

    // The short clip: two seconds of a boat sailing past, uncompressed
    // 24-bit frames in an AVI file, so that playing it needs no codec.
    static QByteArray drawClip();

private:
    QMap<QString, QByteArray> m_files;
    QStringList m_requests;
    QString m_folder;
};
