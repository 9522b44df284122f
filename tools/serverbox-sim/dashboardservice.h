#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVector>

class BoatState;

// The server box's dashboard settings, as the instrument views read them over
// JSON-RPC: monitor configurations, layouts, the element settings of each
// preset and the value configurations. Read from the scenario's "dashboard"
// section:
//   "valueConfig": {"<data id>": {value configuration}, ...}
//   "layouts":     {"<layoutType>": {"<layoutNr>": {"<position>": [x, y, w, h]}}}
//   "monitors":    {"<monitorNr>": {"config": {...}, "presets": {"<presetNr>": [element settings]}}}
class DashboardService : public QObject
{
    Q_OBJECT
public:
    struct Call
    {
        QString method;
        QJsonObject params;
    };

    DashboardService(BoatState *boat, QObject *parent = nullptr);

    // "layoutType", "monitorNr": the monitor's configuration; {} when unknown.
    QJsonValue getMonitorConfig(const QJsonObject &params);
    // "layoutType", "layoutNr": position -> [x, y, width, height]; {} when unknown.
    QJsonValue getLayout(const QJsonObject &params);
    // "layoutType", "monitorNr", "presetNr", "count": the element settings of
    // the preset's first `count` positions (fewer when the preset holds fewer).
    QJsonValue getView(const QJsonObject &params);
    // Without parameters: every value's configuration by data id in decimal.
    // With "valueID" (decimal text): that value's configuration; {} when unknown.
    QJsonValue getValueConfig(const QJsonObject &params);

    // The calls served since the last clearCalls, oldest first.
    QVector<Call> calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    QStringList methods() const;

private:
    QJsonObject dashboard() const;
    QJsonObject valueConfig(int id) const;
    void record(const char *method, const QJsonObject &params);

    BoatState *m_boat;
    QVector<Call> m_calls;
};
