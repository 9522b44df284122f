#include "devicelistservice.h"

#include "rpcdispatcher.h"

using json = nlohmann::json;

DeviceListService::DeviceListService(QObject *parent)
    : QObject(parent)
    , m_devices(defaultDevices())
{
}

void DeviceListService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getVeltoraDevices"), [this](const json &) { return devices(); });
}

json DeviceListService::defaultDevices()
{
    return {
        {"Q9",
         {{"Serial", "Q9-2231"},
          {"ApplicationVer", "3.6.0"},
          {"SystemVer", "4.0"},
          {"FirmwareVer", "3.1"},
          {"SupplyVoltage", 13.8}}},
        {"TILO", {{"Serial", "TL-0815"}, {"ApplicationVer", "1.1.0"}, {"SystemVer", "1.0"}, {"SupplyVoltage", 11.9}}},
        {"PANOLA",
         json::array({{{"Type", "PANOLA2"},
                       {"Serial", "PN2-000117"},
                       {"ApplicationVer", "3.6.0-beta7"},
                       {"SystemVer", "5.2.1"},
                       {"FirmwareVer", "2.14a"},
                       {"SupplyVoltage", 12.3},
                       {"AmbientLux", 123.4}},
                      {{"Type", "MURO"},
                       {"Serial", "MU-004711"},
                       {"ApplicationVer", "3.5.5"},
                       {"SystemVer", "1.1"},
                       {"FirmwareVer", "0.9"},
                       {"SupplyVoltage", 3.3},
                       {"AmbientLux", 8.0}}})},
    };
}

json DeviceListService::devices() const
{
    json result = m_devices;
    const std::string host = m_host.toString().toStdString();
    const auto fillHost = [&](json &device) {
        if (device.is_object() && !device.contains("Host"))
            device["Host"] = host;
    };
    if (result.is_object()) {
        for (const char *key : {"Q9", "TILO"}) {
            if (result.contains(key))
                fillHost(result[key]);
        }
        if (result.contains("PANOLA") && result["PANOLA"].is_array()) {
            for (json &display : result["PANOLA"])
                fillHost(display);
        }
    }
    return result;
}
