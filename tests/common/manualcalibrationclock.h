#pragma once

#include "calibrationclock.h"

#include <QPointer>
#include <QVector>

#include <functional>

// A calibration clock that moves only when a test says so. While it lives it
// is the installed clock: the wizards and runs made meanwhile take their
// timers from it, and advance() fires them.
class ManualCalibrationClock : public CalibrationClock
{
public:
    ManualCalibrationClock() { install(this); }
    ~ManualCalibrationClock() override
    {
        if (installed() == this)
            install(nullptr);
    }

    ManualCalibrationClock(const ManualCalibrationClock &) = delete;
    ManualCalibrationClock &operator=(const ManualCalibrationClock &) = delete;

    qint64 now() const { return m_now; }

    // Moves the time on by ms and fires every timer that falls due on the
    // way, in the order of their times (equal times in the order the timers
    // were made). A timer whose page is gone never fires.
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            CalibrationTimer *next = nullptr;
            for (int i = m_timers.size() - 1; i >= 0; --i) {
                CalibrationTimer *timer = m_timers.at(i);
                if (!timer) {
                    m_timers.remove(i);
                    continue;
                }
                if (!timer->isActive() || timer->dueMs() > target)
                    continue;
                if (!next || timer->dueMs() < next->dueMs()
                    || (timer->dueMs() == next->dueMs() && timer->sequence() < next->sequence()))
                    next = timer;
            }
            if (!next)
                break;
            m_now = qMax(m_now, next->dueMs());
            QPointer<CalibrationTimer> fired(next);
            fire(next);
            if (fired && m_afterFire)
                m_afterFire(fired);
        }
        m_now = target;
    }

    // Called after every timer that fired (for waiting on what it started).
    void setAfterFire(std::function<void(CalibrationTimer *)> afterFire)
    {
        m_afterFire = std::move(afterFire);
    }

protected:
    qint64 currentMs() const override { return m_now; }
    void timerCreated(CalibrationTimer *timer) override { m_timers.append(timer); }

private:
    qint64 m_now = 0;
    QVector<QPointer<CalibrationTimer>> m_timers;
    std::function<void(CalibrationTimer *)> m_afterFire;
};
