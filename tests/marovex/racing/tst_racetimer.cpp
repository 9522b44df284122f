/*
 * Drives one RaceTimer on a bare page and checks what reaches the simulated box. Countdowns are
 * fed straight into readData2, or polled from the box's own running start. Each test begins with a
 * reset box and a new page, clock and client; the timer is the page's child, so cleanup deleting
 * the page deletes it too. Start requests are read back as triggerStartTimer parameters once the
 * link has settled, and the kill test also answers the confirmation after the page is gone.
 */
#include "marovextestmain.h"
#include "logcapture.h"
#include "racetimer.h"
#include "racingfixture.h"
#include "racingmath.h"
#include "startsettimewidget.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <limits>
#include <memory>

using nlohmann::json;

namespace {

// Builds a reply for the timer's own request by default: id 176, the other two fields 0 and status
// 1, which the buttons test shows the timer registers. Rows pass another request to check that
// replies meant for others are ignored.
Response reply(const QVariant &value, int status = 1, ValueRequest request = ValueRequest(176, 0, 0))
{
    Response response;
    response.request = request;
    response.status = status;
    response.value = value;
    return response;
}

} // namespace

// The race timer on a page of its own against the simulated server box:
// Sync and Rollover from the countdown it received, the buttons' places and
// the kill confirmation, also once the page is gone.
class tst_RaceTimer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void syncAndRollover_data();
    void syncAndRollover();
    void repliesThatGiveNoCountdown_data();
    void repliesThatGiveNoCountdown();
    void silentPastThreeSeconds();
    void countdownFromTheBox();
    void buttons();
    void startOpensTheDialog();
    void kill_data();
    void kill();

private:
    // settledParams round-trips a call first, so every start request sent before has arrived.
    QVector<json> startCalls() { return m_box.settledParams(QStringLiteral("triggerStartTimer")); }

    RacingFixture m_box;
    ElementPage m_rig;
    // Guarded so the kill test can see the timer vanish with its page.
    QPointer<RaceTimer> m_timer;
};

void tst_RaceTimer::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::RaceTimerBox));
}

void tst_RaceTimer::init()
{
    // reset clears the recorded calls and closes leftover windows, so startCalls only sees this
    // test's requests.
    m_box.reset();
    m_rig.start();
    // Parented to the page, so cleanup's page reset deletes it.
    m_timer = new RaceTimer(m_rig.client, m_rig.page.get());
    m_rig.show();
}

void tst_RaceTimer::cleanup()
{
    m_rig.stop();
}

void tst_RaceTimer::syncAndRollover_data()
{
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("sent"); // -1000000: nothing
    // Rows expect Sync to send the countdown rounded to the nearest minute, halves up (29 gives 0,
    // 30 gives 60, 150 gives 180), only for more than 0 s and up to a day. They expect Rollover to
    // send the countdown plus 300 (-3600 gives -3300, 0 gives 300), from an hour past the start up
    // to a day ahead.
    const int nothing = -1000000;
    QTest::newRow("sync 29 s") << 29 << "syncButton" << 0;
    QTest::newRow("sync 30 s") << 30 << "syncButton" << 60;
    QTest::newRow("sync 90 s") << 90 << "syncButton" << 120;
    QTest::newRow("sync 150 s") << 150 << "syncButton" << 180;
    QTest::newRow("sync a day") << 86400 << "syncButton" << 86400;
    QTest::newRow("sync a day and a second") << 86401 << "syncButton" << nothing;
    QTest::newRow("sync 0 s") << 0 << "syncButton" << nothing;
    QTest::newRow("sync past the start") << -5 << "syncButton" << nothing;
    QTest::newRow("rollover an hour past") << -3600 << "rolloverButton" << -3300;
    QTest::newRow("rollover an hour and a second past") << -3601 << "rolloverButton" << nothing;
    QTest::newRow("rollover a day") << 86400 << "rolloverButton" << 86700;
    QTest::newRow("rollover a day and a second") << 86401 << "rolloverButton" << nothing;
    QTest::newRow("rollover 0 s") << 0 << "rolloverButton" << 300;
}

