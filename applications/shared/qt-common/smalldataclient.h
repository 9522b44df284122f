#pragma once

#include "valuerequest.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QVector>

class QTimer;
class QUdpSocket;

// One live-value channel: sends all of its owner's value requests in one UDP
// datagram per call of getServerData and turns each reply into ServerValue
// signals (one per value) followed by one dataReceived.
class smallDataClient : public QObject
{
    Q_OBJECT
public:
    explicit smallDataClient(QObject *parent = nullptr);
    ~smallDataClient() override;

    static void setServerAddress(const QHostAddress &address);
    static QHostAddress serverAddress();

    bool addValueRequest(const ValueRequest &request);
    void clearValueRequests();
    const QVector<ValueRequest> &valueRequests() const { return m_requests; }
    quint32 requestId() const { return m_requestId; }

signals:
    void ServerValue(const Response &response);
    void dataReceived(const ResponseValues &list);

public slots:
    void getServerData();

private slots:
    void readPendingDatagrams();
    void createSocket();

private:
    void checkWatchdog();
    void handleDatagram(const QByteArray &datagram);

    quint32 m_requestId = 0;
    QUdpSocket *m_socket = nullptr;
    QTimer *m_watchdog = nullptr;
    QElapsedTimer m_clock;
    qint64 m_unansweredSince = -1; // clock time of the first unanswered request
    QVector<ValueRequest> m_requests;
};
