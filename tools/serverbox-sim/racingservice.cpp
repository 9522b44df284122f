/*
 * Offers the start timer and the start-line marks as JSON-RPC methods and, on each refresh,
 * publishes the countdown and the line values into the boat's state. Marks and line settings live
 * in the JSON-RPC service's config under "settings" and the decimal string of StartLineGroup;
 * setMark and deleteMark write there through startLineSettings, while refresh reads only a copy.
 * refresh gathers the marks, the held or live wind, position, heading, bow distance, speed and
 * course, hands them to RacingGeometry::compute and writes each result to its id, turning ids
 * without a value silent. The timer is kept as an absolute start time taken from now().
 */
#include "racingservice.h"

#include "boatstate.h"
#include "jsonrpcservice.h"
#include "racinggeometry.h"
#include "rpcdispatcher.h"
#include "rpcparams.h"

#include <QDateTime>

#include <cmath>
#include <string>

namespace {

using nlohmann::json;
using RpcParams::intParam;
using RpcParams::invalidParams;
using RpcParams::member;

// The keys of a mark's coordinates in configuration group 8.
struct MarkKeys
{
    const char *latitude;
    const char *longitude;
};

MarkKeys markKeys(int markType)
{
    if (markType == 1)
        return {"PortMark_lat", "PortMark_lon"};
    if (markType == 2)
        return {"StarboardMark_lat", "StarboardMark_lon"};
    // Any other markType, 0 included, goes to invalidParams.
    invalidParams("\"markType\" must be 1 (port) or 2 (starboard)");
}

double coordinate(const json &params, const char *key, double limit)
{
    const json &value = member(params, key);
    // Non-numbers, non-finite numbers and values beyond the limit either way are refused; the
    // message prints the limit as an integer, as in from -90 to 90 for "lat".
    if (!value.is_number() || !std::isfinite(value.get<double>()) || std::abs(value.get<double>()) > limit)
        invalidParams(std::string("\"") + key + "\" must be a number from -" + std::to_string(int(limit))
                      + " to " + std::to_string(int(limit)));
    return value.get<double>();
}

// A finite number stored under the key, else none.
std::optional<double> number(const json &settings, const char *key)
{
    // A missing or malformed setting reads as none instead of failing, as refresh reads whatever
    // the config holds.
    if (!settings.is_object())
        return std::nullopt;
    const auto it = settings.find(key);
    if (it == settings.end() || !it->is_number() || !std::isfinite(it->get<double>()))
        return std::nullopt;
    return it->get<double>();
}

std::optional<RacingGeometry::Position> mark(const json &settings, int markType)
{
    const MarkKeys keys = markKeys(markType);
    const std::optional<double> latitude = number(settings, keys.latitude);
    const std::optional<double> longitude = number(settings, keys.longitude);
    // The 0, 0 that deleteMark writes fails isMarkSet, so a deleted mark reads as missing.
    if (!latitude || !longitude || !RacingGeometry::isMarkSet(*latitude, *longitude))
        return std::nullopt;
    return RacingGeometry::Position {*latitude, *longitude};
}

} // namespace

RacingService::RacingService(BoatState *boat, JsonRpcService *rpc, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_rpc(rpc)
{
}

void RacingService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("triggerStartTimer"),
                               [this](const json &p) { return triggerStartTimer(p); });
    dispatcher->registerMethod(QStringLiteral("killStartTimer"),
                               [this](const json &) { return killStartTimer(); });
    dispatcher->registerMethod(QStringLiteral("setMark"), [this](const json &p) { return setMark(p); });
    dispatcher->registerMethod(QStringLiteral("deleteMark"), [this](const json &p) { return deleteMark(p); });
}

qint64 RacingService::now() const
{
    // When m_wallClock is off, m_testTimeMs is the time, so countdowns can be checked at fixed
    // moments.
    return m_wallClock ? QDateTime::currentMSecsSinceEpoch() : m_testTimeMs;
}

json RacingService::triggerStartTimer(const json &params)
{
    const int seconds = intParam(params, "seconds");
    if (seconds < MinStartSeconds || seconds > MaxStartSeconds)
        invalidParams("\"seconds\" must be " + std::to_string(MinStartSeconds) + " to "
                      + std::to_string(MaxStartSeconds));
    // An absolute time: a 300-second start set at t gives t + 300000, and the countdown needs no
    // tick of its own; the product is taken in 64 bits.
    m_startMs = now() + qint64(seconds) * 1000;
    m_running = true;
    return true;
}

