// The polar file: an ORC speed guide import of 10 sails and 7,000 rows
// beside a bare prepared insert of the same rows in one transaction; the
// point reader's reload of 50,000 points beside a bare QSqlQuery loop that
// fills the same map, and beside the fit of those points; a Seatrack export
// of a 30 kn polar beside the bare getValue calls it makes. The files lie in
// /dev/shm when there is one, so that the disk's flush times (the same on
// both sides of the import) do not drown the work measured.
#include "common/ratioreporter.h"
#include "orcimport.h"
#include "polarexport.h"
#include "polarfile.h"
#include "polarinterpolator.h"
#include "sqlippointreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const double pi = 3.141592653589793;

std::unique_ptr<QTemporaryDir> folder;

double speedAt(double tws, double twa)
{
    return (1.0 - std::exp(-tws / 6.0)) * (4.0 + 4.0 * std::sin(twa * pi / 180.0)) + 0.01;
}

// One speed guide row as the import writes it.
struct Row
{
    int sail;
    double tws;
    double twa;
    double speed;
    double heel;
};

// 10 sails of 700 rows: 25 wind speeds x 28 angles each.
std::vector<Row> speedGuideRows()
{
    std::vector<Row> rows;
    for (int sail = 0; sail < 10; ++sail) {
        for (int w = 0; w < 25; ++w) {
            for (int a = 0; a < 28; ++a) {
                const double tws = 4.0 + w;
                const double twa = 30.0 + 5.5 * a;
                rows.push_back({sail, tws, twa, speedAt(tws, twa) * (1.0 + 0.01 * sail), 2.0 + 0.5 * a});
            }
        }
    }
    return rows;
}

