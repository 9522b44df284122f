#pragma once

#include "httpmessage.h"

#include <QByteArray>
#include <QObject>

class HttpService;
class PeerSocket;

// One client connection of the HTTP service: reads requests one after the
// other from the byte stream and answers each in order, the next once the
// previous answer has been handed to the system. A malformed request is
// answered with its 4xx/5xx status and the connection closed. A client that
// shuts its sending side down after its requests gets every answer, however
// large, before the connection closes (peersocket.h).
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    // Takes over the connected descriptor.
    HttpConnection(qintptr descriptor, HttpService *service);

private:
    void readPending();
    // Answers what can be answered now, then reads on or closes.
    void update();
    void processBuffer();
    // Answers and closes: the stream cannot be trusted after a bad request.
    void reject(int status, const char *why);
    void send(const HttpResponse &response, bool keepAlive);

    PeerSocket *m_socket;
    HttpService *m_service;
    QByteArray m_buffer;
    bool m_busy = false; // a delayed answer is pending; later requests wait
    bool m_closing = false;
};
