/*
 * Implements the process-wide JSON-RPC client behind ServerInterface's static calls. The
 * constructor builds one shared Client, holding either a configuration-link or an HTTP connector
 * plus the jsonrpccxx client, and stores it in a function-local State. Every request goes through
 * send, which asks ServerSession whether the request may leave, counts it as in flight and logs
 * any JsonRpcException. Qt values become JSON through variantToJson, directly for scalars and
 * through CBOR for the rest. fromJsonValue brings them back, again through CBOR for objects and
 * arrays.
 */
#include "serverinterface.h"

#include "dataid.h"
#include "qthttpclient.h"
#include "rawdataid.h"
#include "serverports.h"
#include "serversession.h"
#include "veltoraclient.h"

#include <jsonrpccxx/client.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDebug>
#include <QUrl>

#include <cstring>
#include <limits>
#include <memory>

namespace {

using jsonrpccxx::json;

// Every request the system sends carries this id.
constexpr int requestId = 8373;

// The process-wide client and its connector. A call holds a reference while
// it waits: the HTTP wait runs the event loop, and a slot run there may
// delete the ServerInterface; the client then goes when the call is over.
struct Client
{
    // Only one of the two connectors is set. rpc holds a reference to it, so the connector must
    // outlive rpc.
    std::unique_ptr<VeltoraClient> linkConnector;
    std::unique_ptr<QtHttpClient> httpConnector;
    std::unique_ptr<jsonrpccxx::JsonRpcClient> rpc; // declared last: goes first
};

struct State
{
    // Localhost until setServerAddress is called. The address is kept even without a client, so a
    // later constructor uses it.
    QHostAddress address {QHostAddress::LocalHost};
    std::shared_ptr<Client> client;
    // Only the owner's destructor may drop the client; a second, inert ServerInterface leaves it
    // alone.
    const ServerInterface *owner = nullptr;
};

State &state()
{
    // A function-local static is built on first use, so the order of static initialisation does
    // not matter.
    static State instance;
    return instance;
}

QByteArray apiUrl(const QHostAddress &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.toString());
    // The default port stays out of the text: "http://<box>/api/".
    if (const quint16 port = ServerPorts::httpPort(); port != ServerPorts::defaultHttpPort)
        url.setPort(port);
    url.setPath(QStringLiteral("/api/"));
    return url.toEncoded();
}

void logFailure(const char *text)
{
    qDebug().noquote() << "ServerInterface:" << QString::fromUtf8(text);
}

// One request on the process-wide client: a call when result is given,
// else a notification. False (logged) on failure.
bool send(const char *method, const json &params, json *result)
{
    const std::shared_ptr<Client> current = state().client;
    if (!current) {
        qDebug() << "ServerInterface: no client; create the ServerInterface first";
        return false;
    }
    // mayCall logs every refusal itself; nothing is sent.
    if (!ServerSession::mayCall(method))
        return false;
    // A link loss while it waits cuts the code that made it.
    ServerSession::Call inFlight;
    // Only JsonRpcException is caught; any other exception goes on to the caller.
    try {
        // Only the result member of the response is kept. A notification gets no reply to read.
        if (result)
            *result = current->rpc->CallMethod(requestId, method, params).result;
        else
            current->rpc->CallNotification(method, params);
        return true;
    } catch (const jsonrpccxx::JsonRpcException &e) {
        logFailure(e.what());
        // failed() marks the enclosing run as cut only while the link is reported down. A plain
        // server error therefore does not stop the run's later requests.
        inFlight.failed();
        return false;
    }
}

bool call(const char *method, const json &params, json &result)
{
    return send(method, params, &result);
}

bool notify(const char *method, const json &params)
{
    return send(method, params, nullptr);
}

// A call or, by the method's name, a notification; true when a result came.
bool callByName(const char *method, const json &params, json &result)
{
    if (!method) {
        qDebug() << "ServerInterface: call without a method name";
        return false;
    }
    // A notification reports false even when it was sent, so write, delete and reset methods never
    // yield a result.
    if (!ServerInterface::expectsReply(method)) {
        notify(method, params);
        return false;
    }
    return call(method, params, result);
}

