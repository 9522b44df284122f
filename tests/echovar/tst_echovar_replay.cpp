/*
 * Checks that replaying a recorded log drives the simulated box correctly. Each case writes its
 * own log file and opens an Echovar window on it. It presses the window's buttons, moves its
 * slider or ticks it by hand, then checks four things: the SIM messages the box received, the RPC
 * calls its dispatcher recorded, the box's playback state, and the window's widgets. init resets
 * settings, the log file, both captures and the box's "dataPlayback" config before every case.
 * makeWindow starts the message capture and clears the recorded calls only once the window has
 * reached the server, so what is counted belongs to this case alone.
 */
#include "echovarfixture.h"
#include "logcapture.h"
#include "modalscript.h"
#include "testaddresses.h"

#include <QCheckBox>
#include <QDateTime>
#include <QSettings>

#include <algorithm>
#include <QTemporaryDir>

using namespace EchovarFixture;
using nlohmann::json;

namespace {

// Runs Echovar's replay tick (a private slot) once.
void tick(Echovar &window)
{
    // A direct connection runs the slot in this thread before the call returns, so a case can read
    // the debug view right after each tick.
    QMetaObject::invokeMethod(&window, "fetchAndSend", Qt::DirectConnection);
}

// The value of the last line of the debug view.
QString lastShownValue(const Echovar &window)
{
    const QString text = child<QPlainTextEdit>(&window, "debugEdit")->toPlainText();
    // The seven characters of the last "Value  " label are skipped, so a last line "10.002\tSensor
    // 5\tID 2\tValue  3.5" gives "3.5".
    return text.mid(text.lastIndexOf(QLatin1String("Value  ")) + 7);
}

// Returns the params of the nth call (counted from 0) of the given method among the calls the
// box's dispatcher recorded. It returns a discarded json value when there are fewer such calls.
json params(SimThread &sim, const QString &method, int nth = 0)
{
    const auto calls = sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &box) { return box.rpc()->dispatcher()->calls(); });
    for (const RpcDispatcher::Call &call : calls) {
        // The post-decrement compares before it counts down, and only calls of the method count:
        // with nth = 1 the first match takes nth to 0 and the second match is returned.
        if (call.method == method && nth-- == 0)
            return call.params;
    }
    return json::value_t::discarded;
}

} // namespace

// Replay into the simulated box: every row sent once and in order, over the
// gaps and ROWIDs of the box's own logs, the bytes of the "SIM" messages, the
// server calls around a replay, the present date and time in place of the
// recorded ones, the replay clock over times that jump (ticks driven by the
// test), and the slider.
class tst_EchovarReplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void wholeLog();
    void rowIds_data();
    void rowIds();
    void simBytes_data();
    void simBytes();
    void emptyLog();
    void pauseResumeStop();
    void jumpWhilePaused();
    void stopAfterRecording();
    void currentTime();
    void clockFollowsLogTime();
    void heldSlider();

private:
    // Returns null when the log cannot be written or the window never reaches the server; every
    // caller QVERIFYs the result.
    std::unique_ptr<Echovar> makeWindow(const QList<LogRecord> &records, Echovar::Options options);
    std::unique_ptr<Echovar> makeWindow(const QList<LogRecord> &records)
    {
        return makeWindow(records, EchovarFixture::options(TestAddress::EchovarReplayClient));
    }

    // Started once in initTestCase and shared by all cases; init only resets its "dataPlayback"
    // config.
    SimThread m_box;
    QTemporaryDir m_dir;
    // Log file of the running case, named after the test function, so every row of a data-driven
    // case reuses one name.
    QString m_path;
    // SIM messages captured from the moment makeWindow has its window connected.
    std::unique_ptr<SimMessages> m_sims;
    std::unique_ptr<LogCapture> m_log;
    // Milliseconds of the fake clock in clockFollowsLogTime, raised by 100 at each read and set
    // back to 0 by init.
    qint64 m_now = 0;
};

