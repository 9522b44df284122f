/*
 * Plays a scripted sailing run into the simulator. load() checks a JSON run of legs (wind, course,
 * speed, current, noise, sensor errors, status and per-sample overrides) and stores them with
 * their start times. playStep() turns the time of one sample into boat values and raw bus
 * readings. stepTo() plays the step-spaced samples in order up to a time, and the timer drives it
 * at the speed given to play(), rewinding when looping. Position, the last velocity and the noise
 * generator carry over from one step to the next, so samples must be played in order from
 * rewind().
 */
#include "runplayer.h"

#include "boatstate.h"
#include "busservice.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// Speeds are computed in knots and multiplied by this for values in metres per second; 6 kn gives
// about 3.087 m/s.
constexpr double Knot = 0.51444444; // metres per second
// Multiplies degrees into radians.
constexpr double Rad = M_PI / 180.0;
// Longer runs would count their milliseconds beyond an int.
constexpr double MaxRunSeconds = 7 * 24 * 3600.0;

// Maps any angle into [0, 360). fmod keeps the sign, so a negative result is shifted up. The last
// check catches a sum that rounds to 360: -1e-15 + 360 gives 360.0, which becomes 0.
double wrap360(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0)
        a += 360.0;
    return a >= 360.0 ? 0.0 : a;
}

// Components in knots, the same units as the speeds fed to overGround.
struct Velocity
{
    double north = 0.0; // kn
    double east = 0.0;
};

// Over ground: through the water on the heading, plus the current.
Velocity overGround(double stw, double heading, double set, double drift)
{
    // Heading and set are compass directions, so north takes the cosine and east the sine; stw 5
    // on heading 90 with no drift gives north 0 and east 5.
    return {stw * std::cos(heading * Rad) + drift * std::cos(set * Rad),
            stw * std::sin(heading * Rad) + drift * std::sin(set * Rad)};
}

// Maps into [-180, 180]; 270 gives -90 and -190 gives 170.
double wrap180(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    if (a > 180.0)
        a -= 360.0;
    else if (a < -180.0)
        a += 360.0;
    return a;
}

// Reads the run document; every failure says where and why.
class RunReader
{
public:
    // Set by the check that failed, prefixed with where it failed; load() reports it as it is.
    QString error;

    // An absent member returns true and leaves *out untouched, so the caller's default, or the
    // value a leg inherited, stands.
    bool number(const QJsonObject &o, const char *key, double *out, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            error = QStringLiteral("%1: \"%2\" must be a number").arg(where, QLatin1String(key));
            return false;
        }
        *out = v.toDouble();
        return true;
    }

    // A member that must be an object when it is there (empty when not).
    bool object(const QJsonObject &o, const char *key, QJsonObject *out, const QString &where)
    {
        // An absent member yields an empty object through toObject().
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isObject()) {
            error = QStringLiteral("%1: \"%2\" must be an object").arg(where, QLatin1String(key));
            return false;
        }
        *out = v.toObject();
        return true;
    }

    // An object of id -> T; ids are positive integers.
    template<typename T, typename Convert>
    bool idMap(const QJsonValue &value, QHash<int, T> *out, const QString &where, Convert convert)
    {
        // An absent map leaves *out unchanged. Each key must read as an integer from 1 to 32767,
        // so "176" passes while "1.5" or "abc" fail, and an entry replaces any earlier one with
        // the same id.
        if (value.isUndefined())
            return true;
        if (!value.isObject()) {
            error = QStringLiteral("%1 must be an object of ids").arg(where);
            return false;
        }
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            const int id = it.key().toInt(&ok);
            if (!ok || id < 1 || id > 32767) {
                error = QStringLiteral("%1: \"%2\" is not an id").arg(where, it.key());
                return false;
            }
            T converted;
            if (!convert(it.value(), &converted)) {
                error = QStringLiteral("%1: the entry of %2 is not valid").arg(where).arg(id);
                return false;
            }
            out->insert(id, converted);
        }
        return true;
    }
};

// A status is a whole number from 0 to 255; 3.5 or 256 are refused.
bool toStatus(const QJsonValue &v, int *out)
{
    if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > 255 || v.toDouble() != std::trunc(v.toDouble()))
        return false;
    *out = v.toInt();
    return true;
}