json RacingService::killStartTimer()
{
    // Only stops the countdown; m_startMs stays but is not read until a new trigger sets it.
    m_running = false;
    return true;
}

json &RacingService::startLineSettings()
{
    // Creates "settings" and the group when missing and replaces any non-object there with an
    // empty object, so the returned reference always lets callers write into the config itself.
    json &settings = m_rpc->config()["settings"];
    if (!settings.is_object())
        settings = json::object();
    json &group = settings[std::to_string(StartLineGroup)];
    if (!group.is_object())
        group = json::object();
    return group;
}

json RacingService::setMark(const json &params)
{
    // All parameters are read and checked before the group is fetched or created.
    const MarkKeys keys = markKeys(intParam(params, "markType"));
    const double latitude = coordinate(params, "lat", 90.0);
    const double longitude = coordinate(params, "lon", 180.0);
    json &group = startLineSettings();
    group[keys.latitude] = latitude;
    group[keys.longitude] = longitude;
    return true;
}

json RacingService::deleteMark(const json &params)
{
    const MarkKeys keys = markKeys(intParam(params, "markType"));
    json &group = startLineSettings();
    // The keys remain, set to 0, 0, which mark() treats as unset.
    group[keys.latitude] = 0.0;
    group[keys.longitude] = 0.0;
    return true;
}

void RacingService::publish(int id, const std::optional<double> &value)
{
    // A missing value keeps an existing id's last value but sets status 0, which refresh's input
    // lambda also reads as missing; an unknown id is created as 0 with status 0 so that it exists.
    if (value)
        m_boat->setValue(id, *value);
    else if (m_boat->contains(id))
        m_boat->setStatus(id, 0);
    else
        m_boat->setValue(id, 0.0, 0);
}

void RacingService::refresh()
{
    // While running, the countdown is the rounded-up remaining seconds, negative after the start;
    // once stopped, it turns silent the way publish does.
    if (m_running)
        m_boat->setValue(CountdownId, RacingGeometry::remainingSeconds(m_startMs, now()));
    else if (m_boat->contains(CountdownId))
        m_boat->setStatus(CountdownId, 0);
    else
        m_boat->setValue(CountdownId, qint64(0), 0);

    // Inputs the boat has with a value; a silent id counts as missing.
    const auto input = [this](int id) -> std::optional<double> {
        const SimValue *value = m_boat->find(id);
        // Text values are skipped along with non-finite numbers, so only numeric readings reach
        // the geometry.
        if (!value || value->status == 0 || value->format == SimValue::Text)
            return std::nullopt;
        const double x = value->value.toDouble();
        return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
    };
    // Read from a copy through const lookups, so a refresh never adds keys to the config; a
    // missing or malformed level leaves an empty group.
    json group = json::object();
    const json &config = m_rpc->config();
    const auto settings = config.find("settings");
    if (settings != config.end() && settings->is_object()) {
        const auto stored = settings->find(std::to_string(StartLineGroup));
        if (stored != settings->end() && stored->is_object())
            group = *stored;
    }

    // A stored "TWD_hold" overrides the live wind of id 115; the published line wind is folded
    // into [0, 360), so -10 goes out as 350.
    std::optional<double> wind = number(group, "TWD_hold");
    if (!wind)
        wind = input(115);
    publish(LineWindId, wind ? std::optional<double>(RacingGeometry::wrap360(*wind)) : std::nullopt);

    RacingGeometry::LineInput line;
    line.port = mark(group, 1);
    line.starboard = mark(group, 2);
    line.windDirection = wind;
    const std::optional<double> latitude = input(119);
    const std::optional<double> longitude = input(120);
    // Ids 119 and 120 form a position only together; one alone leaves gps empty, and with it
    // distance and time.
    if (latitude && longitude)
        line.gps = RacingGeometry::Position {*latitude, *longitude};
    line.heading = input(101);
    // A missing "DistanceBowGps" puts the bow at the GPS position; compute also counts negative
    // values as 0.
    line.bowDistance = number(group, "DistanceBowGps").value_or(0.0);
    line.speedOverGround = input(104);
    line.courseOverGround = input(105);
    const RacingGeometry::LineValues values = RacingGeometry::compute(line);

    // Always written as a plain number, 2 when there is no line or no wind, so this id never turns
    // silent.
    m_boat->setValue(FavouredEndId, qint64(values.favouredEnd));
    publish(BiasId, values.bias);
    publish(AdvantageId, values.advantage);
    publish(ReferenceId, values.reference);
    publish(DistanceToLineId, values.distance);
    publish(TimeToLineId, values.timeToLine);
}
