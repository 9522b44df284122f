#include "iosetupservice.h"

#include "jsonnumbers.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "rpcparams.h"

#include <algorithm>
#include <vector>

namespace {

using nlohmann::json;

using RpcParams::intParam;
using RpcParams::invalidParams;
using RpcParams::member;

std::string textParam(const json &params, const char *key)
{
    const std::string text = RpcParams::stringParam(params, key);
    if (text.empty())
        invalidParams(std::string("\"") + key + "\" must not be empty");
    return text;
}

// The modes each serial port of the Q9 device knows.
const std::vector<int> &portModes(int port)
{
    static const std::vector<int> port1 = {0, 4, 5, 6};
    static const std::vector<int> port2 = {0, 1, 2};
    static const std::vector<int> none;
    return port == 1 ? port1 : port == 2 ? port2 : none;
}

int portParam(const json &params)
{
    const int port = intParam(params, "portNr");
    if (portModes(port).empty())
        invalidParams("unknown port " + std::to_string(port));
    return port;
}

json &table(json &config, const char *key)
{
    json &value = config[key];
    if (!value.is_object())
        value = json::object();
    return value;
}

json &interfaceOf(json &table, const json &params)
{
    const std::string key = textParam(params, "interface");
    const auto it = table.find(key);
    if (it == table.end() || !it->is_object())
        invalidParams("unknown interface \"" + key + "\"");
    return *it;
}

} // namespace

namespace IoSetupService {

json q9PortMode(const json &config, const json &params)
{
    const int port = portParam(params);
    const auto ports = config.find("q9Ports");
    if (ports != config.end() && ports->is_object()) {
        const auto it = ports->find(std::to_string(port));
        if (it != ports->end() && it->is_number_integer())
            return *it;
    }
    return 0;
}

void writeQ9PortMode(json &config, const json &params)
{
    const int port = portParam(params);
    const int mode = intParam(params, "mode");
    const std::vector<int> &modes = portModes(port);
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        invalidParams("port " + std::to_string(port) + " has no mode " + std::to_string(mode));
    table(config, "q9Ports")[std::to_string(port)] = mode;
}

void writeInterfaceSetting(json &table, const json &params, bool input)
{
    json &interface = interfaceOf(table, params);
    const std::string name = textParam(params, "name");
    const json &value = member(params, "value");
    bool fits = false;
    if (name == "Enabled")
        fits = value.is_boolean();
    else if (name == "Address")
        fits = value.is_string();
    else if (name == "Port")
        fits = value.is_number_integer() && fitsInt(value) && value.get<int>() >= 0 && value.get<int>() <= 65535;
    else if (name == "Registers" && input)
        fits = value.is_array() || value.is_object();
    else
        invalidParams("unknown setting \"" + name + "\"");
    if (!fits)
        invalidParams("\"value\" does not fit the setting \"" + name + "\"");
    interface[name] = value;
}

void writeOutputMap(json &table, const json &params)
{
    json &interface = interfaceOf(table, params);
    const std::string id = textParam(params, "id");
    const json &value = member(params, "value");
    if (!value.is_boolean() && !value.is_null() && !(value.is_number_integer() && fitsInt(value)))
        invalidParams("\"value\" must be a boolean, a value id or null");
    json &mapping = interface["Mapping"];
    if (!mapping.is_object() || !mapping.contains(id))
        invalidParams("the interface has no mapping entry \"" + id + "\"");
    mapping[id] = value;
}

void registerMethods(JsonRpcService *rpc, RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getQ9PortMode"),
                               [rpc](const json &params) { return q9PortMode(rpc->config(), params); });
    dispatcher->registerMethod(QStringLiteral("writeQ9PortMode"), [rpc](const json &params) {
        writeQ9PortMode(rpc->config(), params);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("getInputConfig"),
                               [rpc](const json &) { return table(rpc->config(), "inputConfig"); });
    dispatcher->registerMethod(QStringLiteral("getOutputConfig"),
                               [rpc](const json &) { return table(rpc->config(), "outputConfig"); });
    dispatcher->registerMethod(QStringLiteral("writeInputConfig"), [rpc](const json &params) {
        writeInterfaceSetting(table(rpc->config(), "inputConfig"), params, true);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("writeOutputConfig"), [rpc](const json &params) {
        writeInterfaceSetting(table(rpc->config(), "outputConfig"), params, false);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("writeOutputMap"), [rpc](const json &params) {
        writeOutputMap(table(rpc->config(), "outputConfig"), params);
        return json();
    });
}

} // namespace IoSetupService