// A factor may be any finite number.
bool toFactor(const QJsonValue &v, double *out)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    *out = v.toDouble();
    return true;
}

// A sample value is a number or a string; the string "NaN" becomes a NaN double because JSON
// cannot carry one. Other strings are kept as text, and booleans, null, arrays and objects are
// refused.
bool toSampleValue(const QJsonValue &v, QVariant *out)
{
    if (v.isDouble()) {
        *out = v.toDouble();
        return true;
    }
    if (v.isString()) {
        *out = v.toString() == QLatin1String("NaN") ? QVariant(std::numeric_limits<double>::quiet_NaN())
                                                    : QVariant(v.toString());
        return true;
    }
    return false;
}

} // namespace

RunPlayer::RunPlayer(BoatState *boat, BusService *bus, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
    , m_bus(bus)
    , m_timer(new QTimer(this))
{
    // At the end of the samples the timer either stops or, when looping, rewinds to the start
    // position. Each tick then plays exactly the next sample. After the last one a non-looping run
    // stops at once, instead of waiting for one more tick.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_next >= sampleCount()) {
            if (!m_loop) {
                m_timer->stop();
                return;
            }
            rewind();
        }
        stepTo(sampleTime(m_next));
        if (m_next >= sampleCount() && !m_loop)
            m_timer->stop();
    });
}

bool RunPlayer::loadFile(const QString &fileName, QString *error)
{
    // Errors from opening or reading are prefixed with the file name.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    if (!load(file.readAll(), error)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, *error);
        return false;
    }
    return true;
}

