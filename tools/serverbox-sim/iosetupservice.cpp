/*
 * Puts the I/O setup methods on the JSON-RPC dispatcher. Each registered lambda takes the
 * service's configuration and the request parameters and hands them to a function that checks the
 * parameters and then reads or edits one section of that configuration in place. Sections are
 * fetched through table, which makes them objects. Interfaces are fetched through interfaceOf,
 * which only finds existing ones. The data playback state under "dataPlayback" gets its missing
 * members from playbackState's defaults on every write through playback.
 */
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

// Like stringParam, but an empty text is also refused, so keys such as "interface", "name" or "id"
// are never "".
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
    // Port 1 knows the modes 0, 4, 5 and 6, and port 2 knows 0, 1 and 2. Any other port number
    // gets the empty list, which portParam reads as an unknown port.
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

// Replaces a missing or non-object member with an empty object so callers can index into it. Even
// the read methods getInputConfig and getOutputConfig therefore create their section.
json &table(json &config, const char *key)
{
    json &value = config[key];
    if (!value.is_object())
        value = json::object();
    return value;
}

// Unlike table this never creates anything: the interface key must already hold an object, so
// writes can only change interfaces the configuration already has.
json &interfaceOf(json &table, const json &params)
{
    const std::string key = textParam(params, "interface");
    const auto it = table.find(key);
    if (it == table.end() || !it->is_object())
        invalidParams("unknown interface \"" + key + "\"");
    return *it;
}

const char *const simulationInterface = "simulation";

// Only absent members are filled in and present ones are kept. For example, a stored {"mode": "x"}
// gains dataTimeout true, inputResets 0 and outputResets 0, so after the first write all four
// members are stored.
json &playback(json &config)
{
    json &state = table(config, "dataPlayback");
    const json defaults = IoSetupService::playbackState(json::object());
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (!state.contains(it.key()))
            state[it.key()] = it.value();
    }
    return state;
}

} // namespace

namespace IoSetupService {

json playbackState(const json &config)
{
    // update lets every stored member override its default, and also copies stored members that
    // have no default.
    json state = {{"mode", nullptr}, {"dataTimeout", true}, {"inputResets", 0}, {"outputResets", 0}};
    const auto it = config.find("dataPlayback");
    if (it != config.end() && it->is_object())
        state.update(*it);
    return state;
}

void writeSimulationMode(json &config, const json &params)
{
    const std::string name = textParam(params, "name");
    // "mode" is the only setting the simulation interface has.
    if (name != "mode")
        invalidParams("the interface \"simulation\" has no setting \"" + name + "\"");
    const json &value = member(params, "value");
    // A null value switches playback off; numbers, booleans and objects are refused.
    if (!value.is_string() && !value.is_null())
        invalidParams("\"value\" must be a text or null");
    playback(config)["mode"] = value;
}

json setDataTimeout(json &config, const json &params)
{
    const json &enabled = member(params, "enabled");
    if (!enabled.is_boolean())
        invalidParams("\"enabled\" must be a boolean");
    playback(config)["dataTimeout"] = enabled;
    // Once the flag is stored the answer is always true.
    return true;
}

void resetData(json &config, const json &params, const char *counter)
{
    // Only null or an empty object are accepted; [] or {"x": 1}, for example, are refused.
    if (!params.is_null() && !(params.is_object() && params.empty()))
        invalidParams("no parameters expected");
    json &count = playback(config)[counter];
    // The counter counts up by one, for example 3 becomes 4. A counter stored as anything but an
    // integer starts again at 1.
    count = count.is_number_integer() ? count.get<int>() + 1 : 1;
}

json q9PortMode(const json &config, const json &params)
{
    // The port is checked before the lookup, so port 3 is refused even if "q9Ports" holds an entry
    // for it.
    const int port = portParam(params);
    const auto ports = config.find("q9Ports");
    if (ports != config.end() && ports->is_object()) {
        const auto it = ports->find(std::to_string(port));
        // Modes are stored under the port number as text ("1", "2"). An unset or non-integer entry
        // answers mode 0.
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
    // The mode must be in the port's own list; for example, port 2 with mode 4 is refused.
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        invalidParams("port " + std::to_string(port) + " has no mode " + std::to_string(mode));
    table(config, "q9Ports")[std::to_string(port)] = mode;
}

void writeInterfaceSetting(json &table, const json &params, bool input)
{
    json &interface = interfaceOf(table, params);
    const std::string name = textParam(params, "name");
    const json &value = member(params, "value");
    // The check depends on the setting. "Port" must be an integer from 0 to 65535; fitsInt is
    // checked first, so get<int> never converts a number outside int. "Registers" exists only on
    // input tables, so an output table answers it as an unknown setting.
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
    // The value must be a boolean, null or an integer in int's range, checked with fitsInt; 2.5 or
    // a text is refused.
    if (!value.is_boolean() && !value.is_null() && !(value.is_number_integer() && fitsInt(value)))
        invalidParams("\"value\" must be a boolean, a value id or null");
    json &mapping = interface["Mapping"];
    // Only ids already in the interface's "Mapping" object can be written, so this call never adds
    // mapping entries.
    if (!mapping.is_object() || !mapping.contains(id))
        invalidParams("the interface has no mapping entry \"" + id + "\"");
    mapping[id] = value;
}

// The lambdas keep the rpc pointer and fetch its configuration on each call rather than at
// registration.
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
        // The is_object test comes first because nlohmann's value() throws on a non-object. An
        // "interface" of "simulation" goes to the playback mode; any other or missing interface
        // goes to the input table, where interfaceOf refuses keys it does not hold.
        if (params.is_object() && params.value("interface", json()) == simulationInterface)
            writeSimulationMode(rpc->config(), params);
        else
            writeInterfaceSetting(table(rpc->config(), "inputConfig"), params, true);
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("setDataTimeout"),
                               [rpc](const json &params) { return setDataTimeout(rpc->config(), params); });
    dispatcher->registerMethod(QStringLiteral("resetDataInput"), [rpc](const json &params) {
        resetData(rpc->config(), params, "inputResets");
        return json();
    });
    dispatcher->registerMethod(QStringLiteral("resetDataOutput"), [rpc](const json &params) {
        resetData(rpc->config(), params, "outputResets");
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
