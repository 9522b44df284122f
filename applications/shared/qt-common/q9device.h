#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

// The Q9 device last heard. Every field reads as zero or empty until the first
// accepted heartbeat.
struct Q9Device
{
    QHostAddress address; // plain IPv4; null when the device timed out
    QElapsedTimer lastSeen;
    QString serial;
    QString firmwareVersion;
    QString systemVersion;
    QString applicationVersion;
    double supplyVoltage = 0.0;
    int modelCode = 0;
    int port1Mode = 0;
    int port2Mode = 0;
    bool present = false;
};
