#pragma once

#include <nlohmann/json.hpp>

#include <QObject>

#include <optional>

class BoatState;
class JsonRpcService;
class RpcDispatcher;

// The server box's start tools: the start timer, the start line marks and the
// start line values of the racing page.
//
// - "triggerStartTimer" {"seconds": -86400 to 864000} (re)starts the
//   countdown so that it reaches 0 that many seconds from now;
//   "killStartTimer" stops it. While it runs, value 176 is the remaining
//   whole seconds (negative after the start); stopped, 176 has no value.
// - "setMark" {"markType": 1 port or 2 starboard, "lat", "lon"} stores a mark
//   in configuration group 8 ("PortMark_lat", "PortMark_lon",
//   "StarboardMark_lat", "StarboardMark_lon"); "deleteMark" {"markType"}
//   zeroes it. Anything else is refused with -32602.
// - refresh() writes into the boat: 176; 177, the wind the line is judged by
//   (the held direction "TWD_hold" of group 8 when it is a number, else the
//   true wind direction 115); and from the marks, 177, the position
//   (119, 120), heading (101), speed and course over ground (104, 105) and
//   "DistanceBowGps": 193, 191, 190, 192, the distance to the line (168) and
//   the time to it (169), as racinggeometry.h computes them. An input whose
//   status is 0 (a silent id) counts as missing; an output without a value
//   gets status 0.
//
// The countdown runs on the wall clock in live mode, else on a time that
// tests set (setTime).
class RacingService : public QObject
{
    Q_OBJECT
public:
    static constexpr int CountdownId = 176;
    static constexpr int LineWindId = 177;
    static constexpr int FavouredEndId = 190;
    static constexpr int BiasId = 191;
    static constexpr int AdvantageId = 192;
    static constexpr int ReferenceId = 193;
    static constexpr int DistanceToLineId = 168;
    static constexpr int TimeToLineId = 169;
    static constexpr int StartLineGroup = 8;
    static constexpr int MinStartSeconds = -86400;
    static constexpr int MaxStartSeconds = 864000;

    RacingService(BoatState *boat, JsonRpcService *rpc, QObject *parent = nullptr);

    // Registers "triggerStartTimer", "killStartTimer", "setMark" and "deleteMark".
    void registerMethods(RpcDispatcher *dispatcher);

    // Milliseconds on the countdown's clock.
    qint64 now() const;
    // Sets the test clock (the countdown's clock unless the wall clock is on).
    void setTime(qint64 ms) { m_testTimeMs = ms; }
    void useWallClock(bool on) { m_wallClock = on; }
    bool isTimerRunning() const { return m_running; }

    // Brings the computed values of the boat up to date.
    void refresh();

    nlohmann::json triggerStartTimer(const nlohmann::json &params);
    nlohmann::json killStartTimer();
    nlohmann::json setMark(const nlohmann::json &params);
    nlohmann::json deleteMark(const nlohmann::json &params);

private:
    nlohmann::json &startLineSettings();
    void publish(int id, const std::optional<double> &value);

    BoatState *m_boat;
    JsonRpcService *m_rpc;
    bool m_wallClock = false;
    qint64 m_testTimeMs = 0;
    bool m_running = false;
    qint64 m_startMs = 0;
};
