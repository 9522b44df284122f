#pragma once

#include "rawid.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// Follows one raw value (sensor id, raw id) of a rawDataClient and holds its
// latest number or text. A reader made as child of a client is attached to it
// at once; one made in QML is attached by assigning its client property.
class rawDataReader : public QObject
{
    Q_OBJECT
    // Write-only in use; moc needs a reader, which answers the last client.
    Q_PROPERTY(QObject *client READ client WRITE setClient)
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    Q_PROPERTY(int sensorID READ sensorID WRITE setSensorID NOTIFY sourceChanged)
    Q_PROPERTY(int rawID READ rawID WRITE setRawID NOTIFY sourceChanged)
public:
    explicit rawDataReader(QObject *parent = nullptr);

    QObject *client() const { return m_client; }
    // Attaches to a rawDataClient (once per client); any other object or null
    // is ignored. An earlier client stays attached.
    void setClient(QObject *client);

    QVariant value() const { return m_value; }
    int sensorID() const { return m_sensorID; }
    int rawID() const { return m_rawID; }
    // Each of these clears the value and emits sourceChanged, changed or not.
    void setSource(int sensorID, int rawID);
    void setSensorID(int sensorID);
    void setRawID(int rawID);

signals:
    void sourceChanged();
    void valueChanged();
    void newValue(double val);
    void newValue(QString s);

private slots:
    void newValue(RawId id, double val);
    void newValue(RawId id, QString s);

private:
    template<typename T> void deliver(RawId id, const T &val);

    int m_sensorID = 0;
    int m_rawID = -1;
    QVariant m_value;
    QPointer<QObject> m_client;
};