bool RunPlayer::load(const QByteArray &json, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        return fail(QStringLiteral("a run must be a JSON object"));
    const QJsonObject run = doc.object();

    const QJsonValue step = run.value(QLatin1String("stepMs"));
    const double stepMs = step.toDouble();
    // A missing or non-number stepMs is refused here too; 250 passes, while 0 and 0.5 fail.
    if (!step.isDouble() || stepMs != std::trunc(stepMs) || stepMs < 1 || stepMs > 60000)
        return fail(QStringLiteral("\"stepMs\" must be an integer from 1 to 60000"));
    const QJsonValue range = run.value(QLatin1String("awaRange"));
    // awaRange may be absent, which means 180; a non-number reads as 0 and is refused.
    if (!range.isUndefined() && range.toDouble() != 180 && range.toDouble() != 360)
        return fail(QStringLiteral("\"awaRange\" must be 180 or 360"));

    RunReader reader;
    const QString top = QStringLiteral("the run");
    QJsonObject sensors;
    if (!reader.object(run, "sensors", &sensors, top))
        return fail(reader.error);
    // toInt(0) gives 0 for a missing or non-integer id, so both fail the check.
    const int wind = sensors.value(QLatin1String("wind")).toInt(0);
    if (wind < 1)
        return fail(QStringLiteral("\"sensors\" needs a \"wind\" sensor id above 0"));
    const QJsonValue boatspeedIds = sensors.value(QLatin1String("boatspeed"));
    if (!boatspeedIds.isUndefined() && !boatspeedIds.isArray())
        return fail(QStringLiteral("\"sensors\": \"boatspeed\" must be an array of ids"));
    QVector<int> boatspeed;
    for (const QJsonValue &id : boatspeedIds.toArray()) {
        if (id.toInt(0) < 1)
            return fail(QStringLiteral("\"sensors\": \"boatspeed\" ids must be above 0"));
        boatspeed << id.toInt();
    }

    // The start position used when "start" or one of its members is absent.
    double startLat = 54.3187;
    double startLon = 10.1408;
    QJsonObject start;
    if (!reader.object(run, "start", &start, top)
        || !reader.number(start, "lat", &startLat, QStringLiteral("\"start\""))
        || !reader.number(start, "lon", &startLon, QStringLiteral("\"start\"")))
        return fail(reader.error);

    // A missing or non-array "legs" reads as an empty array and is refused.
    const QJsonArray legList = run.value(QLatin1String("legs")).toArray();
    if (legList.isEmpty())
        return fail(QStringLiteral("\"legs\" must be a non-empty array"));
    QVector<Leg> legs;
    Leg previous;
    bool haveWind = false;
    bool haveCourse = false;
    double t = 0.0;
    for (int i = 0; i < legList.size(); ++i) {
        const QString where = QStringLiteral("leg %1").arg(i + 1);
        if (!legList.at(i).isObject())
            return fail(where + QStringLiteral(" must be an object"));
        const QJsonObject o = legList.at(i).toObject();
        // A leg inherits every setting of the previous one. The part typed Own is then reset to
        // its defaults, so only the rest carries over.
        Leg leg = previous;
        static_cast<Own &>(leg) = Own();
        const QJsonValue rawGap = o.value(QLatin1String("rawGap"));
        if (!rawGap.isUndefined() && !rawGap.isBool())
            return fail(where + QStringLiteral(": \"rawGap\" must be true or false"));
        leg.rawGap = rawGap.toBool(false);
        QJsonObject current;
        QJsonObject noise;
        QJsonObject errors;
        if (!reader.object(o, "current", &current, where) || !reader.object(o, "noise", &noise, where)
            || !reader.object(o, "errors", &errors, where))
            return fail(reader.error);
        if (!reader.number(o, "twd", &leg.twd, where) || !reader.number(o, "tws", &leg.tws, where)
            || !reader.number(o, "stw", &leg.stw, where) || !reader.number(o, "heel", &leg.heel, where))
            return fail(reader.error);
        // Once a leg has given both twd and tws, later legs inherit them and the flag stays true.
        haveWind = haveWind || (o.contains(QLatin1String("twd")) && o.contains(QLatin1String("tws")));
        // heading sets a fixed course, while twa holds an angle to the wind, so the heading
        // follows twd.
        if (o.contains(QLatin1String("heading")) && o.contains(QLatin1String("twa")))
            return fail(where + QStringLiteral(": give \"heading\" or \"twa\", not both"));
        if (o.contains(QLatin1String("heading"))) {
            if (!reader.number(o, "heading", &leg.heading, where))
                return fail(reader.error);
            leg.holdsTwa = false;
            haveCourse = true;
        } else if (o.contains(QLatin1String("twa"))) {
            if (!reader.number(o, "twa", &leg.twa, where))
                return fail(reader.error);
            leg.holdsTwa = true;
            haveCourse = true;
        }
        // The flags only turn true, so in practice this refuses only while no earlier leg has
        // supplied wind and course.
        if (!haveWind || !haveCourse)
            return fail(
                where + QStringLiteral(": the first leg needs \"twd\", \"tws\" and \"heading\" or \"twa\""));
        if (leg.tws < 0 || leg.stw < 0)
            return fail(where + QStringLiteral(": \"tws\" and \"stw\" must not be negative"));
        if (o.contains(QLatin1String("current"))) {
            // A given "current" starts from the defaults, so a missing "set" or "drift" is not
            // taken from the previous leg.
            leg.current = Current();
            const QString at = where + QStringLiteral(" \"current\"");
            if (!reader.number(current, "set", &leg.current.set, at)
                || !reader.number(current, "drift", &leg.current.drift, at))
                return fail(reader.error);
        }
        if (o.contains(QLatin1String("optimumTwa"))) {
            if (!reader.number(o, "optimumTwa", &leg.optimumTwa, where))
                return fail(reader.error);
            leg.hasOptimum = true;
        }
        if (o.contains(QLatin1String("noise"))) {
            double seed = 0.0;
            // Noise is reset the same way, and the sign of the seed is dropped: -7 seeds as 7.
            leg.noise = Noise();
            const QString at = where + QStringLiteral(" \"noise\"");
            if (!reader.number(noise, "seed", &seed, at) || !reader.number(noise, "twd", &leg.noise.twd, at)
                || !reader.number(noise, "tws", &leg.noise.tws, at)
                || !reader.number(noise, "stw", &leg.noise.stw, at))
                return fail(reader.error);
            if (leg.noise.twd < 0 || leg.noise.tws < 0 || leg.noise.stw < 0)
                return fail(at + QStringLiteral(": deviations must not be negative"));
            if (!(std::fabs(seed) <= std::numeric_limits<unsigned>::max()))
                return fail(at + QStringLiteral(": \"seed\" is out of range"));
            leg.noise.seed = unsigned(std::fabs(seed));
        }
        if (o.contains(QLatin1String("errors"))) {
            const QString at = where + QStringLiteral(" \"errors\"");
            // Errors are reset in the same way before they are read.
            leg.errors = Errors();
            if (!reader.number(errors, "mhu", &leg.errors.mhu, at)
                || !reader.number(errors, "twa", &leg.errors.twa, at)
                || !reader.number(errors, "tws", &leg.errors.tws, at)
                || !reader.idMap(errors.value(QLatin1String("bs")), &leg.errors.bsFactors,
                                 at + QStringLiteral(" \"bs\""), toFactor))
                return fail(reader.error);
        }
        if (!reader.idMap(o.value(QLatin1String("status")), &leg.status,
                          where + QStringLiteral(" \"status\""), toStatus))
            return fail(reader.error);

        const QJsonValue samples = o.value(QLatin1String("samples"));
        if (!samples.isUndefined()) {
            if (!samples.isArray() || samples.toArray().isEmpty())
                return fail(where + QStringLiteral(": \"samples\" must be a non-empty array"));
            const QJsonArray rows = samples.toArray();
            for (int r = 0; r < rows.size(); ++r) {
                const QString at = QStringLiteral("%1 sample %2").arg(where).arg(r + 1);
                // A row that is not an object reads as an empty object. An empty reader.error then
                // means the row itself was the problem, because any earlier failure has already
                // returned.
                const QJsonObject row = rows.at(r).toObject();
                QHash<int, QVariant> values;
                QHash<int, int> status;
                if (!rows.at(r).isObject()
                    || !reader.idMap(row.value(QLatin1String("set")), &values,
                                     at + QStringLiteral(" \"set\""), toSampleValue)
                    || !reader.idMap(row.value(QLatin1String("status")), &status,
                                     at + QStringLiteral(" \"status\""), toStatus))
                    return fail(reader.error.isEmpty() ? at + QStringLiteral(" must be an object")
                                                       : reader.error);
                leg.sampleValues << values;
                leg.sampleStatus << status;
            }
            // Each row takes one step; 4 rows at 250 ms make 1.0 s.
            leg.duration = rows.size() * stepMs / 1000.0;
        } else if (o.contains(QLatin1String("distance"))) {
            double distance = 0.0;
            if (!reader.number(o, "distance", &distance, where))
                return fail(reader.error);
            // Since sog is in knots, distance is in nautical miles. With twd 200 and twa 45 the
            // heading is 155, and 1 nm at 6 kn over ground lasts 600 s.
            const double heading = leg.holdsTwa ? wrap360(leg.twd - leg.twa) : leg.heading;
            const Velocity v = overGround(leg.stw, heading, leg.current.set, leg.current.drift);
            const double sog = std::hypot(v.north, v.east);
            if (distance <= 0 || sog <= 0)
                return fail(
                    where + QStringLiteral(": \"distance\" needs a positive distance and speed over ground"));
            leg.duration = distance / sog * 3600.0;
        } else {
            if (!reader.number(o, "duration", &leg.duration, where))
                return fail(reader.error);
            if (!(leg.duration > 0))
                return fail(
                    where
                    + QStringLiteral(": \"duration\" (or \"distance\" or \"samples\") must be positive"));
        }
        // t holds the length of the earlier legs, so this limits the sum of all legs.
        if (!(leg.duration <= MaxRunSeconds - t))
            return fail(where + QStringLiteral(": the run must not last longer than a week"));
        leg.start = t;
        t += leg.duration;
        legs << leg;
        previous = leg;
    }

    // Every check has passed by now, and only from here does the player's state change, so a
    // failed load leaves the current run in place.
    pause();
    m_stepMs = int(stepMs);
    m_awa360 = range.toDouble() == 360;
    m_windSensor = wind;
    m_boatspeedSensors = boatspeed;
    // The run alone sends what its sensors measure, gaps included.
    m_bus->setDrivenSources(QVector<int> {wind} + boatspeed);
    m_startLat = startLat;
    m_startLon = startLon;
    m_legs = legs;
    m_duration = t;
    rewind();
    return true;
}

