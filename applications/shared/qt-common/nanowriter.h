#pragma once

#include "nanosocket.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <string>

// Publisher side of the server box's message bus: a nanomsg PUB socket that
// binds a local port or connects to the server, and publishes simulated raw
// values ("SIM") and digital input events ("DIG").
class NanoWriter : public QObject
{
    Q_OBJECT
public:
    explicit NanoWriter(QObject *parent = nullptr);
    ~NanoWriter() override;

    void bindPort(quint16 port);
    void connectToHost(const QString &host, quint16 port);
    void closeEndpoint();
    bool isOpen() const { return m_endpoint > 0; }
    // True while a connection to a subscriber is up: what is sent before
    // that (a connect takes a moment) reaches nobody.
    bool isConnected() const { return m_watch.connections > 0; }

    static constexpr int SendTimeoutMs = 1000;

public slots:
    void sendSimData(int source, int id, QVariant value);
    void sendDigitalInput(QString buttonId, int eventType);

private:
    void open(const QString &address, bool bind, bool validHost = true);
    void send(const char *channel, const std::string &json);

    ConnectionWatch m_watch;
    int m_socket = -1;
    int m_endpoint = 0;
};
