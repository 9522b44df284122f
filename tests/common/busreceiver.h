#pragma once

#include "nanoreader.h"

#include <QJsonObject>
#include <QObject>
#include <QVector>

// A NanoReader whose messages are collected on the thread that made it
// (queued across the thread border, as the raw-value client receives them).
class BusReceiver : public QObject
{
public:
    explicit BusReceiver(const char *subscription = "RAW")
    {
        connect(&m_reader, &NanoReader::message, this,
                [this](const QJsonObject &msg) { received.append(msg); });
        if (subscription)
            m_reader.subscribe(subscription);
    }

    NanoReader &reader() { return m_reader; }
    void start(const QString &host, quint16 port = 6152) { m_reader.startReading(host, port); }

    QVector<QJsonObject> received;

private:
    NanoReader m_reader;
};
