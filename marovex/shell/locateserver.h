#pragma once

#include <QObject>
#include <QString>

// Tells QML whether the configuration link is up, which server address it
// uses and on which port the server serves HTTP (setting "Network/HttpPort").
class LocateServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY serverAddressChanged)
    Q_PROPERTY(int httpPort READ httpPort CONSTANT)
public:
    explicit LocateServer(QObject *parent = nullptr);

    bool connected() const;
    QString serverAddress() const { return m_serverAddress; }
    int httpPort() const { return m_httpPort; }

signals:
    void connectedChanged();
    void serverAddressChanged();

private slots:
    void foundLocateServer();

private:
    QString m_serverAddress;
    int m_httpPort;
};
