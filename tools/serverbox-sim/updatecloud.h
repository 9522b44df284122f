#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QVector>

class QSslSocket;
class QTcpServer;

// A stand-in for the maker's update cloud: HTTPS on an address and port of
// its own with a given certificate. GET "/services/versions" records its
// query and User-Agent and answers a scripted versions document (or a body
// that is no JSON, a 500, a document padded past 2 MB, or nothing at all); GET "/firmware/<archive>"
// serves the archives set, or a redirect to plain HTTP, or a body shorter
// than announced, or a body without Content-Length that ends when the
// connection closes, or a 404 or 500 page in its place; a path set with
// setRedirect answers a redirect to its location; any other path set with
// setPage answers its page. One request per connection.
class UpdateCloud : public QObject
{
    Q_OBJECT
public:
    enum class VersionsAnswer { Document, NotJson, ServerError, Nothing, Oversized };
    enum class ArchiveAnswer { Serve, RedirectToHttp, ShortBody, NoContentLength, NotFound, ServerError };

    struct Request
    {
        QByteArray path;
        QByteArray query;
        QByteArray userAgent;
    };

    explicit UpdateCloud(QObject *parent = nullptr);
    ~UpdateCloud() override;

    // Reads the PEM certificate and key; false, with the reason in
    // errorString(), when either cannot be read, the key does not belong to
    // the certificate, or the port cannot be had.
    bool start(const QHostAddress &address, quint16 port, const QString &certificateFile, const QString &keyFile);
    void stop();
    QString errorString() const { return m_errorString; }
    // Whether the RSA private key is the one of the certificate's public key.
    static bool keyMatches(const QSslCertificate &certificate, const QSslKey &key);
    quint16 port() const;
    // "address:port", as the cloud host setting takes it.
    QString hostSetting() const;

    void setVersions(VersionsAnswer answer, const QByteArray &document = QByteArray());
    void setArchive(const QString &name, const QByteArray &data, ArchiveAnswer answer = ArchiveAnswer::Serve);
    // Archives served whole are sent in pieces of at most bytes each, gapMs
    // apart, so that a client reads them one by one (0: at once).
    void setPieceSize(int bytes, int gapMs = 200);
    // An HTML page at the path (such as the release notes).
    void setPage(const QByteArray &path, const QByteArray &html);
    // A "302 Found" to location (a URL or a path) at the path.
    void setRedirect(const QByteArray &path, const QByteArray &location);
    QStringList archiveNames() const { return m_archives.keys(); }
    // An archive as the cloud holds them: one whole gzip member of exactly
    // size bytes (at least 23), its data (seeded noise) in stored deflate
    // blocks, so that any size can be made at once.
    static QByteArray makeArchive(qint64 size, quint32 seed = 1);

    QVector<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived();

private:
    void accept(qintptr descriptor);
    void readRequest(QSslSocket *socket);
    void answer(QSslSocket *socket, const Request &request);
    static constexpr qint64 noLength = -2; // the body ends with the connection
    static void send(QSslSocket *socket, int status, const QByteArray &body,
                     const QList<QByteArray> &headers = {}, qint64 announced = -1);
    void sendInPieces(QSslSocket *socket, const QByteArray &body, const QList<QByteArray> &headers);

    class Server;
    Server *m_server;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHostAddress m_address;
    QString m_errorString;
    VersionsAnswer m_versionsAnswer = VersionsAnswer::Document;
    QByteArray m_document;
    struct Archive
    {
        QByteArray data;
        ArchiveAnswer answer = ArchiveAnswer::Serve;
    };
    QHash<QString, Archive> m_archives;
    QHash<QByteArray, QByteArray> m_pages;
    QHash<QByteArray, QByteArray> m_redirects;
    int m_pieceSize = 0;
    int m_pieceGapMs = 200;
    QVector<Request> m_requests;
};
