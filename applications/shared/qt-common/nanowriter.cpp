/*
 * Publishes simulator values and digital input events on the bus through a nanomsg PUB socket. The
 * constructor makes the socket and starts counting its connections. bindPort or connectToHost then
 * opens an endpoint, recorded in m_endpoint, and closeEndpoint shuts it. Each send method builds a
 * compact JSON object and sends it after a channel prefix, as in "SIM|{...}".
 */
#include "nanowriter.h"

#include "nanosocket.h"

#include <QDebug>

#include <nng/compat/nanomsg/nn.h>
#include <nng/compat/nanomsg/pubsub.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <limits>

using json = nlohmann::json;

namespace {

// The -1 gives no indentation, false keeps non-ASCII text as UTF-8, and replace puts U+FFFD in
// place of invalid UTF-8 instead of throwing.
std::string compact(const json &object)
{
    // nlohmann's objects keep their keys in ascending byte order.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

NanoWriter::NanoWriter(QObject *parent)
    : QObject(parent)
{
    // Set before watchConnections, whose callbacks read owner on nng's threads.
    m_watch.owner = "NanoWriter";
    m_socket = createNanoSocket(NN_PUB, NN_SNDTIMEO, SendTimeoutMs, "NanoWriter");
    if (m_socket >= 0)
        watchConnections(m_socket, &m_watch);
}

NanoWriter::~NanoWriter()
{
    if (m_socket >= 0)
        nn_close(m_socket);
}

void NanoWriter::bindPort(quint16 port)
{
    open(QStringLiteral("tcp://*:%1").arg(port), true);
}

void NanoWriter::connectToHost(const QString &host, quint16 port)
{
    open(busUrl(host, port), false, isValidBusHost(host));
}

void NanoWriter::open(const QString &address, bool bind, bool validHost)
{
    qDebug() << (bind ? "NanoWriter - bind" : "NanoWriter - connect") << address;
    const QByteArray utf8 = address.toUtf8();
    // An invalid host never reaches the library; it is logged as EINVAL, like a refused connect.
    const int endpoint = !validHost ? -1
        : bind                      ? nn_bind(m_socket, utf8.constData())
                                    : nn_connect(m_socket, utf8.constData());
    if (endpoint < 0) {
        qDebug() << (bind ? "NanoWriter - Bind error:" : "NanoWriter - Connect error:")
                 << nn_strerror(validHost ? nn_errno() : EINVAL);
        // Zero marks that no endpoint is open, so closeEndpoint then does nothing.
        m_endpoint = 0;
        return;
    }
    m_endpoint = endpoint;
}

void NanoWriter::closeEndpoint()
{
    if (m_endpoint <= 0)
        return;
    nn_shutdown(m_socket, m_endpoint);
    m_endpoint = 0;
}

void NanoWriter::sendSimData(int source, int id, QVariant value)
{
    if (!isOpen() || !value.isValid())
        return;

    json object {{"source", source}, {"id", id}};
    switch (value.userType()) {
    case QMetaType::Int:
        object["value"] = value.toInt();
        break;
    case QMetaType::Long:
    case QMetaType::LongLong: {
        // The bus carries 32-bit integers: a wider value is refused rather
        // than published cut.
        const qlonglong wide = value.toLongLong();
        // Example: 3000000000 is refused rather than published wrapped.
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
            qDebug() << "Invalid data value in log file:" << value;
            return;
        }
        object["value"] = int(wide);
        break;
    }
    case QMetaType::Double: {
        // JSON has no NaN or infinity (they would go out as null).
        const double d = value.toDouble();
        if (!std::isfinite(d)) {
            qDebug() << "Invalid data value in log file:" << value;
            return;
        }
        object["value"] = d;
        break;
    }
    case QMetaType::QString:
        object["value"] = value.toString().toStdString();
        break;
    default:
        qDebug() << "Invalid data value in log file:" << value;
        return;
    }
    // Example: source 1, id 5 and an Int value 2 go out as SIM|{"id":5,"source":1,"value":2}, with
    // the keys in ascending order.
    send("SIM|", compact(object));
}

void NanoWriter::sendDigitalInput(QString buttonId, int eventType)
{
    // An event type of 0 or an empty button id is dropped without a log line.
    if (!isOpen() || eventType == 0 || buttonId.isEmpty())
        return;
    const json object {{"input", buttonId.toStdString()}, {"event", eventType}};
    send("DIG|", compact(object));
}

void NanoWriter::send(const char *channel, const std::string &json)
{
    std::string message(channel);
    message += json;
    // A failed send is only logged; the message is not sent again.
    if (nn_send(m_socket, message.data(), message.size(), 0) < 0)
        qDebug() << "NanoWriter - Send error:" << nn_strerror(nn_errno());
}
