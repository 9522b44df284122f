#pragma once

#include "httpmessage.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class BoatState;
class RpcDispatcher;

// The server box's JSON-RPC surface: the value and raw value definitions,
// history and live values from the boat state, and the server's
// configuration (sensors, settings, sensor corrections, correction tables,
// services), which the write notifications change. One dispatcher serves it
// over every transport.
class JsonRpcService : public QObject
{
    Q_OBJECT
public:
    explicit JsonRpcService(BoatState *boat, QObject *parent = nullptr);

    RpcDispatcher *dispatcher() const { return m_dispatcher; }

    // Replaces the configuration; false (and the configuration kept) when the
    // document is not an object.
    bool loadConfig(const QByteArray &json, QString *error = nullptr);
    // The built-in configuration, its raw definitions listed by index = id.
    static QByteArray defaultConfig();

    // The configuration the methods serve and change, with the members
    // "definitions" (values defined without a live value), "rawDefinitions",
    // "sensors", "settings" (by configuration id), "corrections" (by
    // "sensorID:rawID": "k", "d" and the points of a table),
    // "mappings" (the raw id a sensor's raw value stands for, by
    // "sensorID:rawID"), "correctionPoints" (by table name), "services" (by
    // service name) and "history" (stored history values by data id).
    nlohmann::json &config() { return m_config; }
    const nlohmann::json &config() const { return m_config; }

    // The document of "getValueDefinition": the boat's values and the
    // definitions without a live value.
    nlohmann::json valueDefinitions() const;

    // The answer to HTTP POST "/api/".
    HttpResponse serveHttp(const HttpRequest &request);
    // While set, every answer over HTTP is held back until the HTTP service
    // releases it (HttpService::releaseHeld), or for ever.
    void setHoldHttpAnswers(bool hold) { m_holdHttp = hold; }

    // The clock that stamps "changed" on a written correction point, in
    // seconds since 1970-01-01 (the system clock unless set).
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    void registerMethods();

    nlohmann::json historyData(const nlohmann::json &params) const;
    nlohmann::json service(const nlohmann::json &params) const;
    nlohmann::json sensorList(const nlohmann::json &params) const;
    nlohmann::json sensorValues(const nlohmann::json &params) const;
    nlohmann::json sensorChoices(const nlohmann::json &params) const;
    nlohmann::json sensorCorrection(const nlohmann::json &params) const;
    nlohmann::json writeSensorCorrection(const nlohmann::json &params);
    static bool isPointKey(const std::string &key);
    nlohmann::json sensorMapping(const nlohmann::json &params) const;
    nlohmann::json writeSensorMapping(const nlohmann::json &params);
    nlohmann::json configSetting(const nlohmann::json &params) const;
    nlohmann::json writeConfigSetting(const nlohmann::json &params);
    nlohmann::json liveData() const;
    nlohmann::json correctionPoints(const nlohmann::json &params) const;
    nlohmann::json writeCorrectionPoint(const nlohmann::json &params);

    BoatState *m_boat;
    RpcDispatcher *m_dispatcher;
    nlohmann::json m_config;
    bool m_holdHttp = false;
    Clock m_clock;
};
