#pragma once

#include <QObject>
#include <QString>

// Tells QML whether the configuration link is up and which server address it
// uses.
class LocateServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY serverAddressChanged)
public:
    explicit LocateServer(QObject *parent = nullptr);

    bool connected() const;
    QString serverAddress() const { return m_serverAddress; }

signals:
    void connectedChanged();
    void serverAddressChanged();

private slots:
    void foundLocateServer();

private:
    QString m_serverAddress;
};