void tst_EchovarReplay::initTestCase()
{
    setUpApplication();
    QVERIFY(startBox(m_box, TestAddress::EchovarReplayBox, {TestAddress::EchovarReplayClient}));
}

void tst_EchovarReplay::init()
{
    // Clearing the settings drops the log file name and anything else an earlier case left there.
    QSettings().clear();
    TestServerBox::useTestPorts();
    m_path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    // Rows of a data-driven case share one file name, so the file of the previous row is removed
    // first.
    QFile::remove(m_path);
    m_sims.reset();
    m_log.reset(); // captures nest: the old one goes first
    m_log = std::make_unique<LogCapture>();
    m_now = 0;
    // Playback state left in the box's config by an earlier replay would otherwise show in this
    // case's playbackState checks.
    m_box.run([](ServerBoxSim &box) { box.rpc()->config().erase("dataPlayback"); });
}

std::unique_ptr<Echovar> tst_EchovarReplay::makeWindow(const QList<LogRecord> &records, Echovar::Options options)
{
    if (!writeLog(m_path, records))
        return nullptr;
    // The setting is written before the window is built, since the window opens the log named
    // there.
    QSettings().setValue(QStringLiteral("Log/filename"), m_path);
    auto window = std::make_unique<Echovar>(options);
    window->show();
    if (!waitForServer(*window))
        return nullptr;
    // Calls made while the window connects are cleared, so calledMethods lists only what the case
    // triggers.
    clearCalls(m_box);
    // From here: what a window of an earlier case sent has arrived by now.
    m_sims = std::make_unique<SimMessages>(m_box);
    return window;
}

void tst_EchovarReplay::wholeLog()
{
    // 450 rows whose values count from 1 to 450, which is what the comparison of sent values
    // expects.
    auto window = makeWindow(numberedRecords(450, 100.0, 4));
    QVERIFY(window);
    auto *play = child<QPushButton>(window.get(), "playButton");
    play->click();
    // While the replay runs, recording and the current-time option are locked, but the slider
    // stays usable.
    QCOMPARE(play->text(), QStringLiteral("Pause"));
    QVERIFY(!child<QPushButton>(window.get(), "recordButton")->isEnabled());
    QVERIFY(!child<QCheckBox>(window.get(), "currentTimeCheckBox")->isEnabled());
    QVERIFY(child<QSlider>(window.get(), "timeSlider")->isEnabled());
    // The end of the replay is read from the captured log, with up to 10 s allowed.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->contains(QStringLiteral("Reached end of recorded data")), 10000);
    QCOMPARE(play->text(), QStringLiteral("Playback"));
    QVERIFY(play->isEnabled());
    QVERIFY(!child<QPushButton>(window.get(), "stopButton")->isEnabled());
    QVERIFY(child<QPushButton>(window.get(), "recordButton")->isEnabled());
    QCOMPARE(child<QLabel>(window.get(), "timeEdit")->text(), QStringLiteral("Time"));

    QTRY_COMPARE(m_sims->count(), 450);
    QVector<double> expected;
    for (int n = 1; n <= 450; ++n)
        expected << n;
    QCOMPARE(m_sims->values(), expected);
    // Expected order: the start sets the simulation mode to "network", and the end sets it to
    // null, resets input and output, and turns the data time-out back on.
    QTRY_COMPARE(calledMethods(m_box),
                 (QStringList {"writeInputConfig", "writeInputConfig", "resetDataInput", "resetDataOutput",
                               "setDataTimeout"}));
    QCOMPARE(params(m_box, "writeInputConfig"),
             (json {{"interface", "simulation"}, {"name", "mode"}, {"value", "network"}}));
    QCOMPARE(params(m_box, "writeInputConfig", 1),
             (json {{"interface", "simulation"}, {"name", "mode"}, {"value", nullptr}}));
    QCOMPARE(params(m_box, "setDataTimeout"), (json {{"enabled", true}}));
    // After the end the box is out of simulation with data time-outs on and exactly one reset of
    // each kind.
    QCOMPARE(playbackState(m_box),
             (json {{"mode", nullptr}, {"dataTimeout", true}, {"inputResets", 1}, {"outputResets", 1}}));
    QVERIFY(child<QLabel>(window.get(), "playLabel")->text().isEmpty());
}

