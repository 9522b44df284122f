/*
 * Fills k and d of one sensor correction from a server read, telling a failed call apart from an
 * answer.
 */
#include "sensorcorrection.h"

#include "pagereads.h"

#include <QVariantMap>

bool readSensorCorrection(int sensorID, int rawID, double *k, double *d)
{
    *k = 1.0;
    *d = 0.0;
    if (sensorID <= 0)
        return true;
    // Asked here rather than through ServerInterface::getSensorCorrection,
    // whose presets cannot be told from an answer.
    bool read = false;
    const QVariantMap correction = PageReads::readMap(
        "getSensorCorrection", {{QStringLiteral("sensorID"), sensorID}, {QStringLiteral("rawID"), rawID}}, &read);
    if (!read)
        return false;
    // Keys are matched by their first letter, so any key starting with 'k' or 'd' counts. If
    // several do, the last one in the map's key order wins.
    for (auto it = correction.cbegin(); it != correction.cend(); ++it) {
        if (it.key().startsWith(QLatin1Char('k')))
            *k = it.value().toDouble();
        else if (it.key().startsWith(QLatin1Char('d')))
            *d = it.value().toDouble();
    }
    return true;
}
