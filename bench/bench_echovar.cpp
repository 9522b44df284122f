// Echovar, in one run:
// - recording: a numbered stream of 10,000 "RAW" messages from the simulated
//   box (10,000 a second) through the window's bus reader, handleRawData and
//   insertRecord, none lost, beside the same prepared insert of the same rows
//   in a bare loop, in transactions of 500 rows with the same pragmas, on the
//   same folder (the GUI thread's CPU time against the bare loop's; the
//   window runs its own event loop meanwhile, as it does for a user);
// - replay: a log of 20 s at 200 values a second (VELTORA_BENCH_SECONDS to
//   change) played into the box: each value's lateness at the box against its
//   place in the log (median, 99th percentile, maximum) and the wall time
//   from the first value to the last over the log's span;
// - opening a log of 5,000,000 rows as the window does (the open with its
//   pragmas, the table's check and the prepared statements, the count)
//   beside a bare open and count.
#include "common/eventloopprobe.h"
#include "common/offscreen.h"
#include "common/ratioreporter.h"
#include "echovarfixture.h"
#include "logdatabase.h"
#include "testaddresses.h"

#include <QApplication>
#include <QEventLoop>
#include <QSettings>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

using namespace EchovarFixture;

namespace {

std::unique_ptr<QTemporaryDir> folder;
std::unique_ptr<SimThread> box;
std::atomic<int> droppedMarkers {0};
const char invalidLine[] = "invalid raw data message";
// Dropped by the recorder (source 0): it tells what the recorder has handled.
const QByteArray marker = R"(RAW|{"source":0,"id":1,"tref":1,"value":0})";

constexpr int recordedRows = 10000;
constexpr int recordRate = 10000;
constexpr int logRows = 5000000;

// The replay's figures, printed after the table.
struct ReplayFigures
{
    bool measured = false;
    double p50Ms = 0, p99Ms = 0, maxMs = 0, spanRatio = 0;
} replayFigures;

// The window on the log at path, once it found the box; null when it did not.
std::unique_ptr<Echovar> startWindow(const QString &path)
{
    QSettings().setValue(QStringLiteral("Log/filename"), path);
    auto window = std::make_unique<Echovar>(EchovarFixture::options(TestAddress::BenchEchovarClient));
    window->show();
    return waitForServer(*window) ? std::move(window) : nullptr;
}

// Sends a marker and waits until the recorder dropped it: what was sent before it is handled.
bool syncRecorder(int waitMs = 10000)
{
    const int before = droppedMarkers;
    box->run([](ServerBoxSim &b) { b.bus()->publish(marker); });
    return QTest::qWaitFor([&] { return droppedMarkers > before; }, waitMs);
}

bool waitUntilLive()
{
    for (int waitMs = 50; waitMs < 20000; waitMs *= 2) {
        if (syncRecorder(waitMs))
            return true;
    }
    return false;
}

// The log's own insert statement on a bare connection with the log's
// pragmas, committed every 500 rows: the baseline of a recording.
class BareLog
{
public:
    explicit BareLog(const QString &path)
    {
        LogDatabase::createLogSchema(path);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        {
            QSqlQuery query(db);
            for (const QString &pragma : SqliteDatabase::openPragmas())
                query.exec(pragma);
            // Finished with its statement: an active one would keep every
            // COMMIT from reaching the disk.
            query.exec(QStringLiteral("PRAGMA journal_mode=TRUNCATE;"));
        }
        m_insert = std::make_unique<QSqlQuery>(db);
        m_insert->prepare(QStringLiteral(
            "INSERT INTO LogData (sensorId,rawId,type,value,log_time) VALUES(:a,:b,:c,:d,:e)"));
    }
    ~BareLog()
    {
        m_insert.reset();
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }

    // Rows stored.
    int insertRows(int count)
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        int stored = 0;
        for (int n = 1; n <= count; ++n) {
            if (n % 500 == 1)
                db.transaction();
            m_insert->bindValue(0, 1);
            m_insert->bindValue(1, 2);
            m_insert->bindValue(2, 1);
            m_insert->bindValue(3, double(n));
            m_insert->bindValue(4, qint64(1000000 + n));
            stored += m_insert->exec() ? 1 : 0;
            m_insert->finish();
            if ((n % 500 == 0 || n == count) && !db.commit())
                return 0;
        }
        return stored;
    }

private:
    const QString connection = QStringLiteral("bare");
    std::unique_ptr<QSqlQuery> m_insert;
};

