/*
 * Polls the server for the active alarm ids and gives each new id a display text, looked up with
 * one extra server call per id. configure resets the state and starts the poll timer.
 * populateAlarms drops ids that are no longer reported and queues the new ones in m_pending.
 * resolveAlarms then takes one queued id per event-loop turn. Because each server call runs the
 * event loop, m_calling keeps calls from overlapping and m_generation lets a reply that arrives
 * after a reconfigure be dropped.
 */
#include "alarmlist.h"

#include "serverinterface.h"

#include <QDebug>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

AlarmList::AlarmList(QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/AlarmList/AlarmList.qml"), parent)
    , m_pollTimer(new QTimer(this))
{
    connect(m_pollTimer, &QTimer::timeout, this, &AlarmList::populateAlarms);
}

void AlarmList::configure(const ElementConfig &config, double textSizeFactor)
{
    Q_UNUSED(textSizeFactor)
    m_config = config;
    // The interval is read only here, which is why setPollInterval waits for the next configure.
    m_pollTimer->start(m_pollInterval);
    m_alarms.clear();
    m_pending.clear();
    // A call still waiting inside callServer sees the changed generation and discards its reply.
    ++m_generation;
    updateAlarmList();
    // Polls once right away instead of waiting a full interval.
    QTimer::singleShot(0, this, &AlarmList::populateAlarms);
}

bool AlarmList::isValueAlarm(const QString &alarmId)
{
    // "#42" is a value alarm, while "#12345" (six characters) and "42" are general alarms.
    return alarmId.startsWith(QLatin1Char('#')) && alarmId.size() < 6;
}

void AlarmList::setPollInterval(int ms)
{
    m_pollInterval = ms;
}

bool AlarmList::isShown() const
{
    return m_item && m_item->isVisible();
}

void AlarmList::updateAlarmList()
{
    setFaceProperty("alarms", QStringList(m_alarms.values()));
}

bool AlarmList::callServer(const char *method, const QVariantMap &params, QVariant &result)
{
    // The server call runs the event loop, and the element may be deleted during it; the QPointer
    // catches that, and the method then returns without touching any member.
    const QPointer<AlarmList> self(this);
    const int generation = m_generation;
    m_calling = true;
    result = ServerInterface::callServer(method, params);
    if (!self)
        return false;
    m_calling = false;
    return generation == m_generation;
}

void AlarmList::populateAlarms()
{
    // One call at a time: the wait for a reply runs the event loop, and with
    // it this element's timers.
    if (!isShown() || m_calling)
        return;
    QVariant reply;
    if (!callServer("getRuntimeData", {{QStringLiteral("name"), QStringLiteral("AlarmState")}}, reply))
        return;
    if (reply.isValid() && !reply.canConvert<QVariantList>())
        qWarning() << "AlarmList: \"AlarmState\" is not a list:" << reply;
    const QVariantList active = reply.toList();

    // Example: shown {A, B} and reported [B, C] leave stale [A] and pending [C]. A reply that is
    // not a list yields an empty list, so every shown alarm becomes stale.
    QStringList stale = m_alarms.keys();
    m_pending.clear();
    for (const QVariant &entry : active) {
        const QString id = entry.toString();
        if (id.isEmpty())
            continue;
        if (m_alarms.contains(id))
            stale.removeOne(id);
        else
            m_pending.append(id);
    }
    for (const QString &id : qAsConst(stale)) {
        m_alarms.remove(id);
        qDebug() << "Removing alarm from list" << id;
    }
    if (!stale.isEmpty())
        updateAlarmList();
    // Resolving happens in later event-loop turns, so the poll returns before the per-id calls
    // start.
    QTimer::singleShot(0, this, &AlarmList::resolveAlarms);
}

void AlarmList::resolveAlarms()
{
    // A hidden element makes no calls; the next poll while it shows makes a
    // new pending list.
    if (m_pending.isEmpty() || m_calling || !isShown())
        return;
    const QPointer<AlarmList> self(this);
    const QString id = m_pending.takeFirst();
    if (isValueAlarm(id))
        resolveValueAlarm(id);
    else
        resolveGeneralAlarm(id);
    // Each id gets its own turn, and the chain stops once the element has been deleted.
    if (self)
        QTimer::singleShot(0, this, &AlarmList::resolveAlarms);
}

void AlarmList::resolveValueAlarm(const QString &alarmId)
{
    QVariant reply;
    // The leading '#' is dropped, so "#42" asks for value id "42" and falls back to the text
    // "Value #42".
    if (!callServer("getValueConfig", {{QStringLiteral("valueID"), alarmId.mid(1)}}, reply))
        return;
    QString text = reply.toMap().value(QStringLiteral("Name")).toString();
    if (text.isEmpty())
        text = QStringLiteral("Value %1").arg(alarmId);
    addAlarm(alarmId, text, "Adding value alarm");
}

void AlarmList::resolveGeneralAlarm(const QString &alarmId)
{
    QVariant reply;
    if (!callServer("getButtonConfig", {{QStringLiteral("buttonID"), alarmId}}, reply))
        return;
    QString text = reply.toMap().value(QStringLiteral("Description")).toString();
    if (text.isEmpty())
        text = alarmId;
    addAlarm(alarmId, text, "Adding general alarm");
}

void AlarmList::addAlarm(const QString &alarmId, const QString &text, const char *logText)
{
    qDebug() << logText << alarmId;
    m_alarms.insert(alarmId, text);
    updateAlarmList();
}
