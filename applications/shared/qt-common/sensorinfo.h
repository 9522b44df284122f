#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVector>

// One sensor of the server's inventory.
struct SensorInfo
{
    int sensorId = -1;
    bool active = false;
    QString name;
    QString snr; // serial number
};

// One raw quantity a sensor delivers.
struct SensorValueInfo
{
    int rawId = -1;
    bool active = false;
    QString name;
};

Q_DECLARE_METATYPE(SensorInfo)
Q_DECLARE_METATYPE(SensorValueInfo)

// Reads of the sensor inventory and of configuration settings. Each returns
// an empty result when the call fails (the failure is logged by
// ServerInterface). Entries come in the text order of the reply's member
// names.

// "getSensorList"; every record has active false.
QVector<SensorInfo> getSensorList(bool activeOnly);
// "getSensorValues": the raw quantities of one sensor.
QVector<SensorValueInfo> getSensorValues(int sensorID);
// "getSensorChoices": the sensors that can serve a configuration.
QVector<SensorInfo> getSensorChoices(int configID);
// "getConfigSetting": every setting of a configuration whose value is a
// whole number (fractions rounded, booleans as 0 and 1, texts holding a
// decimal integer); other settings are left out.
QMap<QString, int> getConfigSetting(int configID);
