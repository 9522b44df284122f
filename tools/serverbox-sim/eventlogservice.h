#pragma once

#include <nlohmann/json.hpp>

#include <QObject>

#include <deque>
#include <functional>

class BoatState;
class RpcDispatcher;

// The boat's event log and trip as the main dashboard uses them:
// "getEvent" {"type", "count"} answers the latest count events, oldest
// first, each {"timestamp", "text", "who"}; "createEvent" {"type", "data":
// {"time", "text", "who"}} stores one with the current time; "resetTripLog"
// sets the trip figures (1339, 1340, 1343 and 109) back to 0.
class EventLogService : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // seconds since 1970-01-01

    explicit EventLogService(BoatState *boat, QObject *parent = nullptr);

    void registerMethods(RpcDispatcher *dispatcher);
    QString describe() const;

    nlohmann::json events(const nlohmann::json &params) const;
    void createEvent(const nlohmann::json &params);
    void resetTrip();

    // For tests: an event with a given time stamp and author.
    void addEvent(qint64 timestamp, const QString &text, const QString &who);
    void clear();
    int count() const { return int(m_events.size()); }
    nlohmann::json event(int index) const { return m_events.at(index); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    BoatState *m_boat;
    std::deque<nlohmann::json> m_events;
    Clock m_clock;
};