void tst_RaceTimer::syncAndRollover()
{
    QFETCH(int, remaining);
    QFETCH(QString, button);
    QFETCH(int, sent);
    m_timer->readData2(reply(remaining));
    QCOMPARE(m_timer->remainingSeconds(), remaining);
    // Looked up on the page, as the buttons are the page's children rather than the timer's.
    QTest::mouseClick(m_rig.page->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(startCalls(), (sent == -1000000 ? QVector<json>() : QVector<json> {json {{"seconds", sent}}}));
}

void tst_RaceTimer::repliesThatGiveNoCountdown_data()
{
    // Replies for another request leave the earlier 150 s standing. Status 0 clears the countdown
    // without logging, and an unusable value (NaN, 1e20, 2^33, text) clears it and logs.
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("remaining"); // after a valued 150 s
    QTest::addColumn<QString>("logged"); // empty: nothing

    const QString noNumber = QStringLiteral("RaceTimer: start countdown");
    QTest::newRow("other unit") << reply(20, 1, ValueRequest(176, 31, 0)) << 150 << QString();
    QTest::newRow("other flag") << reply(20, 1, ValueRequest(176, 0, 1)) << 150 << QString();
    QTest::newRow("other id") << reply(20, 1, ValueRequest(177, 0, 0)) << 150 << QString();
    QTest::newRow("no value") << reply(20, 0) << RacingMath::NoCountdown << QString();
    QTest::newRow("NaN") << reply(std::numeric_limits<double>::quiet_NaN()) << RacingMath::NoCountdown
                         << noNumber;
    QTest::newRow("huge") << reply(1e20) << RacingMath::NoCountdown << noNumber;
    QTest::newRow("beyond 32 bits") << reply(qlonglong(1) << 33) << RacingMath::NoCountdown << noNumber;
    QTest::newRow("text") << reply(QStringLiteral("soon")) << RacingMath::NoCountdown << noNumber;
}

void tst_RaceTimer::repliesThatGiveNoCountdown()
{
    QFETCH(Response, response);
    QFETCH(int, remaining);
    QFETCH(QString, logged);
    m_timer->readData2(reply(150));
    LogCapture log;
    m_timer->readData2(response);
    m_timer->readData2(response); // logged once for a run of such replies
    QCOMPARE(m_timer->remainingSeconds(), remaining);
    QCOMPARE(log.startingWith(QStringLiteral("RaceTimer: start countdown")).size(), logged.isEmpty() ? 0 : 1);

    // With 150 s standing, Sync sends 180 and Rollover 450 (150 + 300); with no countdown neither
    // sends.
    m_timer->syncStart();
    m_timer->rolloverStart();
    if (remaining == RacingMath::NoCountdown)
        QVERIFY(startCalls().isEmpty());
    else
        QCOMPARE(startCalls(), (QVector<json> {json {{"seconds", 180}}, json {{"seconds", 450}}}));
}

void tst_RaceTimer::silentPastThreeSeconds()
{
    // A received countdown is used for 3000 ms of the manual clock and no longer. One millisecond
    // more and neither button sends, though remainingSeconds keeps 150; a new reply of 140 makes
    // Rollover send 440.
    m_timer->readData2(reply(150));
    m_rig.clock->advance(3000);
    m_timer->syncStart();
    QCOMPARE(startCalls().size(), 1);
    m_rig.clock->advance(1);
    // A frozen countdown is not sent back.
    m_timer->syncStart();
    m_timer->rolloverStart();
    QCOMPARE(startCalls().size(), 1);
    QCOMPARE(m_timer->remainingSeconds(), 150); // as last received
    m_timer->readData2(reply(140));
    m_timer->rolloverStart();
    QCOMPARE(startCalls().last(), (json {{"seconds", 440}}));
}

void tst_RaceTimer::countdownFromTheBox()
{
    // The box runs its own 300 s start at time 175500 and is expected to report 125 s left; Sync
    // rounds that to two minutes and sends 120.
    m_box.sim().run([](ServerBoxSim &box) {
        box.racing()->triggerStartTimer({{"seconds", 300}});
        box.racing()->setTime(175500);
    });
    QSignalSpy replies(m_rig.client, &smallDataClient::dataReceived);
    m_rig.client->getServerData();
    QTRY_VERIFY(replies.count() > 0); // the reply can come while the request is sent
    QCOMPARE(m_timer->remainingSeconds(), 125);
    QTest::mouseClick(m_timer->syncButton(), Qt::LeftButton);
    QCOMPARE(startCalls(), (QVector<json> {json {{"seconds", 120}}}));
}

void tst_RaceTimer::buttons()
{
    // The rows expect the buttons 6 px below the timer's top, 90 px apart and the last 82 wide, so
    // its right edge is 678 + 82 - 1 = 759.
    m_timer->setGeometry(256, 314, 512, 351);
    const struct
    {
        QPushButton *button;
        QString text;
        QRect geometry;
    } rows[] = {{m_timer->startButton(), QStringLiteral("Start"), QRect(408, 320, 76, 50)},
                {m_timer->killButton(), QStringLiteral("Kill"), QRect(498, 320, 76, 50)},
                {m_timer->syncButton(), QStringLiteral("Sync"), QRect(588, 320, 76, 50)},
                {m_timer->rolloverButton(), QStringLiteral("Rollover\n5min"), QRect(678, 320, 82, 50)}};
    for (const auto &row : rows) {
        QCOMPARE(row.button->parentWidget(), m_rig.page.get());
        QCOMPARE(row.button->text(), row.text);
        QCOMPARE(row.button->geometry(), row.geometry);
    }
    QCOMPARE(m_timer->rolloverButton()->geometry().right(), 759);
    QCOMPARE(m_timer->timerRequest(), ValueRequest(176, 0, 0));
    // The page's client must list the timer's request among those it fetches.
    QVERIFY(m_rig.client->valueRequests().contains(ValueRequest(176, 0, 0)));
}

void tst_RaceTimer::startOpensTheDialog()
{
    // On press, not on release.
    QTest::mousePress(m_timer->startButton(), Qt::LeftButton);
    // window() returns a dialog only when exactly one visible StartSetTimeWidget exists; it must
    // be parentless and delete itself on close.
    auto *dialog = RacingFixture::window<StartSetTimeWidget>();
    QVERIFY(dialog);
    QCOMPARE(dialog->geometry(), QRect(100, 100, 800, 600));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!dialog->parent());
    QTest::mouseRelease(m_timer->startButton(), Qt::LeftButton);
}

