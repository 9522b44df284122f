#pragma once

#include <QObject>

#include <QtGlobal>

class QTimer;

// A timer of the calibration wizards and runs. By default a QTimer (its
// child) drives it; under a clock that drives its timers itself (tests), the
// clock fires it when its time has come.
class CalibrationTimer : public QObject
{
    Q_OBJECT
public:
    void start();
    void stop();
    bool isActive() const;
    int interval() const { return m_interval; }
    void setInterval(int intervalMs);
    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return m_singleShot; }

    // Under a driving clock: when it is due next (clock time), and the order
    // of creation, which settles timers due at the same time.
    qint64 dueMs() const { return m_dueMs; }
    quint64 sequence() const { return m_sequence; }

signals:
    void timeout();

private:
    friend class CalibrationClock;
    CalibrationTimer(int intervalMs, QObject *parent, bool driven);
    // Called by the driving clock when the timer is due.
    void fire();

    QTimer *m_timer = nullptr; // null when a clock drives the timer
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    qint64 m_dueMs = 0;
    quint64 m_sequence = 0;
};

// Where the calibration wizards and runs take their timers and their time
// from. The program uses the default: QTimers and a monotonic clock. A test
// installs a clock of its own that moves only when told (see
// tests/common/manualcalibrationclock.h).
class CalibrationClock
{
public:
    virtual ~CalibrationClock();

    // A timer with the interval, owned by the parent (the page).
    static CalibrationTimer *createTimer(int intervalMs, QObject *parent);
    // Milliseconds on a monotonic clock.
    static qint64 nowMs();

    // Installs a clock (not owned); nullptr brings back the default.
    static void install(CalibrationClock *clock);
    static CalibrationClock *installed();

protected:
    virtual qint64 currentMs() const = 0;
    // Called for every timer made while the clock is installed.
    virtual void timerCreated(CalibrationTimer *timer) = 0;
    static void fire(CalibrationTimer *timer) { timer->fire(); }
};
