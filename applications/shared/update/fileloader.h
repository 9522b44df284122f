#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QTimer;

// Fetches one small file from a host over plain HTTP into memory. A download
// that receives no byte for the stall time-out (30 s) fails, so that a host
// that accepts and never answers does not keep the loader busy for good.
class FileLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maximumSize = 32 * 1024 * 1024;
    static constexpr int maximumRedirects = 2;

    static constexpr int defaultStallTimeoutMs = 30000;

    explicit FileLoader(QObject *parent = nullptr);

    QByteArray data() const;
    void setStallTimeout(int ms);
    bool isBusy() const { return !m_reply.isNull(); }

public slots:
    void download(QString host, QString path);

signals:
    void finished();

private slots:
    void downloadFinished();
    void downloadReadyRead();
    void downloadError(QNetworkReply::NetworkError code);

private:
    void get(const QUrl &url);
    bool followRedirect();
    void stalled();

    QNetworkAccessManager *m_manager;
    QTimer *m_watchdog;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_data;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    int m_redirects = 0;
};
