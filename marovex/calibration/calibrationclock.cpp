/*
 * Supplies timers and time from one process-wide slot. With no clock installed, timers wrap a
 * QTimer and time comes from a monotonic timer started on first use. With a clock installed, the
 * clock supplies the time and fires the timers itself. Whether a timer is driven is fixed when it
 * is made.
 */
#include "calibrationclock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

CalibrationClock *&installedClock()
{
    static CalibrationClock *clock = nullptr;
    return clock;
}

quint64 nextSequence()
{
    static quint64 sequence = 0;
    // Starts at 1 and rises by one per timer, giving each a distinct order.
    return ++sequence;
}

} // namespace

CalibrationTimer::CalibrationTimer(int intervalMs, QObject *parent, bool driven)
    : QObject(parent)
    , m_interval(qMax(0, intervalMs))
    , m_sequence(nextSequence())
{
    if (!driven) {
        m_timer = new QTimer(this);
        m_timer->setInterval(m_interval);
        connect(m_timer, &QTimer::timeout, this, &CalibrationTimer::timeout);
    }
}

void CalibrationTimer::start()
{
    if (m_timer) {
        m_timer->start();
        return;
    }
    m_active = true;
    m_dueMs = CalibrationClock::nowMs() + m_interval;
}

void CalibrationTimer::stop()
{
    if (m_timer)
        m_timer->stop();
    m_active = false;
}

bool CalibrationTimer::isActive() const
{
    return m_timer ? m_timer->isActive() : m_active;
}

void CalibrationTimer::setInterval(int intervalMs)
{
    m_interval = qMax(0, intervalMs);
    if (m_timer)
        m_timer->setInterval(m_interval);
    else if (m_active)
        m_dueMs = CalibrationClock::nowMs() + m_interval;
}

void CalibrationTimer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
    if (m_timer)
        m_timer->setSingleShot(singleShot);
}

void CalibrationTimer::fire()
{
    if (!m_active)
        return;
    if (m_singleShot)
        m_active = false;
    else
        m_dueMs += qMax(1, m_interval);
    // State is updated before emitting, so a slot that calls start or stop has the last word.
    emit timeout();
}

CalibrationClock::~CalibrationClock()
{
    // Clears the slot so nowMs and createTimer never reach a destroyed clock.
    if (installedClock() == this)
        installedClock() = nullptr;
}

CalibrationTimer *CalibrationClock::createTimer(int intervalMs, QObject *parent)
{
    CalibrationClock *clock = installedClock();
    auto *timer = new CalibrationTimer(intervalMs, parent, clock != nullptr);
    if (clock)
        clock->timerCreated(timer);
    return timer;
}

qint64 CalibrationClock::nowMs()
{
    if (CalibrationClock *clock = installedClock())
        return clock->currentMs();
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

void CalibrationClock::install(CalibrationClock *clock)
{
    installedClock() = clock;
}

CalibrationClock *CalibrationClock::installed()
{
    return installedClock();
}
