#include "sensorcorrection.h"

#include "serverinterface.h"

#include <QVariant>

bool readSensorCorrection(int sensorID, int rawID, double *k, double *d)
{
    *k = 1.0;
    *d = 0.0;
    if (sensorID <= 0)
        return true;
    // Asked here rather than through ServerInterface::getSensorCorrection,
    // whose presets cannot be told from an answer.
    const QVariant result = ServerInterface::callServer(
        "getSensorCorrection", {{QStringLiteral("sensorID"), sensorID}, {QStringLiteral("rawID"), rawID}});
    const QVariantMap correction = result.toMap();
    for (auto it = correction.cbegin(); it != correction.cend(); ++it) {
        if (it.key().startsWith(QLatin1Char('k')))
            *k = it.value().toDouble();
        else if (it.key().startsWith(QLatin1Char('d')))
            *d = it.value().toDouble();
    }
    return result.isValid();
}