void tst_RaceTimer::kill_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("pageGone");
    QTest::addColumn<bool>("killed");
    // The last two rows delete the page, and the timer with it, while the confirmation is still
    // open.
    QTest::newRow("Cancel") << "cancelButton" << false << false;
    QTest::newRow("Yes") << "yesButton" << false << true;
    QTest::newRow("Cancel after the page went") << "cancelButton" << true << false;
    QTest::newRow("Yes after the page went") << "yesButton" << true << true;
}

void tst_RaceTimer::kill()
{
    QFETCH(QString, answer);
    QFETCH(bool, pageGone);
    QFETCH(bool, killed);
    // A running start, so that a kill has something to stop.
    m_box.sim().run([](ServerBoxSim &box) { box.racing()->triggerStartTimer({{"seconds", 300}}); });

    QTest::mouseClick(m_timer->killButton(), Qt::LeftButton);
    QWidget *confirmation = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("killStartWindow") && widget->isVisible())
            confirmation = widget;
    }
    QVERIFY(confirmation);
    const QPointer<QWidget> window(confirmation);
    QCOMPARE(window->geometry(), QRect(100, 100, 300, 160));
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(window->findChild<QLabel *>()->text(), QStringLiteral("Kill Start Timer?"));

    if (pageGone) {
        // Deleting the page deletes its child timer, which the QPointer then reports as null.
        m_rig.page.reset();
        QVERIFY(!m_timer);
    }
    QTest::mouseClick(window->findChild<QPushButton *>(answer), Qt::LeftButton);
    // Runs the deferred deletes; the window pointer is null only if the confirmation deleted
    // itself on close.
    m_box.settle();
    QVERIFY(!window);
    QCOMPARE(m_box.settledCalls(QStringLiteral("killStartTimer")).size(), killed ? 1 : 0);
    QCOMPARE(m_box.sim().get<bool>([](ServerBoxSim &box) { return box.racing()->isTimerRunning(); }),
             !killed);
}

MAROVEX_TEST_MAIN(tst_RaceTimer)
#include "tst_racetimer.moc"
