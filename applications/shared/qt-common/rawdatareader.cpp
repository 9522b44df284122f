/*
 * Connects a reader to both newValue signals of a rawDataClient. Of everything that client sends,
 * the reader keeps only the value whose RawId matches its own sensor and raw id. A match is
 * stored, re-emitted as the reader's own newValue and announced by valueChanged. Changing the
 * source drops the stored value until the next match arrives.
 */
#include "rawdatareader.h"

#include "rawdataclient.h"

rawDataReader::rawDataReader(QObject *parent)
    : QObject(parent)
{
    setClient(parent);
}

void rawDataReader::setClient(QObject *client)
{
    auto *rawClient = qobject_cast<rawDataClient *>(client);
    if (!rawClient)
        return;
    // UniqueConnection keeps repeated setClient calls with the same client from delivering each
    // value twice.
    connect(rawClient, qOverload<RawId, double>(&rawDataClient::newValue), this,
            qOverload<RawId, double>(&rawDataReader::newValue), Qt::UniqueConnection);
    connect(rawClient, qOverload<RawId, QString>(&rawDataClient::newValue), this,
            qOverload<RawId, QString>(&rawDataReader::newValue), Qt::UniqueConnection);
    m_client = rawClient;
}

void rawDataReader::setSource(int sensorID, int rawID)
{
    m_sensorID = sensorID;
    m_rawID = rawID;
    // The old value belongs to the previous source, so it is dropped even when both ids stay the
    // same.
    m_value = QVariant();
    emit sourceChanged();
}

void rawDataReader::setSensorID(int sensorID)
{
    setSource(sensorID, m_rawID);
}

void rawDataReader::setRawID(int rawID)
{
    setSource(m_sensorID, rawID);
}

void rawDataReader::newValue(RawId id, double val)
{
    deliver(id, val);
}

void rawDataReader::newValue(RawId id, QString s)
{
    deliver(id, s);
}

template<typename T> void rawDataReader::deliver(RawId id, const T &val)
{
    if (id != RawId {m_sensorID, m_rawID})
        return;
    m_value = val;
    emit newValue(val);
    emit valueChanged();
}
