/*
 * Serves a fixed table of the box's devices through "getVeltoraDevices". The constructor copies
 * defaultDevices into m_devices, and each call builds its answer through devices(), which adds the
 * box's host address to device records that lack "Host". With a "type" parameter, only that group
 * of the table is returned.
 */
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
    dispatcher->registerMethod(QStringLiteral("getVeltoraDevices"), [this](const json &params) {
        const json all = devices();
        // Without params or a "type", the whole table is the answer.
        if (!params.is_object() || !params.contains("type"))
            return all;
        const json &type = params["type"];
        // "type" must be text naming a top-level group; anything else, an unknown group included,
        // throws -32602.
        if (!type.is_string() || !all.is_object() || !all.contains(type.get<std::string>()))
            throw RpcDispatcher::Error {-32602, "Invalid params", "\"type\" must be a device group of the box"};
        return all[type.get<std::string>()];
    });
}

json DeviceListService::defaultDevices()
{
    // Top-level keys are device groups. Two hold a single record; the last holds an array of
    // records, each naming its own "Type".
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
                       {"AmbientLux", 8.0}},
                      // Two of the boat's registered displays; its third
                      // (VEK-10472) is off line.
                      {{"Type", "PANOLA"},
                       {"Serial", "VEK-10231"},
                       {"ApplicationVer", "3.6.0"},
                       {"SystemVer", "5.2.1"},
                       {"FirmwareVer", "2.14a"},
                       {"SupplyVoltage", 12.4},
                       {"AmbientLux", 420.0}},
                      {{"Type", "MURO"},
                       {"Serial", "VEK-30118"},
                       {"ApplicationVer", "3.5.5"},
                       {"SystemVer", "1.1"},
                       {"FirmwareVer", "0.9"},
                       {"SupplyVoltage", 3.3},
                       {"AmbientLux", 12.5}}})},
    };
}

json DeviceListService::devices() const
{
    // The work is done on a copy, so "Host" is added on every call and never stored, and a record
    // that already has "Host" keeps its own.
    json result = m_devices;
    const std::string host = m_host.toString().toStdString();
    const auto fillHost = [&](json &device) {
        if (device.is_object() && !device.contains("Host"))
            device["Host"] = host;
    };
    if (result.is_object()) {
        // Only the two single-record groups and the entries of the array are filled; any other
        // group keeps its records as they are.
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
