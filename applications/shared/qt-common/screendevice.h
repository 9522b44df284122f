#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaType>
#include <QString>

#include <limits>

// One display or e-paper display as its latest heartbeat describes it.
struct ScreenDevice
{
    QHostAddress address; // sender of the heartbeats, plain IPv4
    QElapsedTimer lastSeen; // restarted by every heartbeat of this address
    QString serial;
    QString type; // "PANOLA", "PANOLA2" or "MURO"
    QString firmwareVersion; // empty for e-paper displays
    QString systemVersion;
    QString applicationVersion;
    double supplyVoltage = std::numeric_limits<double>::quiet_NaN(); // volts; NaN for e-paper displays
    double ambientLight = 0.0; // lux
    bool server = false; // this display is the server box
    bool landscape = false;
};

Q_DECLARE_METATYPE(ScreenDevice)
