/*
 * Holds the simulated boat's numbered values, loads them from a scenario JSON document and moves
 * them over time. loadScenario checks the whole document before replacing any state, then emits
 * scenarioLoaded, on which other services reload their sections. advanceTo moves live values along
 * sine curves. sail moves the position by dead reckoning from elapsed time and adds to several
 * counters. find works out derived values when they are asked for, as another value minus a
 * setting read through m_settingReader.
 */
#include "boatstate.h"

#include "simresource.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtMath>

#include <cmath>

double SimValue::positionAt(double seconds) const
{
    // Example: base 10, amplitude 2, period 60 and phase 0 give 12 at 15 seconds and 8 at 45;
    // advanceTo calls this only for periods above zero.
    double x = base + amplitude * std::sin(2.0 * M_PI * seconds / period + phase);
    if (wrap > 0.0) {
        // With wrap 360, 370 becomes 10 and -10, whose sign fmod keeps, becomes 350.
        x = std::fmod(x, wrap);
        if (x < 0.0)
            x += wrap;
    }
    return x;
}

BoatState::BoatState(QObject *parent)
    : QObject(parent)
{
    loadScenario(defaultScenario());
}

QByteArray BoatState::defaultScenario()
{
    return readSimResource(QStringLiteral(":/serverbox-sim/default-boat.json"),
                           QByteArrayLiteral("{\"values\":[]}"));
}

bool BoatState::loadScenarioFile(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return loadScenario(file.readAll(), error);
}

bool BoatState::loadScenario(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject() || !doc.object().value(QLatin1String("values")).isArray()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                         ? parseError.errorString()
                         : QStringLiteral("scenario needs an object with a \"values\" array");
        return false;
    }

    QHash<int, SimValue> values;
    const QJsonArray list = doc.object().value(QLatin1String("values")).toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject o = entry.toObject();
        SimValue v;
        v.id = o.value(QLatin1String("id")).toInt();
        // A missing or non-integer id reads as 0 and fails here, which fails the whole load.
        if (v.id < 1 || v.id > 32767) {
            if (error)
                *error = QStringLiteral("value without a valid id (1 to 32767)");
            return false;
        }
        v.name = o.value(QLatin1String("name")).toString();
        v.type = o.value(QLatin1String("type")).toInt();
        v.configGroup = o.value(QLatin1String("configGroup")).toInt();
        v.status = o.value(QLatin1String("status")).toInt(1);
        const QString format = o.value(QLatin1String("format")).toString(QStringLiteral("double"));
        const QJsonValue initial = o.value(QLatin1String("value"));
        if (format == QLatin1String("text")) {
            v.format = SimValue::Text;
            v.value = initial.toString();
        } else if (format == QLatin1String("integer")) {
            v.format = SimValue::Integer;
            v.value = qint64(initial.toDouble());
        } else {
            v.format = SimValue::Double;
            v.value = initial.toDouble();
        }
        // base is taken from "value" for every format, so a text value gives base 0; advanceTo
        // moves only Double values.
        v.base = initial.toDouble();
        const QJsonObject live = o.value(QLatin1String("live")).toObject();
        v.amplitude = live.value(QLatin1String("amplitude")).toDouble();
        v.period = live.value(QLatin1String("period")).toDouble();
        v.phase = live.value(QLatin1String("phase")).toDouble();
        v.wrap = live.value(QLatin1String("wrap")).toDouble();
        const QJsonObject derived = o.value(QLatin1String("derived")).toObject();
        if (!derived.isEmpty()) {
            const QJsonObject setting = derived.value(QLatin1String("minusSetting")).toObject();
            v.from = derived.value(QLatin1String("from")).toInt();
            v.settingConfig = setting.value(QLatin1String("configID")).toInt();
            v.settingKey = setting.value(QLatin1String("key")).toString();
            // A derived value must name a different id; find uses the source's stored value, not
            // its derived result.
            if (v.from < 1 || v.from > 32767 || v.from == v.id) {
                if (error)
                    *error = QStringLiteral("value %1: \"derived\" needs the id of another value in \"from\"")
                                 .arg(v.id);
                return false;
            }
        }
        values.insert(v.id, v);
    }

    QHash<int, SimValue> derivedValues;
    for (const SimValue &v : qAsConst(values)) {
        if (v.from != 0)
            derivedValues.insert(v.id, v);
    }
    // State is replaced only here, after every entry has passed, so a failed load leaves the
    // previous scenario and values in place.
    m_scenario = doc.object();
    m_values = values;
    m_derived = derivedValues;
    // Resetting m_sailedTo makes the next sail call a starting point that moves nothing.
    m_sailedTo = -1.0;
    emit scenarioLoaded();
    return true;
}

SimValue BoatState::value(int id) const
{
    const SimValue *v = find(id);
    return v ? *v : SimValue();
}

