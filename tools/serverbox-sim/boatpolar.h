#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QVector>

// The polar of the simulated boat, a 40-foot cruiser-racer, as the box keeps
// it in "settings/polars.pol" of its FTP folder: a polar file (Curvista's
// format, polarfile.h) with one set per polar table that "getPolarTables"
// lists, same sailId, name and active flag, and the set's points over true
// wind speeds of 4 to 25 knots and true wind angles of 30 to 180 degrees.
namespace BoatPolar {

struct Point
{
    double tws = 0.0; // knots
    double twa = 0.0; // degrees
    double boatSpeed = 0.0; // knots
};

// The points of a set by its name: one with "jib" in it is the small
// headsail (up to 120 degrees, slower in light air, faster above 18 knots
// upwind), one with "gennaker" the downwind sail (75 degrees and more);
// any other name is the all-round set with the genoa.
QVector<Point> points(const QString &sailName);

// Writes path as a polar file holding the sets of tables ({key: {"sailId",
// "name", "active"}}, as "getPolarTables" answers) with their points,
// replacing what is there. A record without a positive integer sailId or a
// name, or with the sailId or name of an earlier one, is left out (logged).
// False with the reason on failure.
bool write(const QString &path, const nlohmann::json &tables, QString *error = nullptr);

} // namespace BoatPolar
