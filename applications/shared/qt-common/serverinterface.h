#pragma once

#include <jsonrpccxx/common.h>

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The program's JSON-RPC 2.0 access to the server box: one process-wide
// client that sends every request either over the configuration link or as
// HTTP POST to "/api/" of the server (on the port the setting
// "Network/HttpPort" names, 80 by default). Every call blocks its caller until the
// reply or a time-out; a failure is logged ("ServerInterface: ...") and
// returns an invalid variant or the typed call's default.
//
// Methods whose names begin with "write", "delete" or "reset" go out as
// notifications and never return a result.
class ServerInterface : public QObject
{
    Q_OBJECT
public:
    // Creates the process-wide client over the configuration link
    // (useConfigLink set) or over HTTP. Only the first object works; a second
    // one logs a warning and is inert.
    explicit ServerInterface(int useConfigLink, QObject *parent = nullptr);
    ~ServerInterface() override;

    static QHostAddress serverAddress();
    // Points the HTTP connector at the new address, on the port the setting
    // names at that moment; the configuration link has an address of its own.
    static void setServerAddress(const QHostAddress &address);

    // The method's result converted to a variant; invalid for a notification,
    // a null result and every failure.
    static QVariant callServer(const char *method, const QVariantMap &params);
    // The same, telling a failure from a null result: *answered is true when
    // the server answered with a result, null included ("nothing stored").
    static QVariant callServer(const char *method, const QVariantMap &params, bool *answered);
    // The same with JSON text in and out; the empty text for a notification
    // or a failure.
    static QByteArray callServerJson(const char *method, const QByteArray &params);

    static jsonrpccxx::json toJsonValue(const QVariant &value);
    static QVariant fromJsonValue(const jsonrpccxx::json &value);
    // False when the method is sent as a notification.
    static bool expectsReply(const char *method);

    // Typed calls.
    static void writeSensorCorrection(int sensorID, int rawID, double k, double d);
    static void writeConfigSetting(int configID, const char *name, const QVariant &value);
    static QVector<double> getHistoryData(int dataID, int range, int interval);
    static QStringList getSupportedFeatures();
    // 'k' factor and 'd' offset; {'k': 1, 'd': 0} unless the server says otherwise.
    static QMap<char, double> getSensorCorrection(int sensorID, int rawID);
    static QMap<int, double> getLiveData();

    // Refill the value and raw value definition registries from the server.
    Q_INVOKABLE bool loadDataDefinition();
    Q_INVOKABLE bool loadRawDataDefinition();
};
