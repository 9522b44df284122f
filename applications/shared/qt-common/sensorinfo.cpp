/*
 * Turns server replies about sensors, their raw quantities and configuration settings into typed
 * Qt containers. Each reader calls ServerInterface::callServer, treats the result as a map and
 * walks its values in key order. A record whose id member is present but not an int is dropped
 * with a log line; a missing id becomes 0. All helpers share one integer rule: a value becomes an
 * int only when it fits, never by wrapping.
 */
#include "sensorinfo.h"

#include "serverinterface.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace {

// The variant as an int the way QVariant::toInt reads it, except that a value
// outside the int range is rejected instead of cut.
bool toInt(const QVariant &value, int &result)
{
    bool ok = false;
    qlonglong wide = 0;
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Halves round up, as QVariant::toInt rounds.
        const double d = std::floor(value.toDouble() + 0.5);
        // For example, 2147483647.4 floors to 2147483647 and is accepted, and -2.5 becomes -2; NaN
        // and the infinities fail isfinite.
        ok = std::isfinite(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max();
        wide = ok ? qlonglong(d) : 0;
        break;
    }
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong(&ok);
        // Compared as unsigned, so 3000000000 is above the int maximum and rejected.
        ok = ok && u <= qulonglong(std::numeric_limits<int>::max());
        wide = qlonglong(u);
        break;
    }
    default:
        // Ints, long longs, booleans and decimal texts are read here; ok stays false for anything
        // toLongLong cannot read, such as a map.
        wide = value.toLongLong(&ok);
        break;
    }
    // This second range test catches long longs and texts beyond int, for example 4294967296.
    if (!ok || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;
    result = int(wide);
    return true;
}

bool isNumber(const QVariant &value)
{
    // Only decides whether a rejected setting gets a log line: a number that failed toInt was out
    // of range.
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// An id member of a record: 0 when missing, false when present but not a
// number in the int range.
bool idMember(const QVariantMap &record, const char *key, int &id)
{
    // Reset first, so a missing member leaves 0 rather than the struct's default of -1.
    id = 0;
    const auto it = record.constFind(QLatin1String(key));
    if (it == record.cend())
        return true;
    if (toInt(it.value(), id))
        return true;
    qDebug() << "ServerInterface: entry dropped, its" << key << "is not an int:" << it.value();
    return false;
}

QVector<SensorInfo> sensors(const char *method, const QVariantMap &params, bool readActive)
{
    QVector<SensorInfo> result;
    // A failed call gives an invalid variant whose map is empty, so the result is empty too.
    const QVariantMap members = ServerInterface::callServer(method, params).toMap();
    for (const QVariant &member : members) {
        // A member that is not a map gives an empty record. It has no id, so it is kept with
        // sensorId 0 and empty texts.
        const QVariantMap record = member.toMap();
        SensorInfo info;
        if (!idMember(record, "sensorId", info.sensorId))
            continue;
        info.name = record.value(QStringLiteral("name")).toString();
        info.snr = record.value(QStringLiteral("snr")).toString();
        if (readActive)
            info.active = record.value(QStringLiteral("active")).toBool();
        result.append(info);
    }
    return result;
}

} // namespace

QVector<SensorInfo> getSensorList(bool activeOnly)
{
    QVariantMap params;
    if (activeOnly)
        params.insert(QStringLiteral("active"), true);
    // The active filter goes out only when asked for; otherwise the params stay empty.
    return sensors("getSensorList", params, false);
}

QVector<SensorInfo> getSensorChoices(int configID)
{
    return sensors("getSensorChoices", {{QStringLiteral("configID"), configID}}, true);
}

QVector<SensorValueInfo> getSensorValues(int sensorID)
{
    QVector<SensorValueInfo> result;
    const QVariantMap members
        = ServerInterface::callServer("getSensorValues", {{QStringLiteral("sensorID"), sensorID}}).toMap();
    for (const QVariant &member : members) {
        const QVariantMap record = member.toMap();
        SensorValueInfo info;
        if (!idMember(record, "rawId", info.rawId))
            continue;
        // Only the id and active are read; name keeps its empty default.
        info.active = record.value(QStringLiteral("active")).toBool();
        result.append(info);
    }
    return result;
}

QMap<QString, int> getConfigSetting(int configID)
{
    QMap<QString, int> settings;
    const QVariantMap members
        = ServerInterface::callServer("getConfigSetting", {{QStringLiteral("configID"), configID}}).toMap();
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        int value = 0;
        // A setting that fails toInt is left out. Only a number gets a log line, so a text or list
        // that cannot be read drops out silently.
        if (toInt(it.value(), value))
            settings.insert(it.key(), value);
        else if (isNumber(it.value()))
            qDebug() << "ServerInterface: setting" << it.key() << "is out of the int range, left out";
    }
    return settings;
}