void tst_EchovarReplay::rowIds_data()
{
    QTest::addColumn<qint64>("firstRowId");
    QTest::addColumn<int>("gapAfter");
    QTest::addColumn<qint64>("gap");
    QTest::newRow("the box's: first ROWID above 1, a gap") << qint64(1001) << 150 << qint64(50);
    QTest::newRow("ROWIDs beyond 32 bits") << (qint64(1) << 32) - 100 << 90 << qint64(33);
    QTest::newRow("a gap at a block's end") << qint64(1) << 201 << qint64(1000);
}

void tst_EchovarReplay::rowIds()
{
    QFETCH(qint64, firstRowId);
    QFETCH(int, gapAfter);
    QFETCH(qint64, gap);
    // writeLog with no records gives an empty log, so the rows can then be inserted by SQL with
    // ROWIDs of the case's choosing.
    QVERIFY(writeLog(m_path, {}));
    QStringList inserts {QStringLiteral("BEGIN;")};
    for (int n = 1; n <= 450; ++n) {
        // With firstRowId 4294967196, gapAfter 90 and gap 33: row 90 gets 4294967285, and row 91
        // gets 4294967196 + 90 + 33 = 4294967319, which is above 2^32.
        const qint64 rowId = firstRowId + n - 1 + (n > gapAfter ? gap : 0);
        inserts << QStringLiteral("INSERT INTO LogData (ROWID,sensorId,rawId,type,value,log_time) "
                                  "VALUES(%1,1,2,1,%2,%3);")
                       .arg(rowId)
                       .arg(n)
                       .arg(100000 + n * 4);
    }
    inserts << QStringLiteral("COMMIT;");
    QVERIFY(execute(m_path, inserts));
    QCOMPARE(rowsIn(m_path), 450);

    QSettings().setValue(QStringLiteral("Log/filename"), m_path);
    // The window is built directly because makeWindow would write a fresh log over these hand-made
    // rows.
    Echovar window(EchovarFixture::options(TestAddress::EchovarReplayClient));
    QVERIFY(waitForServer(window));
    m_sims = std::make_unique<SimMessages>(m_box);
    child<QPushButton>(&window, "playButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->contains(QStringLiteral("Reached end of recorded data")), 10000);
    QTRY_COMPARE(m_sims->count(), 450);
    const QVector<double> values = m_sims->values();
    // With exactly 450 messages, each value matching its position proves every row went once and
    // in order.
    for (int n = 1; n <= 450; ++n)
        QCOMPARE(values.at(n - 1), double(n));
}

void tst_EchovarReplay::simBytes_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("integer") << QVariant(5) << QByteArray(R"(SIM|{"id":2,"source":1,"value":5})");
    QTest::newRow("negative integer") << QVariant(-40) << QByteArray(R"(SIM|{"id":2,"source":1,"value":-40})");
    QTest::newRow("double") << QVariant(12.25) << QByteArray(R"(SIM|{"id":2,"source":1,"value":12.25})");
    QTest::newRow("text stored as number") << QVariant(QStringLiteral("7.5"))
                                           << QByteArray(R"(SIM|{"id":2,"source":1,"value":7.5})");
}

void tst_EchovarReplay::simBytes()
{
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, sent);
    // The record's first two fields appear as "source":1 and "id":2 in the expected bytes.
    auto window = makeWindow({{1, 2, stored, 50.0}});
    QVERIFY(window);
    child<QPushButton>(window.get(), "playButton")->click();
    QTRY_COMPARE(m_sims->count(), 1);
    QCOMPARE(m_sims->messages().first(), sent);
}

