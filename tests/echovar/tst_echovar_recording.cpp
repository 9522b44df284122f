#include "echovarfixture.h"
#include "logcapture.h"
#include "modalscript.h"
#include "testaddresses.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <iostream>

using namespace EchovarFixture;

namespace {

const QString invalidLine = QStringLiteral("invalid raw data message");
// Dropped by the recorder (source 0): a marker that stores nothing.
const QByteArray marker = R"(RAW|{"source":0,"id":1,"tref":1,"value":0})";

QVector<int> storedValues(const QString &path)
{
    QVector<int> values;
    for (const QString &value : SqlFiles::rowsOf(path, QStringLiteral("SELECT value FROM LogData ORDER BY ROWID;")))
        values << value.toInt();
    return values;
}

// The recorder of killedRecorder(): a window of its own that records the
// remembered log until it is killed.
int recorderChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    Echovar window(EchovarFixture::options(TestAddress::EchovarRecorderChild));
    window.show();
    if (!waitForServer(window))
        return 2;
    child<QPushButton>(&window, "recordButton")->click();
    std::cout << "recording" << std::endl;
    return app.exec();
}

} // namespace

// Recording from the simulated box's message bus: every message of a
// numbered stream stored once and counted, batch ends seen from a connection
// of the test's own, invalid messages, appending after a question, a file
// that cannot be written, and a recorder killed in the middle of a batch.
// What the recorder has handled is known by a marker it drops: one bus
// connection delivers in order.
class tst_EchovarRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void numberedStream_data();
    void numberedStream();
    void viewKeepsLastLines();
    void batchEnds();
    void silentBatchCommitted();
    void invalidMessages();
    void askBeforeAppending();
    void lockedFileStopsRecording();
    void killedRecorder();

private:
    std::unique_ptr<Echovar> recordingWindow(Echovar::Options options);
    // Sends markers until the recorder drops one.
    bool waitUntilLive();
    // Sends a marker and waits until it is dropped: everything before it is handled.
    bool sync();
    bool stream(int count, int perSecond = 0, int burst = 1);

    SimThread m_box;
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<LogCapture> m_log;
    qint64 m_now = 0;
};

void tst_EchovarRecording::initTestCase()
{
    setUpApplication();
    QVERIFY(startBox(m_box, TestAddress::EchovarBox, {TestAddress::EchovarClient, TestAddress::EchovarRecorderChild}));
}

void tst_EchovarRecording::init()
{
    QSettings().clear();
    TestServerBox::useTestPorts();
    m_path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_path);
    QVERIFY(LogDatabase::createLogSchema(m_path));
    QSettings().setValue(QStringLiteral("Log/filename"), m_path);
    m_log = std::make_unique<LogCapture>();
    m_now = 0;
}

void tst_EchovarRecording::cleanup()
{
    m_box.run([](ServerBoxSim &box) { box.bus()->stopNumberedStream(); });
    m_log.reset();
}

std::unique_ptr<Echovar> tst_EchovarRecording::recordingWindow(Echovar::Options options)
{
    auto window = std::make_unique<Echovar>(options);
    window->show();
    if (!waitForServer(*window))
        return nullptr;
    child<QPushButton>(window.get(), "recordButton")->click();
    if (!child<QPushButton>(window.get(), "stopButton")->isEnabled() || !waitUntilLive())
        return nullptr;
    return window;
}

bool tst_EchovarRecording::waitUntilLive()
{
    // One marker at a time, each awaited longer than the last: a marker that
    // arrives after this returns would be taken by sync() for its own. Those
    // sent before the subscription is live are lost, not late.
    QElapsedTimer waited;
    waited.start();
    for (int waitMs = 50; waited.elapsed() < 15000; waitMs = qMin(2 * waitMs, 2000)) {
        m_box.run([](ServerBoxSim &box) { box.bus()->publish(marker); });
        if (QTest::qWaitFor([&] { return m_log->contains(invalidLine); }, waitMs))
            return true;
    }
    return false;
}

bool tst_EchovarRecording::sync()
{
    const int before = m_log->lines().count(invalidLine);
    m_box.run([](ServerBoxSim &box) { box.bus()->publish(marker); });
    return QTest::qWaitFor([&] { return m_log->lines().count(invalidLine) > before; }, 10000);
}

