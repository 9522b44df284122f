#include "nanosocket.h"

#include <QDebug>

#include <nanomsg/nn.h>
#include <nanomsg/tcp.h>

int createNanoSocket(int protocol, int timeoutOption, int timeoutMs, const char *owner)
{
    const int socket = nn_socket(AF_SP, protocol);
    if (socket < 0) {
        qDebug() << owner << "- Socket error:" << nn_strerror(nn_errno());
        return -1;
    }
    const int noDelay = 0;
    if (nn_setsockopt(socket, NN_SOL_SOCKET, timeoutOption, &timeoutMs, sizeof(timeoutMs)) < 0
        || nn_setsockopt(socket, NN_TCP, NN_TCP_NODELAY, &noDelay, sizeof(noDelay)) < 0)
        qDebug() << owner << "- Socket option error:" << nn_strerror(nn_errno());
    return socket;
}
