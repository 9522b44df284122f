#include "nanoreader.h"

#include "nanosocket.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <nng/compat/nanomsg/nn.h>
#include <nng/compat/nanomsg/pubsub.h>

#include <cerrno>
#include <cstring>

namespace {

const int metaTypes = [] {
    qRegisterMetaType<QJsonObject>();
    return 0;
}();

} // namespace

NanoReader::NanoReader(QObject *parent)
    : QThread(parent)
{
    Q_UNUSED(metaTypes);
    m_socket = createNanoSocket(NN_SUB, NN_RCVTIMEO, ReceiveTimeoutMs, "NanoReader");
}

NanoReader::~NanoReader()
{
    stopReading();
    if (m_socket >= 0)
        nn_close(m_socket);
}

void NanoReader::subscribe(const char *channel)
{
    if (m_socket < 0 || !channel)
        return;
    if (nn_setsockopt(m_socket, NN_SUB, NN_SUB_SUBSCRIBE, channel, std::strlen(channel)) < 0)
        qDebug() << "NanoReader - Subscribe error:" << nn_strerror(nn_errno());
}

void NanoReader::startReading(const QString &host, quint16 port)
{
    if (isRunning())
        return;
    m_host = host;
    m_port = port;
    start(QThread::InheritPriority);
}

void NanoReader::stopReading()
{
    requestInterruption();
    if (wait(StopWaitMs))
        return;
    // The receive time-out makes the loop look at the request at least once
    // a second, so this is not expected; the thread must still be gone before
    // this object may go.
    qDebug() << "NanoReader - thread did not stop within" << StopWaitMs << "ms, waiting";
    wait();
}

void NanoReader::run()
{
    const QString address = busUrl(m_host, m_port);
    qDebug() << "NanoReader - connect" << address;
    if (!isValidBusHost(m_host)) {
        qDebug() << "NanoReader - Connect error:" << nn_strerror(EINVAL);
        return;
    }
    const int endpoint = nn_connect(m_socket, address.toUtf8().constData());
    if (endpoint < 0) {
        qDebug() << "NanoReader - Connect error:" << nn_strerror(nn_errno());
        return;
    }

    while (!isInterruptionRequested()) {
        // Whole messages in a buffer of nanomsg's own allocation: a message is
        // never cut, whatever its length.
        char *buffer = nullptr;
        const int size = nn_recv(m_socket, &buffer, NN_MSG, 0);
        if (size < 0) {
            const int error = nn_errno();
            if (error != ETIMEDOUT)
                qDebug() << "NanoReader - Receive error:" << nn_strerror(error);
            if (error == EBADF || error == ETERM)
                break;
            continue;
        }
        handleMessage(buffer, size);
        nn_freemsg(buffer);
    }
    // The dialer and then the socket close while the server may be sending:
    // no message may be half read when they do.
    refuseFurtherMessages(endpoint, "NanoReader");
    nn_shutdown(m_socket, endpoint);
}

void NanoReader::handleMessage(const char *data, int size)
{
    const QVector<QJsonObject> objects = decodeMessage(data, size);
    for (const QJsonObject &object : objects)
        emit message(object);
}

QVector<QJsonObject> NanoReader::decodeMessage(const char *data, int size)
{
    const char *bar = size > 0 ? static_cast<const char *>(std::memchr(data, '|', size_t(size))) : nullptr;
    if (!bar) {
        qDebug() << "NanoReader - Missing channel header";
        return {};
    }
    const int headerSize = int(bar - data) + 1;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(bar + 1, size - headerSize));
    // QJsonDocument::isEmpty() does not see "{}" or "[]".
    if (doc.isNull() || (doc.isObject() && doc.object().isEmpty())
        || (doc.isArray() && doc.array().isEmpty())) {
        qDebug() << "NanoReader - JSON parse error";
        return {};
    }
    if (!doc.isArray())
        return {doc.object()};
    QVector<QJsonObject> objects;
    const QJsonArray array = doc.array();
    for (const QJsonValue &element : array)
        objects.append(element.toObject());
    return objects;
}