bool tst_EchovarRecording::stream(int count, int perSecond, int burst)
{
    BusService::NumberedStream numbered;
    numbered.count = count;
    numbered.perSecond = perSecond;
    numbered.burst = burst;
    numbered.firstTref = 1000.0;
    const bool started
        = m_box.get<bool>([&](ServerBoxSim &box) { return box.bus()->startNumberedStream(numbered); });
    return started
        && QTest::qWaitFor([&] { return m_box.get<int>([](ServerBoxSim &box) { return box.bus()->numberedSent(); }) == count; },
                           20000);
}

void tst_EchovarRecording::numberedStream_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perSecond");
    QTest::addColumn<int>("burst");
    QTest::newRow("5000 a second") << 3000 << 5000 << 1;
    QTest::newRow("bursts of 500") << 3000 << 5000 << 500;
    QTest::newRow("all at once") << 2000 << 0 << 1;
}

void tst_EchovarRecording::numberedStream()
{
    QFETCH(int, count);
    QFETCH(int, perSecond);
    QFETCH(int, burst);
    auto window = recordingWindow(EchovarFixture::options(TestAddress::EchovarClient));
    QVERIFY(window);
    QVERIFY(stream(count, perSecond, burst));
    QVERIFY(sync());
    child<QPushButton>(window.get(), "stopButton")->click();

    const QVector<int> values = storedValues(m_path);
    QCOMPARE(values.size(), count);
    QVERIFY(countsUp(values));
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("%1 points stored").arg(count));
    QCOMPARE(child<QSlider>(window.get(), "timeSlider")->maximum(), count / 10);
    // The view keeps the last 200 lines: the last value is the last line.
    auto *view = child<QPlainTextEdit>(window.get(), "debugEdit");
    QCOMPARE(view->blockCount(), 200);
    QVERIFY(view->toPlainText().endsWith(QStringLiteral("\tSensor 1\tID 2\tValue  %1").arg(count)));
    QVERIFY(!m_log->lines().filter(QStringLiteral("commit after")).isEmpty());
}

void tst_EchovarRecording::viewKeepsLastLines()
{
    // Each refresh adds what came since the last one; the view keeps its last
    // 200 lines, so a smaller addition drops only as many of the oldest.
    Echovar::Options options = EchovarFixture::options(TestAddress::EchovarClient);
    options.clock = [this] { return m_now; };
    auto window = recordingWindow(options);
    QVERIFY(window);
    auto *view = child<QPlainTextEdit>(window.get(), "debugEdit");
    const auto value = [view](int line) {
        return view->document()->findBlockByNumber(line).text().section(QLatin1Char('\t'), 3);
    };

    QVERIFY(stream(250) && sync());
    QVERIFY(view->toPlainText().isEmpty());
    m_now += 100;
    QVERIFY(stream(1) && sync()); // 251 lines came: the last 200 show
    QCOMPARE(view->blockCount(), 200);
    QCOMPARE(value(0), QStringLiteral("Value  52"));
    QCOMPARE(value(199), QStringLiteral("Value  1"));

    QVERIFY(stream(49) && sync());
    m_now += 100;
    QVERIFY(stream(1) && sync()); // 50 more: the oldest 50 go
    QCOMPARE(view->blockCount(), 200);
    QCOMPARE(value(0), QStringLiteral("Value  102"));
    QCOMPARE(value(149), QStringLiteral("Value  1"));
    QCOMPARE(value(150), QStringLiteral("Value  1"));
    QCOMPARE(value(198), QStringLiteral("Value  49"));
    QCOMPARE(value(199), QStringLiteral("Value  1"));
}