QString writeSpeedGuide(const std::vector<Row> &rows)
{
    QByteArray text = "ID;PWXL;N;E\r\nP;PGeneral\r\nF;P0;DG0G8;M255\r\n";
    const char *headings[] = {"Sail", "TWS", "TWA", "BTV", "Heel", "Reef", "Flat"};
    for (int col = 0; col < 7; ++col)
        text += QStringLiteral("C;Y1;X%1;K\"%2\"\r\n").arg(col + 1).arg(QLatin1String(headings[col])).toLatin1();
    int y = 2;
    for (const Row &row : rows) {
        text += QStringLiteral("C;Y%1;X1;K\"Sail %2\"\r\n").arg(y++).arg(row.sail).toLatin1();
        text += "C;X2;K" + QByteArray::number(row.tws) + "\r\n";
        text += "C;X3;K" + QByteArray::number(row.twa, 'f', 2) + "\r\n";
        text += "C;X4;K" + QByteArray::number(row.speed, 'f', 3) + "\r\n";
        text += "C;X5;K" + QByteArray::number(row.heel, 'f', 1) + "\r\n";
        text += "C;X6;K1\r\nC;X7;K0.9\r\n";
    }
    text += "E\r\n";
    const QString path = folder->filePath("guide.slk");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

// A polar file open on a connection of its own for one benchmark.
class PolarDb
{
public:
    explicit PolarDb(const QString &name)
        : m_name(name)
    {
        const QString path = folder->filePath(name + ".pol");
        createPolarFile(path);
        db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        db.open();
    }
    ~PolarDb()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db;

private:
    QString m_name;
};

void BM_OrcImport(benchmark::State &state)
{
    const QString path = writeSpeedGuide(speedGuideRows());
    PolarDb file("orc");
    for (auto _ : state) {
        if (importOrcFile(path, &file.db) != 7000)
            state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * 7000);
}
BENCHMARK(BM_OrcImport)->Unit(benchmark::kMillisecond);

// The same content written bare: all deleted, the sets and the rows
// inserted by prepared statements in one transaction.
void BM_BareInsert(benchmark::State &state)
{
    const std::vector<Row> rows = speedGuideRows();
    PolarDb file("bare");
    for (auto _ : state) {
        QSqlQuery query(file.db);
        file.db.transaction();
        query.exec("DELETE FROM PolarData;");
        query.exec("DELETE FROM Sail;");
        QSqlQuery sail(file.db);
        sail.prepare("INSERT INTO Sail (static, active, name, description) VALUES (0, 1, :name, '');");
        for (int s = 0; s < 10; ++s) {
            sail.bindValue(":name", QStringLiteral("Sail %1").arg(s));
            sail.exec();
        }
        QSqlQuery insert(file.db);
        insert.prepare("INSERT INTO PolarData (sailId, tws, twa, boatspeed, heeling, reef, flat) "
                       "VALUES (:sailId, :tws, :twa, :boatspeed, :heeling, :reef, :flat);");
        int written = 0;
        for (const Row &row : rows) {
            insert.bindValue(":sailId", row.sail + 1);
            insert.bindValue(":tws", row.tws);
            insert.bindValue(":twa", row.twa);
            insert.bindValue(":boatspeed", row.speed);
            insert.bindValue(":heeling", row.heel);
            insert.bindValue(":reef", 1.0);
            insert.bindValue(":flat", 0.9);
            written += insert.exec() ? 1 : 0;
        }
        if (!file.db.commit() || written != 7000)
            state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * 7000);
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond);

// 50,000 points in set 2: 250 wind speeds x 200 angles.
PolarDb &pointsFile()
{
    static PolarDb file("points");
    static const bool filled = [] {
        QSqlQuery query(file.db);
        query.exec("INSERT INTO Sail (name) VALUES ('Big');");
        file.db.transaction();
        query.prepare("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, ?, ?, ?);");
        for (int w = 0; w < 250; ++w) {
            for (int a = 0; a < 200; ++a) {
                const double tws = 2.0 + 0.12 * w;
                const double twa = 20.0 + 0.8 * a;
                query.addBindValue(tws);
                query.addBindValue(twa);
                query.addBindValue(speedAt(tws, twa));
                query.exec();
            }
        }
        return file.db.commit();
    }();
    Q_UNUSED(filled);
    return file;
}

void BM_ReaderReload(benchmark::State &state)
{
    SQLIpPointReader reader(&pointsFile().db);
    reader.setSailId(2);
    for (auto _ : state) {
        if (reader.reload() != 0 || reader.points().size() != 50000)
            state.SkipWithError("reload failed");
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_ReaderReload)->Unit(benchmark::kMillisecond);

void BM_BareQueryLoop(benchmark::State &state)
{
    QSqlDatabase &db = pointsFile().db;
    PointMap points;
    for (auto _ : state) {
        points.clear();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare("SELECT tws,twa,boatspeed FROM PolarData WHERE sailId = :sailId;");
        query.bindValue(":sailId", 2);
        query.exec();
        while (query.next())
            points.insert(query.value(0).toDouble(), query.value(1).toDouble(), query.value(2).toDouble());
        PointMap copy = points; // as reload() and points() hand them out
        if (copy.size() != 50000)
            state.SkipWithError("query failed");
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_BareQueryLoop)->Unit(benchmark::kMillisecond);

void BM_FitOfThePoints(benchmark::State &state)
{
    SQLIpPointReader reader(&pointsFile().db);
    reader.setSailId(2);
    reader.reload();
    const PointMap points = reader.points();
    for (auto _ : state) {
        PolarInterpolator interpolator;
        interpolator.setPoints(points);
        interpolator.interpolate();
        if (interpolator.status() != 0)
            state.SkipWithError("fit failed");
    }
}
BENCHMARK(BM_FitOfThePoints)->Unit(benchmark::kMillisecond);

// A polar up to 30 kn: every 2 kn and 10 degrees.
class BenchPolar : public PolarInterpolator
{
public:
    BenchPolar()
    {
        PointMap points;
        for (int tws = 2; tws <= 30; tws += 2) {
            for (int twa = 20; twa <= 180; twa += 10)
                points.insert(tws, twa, speedAt(tws, twa));
        }
        setPoints(points);
        interpolate();
    }
    double getValue(double x, double y) const override
    {
        if (recording)
            calls.emplace_back(x, y);
        return PolarInterpolator::getValue(x, y);
    }
    bool recording = false;
    mutable std::vector<std::pair<double, double>> calls;
};

void BM_SeatrackExport(benchmark::State &state)
{
    const BenchPolar polar;
    const QString path = folder->filePath("export.Pol");
    for (auto _ : state) {
        if (writeSeatrackPolar(&polar, path) != 17 * 16)
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_SeatrackExport)->Unit(benchmark::kMillisecond);

// The getValue calls one export makes (the grid and the optimum searches),
// with the same arguments, and nothing else.
void BM_BareGetValue(benchmark::State &state)
{
    BenchPolar polar;
    polar.recording = true;
    writeSeatrackPolar(&polar, folder->filePath("count.Pol"));
    polar.recording = false;
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto &call : polar.calls)
            sum += polar.getValue(call.first, call.second);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["getValue calls"] = double(polar.calls.size());
}
BENCHMARK(BM_BareGetValue)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    folder = QDir("/dev/shm").exists() ? std::make_unique<QTemporaryDir>("/dev/shm/bench_polar-XXXXXX")
                                       : std::make_unique<QTemporaryDir>();
    // Processor time: the machine may be shared, and on /dev/shm the files
    // cost processor time only.
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    runBenchmarks(argc, argv, reporter);
    reporter.printRatio("ORC import / bare insert, 7,000 rows", "BM_OrcImport", "BM_BareInsert", 2.0);
    reporter.printRatio("reload / bare query loop, 50,000 points", "BM_ReaderReload", "BM_BareQueryLoop", 1.5);
    reporter.printRatio("reload / fit, 50,000 points", "BM_ReaderReload", "BM_FitOfThePoints");
    reporter.printRatio("Seatrack export / bare getValue, 30 kn", "BM_SeatrackExport", "BM_BareGetValue", 1.3);
    benchmark::Shutdown();
    folder.reset();
    return 0;
}
