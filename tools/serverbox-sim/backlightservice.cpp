/*
 * Answers the backlight JSON-RPC calls from per-position levels, level scripts, a monitor-to-group
 * map, an alarm list and a screen mode. All of these are reset from the scenario's "backlight"
 * object whenever the boat loads a scenario. registerMethods wraps runtimeData and
 * backlightMonitors in handlers that convert Qt JSON values to nlohmann values through toJson.
 * lookUp resolves a name and first advances any script for that position. Successful runtime reads
 * and monitor-map reads are appended to m_reads, which tests inspect.
 */
#include "backlightservice.h"

#include "boatstate.h"
#include "boundedrecord.h"
#include "rpcdispatcher.h"
#include "rpcparams.h"

#include <QJsonDocument>

using json = nlohmann::json;

namespace {

// "monitorNr": a display position of 1 or more.
int positionParam(const json &params)
{
    const int position = RpcParams::intParam(params, "monitorNr");
    // Positions of 0 and below are rejected, and so is anything above 1000.
    if (position < 1 || position > 1000)
        RpcParams::invalidParams("\"monitorNr\" must be a display position");
    return position;
}

json toJson(const QJsonValue &value)
{
    // Wrapped in an array: QJsonDocument holds only objects and arrays.
    const QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    // The one-element array is parsed back without exceptions and its element taken out; the value
    // 3.5, for example, travels as "[3.5]".
    return json::parse(text.constData(), nullptr, false).at(0);
}

} // namespace

BacklightService::BacklightService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
{
    connect(m_boat, &BoatState::scenarioLoaded, this, &BacklightService::loadScenario);
    loadScenario();
}

void BacklightService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getRuntimeData"), [this](const json &params) {
        if (!params.is_object() || !params.contains("name") || !params.at("name").is_string())
            throw RpcDispatcher::Error {-32602, "Invalid params", "\"name\" must be a string"};
        const std::string name = params.at("name").get<std::string>();
        QJsonValue result;
        if (!runtimeData(QString::fromStdString(name), &result))
            throw RpcDispatcher::Error {-32602, "Invalid params", "unknown runtime data " + name};
        return toJson(result);
    });
    dispatcher->registerMethod(QStringLiteral("getBacklightMonitors"),
                               [this](const json &) { return toJson(backlightMonitors()); });
    dispatcher->registerMethod(QStringLiteral("getBacklightMonitorConfig"), [this](const json &params) {
        const QString position = QString::number(positionParam(params));
        // A position missing from the map, or mapped to something that is not a number, reports
        // group 1.
        return json {{"group", m_monitors.value(position).toInt(1)}};
    });
    dispatcher->registerMethod(QStringLiteral("writeBacklightMonitorGroup"), [this](const json &params) {
        const QString position = QString::number(positionParam(params));
        const int group = RpcParams::intParam(params, "group");
        if (group < 1 || group > 6)
            RpcParams::invalidParams("\"group\" must be a number from 1 to 6");
        // Stored under the position's decimal text, the same key form that the scenario's
        // "monitors" object uses.
        m_monitors.insert(position, group);
        return json();
    });
}

void BacklightService::loadScenario()
{
    const QJsonObject backlight = m_boat->scenario().value(QLatin1String("backlight")).toObject();
    m_monitors = backlight.value(QLatin1String("monitors")).toObject();
    m_alarmState = backlight.value(QLatin1String("alarmState")).toArray();
    m_screenMode = QStringLiteral("active");
    // Levels set and scripts queued before the reload are dropped.
    m_levels.clear();
    m_scripts.clear();
    const QJsonObject positions = backlight.value(QLatin1String("positions")).toObject();
    for (auto it = positions.begin(); it != positions.end(); ++it) {
        bool ok = false;
        const int position = it.key().toInt(&ok);
        // Keys that are not integers, such as "front", are skipped without a message.
        if (ok)
            m_levels.insert(position, it.value().toObject());
    }
}

void BacklightService::setLevels(int position, const QJsonObject &levels)
{
    // A fixed value replaces any script; otherwise the next read would overwrite it from the
    // queue.
    m_scripts.remove(position);
    m_levels.insert(position, levels);
}

void BacklightService::setLevels(int position, double level, double target, double lux)
{
    setLevels(position,
              QJsonObject {{QStringLiteral("level"), level},
                           {QStringLiteral("target"), target},
                           {QStringLiteral("lux"), lux}});
}

void BacklightService::scriptLevels(int position, const QVector<QJsonObject> &sequence)
{
    QQueue<QJsonObject> queue;
    for (const QJsonObject &levels : sequence)
        queue.enqueue(levels);
    // An empty sequence is stored too, but lookUp ignores an empty queue and keeps the current
    // levels.
    m_scripts.insert(position, queue);
}

bool BacklightService::runtimeData(const QString &name, QJsonValue *result)
{
    // Only names it knows are recorded: a peer's made-up names are not kept.
    if (!lookUp(name, result))
        return false;
    // The name is cut with left() to BoundedRecord::MaxEntryBytes characters before it is
    // appended.
    BoundedRecord::append(m_reads, name.left(BoundedRecord::MaxEntryBytes));
    return true;
}

bool BacklightService::lookUp(const QString &name, QJsonValue *result)
{
    if (name == QLatin1String("AlarmState")) {
        *result = m_alarmState;
        return true;
    }
    if (name == QLatin1String("ScreenMode")) {
        *result = m_screenMode;
        return true;
    }
    if (!name.startsWith(QLatin1String("Backlight_")))
        return false;
    bool ok = false;
    // Ten is the length of "Backlight_": "Backlight_3" gives position 3, while "Backlight_x" fails
    // toInt and counts as unknown.
    const int position = name.mid(10).toInt(&ok);
    if (!ok)
        return false;
    auto script = m_scripts.find(position);
    if (script != m_scripts.end() && !script->isEmpty()) {
        // With a queue [A, B], the first read stores A, the second B, and later reads keep storing
        // B through head(), so the scripted entry also becomes the position's levels.
        m_levels.insert(position, script->size() > 1 ? script->dequeue() : script->head());
    }
    const auto it = m_levels.constFind(position);
    // A position that was never set or scripted is an unknown name, not an empty object.
    if (it == m_levels.cend())
        return false;
    *result = it.value();
    return true;
}

QJsonObject BacklightService::backlightMonitors()
{
    BoundedRecord::append(m_reads, QStringLiteral("getBacklightMonitors"));
    return m_monitors;
}
