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

constexpr double Knot = 0.51444444; // metres per second
constexpr double Rad = M_PI / 180.0;

double wrap360(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0)
        a += 360.0;
    return a >= 360.0 ? 0.0 : a;
}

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
    QString error;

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

    // An object of id -> T; ids are positive integers.
    template<typename T, typename Convert>
    bool idMap(const QJsonValue &value, QHash<int, T> *out, const QString &where, Convert convert)
    {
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

bool toStatus(const QJsonValue &v, int *out)
{
    if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > 255 || v.toDouble() != std::trunc(v.toDouble()))
        return false;
    *out = v.toInt();
    return true;
}

bool toFactor(const QJsonValue &v, double *out)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    *out = v.toDouble();
    return true;
}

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
    if (!step.isDouble() || stepMs != std::trunc(stepMs) || stepMs < 1 || stepMs > 60000)
        return fail(QStringLiteral("\"stepMs\" must be an integer from 1 to 60000"));
    const QJsonValue range = run.value(QLatin1String("awaRange"));
    if (!range.isUndefined() && range.toDouble() != 180 && range.toDouble() != 360)
        return fail(QStringLiteral("\"awaRange\" must be 180 or 360"));

    const QJsonObject sensors = run.value(QLatin1String("sensors")).toObject();
    const int wind = sensors.value(QLatin1String("wind")).toInt(0);
    if (wind < 1)
        return fail(QStringLiteral("\"sensors\" needs a \"wind\" sensor id above 0"));
    QVector<int> boatspeed;
    for (const QJsonValue &id : sensors.value(QLatin1String("boatspeed")).toArray()) {
        if (id.toInt(0) < 1)
            return fail(QStringLiteral("\"sensors\": \"boatspeed\" ids must be above 0"));
        boatspeed << id.toInt();
    }

    RunReader reader;
    double startLat = 54.3187;
    double startLon = 10.1408;
    const QJsonObject start = run.value(QLatin1String("start")).toObject();
    if (!reader.number(start, "lat", &startLat, QStringLiteral("\"start\""))
        || !reader.number(start, "lon", &startLon, QStringLiteral("\"start\"")))
        return fail(reader.error);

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
        Leg leg = previous;
        leg.status.clear();
        leg.rawGap = o.value(QLatin1String("rawGap")).toBool(false);
        leg.sampleValues.clear();
        leg.sampleStatus.clear();
        if (!reader.number(o, "twd", &leg.twd, where) || !reader.number(o, "tws", &leg.tws, where)
            || !reader.number(o, "stw", &leg.stw, where) || !reader.number(o, "heel", &leg.heel, where))
            return fail(reader.error);
        haveWind = haveWind || (o.contains(QLatin1String("twd")) && o.contains(QLatin1String("tws")));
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
        if (!haveWind || !haveCourse)
            return fail(
                where + QStringLiteral(": the first leg needs \"twd\", \"tws\" and \"heading\" or \"twa\""));
        if (leg.tws < 0 || leg.stw < 0)
            return fail(where + QStringLiteral(": \"tws\" and \"stw\" must not be negative"));
        if (o.contains(QLatin1String("current"))) {
            const QJsonObject current = o.value(QLatin1String("current")).toObject();
            leg.currentSet = 0.0;
            leg.currentDrift = 0.0;
            if (!reader.number(current, "set", &leg.currentSet, where + QStringLiteral(" \"current\""))
                || !reader.number(current, "drift", &leg.currentDrift,
                                  where + QStringLiteral(" \"current\"")))
                return fail(reader.error);
        }
        if (o.contains(QLatin1String("optimumTwa"))) {
            if (!reader.number(o, "optimumTwa", &leg.optimumTwa, where))
                return fail(reader.error);
            leg.hasOptimum = true;
        }
        if (o.contains(QLatin1String("noise"))) {
            const QJsonObject noise = o.value(QLatin1String("noise")).toObject();
            double seed = 0.0;
            leg.noiseTwd = leg.noiseTws = leg.noiseStw = 0.0;
            const QString at = where + QStringLiteral(" \"noise\"");
            if (!reader.number(noise, "seed", &seed, at) || !reader.number(noise, "twd", &leg.noiseTwd, at)
                || !reader.number(noise, "tws", &leg.noiseTws, at)
                || !reader.number(noise, "stw", &leg.noiseStw, at))
                return fail(reader.error);
            if (leg.noiseTwd < 0 || leg.noiseTws < 0 || leg.noiseStw < 0)
                return fail(at + QStringLiteral(": deviations must not be negative"));
            leg.seed = unsigned(std::fabs(seed));
        }
        if (o.contains(QLatin1String("errors"))) {
            const QJsonObject errors = o.value(QLatin1String("errors")).toObject();
            const QString at = where + QStringLiteral(" \"errors\"");
            leg.mhuError = leg.twaError = leg.twsError = 0.0;
            leg.bsFactors.clear();
            if (!reader.number(errors, "mhu", &leg.mhuError, at)
                || !reader.number(errors, "twa", &leg.twaError, at)
                || !reader.number(errors, "tws", &leg.twsError, at)
                || !reader.idMap(errors.value(QLatin1String("bs")), &leg.bsFactors,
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
            leg.duration = rows.size() * stepMs / 1000.0;
        } else if (o.contains(QLatin1String("distance"))) {
            double distance = 0.0;
            if (!reader.number(o, "distance", &distance, where))
                return fail(reader.error);
            const double heading = leg.holdsTwa ? wrap360(leg.twd - leg.twa) : leg.heading;
            const double north
                = leg.stw * std::cos(heading * Rad) + leg.currentDrift * std::cos(leg.currentSet * Rad);
            const double east
                = leg.stw * std::sin(heading * Rad) + leg.currentDrift * std::sin(leg.currentSet * Rad);
            const double sog = std::hypot(north, east);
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
        leg.start = t;
        t += leg.duration;
        legs << leg;
        previous = leg;
    }

    pause();
    m_stepMs = int(stepMs);
    m_awa360 = range.toDouble() == 360;
    m_windSensor = wind;
    m_boatspeedSensors = boatspeed;
    m_startLat = startLat;
    m_startLon = startLon;
    m_legs = legs;
    m_duration = t;
    rewind();
    return true;
}

void RunPlayer::rewind()
{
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
    return m_next == 0 ? -1.0 : sampleTime(m_next - 1);
}

int RunPlayer::legAt(double seconds) const
{
    for (int i = m_legs.size() - 1; i > 0; --i) {
        if (seconds >= m_legs.at(i).start - 1e-9)
            return i;
    }
    return 0;
}

void RunPlayer::stepTo(double seconds)
{
    const int count = sampleCount();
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
        m_random.seed(leg.seed);
    }
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double twdNoise = leg.noiseTwd > 0 ? leg.noiseTwd * gauss(m_random) : 0.0;
    const double twsNoise = leg.noiseTws > 0 ? leg.noiseTws * gauss(m_random) : 0.0;
    const double stwNoise = leg.noiseStw > 0 ? leg.noiseStw * gauss(m_random) : 0.0;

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
    const double heading = leg.holdsTwa ? wrap360(leg.twd - leg.twa) : wrap360(leg.heading);
    const double twa = wrap180(twd - heading);

    // The wind triangle: the apparent wind is the true wind plus the wind of
    // the boat's own motion, seen from the bow (x ahead, y to starboard).
    const double x = tws * std::cos(twa * Rad) + stw;
    const double y = tws * std::sin(twa * Rad);
    const double aws = std::hypot(x, y);
    // In a calm of the boat's own making there is no apparent angle.
    const double awa = aws < 1e-9 ? 0.0 : std::atan2(y, x) / Rad;

    const double north = stw * std::cos(heading * Rad) + leg.currentDrift * std::cos(leg.currentSet * Rad);
    const double east = stw * std::sin(heading * Rad) + leg.currentDrift * std::sin(leg.currentSet * Rad);
    m_velocityNorth = north;
    m_velocityEast = east;
    const double sog = std::hypot(north, east);
    // A boat lying still keeps her heading as course.
    const double cog = sog < 1e-9 ? heading : wrap360(std::atan2(east, north) / Rad);

    const bool upwind = std::fabs(twa) < 90.0;
    const double measuredTws = std::max(0.0, tws + (upwind ? leg.twsError : 0.0));
    const double tack = twa > 0 ? 1.0 : twa < 0 ? -1.0 : 0.0;
    const double uncorrectedTwd = wrap360(twd + tack * leg.twaError);

    QHash<int, QVariant> values = {
        {101, heading},    {103, stw * Knot},         {104, sog * Knot},   {105, cog},
        {111, aws * Knot}, {112, measuredTws * Knot}, {113, wrap180(awa)}, {114, twa},
        {115, twd},        {118, uncorrectedTwd},     {119, m_lat},        {120, m_lon},
        {139, leg.heel},   {1349, stw * Knot},
    };
    if (leg.hasOptimum)
        values.insert(151, leg.optimumTwa);
    QHash<int, int> status = leg.status;
    if (!leg.hasOptimum && !status.contains(151))
        status.insert(151, 0);
    const int row = int(std::llround((t - leg.start) * 1000.0 / m_stepMs));
    if (row >= 0 && row < leg.sampleValues.size()) {
        const QHash<int, QVariant> &set = leg.sampleValues.at(row);
        for (auto it = set.begin(); it != set.end(); ++it)
            values.insert(it.key(), it.value());
        const QHash<int, int> &rowStatus = leg.sampleStatus.at(row);
        for (auto it = rowStatus.begin(); it != rowStatus.end(); ++it)
            status.insert(it.key(), it.value());
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        m_boat->setValue(it.key(), it.value(), status.value(it.key(), 1));
    for (auto it = status.begin(); it != status.end(); ++it) {
        if (!values.contains(it.key()))
            m_boat->setStatus(it.key(), it.value());
    }

    if (leg.rawGap)
        return;
    const double rawAwa = m_awa360 ? wrap360(awa + leg.mhuError) : wrap180(awa + leg.mhuError);
    m_bus->setRawValue(m_windSensor, 31, rawAwa);
    m_bus->publishRawValue(m_windSensor, 31);
    m_bus->setRawValue(m_windSensor, 29, aws * Knot);
    m_bus->publishRawValue(m_windSensor, 29);
    for (const int sensor : qAsConst(m_boatspeedSensors)) {
        m_bus->setRawValue(sensor, 13, stw * Knot * leg.bsFactors.value(sensor, 1.0));
        m_bus->publishRawValue(sensor, 13);
    }
}