// Each round records the stream, then stores as many rows in the bare loop:
// both sides timed in turns, so that a machine that changes pace meanwhile
// changes both.
void BM_Recording(benchmark::State &state)
{
    const QString path = folder->filePath("recording.db");
    LogDatabase::createLogSchema(path);
    const std::unique_ptr<Echovar> started = startWindow(path);
    if (!started) {
        state.SkipWithError("no server");
        return;
    }
    Echovar &window = *started;
    BareLog bare(folder->filePath("bare.db"));
    quint32 expected = 0;
    double recordingCpu = 0;
    double bareCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // From the second round on the log has rows: appending is confirmed.
        ModalScript script;
        if (expected > 0)
            script.then(ModalScript::button(QMessageBox::Yes));
        child<QPushButton>(&window, "recordButton")->click();
        if (!child<QPushButton>(&window, "stopButton")->isEnabled() || !waitUntilLive()) {
            state.SkipWithError("the recording did not start");
            return;
        }
        BusService::NumberedStream stream;
        stream.count = recordedRows;
        stream.perSecond = recordRate;
        stream.burst = 10;
        stream.firstTref = 1000.0 + expected;
        state.ResumeTiming();
        const double recordingStart = threadCpuSeconds();

        // The window runs in an event loop of its own until the box has sent the stream.
        QEventLoop loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        const QMetaObject::Connection finished = QObject::connect(
            box->sim()->bus(), &BusService::numberedStreamFinished, &loop, &QEventLoop::quit,
            Qt::QueuedConnection);
        box->run([stream](ServerBoxSim &b) { b.bus()->startNumberedStream(stream); });
        loop.exec();
        QObject::disconnect(finished);
        syncRecorder();
        child<QPushButton>(&window, "stopButton")->click();

        recordingCpu += threadCpuSeconds() - recordingStart;
        state.PauseTiming();
        expected += recordedRows;
        if (rowsIn(path) != int(expected)) {
            state.SkipWithError("rows lost");
            return;
        }
        const double bareStart = threadCpuSeconds();
        const int stored = bare.insertRows(recordedRows);
        bareCpu += threadCpuSeconds() - bareStart;
        if (stored != recordedRows) {
            state.SkipWithError("bare insert failed");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = expected;
    state.counters["recording_cpu_ms"] = recordingCpu * 1000.0 / double(state.iterations());
    state.counters["bare_cpu_ms"] = bareCpu * 1000.0 / double(state.iterations());
    state.counters["cpu_ratio"] = bareCpu > 0 ? recordingCpu / bareCpu : -1.0;
    state.SetItemsProcessed(state.iterations() * recordedRows);
}
BENCHMARK(BM_Recording)->Unit(benchmark::kMillisecond)->Iterations(5);

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void BM_Replay(benchmark::State &state)
{
    const int seconds = std::max(1, qEnvironmentVariableIntValue("VELTORA_BENCH_SECONDS") > 0
                                        ? qEnvironmentVariableIntValue("VELTORA_BENCH_SECONDS")
                                        : 20);
    const int count = seconds * 200;
    const QString path = folder->filePath("replay.db");
    QFile::remove(path);
    const QList<LogRecord> records = numberedRecords(count, 1000.0, 5);
    if (!writeLog(path, records)) {
        state.SkipWithError("log not written");
        return;
    }
    const std::unique_ptr<Echovar> started = startWindow(path);
    if (!started) {
        state.SkipWithError("no server");
        return;
    }
    Echovar &window = *started;
    for (auto _ : state) {
        SimMessages sims(*box);
        child<QPushButton>(&window, "playButton")->click();
        // The window's ticks run in an event loop of its own, as for a user,
        // until the replay has ended.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (sims.count() >= count && !child<QPushButton>(&window, "stopButton")->isEnabled())
                loop.quit();
        });
        check.start(50);
        QTimer::singleShot((seconds + 30) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        if (sims.values().size() != count) {
            state.SkipWithError("values lost");
            return;
        }
        const QVector<qint64> times = sims.times();
        const QVector<double> values = sims.values();
        std::vector<double> lateMs;
        for (int i = 0; i < count; ++i) {
            const int row = int(values.at(i)) - 1;
            const double due = (records.at(row).time - records.first().time) * 1000.0;
            lateMs.push_back((times.at(i) - times.first()) / 1e6 - due);
        }
        const double wallSpan = (times.last() - times.first()) / 1e6;
        const double logSpan = (records.last().time - records.first().time) * 1000.0;
        replayFigures = {true, percentile(lateMs, 0.5), percentile(lateMs, 0.99),
                         *std::max_element(lateMs.begin(), lateMs.end()), wallSpan / logSpan};
        state.counters["late_p50_ms"] = replayFigures.p50Ms;
        state.counters["late_p99_ms"] = replayFigures.p99Ms;
        state.counters["late_max_ms"] = replayFigures.maxMs;
        state.counters["wall_over_log_span"] = replayFigures.spanRatio;
    }
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond)->Iterations(1);

