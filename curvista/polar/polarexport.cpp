/*
 * Samples a fitted polar on a fixed grid and writes it in two text formats, with
 * polarExportProblem gating both writers. windSpeedGrid gives even wind speeds from 2 kn up to
 * maxX, and windAngleGrid gives the 17 angles from 20 to 180 in steps of 10. writeSeatrackPolar
 * emits one CRLF-ended value per line. writeExpeditionPolar emits one row per wind speed, with the
 * upwind and downwind VMG optima merged among the grid angles. Both build the whole text in
 * memory, hand it to writeFile, and return the number of grid values written, or 0 on failure.
 */
#include "polarexport.h"

#include "polarinterpolator.h"

#include <QByteArray>
#include <QSaveFile>
#include <QVector>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const double pi = 3.141592653589793;
const int maxWindSpeed = 1000;

QVector<int> windSpeedGrid(double maxX)
{
    QVector<int> grid;
    // maxX 25.3 gives 2, 4, ... 24 (12 speeds); a part beyond the last even knot is left out.
    for (int tws = 2; tws <= maxX; tws += 2)
        grid << tws;
    return grid;
}

QVector<int> windAngleGrid()
{
    QVector<int> grid;
    for (int twa = 20; twa <= 180; twa += 10)
        grid << twa;
    return grid;
}

void appendLine(QByteArray &text, int value)
{
    text += QByteArray::number(value);
    text += "\r\n";
}

void appendLine(QByteArray &text, double value)
{
    // Fixed notation with two decimals, so 0.7330 is written as 0.73.
    text += QByteArray::number(value, 'f', 2);
    text += "\r\n";
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

bool writeFile(const QString &path, const QByteArray &text, QString *error)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so any failure leaves
    // the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (file.write(text) != text.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, reason);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace

QByteArray expeditionRow(int tws, std::vector<std::pair<double, double>> pairs)
{
    // Sorting by angle, then speed, places the two VMG optima among the grid angles. For example,
    // pairs (42.3, 6.1) and (20, 3) at TWS 10 give "10    20.00    3.00    42.30    6.10".
    std::sort(pairs.begin(), pairs.end());
    QByteArray row = QByteArray::number(tws);
    for (const auto &pair : pairs) {
        row += "    " + QByteArray::number(pair.first, 'f', 2);
        row += "    " + QByteArray::number(pair.second, 'f', 2);
    }
    return row;
}

QString polarExportProblem(const PolarInterpolator *interpolator)
{
    if (!interpolator || interpolator->status() != 0)
        return QStringLiteral("The polar is not ready: it has no points or could not be fitted.");
    // The negated test refuses NaN as well. Below 2 kn the speed grid would be empty.
    if (!(interpolator->maxX() >= 2.0))
        return QStringLiteral("The polar does not reach a wind speed of 2 kn.");
    // Wind speeds far beyond any sailing would make a file of millions of
    // lines (and overflow the grid).
    if (!(interpolator->maxX() <= maxWindSpeed))
        return QStringLiteral("The polar's wind speeds go beyond %1 kn.").arg(maxWindSpeed);
    return {};
}

int writeSeatrackPolar(const PolarInterpolator *interpolator, const QString &path, QString *error)
{
    const QString problem = polarExportProblem(interpolator);
    // fail returns false, which the int result turns into 0.
    if (!problem.isEmpty())
        return fail(error, problem);
    const QVector<int> speeds = windSpeedGrid(interpolator->maxX());
    const QVector<int> angles = windAngleGrid();

    QByteArray text;
    appendLine(text, angles.size());
    appendLine(text, speeds.size()); // maxX / 2, whole
    for (int tws : speeds)
        appendLine(text, tws);
    for (int twa : angles)
        appendLine(text, twa);
    // Counts grid values only, 17 angles times the number of speeds (204 for 12 speeds); the VMG
    // lines are not counted.
    int written = 0;
    // Values are angle-major: all speeds for 20 degrees, then all speeds for 30, and so on.
    for (int twa : angles) {
        for (int tws : speeds) {
            appendLine(text, interpolator->getValue(tws, twa));
            ++written;
        }
    }
    // Two blocks, upwind then downwind. Each holds three runs of one value per speed: boat speeds,
    // optimal angles converted from degrees to radians, and VMGs.
    for (bool upwind : {true, false}) {
        QVector<VmgPoint> optima;
        for (int tws : speeds)
            optima << interpolator->optimalVmg(upwind, tws);
        for (const VmgPoint &optimum : qAsConst(optima))
            appendLine(text, optimum.boatSpeed);
        for (const VmgPoint &optimum : qAsConst(optima))
            appendLine(text, optimum.angle / 180.0 * pi);
        for (const VmgPoint &optimum : qAsConst(optima))
            appendLine(text, optimum.vmg);
    }
    return writeFile(path, text, error) ? written : 0;
}

int writeExpeditionPolar(const PolarInterpolator *interpolator, const QString &path, QString *error)
{
    const QString problem = polarExportProblem(interpolator);
    if (!problem.isEmpty())
        return fail(error, problem);
    const QVector<int> angles = windAngleGrid();

    QByteArray text = "!    Twa0    Bsp0    Twa1    Bsp1    Twa2    Bsp2    Twa3    Bsp3"
                      "    Twa4    Bsp4    Twa5    Bsp5    Twa6    Bsp6    Twa7    Bsp7"
                      "    Twa8    Bsp8    Twa9    Bsp9\r\n";
    int rows = 0;
    for (int tws : windSpeedGrid(interpolator->maxX())) {
        const VmgPoint upwind = interpolator->optimalVmg(true, tws);
        const VmgPoint downwind = interpolator->optimalVmg(false, tws);
        // Each row holds 19 angle and speed pairs: the two optima plus the 17 grid angles.
        std::vector<std::pair<double, double>> pairs {{upwind.angle, upwind.boatSpeed},
                                                      {downwind.angle, downwind.boatSpeed}};
        for (int twa : angles)
            pairs.emplace_back(twa, interpolator->getValue(tws, twa));
        text += expeditionRow(tws, std::move(pairs));
        text += "\r\n";
        ++rows;
    }
    // 17 * rows counts grid values only, as the Seatrack writer does; the optima are left out.
    return writeFile(path, text, error) ? 17 * rows : 0;
}