void tst_EchovarReplay::emptyLog()
{
    auto window = makeWindow({});
    QVERIFY(window);
    child<QPushButton>(window.get(), "playButton")->click();
    // An empty log ends the replay inside the click itself, so the check needs no waiting.
    QVERIFY(m_log->contains(QStringLiteral("Reached end of recorded data")));
    QCOMPARE(child<QPushButton>(window.get(), "playButton")->text(), QStringLiteral("Playback"));
    // The box ends out of simulation: the start's call, due after the end, is not made.
    QTRY_COMPARE(calledMethods(m_box).size(), 4);
    // Gives a late extra call a chance to arrive before the exact list is compared.
    QCoreApplication::processEvents();
    QCOMPARE(calledMethods(m_box),
             (QStringList {"writeInputConfig", "resetDataInput", "resetDataOutput", "setDataTimeout"}));
    // json() is null: the box is left out of simulation mode.
    QCOMPARE(playbackState(m_box)["mode"], json());
}

void tst_EchovarReplay::pauseResumeStop()
{
    Echovar::Options options = EchovarFixture::options(TestAddress::EchovarReplayClient);
    // The delay before data time-outs return after a resume is shortened to 300 ms; the case waits
    // for it.
    options.resumeTimeoutMs = 300;
    auto window = makeWindow(numberedRecords(3000, 100.0, 20), options);
    QVERIFY(window);
    auto *play = child<QPushButton>(window.get(), "playButton");
    play->click();
    // Rows are only counted once the box has been put into "network" mode.
    QTRY_COMPARE(playbackState(m_box)["mode"], json("network"));
    QTRY_VERIFY(m_sims->count() > 5);

    play->click(); // pause
    QCOMPARE(play->text(), QStringLiteral("Resume"));
    // A pause turns the box's data time-out off.
    QTRY_COMPARE(playbackState(m_box)["dataTimeout"], json(false));
    const int paused = m_sims->count();

    play->click(); // resume: the data time-outs come back some time later
    QCOMPARE(play->text(), QStringLiteral("Pause"));
    QCOMPARE(playbackState(m_box)["dataTimeout"], json(false));
    QTRY_COMPARE(playbackState(m_box)["dataTimeout"], json(true));
    QTRY_VERIFY(m_sims->count() > paused);
    // It went on with the next record.
    QVERIFY(countsUp(m_sims->values()));

    play->click(); // pause again, then stop
    QTRY_COMPARE(playbackState(m_box)["dataTimeout"], json(false));
    child<QPushButton>(window.get(), "stopButton")->click();
    QTRY_COMPARE(playbackState(m_box),
                 (json {{"mode", nullptr}, {"dataTimeout", true}, {"inputResets", 1}, {"outputResets", 1}}));
    // Between the start and the stop sequence come exactly three setDataTimeout calls: pause,
    // resume and the second pause.
    QTRY_COMPARE(calledMethods(m_box),
                 (QStringList {"writeInputConfig", "setDataTimeout", "setDataTimeout", "setDataTimeout",
                               "writeInputConfig", "resetDataInput", "resetDataOutput", "setDataTimeout"}));
    QCOMPARE(play->text(), QStringLiteral("Playback"));
}

void tst_EchovarReplay::jumpWhilePaused()
{
    auto window = makeWindow(numberedRecords(3000, 100.0, 20));
    QVERIFY(window);
    auto *play = child<QPushButton>(window.get(), "playButton");
    auto *slider = child<QSlider>(window.get(), "timeSlider");
    play->click();
    QTRY_VERIFY(m_sims->count() > 0);
    play->click();
    QCOMPARE(play->text(), QStringLiteral("Resume"));
    QTRY_COMPARE(playbackState(m_box)["dataTimeout"], json(false));
    const int before = m_sims->count();

    // The handle moved by the user (a key, a click in the groove) to row 1500.
    slider->setValue(150);
    QVERIFY(m_log->contains(QStringLiteral("jump to sample 1500")));
    // A jump while paused also resumes, so the button offers Pause again.
    QCOMPARE(play->text(), QStringLiteral("Pause"));
    QTRY_COMPARE(playbackState(m_box)["inputResets"], json(1));
    QTRY_COMPARE(playbackState(m_box)["outputResets"], json(1));
    // What was on its way before the pause may come first; then row 1501 on.
    const auto firstJumped = [&] {
        // Only values sent after the pause are looked at; this relies on rows sent before the jump
        // staying at or below 1000.
        const QVector<double> after = m_sims->values().mid(before);
        const auto first = std::find_if(after.begin(), after.end(), [](double value) { return value > 1000; });
        // 0.0 stands for "nothing from the new position yet", which keeps the QTRY waiting.
        return first == after.end() ? 0.0 : *first;
    };
    QTRY_VERIFY(firstJumped() > 0);
    QCOMPARE(firstJumped(), 1501.0);
    QTRY_COMPARE(playbackState(m_box)["dataTimeout"], json(true)); // resumed
}

