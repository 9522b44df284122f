#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QQueue>
#include <QStringList>

class BoatState;
class RpcDispatcher;

// The server box's backlight control as the programs see it: runtime data
// "Backlight_<position>" ({"level", "target", "lux"}) per display position,
// the runtime data "AlarmState" (a list of alarm ids) and "ScreenMode" (a
// text, "active" at the start), and the map of display positions to
// backlight groups answered by "getBacklightMonitors", read one position at a
// time with "getBacklightMonitorConfig" {"monitorNr"} ({"group"}; a position
// the map does not list is in group 1) and changed with
// "writeBacklightMonitorGroup" {"monitorNr", "group" 1 to 6}.
//
// Defaults come from the scenario's "backlight" object:
//   {"monitors": {"1": 1, ...}, "positions": {"1": {"level": .., "target": .., "lux": ..}},
//    "alarmState": ["12", ...]}
class BacklightService : public QObject
{
    Q_OBJECT
public:
    explicit BacklightService(BoatState *boat, QObject *parent = nullptr);

    // The levels document of one position; a level is any JSON value (a test
    // may leave a member out or put a text in).
    void setLevels(int position, const QJsonObject &levels);
    void setLevels(int position, double level, double target, double lux);
    // Levels handed out one per read of that position, in order; the last one
    // stays.
    void scriptLevels(int position, const QVector<QJsonObject> &sequence);
    QJsonObject levels(int position) const { return m_levels.value(position); }

    void setMonitors(const QJsonObject &positionToGroup) { m_monitors = positionToGroup; }
    QJsonObject monitors() const { return m_monitors; }

    void setAlarmState(const QJsonArray &alarms) { m_alarmState = alarms; }
    void setScreenMode(const QString &mode) { m_screenMode = mode; }
    QString screenMode() const { return m_screenMode; }

    // Serves "getRuntimeData" (param "name"), "getBacklightMonitors",
    // "getBacklightMonitorConfig" and "writeBacklightMonitorGroup" on the
    // dispatcher; an unknown runtime data name, a position below 1 and a
    // group outside 1 to 6 are answered with an error.
    void registerMethods(RpcDispatcher *dispatcher);

    // "getRuntimeData": the value of one runtime data name; false when the
    // name is unknown.
    bool runtimeData(const QString &name, QJsonValue *result);
    // "getBacklightMonitors"
    QJsonObject backlightMonitors();

    // The known names asked for by runtimeData and "getBacklightMonitors", in
    // order: a bounded record (boundedrecord.h).
    QStringList reads() const { return m_reads; }
    void clearReads() { m_reads.clear(); }

private:
    void loadScenario();
    bool lookUp(const QString &name, QJsonValue *result);

    BoatState *m_boat;
    QHash<int, QJsonObject> m_levels;
    QHash<int, QQueue<QJsonObject>> m_scripts;
    QJsonObject m_monitors;
    QJsonArray m_alarmState;
    QString m_screenMode;
    QStringList m_reads;
};