void tst_EchovarRecording::batchEnds()
{
    Echovar::Options options = EchovarFixture::options(TestAddress::EchovarClient);
    options.clock = [this] { return m_now; };
    options.stallMs = 600000; // only messages and stop end batches here
    auto window = recordingWindow(options);
    QVERIFY(window);
    auto *rate = child<QLabel>(window.get(), "recLabel");

    // The first batch counts from -1: its 502nd message ends it.
    QVERIFY(stream(501) && sync());
    QCOMPARE(rowsIn(m_path), 0);
    QVERIFY(stream(1) && sync());
    QCOMPARE(rowsIn(m_path), 502);
    QVERIFY(m_log->contains(QStringLiteral("commit after 0 ms and count 501")));
    // Within its first millisecond: counted as one.
    QCOMPARE(rate->text(), QStringLiteral("501000 points / sec"));

    // The next batches end with their 501st message.
    QVERIFY(stream(500) && sync());
    QCOMPARE(rowsIn(m_path), 502);
    QVERIFY(stream(1) && sync());
    QCOMPARE(rowsIn(m_path), 1003);

    // ... or with the first message 3000 ms after they began.
    QVERIFY(stream(10) && sync());
    m_now += 2999;
    QVERIFY(stream(1) && sync());
    QCOMPARE(rowsIn(m_path), 1003);
    m_now += 1;
    QVERIFY(stream(1) && sync());
    QCOMPARE(rowsIn(m_path), 1015);
    QVERIFY(m_log->contains(QStringLiteral("commit after 3000 ms and count 12")));
    QCOMPARE(rate->text(), QStringLiteral("4 points / sec"));

    // Stop stores what came and commits.
    QVERIFY(stream(7) && sync());
    QCOMPARE(rowsIn(m_path), 1015);
    child<QPushButton>(window.get(), "stopButton")->click();
    QCOMPARE(rowsIn(m_path), 1022);
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("1022 points stored"));
    QCOMPARE(rate->text(), QString());
}

void tst_EchovarRecording::silentBatchCommitted()
{
    Echovar::Options options = EchovarFixture::options(TestAddress::EchovarClient);
    options.stallMs = 200;
    auto window = recordingWindow(options);
    QVERIFY(window);
    QVERIFY(stream(5) && sync());
    // No message comes after them: the batch is committed all the same (its
    // count began at -1).
    QTRY_COMPARE(rowsIn(m_path), 5);
    QVERIFY(!m_log->lines().filter(QRegularExpression(QStringLiteral("^commit after \\d+ ms and count 4$"))).isEmpty());
    QVERIFY(child<QPushButton>(window.get(), "stopButton")->isEnabled());
    QVERIFY(stream(3) && sync());
    QTRY_COMPARE(rowsIn(m_path), 8);
}

void tst_EchovarRecording::invalidMessages()
{
    auto window = recordingWindow(EchovarFixture::options(TestAddress::EchovarClient));
    QVERIFY(window);
    const int before = m_log->lines().count(invalidLine);
    m_box.run([](ServerBoxSim &box) {
        for (const char *message :
             {R"(RAW|{"source":0,"id":4,"tref":5,"value":1})", R"(RAW|{"source":3,"id":-1,"tref":5,"value":1})",
              R"(RAW|{"source":3,"id":4,"tref":0,"value":1})", R"(RAW|{"source":3,"id":4,"tref":"5","value":1})",
              R"(RAW|{"id":4,"tref":5,"value":1})", R"(RAW|{"source":3,"id":4,"tref":1e17,"value":1})",
              R"(RAW|{"source":3,"id":4,"tref":5.25,"value":"12.5"})"})
            box.bus()->publish(message);
    });
    // Each is logged with the marker's line: sync() cannot tell them apart, the count can.
    m_box.run([](ServerBoxSim &box) { box.bus()->publish(marker); });
    QTRY_COMPARE(m_log->lines().count(invalidLine) - before, 6 + 1);
    child<QPushButton>(window.get(), "stopButton")->click();
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("1 points stored"));
    QCOMPARE(queryValue(m_path, QStringLiteral("SELECT value FROM LogData;")).toDouble(), 12.5);
    QCOMPARE(queryValue(m_path, QStringLiteral("SELECT log_time FROM LogData;")).toLongLong(), 5250LL);
    QVERIFY(child<QPlainTextEdit>(window.get(), "debugEdit")->toPlainText().endsWith(
        QStringLiteral("5.25\tSensor 3\tID 4\tValue  12.5")));
}

