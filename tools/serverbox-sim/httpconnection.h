#pragma once

#include "httpmessage.h"

#include <QByteArray>
#include <QObject>

class HttpService;
class QTcpSocket;

// One client connection of the HTTP service: reads requests one after the
// other from the byte stream and answers each in order. A malformed request
// is answered with its 4xx/5xx status and the connection closed.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, HttpService *service);

private:
    void readPending();
    void processBuffer();
    // Answers and closes: the stream cannot be trusted after a bad request.
    void reject(int status, const char *why);
    void send(const HttpResponse &response, bool keepAlive);

    QTcpSocket *m_socket;
    HttpService *m_service;
    QByteArray m_buffer;
    bool m_busy = false; // a delayed answer is pending; later requests wait
    bool m_closing = false;
};
