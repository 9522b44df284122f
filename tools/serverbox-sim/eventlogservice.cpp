/*
 * Holds an in-memory event log for the simulated boat and serves it over RPC, with a trip reset
 * that writes values into BoatState. createEvent and the test helper addEvent both cut text and
 * author to BoundedRecord::MaxEntryBytes and add entries through BoundedRecord::append. events
 * returns the newest entries, oldest first. The time stamp comes from an exchangeable clock, so
 * tests can fix it.
 */
#include "eventlogservice.h"

#include "boatstate.h"
#include "boundedrecord.h"
#include "rpcdispatcher.h"

#include <QDateTime>

#include <string>

namespace {

using nlohmann::json;

// The JSON-RPC "Invalid params" error (-32602), thrown for the dispatcher to answer.
[[noreturn]] void invalidParams(const std::string &why)
{
    throw RpcDispatcher::Error {-32602, "Invalid params", why};
}

// Cuts text to at most MaxEntryBytes bytes, counting bytes rather than characters.
std::string bounded(const std::string &text)
{
    return text.size() > std::size_t(BoundedRecord::MaxEntryBytes)
        ? text.substr(0, BoundedRecord::MaxEntryBytes)
        : text;
}

} // namespace

// The default clock reads the wall time in whole seconds; setClock replaces it.
EventLogService::EventLogService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

void EventLogService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getEvent"), [this](const json &params) { return events(params); });
    dispatcher->registerMethod(QStringLiteral("createEvent"), [this](const json &params) {
        createEvent(params);
        return json();
    });
    // Parameters are ignored, and the answer is null.
    dispatcher->registerMethod(QStringLiteral("resetTripLog"), [this](const json &) {
        resetTrip();
        return json();
    });
}

// A status line naming the methods and the current number of events.
QString EventLogService::describe() const
{
    return QStringLiteral("event log and trip: getEvent, createEvent, resetTripLog (%1 events)").arg(count());
}

// Answers the newest count events (10 by default), oldest first.
json EventLogService::events(const json &params) const
{
    int wanted = 10;
    // A missing count keeps 10; null params are accepted as well.
    if (params.is_object() && params.contains("count")) {
        const json &count = params["count"];
        // A negative or non-integer count is refused; 0 gives an empty list.
        if (!count.is_number_integer() || count.get<int>() < 0)
            invalidParams("\"count\" must be a whole number of at least 0");
        wanted = count.get<int>();
    } else if (!params.is_null() && !params.is_object()) {
        invalidParams("parameters must be an object");
    }
    json result = json::array();
    // With 15 events and wanted 10, first is 5, so indices 5 to 14 are returned.
    const int first = std::max(0, int(m_events.size()) - wanted);
    for (int i = first; i < int(m_events.size()); ++i)
        result.push_back(m_events[std::size_t(i)]);
    return result;
}

// Stores one event stamped by m_clock; a "time" key in data is not read.
void EventLogService::createEvent(const json &params)
{
    // data must be an object, or the call is refused before anything is read.
    if (!params.is_object() || !params.contains("data") || !params["data"].is_object())
        invalidParams("\"data\" must be an object");
    const json &data = params["data"];
    // text has no default: a missing text becomes null and is refused below.
    const json text = data.value("text", json());
    // who defaults to the empty string, but a non-string who is refused.
    const json who = data.value("who", json(""));
    if (!text.is_string())
        invalidParams("\"text\" must be a string");
    if (!who.is_string())
        invalidParams("\"who\" must be a string");
    // Both fields are bounded, and the event is stored only after every check has passed.
    BoundedRecord::append(m_events, json {{"timestamp", m_clock()},
                                          {"text", bounded(text.get<std::string>())},
                                          {"who", bounded(who.get<std::string>())}});
}

void EventLogService::resetTrip()
{
    // The four value ids the header lists as trip figures; each one is set to 0.
    for (int id : {1339, 1340, 1343, 109})
        m_boat->setValue(id, 0.0);
}

// Takes the time stamp from the caller instead of m_clock, and cuts text and author the same way
// createEvent does.
void EventLogService::addEvent(qint64 timestamp, const QString &text, const QString &who)
{
    BoundedRecord::append(m_events, json {{"timestamp", timestamp},
                                          {"text", bounded(text.toStdString())},
                                          {"who", bounded(who.toStdString())}});
}

void EventLogService::clear()
{
    m_events.clear();
}