const SimValue *BoatState::find(int id) const
{
    const auto it = m_values.constFind(id);
    if (it == m_values.cend())
        return nullptr;
    if (it->from == 0)
        return &it.value();
    // Written from a const method; the returned pointer is valid only until m_derived next
    // changes.
    SimValue &derived = m_derived[id];
    derived = it.value();
    // Worked out from a value that stands on its own (no chains).
    const auto source = m_values.constFind(it->from);
    if (source == m_values.cend())
        return &derived;
    // Without a setting reader, or when the setting is not finite, nothing is subtracted: a source
    // of 12.5 with setting 2 gives 10.5, and with no reader 12.5.
    double setting = m_settingReader ? m_settingReader(it->settingConfig, it->settingKey) : 0.0;
    if (!std::isfinite(setting))
        setting = 0.0;
    derived.format = SimValue::Double;
    derived.value = source->value.toDouble() - setting;
    derived.status = source->status;
    return &derived;
}

QVector<int> BoatState::ids() const
{
    // Sorted because QHash gives its keys in no fixed order.
    QVector<int> result = m_values.keys().toVector();
    std::sort(result.begin(), result.end());
    return result;
}

void BoatState::setValue(int id, const QVariant &value, int status)
{
    SimValue &v = m_values[id];
    v.id = id;
    v.value = value;
    v.status = status;
    // With amplitude at zero advanceTo skips the value, and from = 0 makes find return it as
    // stored instead of deriving it.
    v.amplitude = 0.0; // a value set by hand stays where it was put
    v.from = 0;
    m_derived.remove(id);
    // QString gives text, int or qint64 gives integer, and any other type, bool included, gives
    // double.
    switch (value.userType()) {
    case QMetaType::QString:
        v.format = SimValue::Text;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        v.format = SimValue::Integer;
        break;
    default:
        v.format = SimValue::Double;
        break;
    }
}

void BoatState::setStatus(int id, int status)
{
    if (m_values.contains(id))
        m_values[id].status = status;
}

void BoatState::advanceTo(double seconds)
{
    for (SimValue &v : m_values) {
        if (v.format != SimValue::Double || v.amplitude == 0.0 || v.period <= 0.0)
            continue;
        v.value = v.positionAt(seconds);
    }
}

void BoatState::sail(double seconds, const QDateTime &now)
{
    // The first call after construction or a load only records the time; a step backwards gives dt
    // below zero and moves nothing.
    const double dt = m_sailedTo < 0.0 ? 0.0 : seconds - m_sailedTo;
    m_sailedTo = seconds;
    const auto number = [this](int id) {
        const auto it = m_values.constFind(id);
        return it == m_values.cend() ? qQNaN() : it->value.toDouble();
    };
    const auto add = [this, &number](int id, double amount) {
        if (m_values.contains(id) && std::isfinite(amount))
            m_values[id].value = number(id) + amount;
    };
    if (dt > 0.0) {
        const double sog = number(104);
        const double course = qDegreesToRadians(number(105));
        const double latitude = number(119);
        const double longitude = number(120);
        constexpr double metresPerDegree = 1852.0 * 60.0;
        if (std::isfinite(sog) && std::isfinite(course) && std::isfinite(latitude) && std::isfinite(longitude)) {
            // Dividing by 1852 * 60 metres per degree means sog is taken in metres per second: 5
            // m/s for 60 s due north adds 300 / 111120 ≈ 0.0027 degrees of latitude.
            const double north = sog * dt * std::cos(course);
            const double east = sog * dt * std::sin(course);
            // Clamping to ±89 degrees keeps the cosine below away from zero, where the longitude
            // step would become unbounded.
            const double nextLatitude = qBound(-89.0, latitude + north / metresPerDegree, 89.0);
            const double scale = std::cos(qDegreesToRadians(nextLatitude));
            double nextLongitude = longitude + east / (metresPerDegree * scale);
            // std::remainder folds longitude into -180 to 180, so 181 becomes -179.
            nextLongitude = std::remainder(nextLongitude, 360.0);
            m_values[119].value = nextLatitude;
            m_values[120].value = nextLongitude;
        }
        // Adds dt to 1339 and sog * dt to 1340; a NaN amount, when sog is not finite, makes add
        // skip the value.
        add(1339, dt);
        add(1340, std::isfinite(sog) ? sog * dt : qQNaN());
        add(109, number(103) * dt);
        const double duration = number(1339);
        // 1343 becomes 1340 divided by 1339, and it is skipped while 1339 is not above zero.
        if (m_values.contains(1343) && duration > 0.0 && std::isfinite(number(1340)))
            m_values[1343].value = number(1340) / duration;
    }
    const QDateTime utc = now.toUTC();
    if (m_values.contains(124))
        m_values[124].value = qint64(utc.date().toJulianDay() - QDate(1970, 1, 1).toJulianDay());
    if (m_values.contains(121))
        m_values[121].value = double(utc.time().msecsSinceStartOfDay()) / 1000.0;
    if (m_values.contains(122))
        m_values[122].value = double(now.toLocalTime().time().msecsSinceStartOfDay()) / 1000.0;
}
