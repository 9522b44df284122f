#pragma once

#include "abstractelement.h"

#include <QMap>
#include <QStringList>

class QTimer;

// The alarm list element: the alarms the server reports as active, one text
// each, or "No alarms". It polls the runtime data "AlarmState" and names each
// new alarm once, from the value's configuration ("#<data id>") or from the
// button's configuration (any other id). Display only: an alarm leaves the
// list when the server stops reporting it.
class AlarmList : public AbstractElement
{
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 1500;

    explicit AlarmList(QObject *parent = nullptr);

    void configure(const ElementConfig &config, double textSizeFactor) override;

    // An id that begins with "#" and is shorter than 6 characters names a
    // value alarm by data id; every other id a general alarm by button id.
    static bool isValueAlarm(const QString &alarmId);

    // The shown alarms, display text by id.
    QMap<QString, QString> alarms() const { return m_alarms; }
    QTimer *pollTimer() const { return m_pollTimer; }
    // Takes effect at the next configure.
    void setPollInterval(int ms);

private slots:
    void populateAlarms();
    void resolveAlarms();
    void resolveGeneralAlarm(const QString &alarmId);
    void resolveValueAlarm(const QString &alarmId);

private:
    bool isShown() const;
    void updateAlarmList();
    // The server's answer, or nothing when the element went away or was
    // configured anew while it waited (the wait runs the event loop).
    bool callServer(const char *method, const QVariantMap &params, QVariant &result);
    void addAlarm(const QString &alarmId, const QString &text, const char *logText);

    QTimer *m_pollTimer;
    QMap<QString, QString> m_alarms;
    QStringList m_pending;
    int m_pollInterval = PollIntervalMs;
    bool m_calling = false;
    int m_generation = 0;
};
