/*
 * Tests the timers that CalibrationClock::createTimer returns, in two modes. In defaultClock no
 * manual clock exists, so the timer is a child of the given object, owns a QTimer child and fires
 * in real time. While a ManualCalibrationClock is alive it is the installed clock; its timers own
 * no QTimer and fire only when advance moves the manual time past their due times. The other cases
 * check how due times are ordered, single-shot stop, timers deleted with their parent, and
 * restarts made from inside another timer's slot.
 */
#include "calibrationclock.h"
#include "manualcalibrationclock.h"

#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <memory>

// The calibration clock: QTimers by default, and under a test's manual
// clock timers that fire in the order of their times.
class tst_CalibrationClock : public QObject
{
    Q_OBJECT
private slots:
    void defaultClock();
    void manualOrder();
    void stopAndRestartWhileFiring();
};

void tst_CalibrationClock::defaultClock()
{
    QObject page;
    CalibrationTimer *timer = CalibrationClock::createTimer(5, &page);
    QCOMPARE(timer->parent(), &page);
    QVERIFY(timer->findChild<QTimer *>());
    QSignalSpy fired(timer, &CalibrationTimer::timeout);
    const qint64 before = CalibrationClock::nowMs();
    timer->start();
    QVERIFY(timer->isActive());
    // The 5 ms timer runs on a real QTimer, so the test waits up to 2000 ms of real time; nowMs is
    // only checked not to go backwards.
    QVERIFY(fired.wait(2000));
    QVERIFY(CalibrationClock::nowMs() >= before);
    timer->stop();
    QVERIFY(!timer->isActive());
}

void tst_CalibrationClock::manualOrder()
{
    ManualCalibrationClock clock;
    // Constructing the manual clock installs it, and it stays installed until the local goes out
    // of scope at the end of the case.
    QCOMPARE(CalibrationClock::installed(), &clock);
    QObject page;
    QStringList fired;
    auto make = [&](const QString &name, int interval) {
        CalibrationTimer *timer = CalibrationClock::createTimer(interval, &page);
        connect(timer, &CalibrationTimer::timeout, &page,
                [&fired, &clock, name] { fired << QStringLiteral("%1@%2").arg(name).arg(clock.now()); });
        timer->start();
    };
    make(QStringLiteral("slow"), 300);
    make(QStringLiteral("a"), 200);
    make(QStringLiteral("b"), 200);
    QVERIFY(page.findChildren<QTimer *>().isEmpty()); // the manual clock drives them
    CalibrationTimer *once = CalibrationClock::createTimer(250, &page);
    once->setSingleShot(true);
    connect(once, &CalibrationTimer::timeout, &page, [&fired] { fired << QStringLiteral("once"); });
    once->start();

    // Nothing is due before 200, so after 150 the list is still empty.
    clock.advance(150);
    QVERIFY(fired.isEmpty());
    QCOMPARE(CalibrationClock::nowMs(), 150);
    // From 150 to 600: a and b at 200, once at 250, slow at 300, a and b at 400, then all three at
    // 600; timers due at the same time fire in the order they were made and started, so slow comes
    // first at 600.
    clock.advance(450);
    QCOMPARE(
        fired,
        (QStringList {"a@200", "b@200", "once", "slow@300", "a@400", "b@400", "slow@600", "a@600", "b@600"}));
    QVERIFY(!once->isActive());

    // Gone with its page: never fires again.
    fired.clear();
    auto other = std::make_unique<QObject>();
    CalibrationTimer *orphan = CalibrationClock::createTimer(10, other.get());
    connect(orphan, &CalibrationTimer::timeout, &page, [&fired] { fired << QStringLiteral("orphan"); });
    orphan->start();
    // Deleting other also deletes orphan, its child; the connection's context is page, so the
    // timer's deletion is the only thing that can stop the slot.
    other.reset();
    clock.advance(100);
    QVERIFY(!fired.contains(QStringLiteral("orphan")));
}

void tst_CalibrationClock::stopAndRestartWhileFiring()
{
    ManualCalibrationClock clock;
    QObject page;
    CalibrationTimer *first = CalibrationClock::createTimer(100, &page);
    CalibrationTimer *second = CalibrationClock::createTimer(100, &page);
    int secondFired = 0;
    // Both timers are due at 100 and first fires first, so second is restarted to 200 and does not
    // fire at 100.
    connect(first, &CalibrationTimer::timeout, &page, [second] { second->start(); }); // due anew 100 later
    connect(second, &CalibrationTimer::timeout, &page, [&secondFired] { ++secondFired; });
    first->start();
    second->start();
    clock.advance(100);
    QCOMPARE(secondFired, 0);
    QCOMPARE(second->dueMs(), 200);
    // Without this stop, first would fire again at 200 before second and push second to 300 again.
    first->stop();
    clock.advance(100);
    QCOMPARE(secondFired, 1);
}

QTEST_GUILESS_MAIN(tst_CalibrationClock)
#include "tst_calibrationclock.moc"
