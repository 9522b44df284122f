#pragma once

#include <nlohmann/json.hpp>

#include <QHostAddress>
#include <QObject>

class RpcDispatcher;

// The server box's list of the maker's devices on the JSON-RPC dispatcher:
// "getVeltoraDevices" answers {"Q9": {...}, "TILO": {...}, "PANOLA": [...]}
// with each device's address, serial and versions; with {"type": group} only
// that group. Among the displays are two of the default boat's registered
// displays and two that are not registered. The Q9 device and the
// server display share their serials with the heartbeats of the discovery
// surface. Faults are scripted on the dispatcher.
class DeviceListService : public QObject
{
    Q_OBJECT
public:
    explicit DeviceListService(QObject *parent = nullptr);

    void registerMethods(RpcDispatcher *dispatcher);

    // The devices' "Host" where a device has none of its own.
    void setHost(const QHostAddress &host) { m_host = host; }
    void setDevices(const nlohmann::json &devices) { m_devices = devices; }
    // What is answered, with "Host" filled in where a device has none.
    nlohmann::json devices() const;
    // What was set, as it was set.
    nlohmann::json configuredDevices() const { return m_devices; }

    static nlohmann::json defaultDevices();

private:
    QHostAddress m_host;
    nlohmann::json m_devices;
};