void RunPlayer::rewind()
{
    // -1 forces a reseed on the first step, so playing again from the start repeats the same
    // noise.
    m_next = 0;
    m_noiseLeg = -1;
    m_lat = m_startLat;
    m_lon = m_startLon;
    m_velocityNorth = 0.0;
    m_velocityEast = 0.0;
}

int RunPlayer::sampleCount() const
{
    if (m_legs.isEmpty())
        return 0;
    // Samples at 0, step, 2 step, ... before the end (rounding a hair away
    // so that a leg of whole steps has exactly that many).
    return int(std::ceil(m_duration * 1000.0 / m_stepMs - 1e-9));
}

double RunPlayer::time() const
{
    // The time of the last sample played, or -1 before any.
    return m_next == 0 ? -1.0 : sampleTime(m_next - 1);
}

int RunPlayer::legAt(double seconds) const
{
    // Scans from the last leg backwards for the first one that has started, with 1e-9 of slack for
    // rounding; a time before leg 2 falls to leg 0.
    for (int i = m_legs.size() - 1; i > 0; --i) {
        if (seconds >= m_legs.at(i).start - 1e-9)
            return i;
    }
    return 0;
}

void RunPlayer::stepTo(double seconds)
{
    const int count = sampleCount();
    // Plays every sample not yet played whose time is at or before seconds, in order. stepped is
    // emitted with each time, and finished once when the last sample is played.
    while (m_next < count && sampleTime(m_next) <= seconds + 1e-9) {
        playStep(m_next);
        ++m_next;
        emit stepped(sampleTime(m_next - 1));
        if (m_next == count)
            emit finished();
    }
}