// The value with every tag replaced by the tagged value: the JSON library's
// CBOR reader does not take all the tags Qt writes (a date's tag 0 among them).
QCborValue withoutTags(const QCborValue &value)
{
    // Unwrapped recursively, so a tag on a tagged value vanishes as well.
    if (value.isTag())
        return withoutTags(value.taggedValue());
    if (value.isArray()) {
        QCborArray array;
        for (const QCborValue &element : value.toArray())
            array.append(withoutTags(element));
        return array;
    }
    if (value.isMap()) {
        QCborMap map;
        const QCborMap source = value.toMap();
        // Keys are stripped too, since CBOR map keys can carry tags.
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(withoutTags(it.key()), withoutTags(it.value()));
        return map;
    }
    return value;
}

// The conversion of toJsonValue; false (logged) for a value that has no JSON
// counterpart, such as an invalid variant inside a list.
bool variantToJson(const QVariant &value, json &result)
{
    // Invalid and null variants both become JSON null, and this counts as success.
    if (!value.isValid() || value.isNull()) {
        result = nullptr;
        return true;
    }
    switch (value.userType()) {
    case QMetaType::Bool:
        result = value.toBool();
        return true;
    case QMetaType::Int:
        result = value.toInt();
        return true;
    case QMetaType::LongLong:
        // Whole, as inside maps and lists: cutting it to 32 bits would send
        // another number.
        result = value.toLongLong();
        return true;
    case QMetaType::Double:
        result = value.toDouble();
        return true;
    // toStdString encodes the text as UTF-8.
    case QMetaType::QString:
        result = value.toString().toStdString();
        return true;
    default:
        break;
    }
    // Everything else goes through Qt's CBOR form; the tags Qt writes for
    // dates, URLs and the like are dropped, leaving their text or bytes.
    const QByteArray cbor = withoutTags(QCborValue::fromVariant(value)).toCbor();
    try {
        // Called with strict on and exceptions off, so bad input or trailing bytes give a
        // discarded value. The catch covers what still throws.
        result = json::from_cbor(cbor.cbegin(), cbor.cend(), true, false, json::cbor_tag_handler_t::ignore);
    } catch (const json::exception &) {
        result = json(json::value_t::discarded);
    }
    // On false, callServer skips the request entirely and writeConfigSetting returns before
    // sending.
    if (result.is_discarded()) {
        qDebug() << "ServerInterface: no JSON for a value of type" << value.typeName();
        result = nullptr;
        return false;
    }
    return true;
}

QVariant integerVariant(long long value)
{
    // For example, 42 becomes an int and 5000000000 a qlonglong.
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        return int(value);
    return qlonglong(value);
}

// Loads a definition registry straight from the parsed reply; a failed call
// leaves a null result, which no registry accepts.
bool loadDefinitions(const char *method, bool (*loader)(const json &), const char *errorText)
{
    json result;
    call(method, json(), result);
    const bool loaded = loader(result);
    if (!loaded)
        qDebug() << errorText;
    return loaded;
}

} // namespace

ServerInterface::ServerInterface(int useConfigLink, QObject *parent)
    : QObject(parent)
{
    State &s = state();
    // A second object returns before setting owner, so its destructor changes nothing.
    if (s.client) {
        qWarning() << "ServerInterface: Can not be instantiated twice! Use one object per application.";
        return;
    }
    auto created = std::make_shared<Client>();
    jsonrpccxx::IClientConnector *connector = nullptr;
    // The configuration link is built without the stored address; only the HTTP connector uses it.
    if (useConfigLink) {
        created->linkConnector = std::make_unique<VeltoraClient>();
        connector = created->linkConnector.get();
    } else {
        // The stored address, so that one set before this object existed holds.
        created->httpConnector = std::make_unique<QtHttpClient>(apiUrl(s.address));
        connector = created->httpConnector.get();
    }
    // rpc is made last because it takes the connector by reference.
    created->rpc = std::make_unique<jsonrpccxx::JsonRpcClient>(*connector, jsonrpccxx::version::v2);
    // Published only when complete, so send never sees a half-built client.
    s.client = std::move(created);
    s.owner = this;
}

ServerInterface::~ServerInterface()
{
    State &s = state();
    // Only the owner resets. A call still waiting holds its own shared_ptr, so the Client is freed
    // when that call ends.
    if (s.owner == this) {
        s.client.reset();
        s.owner = nullptr;
    }
}

QHostAddress ServerInterface::serverAddress()
{
    return state().address;
}

