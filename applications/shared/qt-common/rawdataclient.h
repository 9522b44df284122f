#pragma once

#include "rawid.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

class NanoReader;

// Reads the server box's "RAW" channel (port 6152 of the server address at
// construction) on a reader thread and re-emits every well-formed raw value
// on the GUI thread, as a number or, for the text-valued raw types, a text.
// Values of undefined raw ids are dropped, so the raw definitions must be
// loaded first.
class rawDataClient : public QObject
{
    Q_OBJECT
public:
    explicit rawDataClient(QObject *parent = nullptr);
    ~rawDataClient() override;

    static constexpr quint16 Port = 6152;

signals:
    void newValue(RawId id, double val);
    void newValue(RawId id, QString s);

private slots:
    void handleRawData(QJsonObject msg);

private:
    NanoReader *m_reader;
    // Undefined raw ids already logged: a sensor sends its values several
    // times a second, and one line says it all.
    QSet<int> m_undefinedLogged;
};