void tst_EchovarReplay::stopAfterRecording()
{
    auto window = makeWindow(numberedRecords(3));
    QVERIFY(window);
    // The Yes answers the box that the record button opens.
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Yes));
    child<QPushButton>(window.get(), "recordButton")->click();
    QVERIFY(child<QPushButton>(window.get(), "stopButton")->isEnabled());
    child<QPushButton>(window.get(), "stopButton")->click();
    // Stopping a recording makes a single call: the same mode-null writeInputConfig that ends a
    // replay.
    QTRY_COMPARE(calledMethods(m_box), QStringList {"writeInputConfig"});
    QCOMPARE(params(m_box, "writeInputConfig"), (json {{"interface", "simulation"}, {"name", "mode"}, {"value", nullptr}}));
}

void tst_EchovarReplay::currentTime()
{
    // Records are source, id, value, time. With the present time chosen, id 0 is sent as the day
    // number and id 1 as seconds of the day, while id 2 goes as stored.
    auto window = makeWindow({{5, 0, QVariant(17000), 10.0}, {7, 1, QVariant(43200.5), 10.001},
                              {5, 2, QVariant(3.5), 10.002}});
    QVERIFY(window);
    child<QCheckBox>(window.get(), "currentTimeCheckBox")->setChecked(true);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    child<QPushButton>(window.get(), "playButton")->click();
    QTRY_COMPARE(m_sims->count(), 3);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const QVector<QByteArray> messages = m_sims->messages();
    QCOMPARE(messages[0],
             QByteArray("SIM|{\"id\":0,\"source\":5,\"value\":") + QByteArray::number(after / 86400000) + '}');
    // mid(4) drops the "SIM|" prefix, leaving the JSON object.
    const double seconds = QJsonDocument::fromJson(messages[1].mid(4)).object().value("value").toDouble();
    // The seconds must lie between the times taken before and after the replay, with 1 ms of
    // slack; a "before" of 43200000 ms into the day allows 43199.999 s.
    QVERIFY(seconds >= double(before % 86400000) / 1000.0 - 0.001);
    QVERIFY(seconds <= double(after % 86400000) / 1000.0 + 0.001);
    QCOMPARE(messages[2], QByteArray(R"(SIM|{"id":2,"source":5,"value":3.5})"));
    // The view shows what is stored.
    QTRY_VERIFY(!child<QPushButton>(window.get(), "stopButton")->isEnabled());
    QCOMPARE(child<QPlainTextEdit>(window.get(), "debugEdit")->toPlainText(),
             QStringLiteral("10\tSensor 5\tID 0\tValue  17000\n10.001\tSensor 7\tID 1\tValue  43200.5\n"
                            "10.002\tSensor 5\tID 2\tValue  3.5"));
}