void ServerInterface::setServerAddress(const QHostAddress &address)
{
    State &s = state();
    // The same address changes nothing, and the port setting is not read again either.
    if (address == s.address)
        return;
    s.address = address;
    // With the configuration link there is no HTTP connector, and only the stored address changes.
    if (s.client && s.client->httpConnector)
        s.client->httpConnector->setUrl(apiUrl(address));
}

bool ServerInterface::expectsReply(const char *method)
{
    // A null name counts as a call. callByName rejects a null name before it asks this.
    if (!method)
        return true;
    // Only prefixes are compared, and case matters: "writeSensorCorrection" is a notification,
    // while "getSensorList" is a call.
    return std::strncmp(method, "write", 5) != 0 && std::strncmp(method, "delete", 6) != 0
        && std::strncmp(method, "reset", 5) != 0;
}

QVariant ServerInterface::callServer(const char *method, const QVariantMap &params)
{
    return callServer(method, params, nullptr);
}

QVariant ServerInterface::callServer(const char *method, const QVariantMap &params, bool *answered)
{
    json jsonParams;
    json result;
    // When the params cannot be converted, nothing is sent. A notification also leaves replied
    // false.
    const bool replied = variantToJson(params, jsonParams) && callByName(method, jsonParams, result);
    const QVariant value = replied ? fromJsonValue(result) : QVariant();
    if (answered)
        *answered = replied && (result.is_null() || value.isValid());
    return value;
}

QByteArray ServerInterface::callServerJson(const char *method, const QByteArray &params)
{
    json jsonParams;
    // Empty text sends null params.
    if (!params.isEmpty()) {
        // Parsed without exceptions, so malformed text gives a discarded value and nothing is
        // sent.
        jsonParams = json::parse(params.cbegin(), params.cend(), nullptr, false);
        if (jsonParams.is_discarded()) {
            qDebug() << "ServerInterface: parameters are not JSON:" << params.left(80);
            return {};
        }
    }
    json result;
    if (!callByName(method, jsonParams, result))
        return {};
    return QByteArray::fromStdString(jsonrpccxx::toCompactText(result));
}

json ServerInterface::toJsonValue(const QVariant &value)
{
    json result;
    // The success flag is dropped here; an unconvertible value comes back as null.
    variantToJson(value, result);
    return result;
}

QVariant ServerInterface::fromJsonValue(const json &value)
{
    switch (value.type()) {
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
        return integerVariant(value.get<json::number_integer_t>());
    case json::value_t::number_unsigned: {
        const auto u = value.get<json::number_unsigned_t>();
        // Unsigned values up to the long long maximum take the signed path. 18446744073709551615
        // stays a qulonglong.
        if (u <= static_cast<json::number_unsigned_t>(std::numeric_limits<long long>::max()))
            return integerVariant(static_cast<long long>(u));
        return qulonglong(u);
    }
    case json::value_t::number_float:
        return value.get<double>();
    case json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case json::value_t::object:
    case json::value_t::array:
        try {
            // Objects and arrays go through CBOR, so they come back as Qt's map and list variants.
            const std::vector<std::uint8_t> cbor = json::to_cbor(value);
            return QCborValue::fromCbor(
                       QByteArray(reinterpret_cast<const char *>(cbor.data()), int(cbor.size())))
                .toVariant();
        } catch (const json::exception &e) {
            logFailure(e.what());
            return {};
        }
    case json::value_t::binary: {
        const auto &bytes = value.get_binary();
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    }
    case json::value_t::null:
    // Null, discarded and any type not listed give an invalid variant.
    case json::value_t::discarded:
        break;
    }
    return {};
}

void ServerInterface::writeSensorCorrection(int sensorID, int rawID, double k, double d)
{
    // Raw id 0 and sensor ids from 1 upward pass; anything else returns without a log line.
    if (rawID < 0 || sensorID < 1)
        return;
    json correction = json::object();
    correction["k"] = k;
    correction["d"] = d;
    json params = json::object();
    params["sensorID"] = sensorID;
    params["rawID"] = rawID;
    params["type"] = 1; // linear
    params["correction"] = std::move(correction);
    // The log line is written only after the notification went out.
    if (!notify("writeSensorCorrection", params))
        return;
    qDebug() << "set linear correction" << sensorID << rawID << k << d;
}

