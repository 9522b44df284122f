#include "dashboardservice.h"

#include "boatstate.h"

#include <QJsonArray>

namespace {

// Numbers may come as JSON numbers or as decimal text.
int intParam(const QJsonObject &params, const char *name)
{
    const QJsonValue value = params.value(QLatin1String(name));
    if (value.isString())
        return value.toString().toInt();
    return value.toInt();
}

constexpr int MaxCalls = 1000;

} // namespace

DashboardService::DashboardService(BoatState *boat, QObject *parent)
    : QObject(parent)
    , m_boat(boat)
{
}

QStringList DashboardService::methods() const
{
    return {QStringLiteral("getMonitorConfig"), QStringLiteral("getLayout"), QStringLiteral("getView"),
            QStringLiteral("getValueConfig")};
}

QJsonObject DashboardService::dashboard() const
{
    return m_boat->scenario().value(QLatin1String("dashboard")).toObject();
}

void DashboardService::record(const char *method, const QJsonObject &params)
{
    if (m_calls.size() >= MaxCalls)
        m_calls.removeFirst();
    m_calls.append({QString::fromLatin1(method), params});
}

QJsonValue DashboardService::getMonitorConfig(const QJsonObject &params)
{
    record("getMonitorConfig", params);
    const QString monitor = QString::number(intParam(params, "monitorNr"));
    return dashboard()
        .value(QLatin1String("monitors"))
        .toObject()
        .value(monitor)
        .toObject()
        .value(QLatin1String("config"))
        .toObject();
}

QJsonValue DashboardService::getLayout(const QJsonObject &params)
{
    record("getLayout", params);
    const QString layoutType = params.value(QLatin1String("layoutType")).toString();
    const QString layout = QString::number(intParam(params, "layoutNr"));
    // QJsonObject keeps its keys ordered as text: "10" comes before "2".
    return dashboard()
        .value(QLatin1String("layouts"))
        .toObject()
        .value(layoutType)
        .toObject()
        .value(layout)
        .toObject();
}

QJsonValue DashboardService::getView(const QJsonObject &params)
{
    record("getView", params);
    const QString monitor = QString::number(intParam(params, "monitorNr"));
    const QString preset = QString::number(intParam(params, "presetNr"));
    const int count = intParam(params, "count");
    const QJsonArray elements = dashboard()
                                    .value(QLatin1String("monitors"))
                                    .toObject()
                                    .value(monitor)
                                    .toObject()
                                    .value(QLatin1String("presets"))
                                    .toObject()
                                    .value(preset)
                                    .toArray();
    QJsonArray view;
    for (int i = 0; i < count && i < elements.size(); ++i)
        view.append(elements.at(i));
    return view;
}

QJsonObject DashboardService::valueConfig(int id) const
{
    const SimValue *value = m_boat->find(id);
    if (!value)
        return {};
    QJsonObject config {{QStringLiteral("Name"), value->name}};
    const QJsonObject overrides
        = dashboard().value(QLatin1String("valueConfig")).toObject().value(QString::number(id)).toObject();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        config.insert(it.key(), it.value());
    return config;
}

QJsonValue DashboardService::getValueConfig(const QJsonObject &params)
{
    record("getValueConfig", params);
    if (params.contains(QLatin1String("valueID")))
        return valueConfig(intParam(params, "valueID"));

    QJsonObject all;
    for (int id : m_boat->ids())
        all.insert(QString::number(id), valueConfig(id));
    return all;
}
