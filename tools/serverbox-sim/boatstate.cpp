#include "boatstate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

double SimValue::positionAt(double seconds) const
{
    double x = base + amplitude * std::sin(2.0 * M_PI * seconds / period + phase);
    if (wrap > 0.0) {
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
    Q_INIT_RESOURCE(serverboxsim);
    QFile file(QStringLiteral(":/serverbox-sim/default-boat.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("{\"values\":[]}");
    return file.readAll();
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
        v.base = initial.toDouble();
        const QJsonObject live = o.value(QLatin1String("live")).toObject();
        v.amplitude = live.value(QLatin1String("amplitude")).toDouble();
        v.period = live.value(QLatin1String("period")).toDouble();
        v.phase = live.value(QLatin1String("phase")).toDouble();
        v.wrap = live.value(QLatin1String("wrap")).toDouble();
        values.insert(v.id, v);
    }

    m_scenario = doc.object();
    m_values = values;
    emit scenarioLoaded();
    return true;
}

QVector<int> BoatState::ids() const
{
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
    v.amplitude = 0.0; // a value set by hand stays where it was put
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