void ServerInterface::writeConfigSetting(int configID, const char *name, const QVariant &value)
{
    // Config ids below 1 are ignored without a log line.
    if (configID < 1)
        return;
    if (!name) {
        qDebug() << "ServerInterface: config setting without a name for" << configID;
        return;
    }
    json params = json::object();
    // params["value"] creates the member before conversion. A value with no JSON form stops here,
    // before anything is sent.
    if (!variantToJson(value, params["value"]))
        return;
    params["configID"] = configID;
    params["name"] = name;
    if (!notify("writeConfigSetting", params))
        return;
    // The key only: a setting may be a secret (the settings PIN among them).
    qDebug() << "set config setting" << configID << name;
}

QVector<double> ServerInterface::getHistoryData(int dataID, int range, int interval)
{
    QVector<double> values;
    json params = json::object();
    params["dataID"] = dataID;
    params["range"] = range;
    params["interval"] = interval;
    json result;
    // A null result is a reply with nothing stored. It returns empty and skips the log line below.
    if (!call("getHistoryData", params, result) || result.is_null())
        return values;
    // The reply is an object keyed by the data id as decimal text; for example, dataID 12 is
    // looked up as "12".
    const auto member = result.is_object() ? result.find(std::to_string(dataID)) : result.end();
    if (result.is_object() && member != result.end() && member->is_array()) {
        values.reserve(int(member->size()));
        for (const json &value : *member) {
            // Non-numbers in the list are skipped, so the count can be lower than the reply's
            // length.
            if (value.is_number())
                values.append(value.get<double>());
        }
    }
    qDebug() << "got" << values.size() << "history values for range" << range << "interval" << interval;
    return values;
}

QStringList ServerInterface::getSupportedFeatures()
{
    QStringList features;
    json params = json::object();
    params["name"] = "SupportedFeatures";
    json result;
    // Only an array result is read, and each string element becomes one feature.
    if (!call("getService", params, result) || !result.is_array())
        return features;
    for (const json &feature : result) {
        if (feature.is_string())
            features.append(QString::fromStdString(feature.get_ref<const std::string &>()));
    }
    return features;
}

QMap<char, double> ServerInterface::getSensorCorrection(int sensorID, int rawID)
{
    // The identity correction is returned for sensor ids below 1 and for a failed call; rawID is
    // not checked here.
    QMap<char, double> correction {{'k', 1.0}, {'d', 0.0}};
    if (sensorID < 1)
        return correction;
    json params = json::object();
    params["sensorID"] = sensorID;
    params["rawID"] = rawID;
    json result;
    if (!call("getSensorCorrection", params, result))
        return correction;
    const QVariantMap members = fromJsonValue(result).toMap();
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        bool ok = false;
        const double value = it.value().toDouble(&ok);
        if (!ok) {
            qDebug() << "ServerInterface: sensor correction" << it.key() << "is not a number";
            continue;
        }
        const QByteArray key = it.key().toUtf8();
        // Only the first byte of each key is kept. "k" and "keep" both land on 'k', and the later
        // key in order ("keep") wins. An empty key goes to '\0'.
        correction[key.isEmpty() ? '\0' : key.at(0)] = value;
    }
    return correction;
}

QMap<int, double> ServerInterface::getLiveData()
{
    QMap<int, double> values;
    json result;
    if (!call("getLiveData", json(), result) || !result.is_object())
        return values;
    for (const auto &member : result.items()) {
        // db_time is skipped without a log line.
        if (member.key() == "db_time")
            continue;
        bool ok = false;
        // Names must be decimal integers: "42" gives id 42, while "0x2A" fails because base 10 is
        // forced.
        const int id = QString::fromStdString(member.key()).toInt(&ok, 10);
        if (!ok) {
            qDebug() << "ServerInterface: live value name is not an id:"
                     << QString::fromStdString(member.key());
            continue;
        }
        // Non-numeric values are left out silently.
        if (member.value().is_number())
            values.insert(id, member.value().get<double>());
    }
    return values;
}

bool ServerInterface::loadDataDefinition()
{
    // Each loader gets the parsed reply and reads the definitions from it.
    return loadDefinitions("getValueDefinition", &DataID::loadDefinitionDocument,
                           "Error reading DataID JSON definitions from server!");
}

bool ServerInterface::loadRawDataDefinition()
{
    return loadDefinitions("getInputDataDefinition", &RawDataID::loadDefinitionDocument,
                           "Error reading RawDataID JSON definitions from server!");
}