void RunPlayer::play(double speed)
{
    if (m_legs.isEmpty() || !(speed > 0))
        return;
    // The tick is the step divided by speed, at least 1 ms; 250 ms at speed 4 gives int(62.5) = 62
    // ms.
    m_timer->start(qMax(1, int(m_stepMs / speed)));
}

void RunPlayer::pause()
{
    m_timer->stop();
}

bool RunPlayer::isPlaying() const
{
    return m_timer->isActive();
}

void RunPlayer::playStep(int index)
{
    const double t = sampleTime(index);
    const int legIndex = legAt(t);
    const Leg &leg = m_legs.at(legIndex);
    if (legIndex != m_noiseLeg) {
        m_noiseLeg = legIndex;
        // Reseeding at each change of leg makes a leg's noise depend only on its seed and the
        // samples played since the leg began.
        m_random.seed(leg.noise.seed);
    }
    std::normal_distribution<double> gauss(0.0, 1.0);
    // Draws happen in the fixed order twd, tws, stw, and only for deviations above zero.
    const double twdNoise = leg.noise.twd > 0 ? leg.noise.twd * gauss(m_random) : 0.0;
    const double twsNoise = leg.noise.tws > 0 ? leg.noise.tws * gauss(m_random) : 0.0;
    const double stwNoise = leg.noise.stw > 0 ? leg.noise.stw * gauss(m_random) : 0.0;

    // The position moves with the velocity over ground since the last sample.
    if (index > 0) {
        const double hours = m_stepMs / 3600000.0;
        m_lat += m_velocityNorth * hours / 60.0;
        const double cosLat = std::cos(m_lat * Rad);
        if (std::fabs(cosLat) > 1e-9)
            m_lon += m_velocityEast * hours / (60.0 * cosLat);
    }

    const double twd = wrap360(leg.twd + twdNoise);
    const double tws = std::max(0.0, leg.tws + twsNoise);
    const double stw = std::max(0.0, leg.stw + stwNoise);
    // A held twa takes the leg's twd without noise, so the course stays steady while the noisy twd
    // still moves twa.
    const double heading = leg.holdsTwa ? wrap360(leg.twd - leg.twa) : wrap360(leg.heading);
    const double twa = wrap180(twd - heading);

    // The wind triangle: the apparent wind is the true wind plus the wind of
    // the boat's own motion, seen from the bow (x ahead, y to starboard).
    const double x = tws * std::cos(twa * Rad) + stw;
    const double y = tws * std::sin(twa * Rad);
    const double aws = std::hypot(x, y);
    // In a calm of the boat's own making there is no apparent angle.
    const double awa = aws < 1e-9 ? 0.0 : std::atan2(y, x) / Rad;

    const Velocity v = overGround(stw, heading, leg.current.set, leg.current.drift);
    m_velocityNorth = v.north;
    m_velocityEast = v.east;
    const double sog = std::hypot(v.north, v.east);
    // A boat lying still keeps her heading as course.
    const double cog = sog < 1e-9 ? heading : wrap360(std::atan2(v.east, v.north) / Rad);

    // The tws error is applied only when |twa| < 90. The twa error is added with the sign of twa:
    // twa -40 with error 3 gives twd - 3, and twa exactly 0 adds nothing.
    const bool upwind = std::fabs(twa) < 90.0;
    const double measuredTws = std::max(0.0, tws + (upwind ? leg.errors.tws : 0.0));
    const double tack = twa > 0 ? 1.0 : twa < 0 ? -1.0 : 0.0;
    const double uncorrectedTwd = wrap360(twd + tack * leg.errors.twa);

    // Speeds go out in metres per second and angles in degrees.
    QHash<int, QVariant> values = {
        {101, heading},    {103, stw * Knot},         {104, sog * Knot},   {105, cog},
        {111, aws * Knot}, {112, measuredTws * Knot}, {113, wrap180(awa)}, {114, twa},
        {115, twd},        {118, uncorrectedTwd},     {119, m_lat},        {120, m_lon},
        {139, leg.heel},   {1349, stw * Knot},
    };
    if (leg.hasOptimum)
        values.insert(151, leg.optimumTwa);
    // Status starts from the leg's map. When the leg has no optimum, 151 gets status 0 unless that
    // map already gives it one.
    QHash<int, int> status = leg.status;
    if (!leg.hasOptimum && !status.contains(151))
        status.insert(151, 0);
    // The sample's row within its leg; a time of 1.5 s in a leg starting at 1.0 s with 250 ms
    // steps gives row 2. A row's values and statuses override the computed ones.
    const int row = int(std::llround((t - leg.start) * 1000.0 / m_stepMs));
    if (row >= 0 && row < leg.sampleValues.size()) {
        const QHash<int, QVariant> &set = leg.sampleValues.at(row);
        for (auto it = set.begin(); it != set.end(); ++it)
            values.insert(it.key(), it.value());
        const QHash<int, int> &rowStatus = leg.sampleStatus.at(row);
        for (auto it = rowStatus.begin(); it != rowStatus.end(); ++it)
            status.insert(it.key(), it.value());
    }
    // A value is set together with its status, 1 when none is given; a status without a value is
    // set on its own.
    for (auto it = values.begin(); it != values.end(); ++it)
        m_boat->setValue(it.key(), it.value(), status.value(it.key(), 1));
    for (auto it = status.begin(); it != status.end(); ++it) {
        if (!values.contains(it.key()))
            m_boat->setStatus(it.key(), it.value());
    }

    // A rawGap leg sends no raw readings, which leaves a gap for the sensors the run drives.
    if (leg.rawGap)
        return;
    // The raw angle carries the mhu error and is wrapped to 0..360 or ±180, as the run's awaRange
    // chose.
    const double rawAwa = m_awa360 ? wrap360(awa + leg.errors.mhu) : wrap180(awa + leg.errors.mhu);
    m_bus->setRawValue(m_windSensor, 31, rawAwa);
    m_bus->publishRawValue(m_windSensor, 31);
    m_bus->setRawValue(m_windSensor, 29, aws * Knot);
    m_bus->publishRawValue(m_windSensor, 29);
    for (const int sensor : qAsConst(m_boatspeedSensors)) {
        // Each boatspeed sensor scales stw by its own factor, 1 when the leg gives none.
        m_bus->setRawValue(sensor, 13, stw * Knot * leg.errors.bsFactors.value(sensor, 1.0));
        m_bus->publishRawValue(sensor, 13);
    }
}
