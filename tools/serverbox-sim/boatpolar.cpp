/*
 * Builds the boat's polar file, an SQLite database of modelled boat speeds for each sail set.
 * write reads the sets from the polar-table records with setsOf and opens an SQLite connection
 * under a name used only for that call. fill then runs the statements from polarFileStatements,
 * replaces the Sail rows and inserts one PolarData row for each point that points computes from
 * the angle table. If a step fails after the old file is removed, the new file is deleted and the
 * reason is returned.
 */
#include "boatpolar.h"

#include "polarfile.h"

#include <QDebug>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <climits>
#include <cmath>

namespace BoatPolar {

namespace {

// The all-round sails' speed at an angle approaches topSpeed as the wind
// rises, the faster the smaller powerWind (knots):
// topSpeed * tanh(tws / powerWind). The gennaker adds gennakerGain to the
// top speed from 75 degrees on.
struct Angle
{
    double twa;
    double topSpeed;
    double powerWind;
    double gennakerGain;
};

// clang-format off
const Angle angles[] = {
    // twa, topSpeed, powerWind, gennakerGain
    { 30, 5.6,  9.0, 0.0},
    { 38, 7.1,  8.5, 0.0},
    { 45, 7.6,  8.0, 0.0},
    { 52, 7.9,  7.6, 0.0},
    { 60, 8.2,  7.3, 0.0},
    { 75, 8.5,  7.0, 0.2},
    { 90, 8.7,  7.0, 0.5},
    {110, 9.0,  7.5, 0.9},
    {120, 9.1,  8.0, 1.0},
    {135, 8.9,  9.0, 1.0},
    {150, 8.4, 10.5, 0.9},
    {165, 7.9, 11.5, 0.7},
    {180, 7.6, 12.0, 0.5},
};
// clang-format on

const double windSpeeds[] = {4, 6, 8, 10, 12, 14, 16, 20, 25};

enum class Sail { Genoa, Jib, Gennaker };

Sail sailOf(const QString &name)
{
    if (name.contains(QLatin1String("jib"), Qt::CaseInsensitive))
        return Sail::Jib;
    if (name.contains(QLatin1String("gennaker"), Qt::CaseInsensitive))
        return Sail::Gennaker;
    return Sail::Genoa;
}

double rounded(double speed)
{
    // Two decimals: 7.456 becomes 745.6, rounds to 746 and comes back as 7.46.
    return std::round(speed * 100.0) / 100.0;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

struct Set
{
    int sailId;
    bool active;
    QString name;
};

QVector<Set> setsOf(const nlohmann::json &tables)
{
    QVector<Set> sets;
    if (!tables.is_object()) {
        qWarning() << "serverbox-sim: the polar tables are no object; the polar file has no set";
        return sets;
    }
    QSet<int> ids;
    QSet<QString> names;
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        const nlohmann::json &table = it.value();
        const nlohmann::json id
            = table.is_object() ? table.value("sailId", nlohmann::json()) : nlohmann::json();
        const nlohmann::json name
            = table.is_object() ? table.value("name", nlohmann::json()) : nlohmann::json();
        // sailId must be an integer from 1 to INT_MAX so that get<int> below fits; an empty name
        // or one that is not text also drops the record.
        if (!id.is_number_integer() || id.get<qint64>() <= 0 || id.get<qint64>() > INT_MAX
            || !name.is_string() || name.get<std::string>().empty()) {
            qWarning().noquote() << "serverbox-sim: polar table" << QString::fromStdString(it.key())
                                 << "has no sailId or name; not in the polar file";
            continue;
        }
        Set set {id.get<int>(), false, QString::fromStdString(name.get<std::string>())};
        // The first record with a given sailId or name wins, and a later one sharing either is
        // dropped, so no two sets share an id or a name.
        if (ids.contains(set.sailId) || names.contains(set.name)) {
            qWarning().noquote() << "serverbox-sim: polar table" << QString::fromStdString(it.key())
                                 << "repeats a sailId or name; not in the polar file";
            continue;
        }
        const nlohmann::json active = table.value("active", nlohmann::json(0));
        // Any nonzero number or true counts as active; a missing member defaults to 0, and text
        // such as "1" counts as inactive.
        set.active = (active.is_number() && active.get<double>() != 0)
            || (active.is_boolean() && active.get<bool>());
        ids.insert(set.sailId);
        names.insert(set.name);
        sets.append(set);
    }
    return sets;
}

// The file as Curvista makes it, its default set replaced by the boat's sets.
bool fill(QSqlDatabase &db, const QVector<Set> &sets, QString *error)
{
    QSqlQuery query(db);
    for (const QString &statement : polarFileStatements()) {
        if (!query.exec(statement))
            return fail(error, query.lastError().text());
    }
    // The schema statements run before the transaction, so the rollback below undoes only the Sail
    // deletion and the inserts.
    if (!db.transaction())
        return fail(error, db.lastError().text());
    bool ok = query.exec(QStringLiteral("DELETE FROM Sail;"));
    for (int i = 0; ok && i < sets.size(); ++i) {
        const Set &set = sets.at(i);
        // Prepared again for every set, because the same query object runs the PolarData insert
        // between sets.
        ok = query.prepare(QStringLiteral("INSERT INTO Sail (sailId, static, active, name, description) "
                                          "VALUES (?, 0, ?, ?, '');"));
        query.addBindValue(set.sailId);
        query.addBindValue(set.active ? 1 : 0);
        query.addBindValue(set.name);
        ok = ok && query.exec()
            && query.prepare(
                QStringLiteral("INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (?, ?, ?, ?);"));
        const QVector<Point> sailPoints = points(set.name);
        for (int p = 0; ok && p < sailPoints.size(); ++p) {
            query.bindValue(0, set.sailId);
            query.bindValue(1, sailPoints.at(p).tws);
            query.bindValue(2, sailPoints.at(p).twa);
            query.bindValue(3, sailPoints.at(p).boatSpeed);
            ok = query.exec();
        }
    }
    if (!ok || !db.commit()) {
        // The query's error is used first; if the query holds none, the failure came from commit,
        // so the database's error is used.
        const QString reason = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
        db.rollback();
        return fail(error, reason);
    }
    return true;
}

} // namespace

QVector<Point> points(const QString &sailName)
{
    const Sail sail = sailOf(sailName);
    QVector<Point> result;
    for (const Angle &angle : angles) {
        // A jib skips angles above 120 degrees and a gennaker skips angles below 75, so with 9
        // wind speeds the genoa gets 117 points, the jib 81 and the gennaker 72.
        if ((sail == Sail::Jib && angle.twa > 120) || (sail == Sail::Gennaker && angle.twa < 75))
            continue;
        for (const double tws : windSpeeds) {
            double speed = 0.0;
            switch (sail) {
            case Sail::Genoa: {
                // Overpowered upwind in a fresh breeze.
                const double over = angle.twa <= 75 && tws > 18 ? 0.015 * (tws - 18) * (tws - 18) : 0.0;
                // Example, genoa at 120 degrees and 16 knots: 9.1 * tanh(2) ≈ 9.1 * 0.964, stored
                // as 8.77.
                speed = angle.topSpeed * std::tanh(tws / angle.powerWind) - over;
                break;
            }
            case Sail::Jib:
                // Stretching powerWind by 1.15 makes the jib slower in light air: at 45 degrees
                // and 8 knots, 7.6 * tanh(8 / 9.2) ≈ 5.33 instead of the genoa's 7.6 * tanh(1) ≈
                // 5.79.
                speed = angle.topSpeed * std::tanh(tws / (1.15 * angle.powerWind));
                break;
            case Sail::Gennaker:
                speed = (angle.topSpeed + angle.gennakerGain) * std::tanh(tws / angle.powerWind);
                break;
            }
            result.append({tws, angle.twa, rounded(speed)});
        }
    }
    return result;
}

bool write(const QString &path, const nlohmann::json &tables, QString *error)
{
    // An existing file is deleted first so that SQLite starts from an empty database; if it cannot
    // be deleted, nothing is written.
    if (QFile::exists(path) && !QFile::remove(path))
        return fail(error, QStringLiteral("cannot replace %1").arg(path));
    const QVector<Set> sets = setsOf(tables);
    static std::atomic<int> writes {0};
    // The counter gives each call its own connection name, because QSqlDatabase keeps named
    // connections in one global registry until they are removed.
    const QString connection = QStringLiteral("serverbox-sim-polar-%1").arg(++writes);
    QString reason;
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            reason = db.lastError().text();
        else
            written = fill(db, sets, &reason);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!written) {
        QFile::remove(path);
        return fail(error, QStringLiteral("the polar file %1: %2").arg(path, reason));
    }
    return true;
}

} // namespace BoatPolar
