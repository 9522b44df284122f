#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

// The Tilo device last heard.
struct TiloDevice
{
    QHostAddress address; // plain IPv4
    QElapsedTimer lastSeen;
    QString serial;
    QString systemVersion;
    QString applicationVersion;
    double supplyVoltage = 0.0;
    bool present = false;
};