QString bigLog()
{
    const QString path = folder->filePath("big.db");
    if (QFile::exists(path))
        return path;
    if (!LogDatabase::createLogSchema(path))
        return {};
    const bool filled = execute(
        path, {QStringLiteral("PRAGMA journal_mode=TRUNCATE;"), QStringLiteral("BEGIN;"),
               QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                              "INSERT INTO LogData (sensorId,rawId,type,value,log_time) "
                              "SELECT 1 + x % 7, x % 60, 1, x * 0.25, 1000000 + x * 5 FROM n;")
                   .arg(logRows),
               QStringLiteral("COMMIT;")});
    return filled ? path : QString();
}

// Each round opens the log as the window does, then opens and counts it on
// a bare connection: both timed in turns.
void BM_OpenLog(benchmark::State &state)
{
    const QString path = bigLog();
    double openCpu = 0;
    double bareCpu = 0;
    for (auto _ : state) {
        const double openStart = threadCpuSeconds();
        quint32 rows = 0;
        {
            LogDatabase log(path);
            rows = log.isOpen() ? log.rowCount() : 0;
        }
        openCpu += threadCpuSeconds() - openStart;

        const double bareStart = threadCpuSeconds();
        qint64 bareRows = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(1) FROM LogData;")) && query.next())
                    bareRows = query.value(0).toLongLong();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("count"));
        bareCpu += threadCpuSeconds() - bareStart;
        if (rows != logRows || bareRows != logRows)
            state.SkipWithError("rows not counted");
    }
    state.counters["open_cpu_ms"] = openCpu * 1000.0 / double(state.iterations());
    state.counters["bare_cpu_ms"] = bareCpu * 1000.0 / double(state.iterations());
    state.counters["cpu_ratio"] = bareCpu > 0 ? openCpu / bareCpu : -1.0;
}
BENCHMARK(BM_OpenLog)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatform();
    QApplication app(argc, argv);
    // Only the dropped markers count; no other line in the figures' way.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (text == QLatin1String(invalidLine))
            ++droppedMarkers;
    });
    setUpApplication();
    // Settings of its own, cleared, then the test ports.
    QCoreApplication::setApplicationName(QStringLiteral("bench_echovar"));
    QSettings().clear();
    TestServerBox::useTestPorts();
    folder = std::make_unique<QTemporaryDir>();
    box = std::make_unique<SimThread>();
    if (!startBox(*box, TestAddress::BenchEchovarBox, {TestAddress::BenchEchovarClient})) {
        std::fprintf(stderr, "bench_echovar: cannot start the simulator on %s\n", TestAddress::BenchEchovarBox);
        return 1;
    }

    RatioReporter reporter(RatioReporter::Clock::Cpu);
    runBenchmarks(argc, argv, reporter);
    reporter.printCounter("recording / bare insert (CPU)", "BM_Recording/iterations:5", "cpu_ratio", 1.5);
    reporter.printCounter("open log / bare open and count (CPU)", "BM_OpenLog/iterations:8", "cpu_ratio", 1.2);
    if (replayFigures.measured) {
        std::printf("%-40s = %.2f ms, p99 %.2f ms (target < 20) %s, max %.2f ms\n", "replay lateness median",
                    replayFigures.p50Ms, replayFigures.p99Ms, replayFigures.p99Ms < 20 ? "ok" : "MISSED",
                    replayFigures.maxMs);
        std::printf("%-40s = %.4f (target < 1.01) %s\n", "replay wall span / log span", replayFigures.spanRatio,
                    replayFigures.spanRatio < 1.01 ? "ok" : "MISSED");
    }
    box.reset();
    folder.reset();
    return 0;
}
