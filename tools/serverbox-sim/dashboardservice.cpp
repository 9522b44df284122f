#include "dashboardservice.h"

#include "boatstate.h"
#include "jsonnumbers.h"
#include "rpcdispatcher.h"

#include <QJsonDocument>

namespace {

using nlohmann::json;

// A number parameter, as a JSON number or as decimal text; 0 otherwise. A
// number beyond int's range is refused as invalid.
int intParam(const json &params, const char *name)
{
    if (!params.is_object())
        return 0;
    const auto it = params.find(name);
    if (it == params.end())
        return 0;
    if (it->is_number()) {
        if (!fitsInt(*it))
            throw RpcDispatcher::Error {-32602, "Invalid params",
                                        std::string("\"") + name + "\" is out of range"};
        return it->get<int>();
    }
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toInt();
    return 0;
}

// The member of an object, or an empty object when either is missing.
const json &member(const json &object, const std::string &name)
{
    static const json empty = json::object();
    if (!object.is_object())
        return empty;
    const auto it = object.find(name);
    return it == object.end() ? empty : *it;
}

std::string key(int number)
{
    return std::to_string(number);
}

} // namespace

DashboardService::DashboardService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
{
    reload();
    connect(m_boat, &BoatState::scenarioLoaded, this, &DashboardService::reload);
}

void DashboardService::registerMethods(RpcDispatcher *dispatcher)
{
    dispatcher->registerMethod(QStringLiteral("getMonitorConfig"),
                               [this](const json &params) { return monitorConfig(params); });
    dispatcher->registerMethod(QStringLiteral("getLayout"),
                               [this](const json &params) { return layout(params); });
    dispatcher->registerMethod(QStringLiteral("getView"),
                               [this](const json &params) { return view(params); });
    dispatcher->registerMethod(QStringLiteral("getValueConfig"),
                               [this](const json &params) { return valueConfig(params); });
}

QString DashboardService::describe() const
{
    const json &monitors = member(m_dashboard, "monitors");
    const json &layouts = member(m_dashboard, "layouts");
    QStringList types;
    for (auto it = layouts.begin(); it != layouts.end(); ++it)
        types << QString::fromStdString(it.key());
    return QStringLiteral("dashboard        json-rpc, %1 monitors, layouts for %2")
        .arg(monitors.size())
        .arg(types.isEmpty() ? QStringLiteral("none") : types.join(QStringLiteral(", ")));
}

void DashboardService::reload()
{
    const QJsonObject dashboard = m_boat->scenario().value(QLatin1String("dashboard")).toObject();
    m_dashboard
        = json::parse(QJsonDocument(dashboard).toJson(QJsonDocument::Compact).toStdString(), nullptr, false);
    if (!m_dashboard.is_object())
        m_dashboard = json::object();
}

json DashboardService::monitorConfig(const json &params) const
{
    return member(member(member(m_dashboard, "monitors"), key(intParam(params, "monitorNr"))), "config");
}

json DashboardService::layout(const json &params) const
{
    const std::string layoutType = params.is_object() && params.value("layoutType", json()).is_string()
        ? params["layoutType"].get<std::string>()
        : std::string();
    // nlohmann::json keeps an object's members ordered as text.
    return member(member(member(m_dashboard, "layouts"), layoutType), key(intParam(params, "layoutNr")));
}

json DashboardService::view(const json &params) const
{
    const json &monitor = member(member(m_dashboard, "monitors"), key(intParam(params, "monitorNr")));
    const json &presets = member(monitor, "presets");
    const auto preset = presets.find(key(intParam(params, "presetNr")));
    const int count = intParam(params, "count");

    json elements = json::array();
    if (preset != presets.end() && preset->is_array()) {
        for (int i = 0; i < count && i < int(preset->size()); ++i)
            elements.push_back(preset->at(i));
    }
    return elements;
}

json DashboardService::valueConfigOf(int id) const
{
    const SimValue *value = m_boat->find(id);
    if (!value)
        return json::object();
    json config = {{"Name", value->name.toStdString()}};
    const json &overrides = member(member(m_dashboard, "valueConfig"), key(id));
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        config[it.key()] = it.value();
    return config;
}

json DashboardService::valueConfig(const json &params) const
{
    if (params.is_object() && params.contains("valueID"))
        return valueConfigOf(intParam(params, "valueID"));

    json all = json::object();
    for (int id : m_boat->ids())
        all[key(id)] = valueConfigOf(id);
    return all;
}
