#pragma once

#include <QObject>
#include <QString>

// Tells QML whether the configuration link is up, which server address it
// uses, on which port the server serves HTTP (setting "Network/HttpPort").
class LocateServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY serverAddressChanged)
    Q_PROPERTY(int httpPort READ httpPort CONSTANT)
    // Moves on when another server is found, the settings lock comes on or
    // the link is lost: an answer to a request made before is not acted on.
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
public:
    explicit LocateServer(QObject *parent = nullptr);

    bool connected() const;
    QString serverAddress() const { return m_serverAddress; }
    int httpPort() const { return m_httpPort; }
    int generation() const;

signals:
    void connectedChanged();
    void serverAddressChanged();
    void generationChanged();

private slots:
    void foundLocateServer();

private:
    QString m_serverAddress;
    int m_httpPort;
};
