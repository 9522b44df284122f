#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;

// Fetches one small file from a host over plain HTTP into memory.
class FileLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maximumSize = 32 * 1024 * 1024;
    static constexpr int maximumRedirects = 2;

    explicit FileLoader(QObject *parent = nullptr);

    QByteArray data() const;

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

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_data;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    int m_redirects = 0;
};
