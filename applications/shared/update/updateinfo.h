#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaType>
#include <QString>

// One device of the boat network as the update checker knows it.
struct UpdateInfo
{
    QHostAddress host;
    QString serial; // the key: one entry per serial
    QString type; // "Q9", "TILO", "PANOLA", "PANOLA2", "MURO"
    QString applicationVer; // compared with the versions table
    QString systemVer;
    QString firmwareVer; // empty for Tilo entries
    double supplyVoltage = 0.0; // volts
    double ambientLux = -1.0; // -1 for devices without a light sensor
    QElapsedTimer lastSeen; // invalid for entries the server reported
    bool updateNeeded = false;
};

Q_DECLARE_METATYPE(UpdateInfo)