void tst_EchovarReplay::clockFollowsLogTime()
{
    // Times in seconds: 100 s back after the fifth row, then 10 minutes on.
    const QList<double> times {1000.000, 1000.010, 1000.020, 1000.030, 1000.040,
                               900.000,  900.010,  900.020,  1500.020, 1500.030};
    QList<LogRecord> records;
    for (int i = 0; i < times.size(); ++i)
        records.append({1, 2, QVariant(i + 1), times.at(i)});
    Echovar::Options options = EchovarFixture::options(TestAddress::EchovarReplayClient);
    // Every look at the clock finds it 100 ms on: every record sent shows at once.
    options.clock = [this] { return m_now += 100; };
    auto window = makeWindow(records, options);
    QVERIFY(window);
    auto *play = child<QPushButton>(window.get(), "playButton");
    play->click();
    // Pausing at once stops the timer, so every further step comes from tick.
    play->click(); // paused: the test drives the ticks
    QCOMPARE(play->text(), QStringLiteral("Resume"));

    // The first tick after the connection is up sets the clock 20 ms past
    // the first row: the first two go.
    // (That may have been the tick the click ran, when the connection came at once.)
    auto *view = child<QPlainTextEdit>(window.get(), "debugEdit");
    QVERIFY(QTest::qWaitFor([&] {
        if (view->toPlainText().isEmpty())
            tick(*window);
        return !view->toPlainText().isEmpty();
    }));
    // Traced from the expectations below: each tick moves the replay clock 20 ms, and a row goes
    // once the clock is past its time, so 1000.000 and 1000.010 go here.
    QCOMPARE(lastShownValue(*window), QStringLiteral("2"));
    tick(*window);
    // At 40 ms past the start, 1000.020 and 1000.030 go.
    QCOMPARE(lastShownValue(*window), QStringLiteral("4"));
    // 100 s back: the clock starts again at once.
    tick(*window);
    // 1000.040 goes; then 900.000 lies before the clock, which restarts 20 ms past it, so 900.000
    // and 900.010 go.
    QCOMPARE(lastShownValue(*window), QStringLiteral("7"));
    tick(*window);
    // At 900.040, 900.020 goes.
    QCOMPARE(lastShownValue(*window), QStringLiteral("8"));
    // 10 minutes on: waited for, one tick of 20 ms at a time.
    for (int i = 0; i < 29999; ++i)
        tick(*window);
    QCOMPARE(lastShownValue(*window), QStringLiteral("8"));
    tick(*window);
    // One more tick takes the clock to 1500.040, and rows 9 and 10 go together.
    QCOMPARE(lastShownValue(*window), QStringLiteral("10"));
    // The shown time is the log time of 1500.030 s: 25 minutes, with 0.03 s rounded to 0.0.
    QCOMPARE(child<QLabel>(window.get(), "timeEdit")->text(), QStringLiteral("0h 25m 0.0s"));
    QTRY_COMPARE(m_sims->count(), 10);
    QVERIFY(countsUp(m_sims->values()));
}

void tst_EchovarReplay::heldSlider()
{
    auto window = makeWindow(numberedRecords(3000, 100.0, 20));
    QVERIFY(window);
    auto *slider = child<QSlider>(window.get(), "timeSlider");
    child<QPushButton>(window.get(), "playButton")->click();
    // Unheld, the handle follows the replay.
    QTRY_VERIFY(slider->value() >= 2);

    // Pressing the handle down stands in for a user holding it.
    slider->setSliderDown(true);
    const int held = slider->value();
    const int sent = m_sims->count();
    // More than 60 rows pass while held, time enough for the handle to have moved had it followed.
    QTRY_VERIFY(m_sims->count() > sent + 60);
    QCOMPARE(slider->value(), held);

    // Let go further on: a jump there.
    slider->setSliderPosition(200);
    slider->setSliderDown(false);
    QVERIFY(m_log->contains(QStringLiteral("jump to sample 2000")));
    const int jumped = m_sims->count();
    // The first value from the new position is 2001 (what was on its way may come before it).
    QTRY_VERIFY(m_sims->values().mid(jumped).contains(2001.0));
    // Released, the handle follows the replay again.
    QTRY_VERIFY(slider->value() >= 200);
}

QTEST_MAIN(tst_EchovarReplay)
#include "tst_echovar_replay.moc"