void tst_EchovarRecording::askBeforeAppending()
{
    QVERIFY(writeLog(m_path, numberedRecords(3)));
    auto window = std::make_unique<Echovar>(EchovarFixture::options(TestAddress::EchovarClient));
    window->show();
    QVERIFY(waitForServer(*window));
    auto *record = child<QPushButton>(window.get(), "recordButton");
    auto *stop = child<QPushButton>(window.get(), "stopButton");
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::No));
    record->click();
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes[0].title, QStringLiteral("Recording"));
    QCOMPARE(script.boxes[0].text, QStringLiteral("This file already contains data.\nContinue writing new logs into it?"));
    QCOMPARE(script.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(record->isEnabled());
    QVERIFY(!stop->isEnabled());

    script.then(ModalScript::button(QMessageBox::Yes));
    record->click();
    QVERIFY(stop->isEnabled());
    QVERIFY(waitUntilLive());
    QVERIFY(stream(4) && sync());
    stop->click();
    QCOMPARE(storedValues(m_path), (QVector<int> {1, 2, 3, 1, 2, 3, 4}));
}

void tst_EchovarRecording::lockedFileStopsRecording()
{
    auto window = recordingWindow(EchovarFixture::options(TestAddress::EchovarClient));
    QVERIFY(window);
    QVERIFY(stream(502) && sync()); // the first batch, committed
    QCOMPARE(rowsIn(m_path), 502);

    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Ok));
    {
        // Another program holds the file: the next batch can not be written.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(m_path);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE;")));
        QVERIFY(stream(1000));
        QTRY_COMPARE(script.boxes.size(), 1);
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK;")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCOMPARE(script.boxes[0].title, QStringLiteral("Recording"));
    QCOMPARE(script.boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(script.boxes[0].text.startsWith(QStringLiteral("The recording has stopped")),
             qPrintable(script.boxes[0].text));
    QTRY_VERIFY(child<QPushButton>(window.get(), "recordButton")->isEnabled());
    QVERIFY(!child<QPushButton>(window.get(), "stopButton")->isEnabled());
    // Counted again: what was not stored is not shown as stored.
    QCOMPARE(rowsIn(m_path), 502);
    QCOMPARE(child<QLabel>(window.get(), "countLabel")->text(), QStringLiteral("502 points stored"));
    QVERIFY(countsUp(storedValues(m_path)));
}

void tst_EchovarRecording::killedRecorder()
{
    QProcess recorder;
    QByteArray output;
    QByteArray errors;
    connect(&recorder, &QProcess::readyReadStandardOutput, this, [&] { output += recorder.readAllStandardOutput(); });
    connect(&recorder, &QProcess::readyReadStandardError, this, [&] { errors += recorder.readAllStandardError(); });
    recorder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--recorder-child")});
    QVERIFY(recorder.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("recording") || recorder.state() == QProcess::NotRunning, 20000);
    QVERIFY2(output.contains("recording"), errors.constData());
    QVERIFY(QTest::qWaitFor([&] {
        m_box.run([](ServerBoxSim &box) { box.bus()->publish(marker); });
        return QTest::qWaitFor([&] { return errors.contains(invalidLine.toUtf8()); }, 50);
    }, 10000));

    BusService::NumberedStream numbered;
    numbered.count = 20000;
    numbered.perSecond = 2000;
    QVERIFY(m_box.get<bool>([&](ServerBoxSim &box) { return box.bus()->startNumberedStream(numbered); }));
    // Killed while a batch is open: some batches are committed.
    QTRY_VERIFY_WITH_TIMEOUT(errors.count("commit after") >= 3, 20000);
    recorder.kill();
    QVERIFY(recorder.waitForFinished());
    errors += recorder.readAllStandardError();
    m_box.run([](ServerBoxSim &box) { box.bus()->stopNumberedStream(); });
    const int batches = errors.count("commit after");

    // The file is whole, and holds every batch that was committed, in order:
    // the first of 502 rows, the others of 501; the last one logged may or
    // may not have been committed when the process went.
    QCOMPARE(queryValue(m_path, QStringLiteral("PRAGMA integrity_check;")).toString(), QStringLiteral("ok"));
    const QVector<int> values = storedValues(m_path);
    const int surely = 502 + (batches - 2) * 501;
    QVERIFY2(values.size() == surely || values.size() == surely + (batches == 1 ? 502 : 501),
             qPrintable(QStringLiteral("%1 rows after %2 commits").arg(values.size()).arg(batches)));
    QVERIFY(countsUp(values));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--recorder-child") == 0)
        return recorderChild(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_EchovarRecording test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_echovar_recording.moc"
