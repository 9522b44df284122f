#include "nanosocket.h"

#include <QDebug>
#include <QHostAddress>

#include <nng/compat/nanomsg/nn.h>
#include <nng/compat/nanomsg/tcp.h>
#include <nng/nng.h>

#include <utility>

int createNanoSocket(int protocol, int timeoutOption, int timeoutMs, const char *owner)
{
    const int socket = nn_socket(AF_SP, protocol);
    if (socket < 0) {
        qDebug() << owner << "- Socket error:" << nn_strerror(nn_errno());
        return -1;
    }
    const int noDelay = 0;
    // A refused option is only logged; the socket is still returned.
    if (nn_setsockopt(socket, NN_SOL_SOCKET, timeoutOption, &timeoutMs, sizeof(timeoutMs)) < 0
        || nn_setsockopt(socket, NN_TCP, NN_TCP_NODELAY, &noDelay, sizeof(noDelay)) < 0)
        qDebug() << owner << "- Socket option error:" << nn_strerror(nn_errno());
    if (!setBusQueues(socket))
        qDebug() << owner << "- Socket option error: queue size refused";
    return socket;
}

// The nanomsg API of nng numbers its sockets as nng itself does: nng's own
// calls reach what its nanomsg API leaves out.
bool setBusQueues(int socket)
{
    constexpr int MaxQueuedMessages = 8192;
    nng_socket handle;
    handle.id = uint32_t(socket);
    // A publisher has no receive queue, a subscriber no send queue.
    const auto set = [handle](const char *option) {
        const int result = nng_socket_set_int(handle, option, MaxQueuedMessages);
        // NNG_ENOTSUP counts as success, so the same two calls serve both publisher and subscriber
        // sockets.
        return result == 0 || result == NNG_ENOTSUP;
    };
    return set(NNG_OPT_SENDBUF) && set(NNG_OPT_RECVBUF);
}

bool refuseFurtherMessages(int endpoint, const char *owner)
{
    nng_dialer dialer;
    // The endpoint number returned by nn_connect is used as the dialer id.
    dialer.id = uint32_t(endpoint);
    // 1 byte: every message has more, so its header is refused.
    const int result = nng_dialer_set_size(dialer, NNG_OPT_RECVMAXSZ, 1);
    if (result != 0)
        qDebug() << owner << "- Socket option error:" << nng_strerror(result);
    return result == 0;
}

bool isValidBusHost(const QString &host)
{
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    if (!QHostAddress(bare).isNull())
        return true;
    // 253 and 63 are the DNS length limits for a whole name and for one label.
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
                return false;
        }
    }
    return true;
}

QString busUrl(const QString &host, quint16 port)
{
    const bool bracket = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    return QStringLiteral("tcp://%1:%2")
        .arg(bracket ? QLatin1Char('[') + host + QLatin1Char(']') : host)
        .arg(port);
}

void watchConnections(int socket, ConnectionWatch *watch)
{
    nng_socket handle;
    handle.id = uint32_t(socket);
    // Called on one of nng's threads.
    const auto added = [](nng_pipe, nng_pipe_ev, void *arg) { ++static_cast<ConnectionWatch *>(arg)->connections; };
    const auto dropped = [](nng_pipe, nng_pipe_ev, void *arg) {
        auto *watch = static_cast<ConnectionWatch *>(arg);
        --watch->connections;
        qDebug() << watch->owner << "- connection dropped";
    };
    for (const auto &[event, callback] : {std::pair<nng_pipe_ev, nng_pipe_cb>(NNG_PIPE_EV_ADD_POST, added),
                                          std::pair<nng_pipe_ev, nng_pipe_cb>(NNG_PIPE_EV_REM_POST, dropped)}) {
        const int result = nng_pipe_notify(handle, event, callback, watch);
        if (result != 0)
            qDebug() << watch->owner << "- Socket option error:" << nng_strerror(result);
    }
}
