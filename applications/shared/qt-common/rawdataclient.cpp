/*
 * Subscribes a reader to the "RAW" channel at construction and checks each JSON object it delivers
 * before re-emitting it. handleRawData reads source and id as integers and drops messages whose
 * sensor id is below 1 or whose raw id is undefined. It emits the value as text for the
 * text-valued raw types or for string values, and otherwise as a number.
 */
#include "rawdataclient.h"

#include "nanoreader.h"
#include "rawdataid.h"
#include "serverinterface.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

// An integral JSON number that fits an int; 0 for everything else.
int integerOrZero(const QJsonValue &value)
{
    // Example: 3.0 gives 3, while 3.5, "3", true, NaN and 3e10 all give 0.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return 0;
    return int(d);
}

bool isTextType(int type)
{
    // The raw types 20 and 22 to 25 are the text-valued ones.
    return type == 20 || (type >= 22 && type <= 25);
}

QVariant toVariant(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Array:
        return value.toArray().toVariantList();
    case QJsonValue::Object:
        return value.toObject().toVariantMap();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined, which includes a missing member, become an invalid QVariant that the
    // later number conversion rejects.
    return QVariant();
}

} // namespace

rawDataClient::rawDataClient(QObject *parent)
    : QObject(parent)
    , m_reader(new NanoReader(this))
{
    connect(m_reader, &NanoReader::message, this, &rawDataClient::handleRawData);
    m_reader->subscribe("RAW");
    // The server address is read only here, so a later change of it does not move this reader.
    m_reader->startReading(ServerInterface::serverAddress().toString(), Port);
}

rawDataClient::~rawDataClient()
{
    m_reader->stopReading();
}

void rawDataClient::handleRawData(QJsonObject msg)
{
    const RawId id {integerOrZero(msg.value(QLatin1String("source"))),
                    integerOrZero(msg.value(QLatin1String("id")))};
    const QVariant value = toVariant(msg.value(QLatin1String("value")));

    // A missing or non-integral source reads as 0 and is dropped here as well.
    if (id.sensorID < 1) {
        qDebug() << "rawDataClient: invalid sensor id";
        return;
    }
    if (!RawDataID::isValidId(id.rawID)) {
        // Once per raw id, and for a bounded number of ids from one box.
        constexpr int MaxLogged = 64;
        if (!m_undefinedLogged.contains(id.rawID) && m_undefinedLogged.size() < MaxLogged) {
            m_undefinedLogged.insert(id.rawID);
            qDebug() << "rawDataClient invalid RawDataID" << id.rawID << "of sensor" << id.sensorID
                     << "- its values are dropped";
        }
        return;
    }
    // A string value goes out as text even for a numeric raw type; RawDataID cannot throw here
    // because the id was just checked.
    if (isTextType(RawDataID(id.rawID).type()) || value.userType() == QMetaType::QString) {
        emit newValue(id, value.toString());
        return;
    }
    bool ok = false;
    // Example: a bool true converts to 1.0, while a list or a map fails and is dropped.
    const double number = value.toDouble(&ok);
    if (!ok) {
        qDebug() << "rawDataClient: invalid data type for value" << value;
        return;
    }
    emit newValue(id, number);
}
