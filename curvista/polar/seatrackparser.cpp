/*
 * Parses a Seatrack polar in one pass over all of its lines. Trailing empty lines are dropped, the
 * two counts are checked against the line total, and then the wind speeds and angles are read.
 * Each boat-speed line is then paired with its grid position. Lines holds the text together with
 * the parser, so its helpers can emit refused with a line number counted from 1. Points are
 * emitted only after the whole grid has been read, so a layout that is refused emits no point at
 * all.
 */
#include "seatrackparser.h"

#include "polartext.h"

#include <vector>

namespace {

struct Lines
{
    std::vector<std::string> text;
    Seatrack_Parser *parser;

    // index counts from 0, and a refusal names index + 1.
    bool count(std::size_t index, const char *what, unsigned &value) const
    {
        const QVector<QByteArray> tokens = PolarText::tokens(text[index]);
        if (tokens.size() == 1 && PolarText::toCount(tokens.first(), value))
            return true;
        emit parser->refused(int(index + 1),
                             QStringLiteral("the %1 count is not a whole number of at least 1").arg(QLatin1String(what)));
        return false;
    }

    // One number; with emptyAllowed an empty line gives false without a
    // refusal (missing is then set).
    bool number(std::size_t index, double &value, bool emptyAllowed = false, bool *missing = nullptr) const
    {
        const QVector<QByteArray> tokens = PolarText::tokens(text[index]);
        // missing is written only when emptyAllowed is set, so a caller passing true must also
        // pass a flag.
        if (tokens.isEmpty() && emptyAllowed) {
            *missing = true;
            return false;
        }
        if (tokens.size() == 1 && PolarText::toNumber(tokens.first(), value))
            return true;
        emit parser->refused(int(index + 1), QStringLiteral("the line does not hold one number"));
        return false;
    }
};

} // namespace

void Seatrack_Parser::parse(std::istream &text_stream)
{
    Lines lines {PolarText::readLines(text_stream), this};
    // Empty lines at the end do not count, so a final blank line does not upset the line total.
    while (!lines.text.empty() && PolarText::tokens(lines.text.back()).isEmpty())
        lines.text.pop_back();
    const std::size_t total = lines.text.size();
    unsigned angles = 0;
    unsigned speeds = 0;
    for (std::size_t index : {0, 1}) {
        if (index >= total) {
            emit refused(int(index + 1), QStringLiteral("the file ends before its counts"));
            return;
        }
        if (!lines.count(index, index == 0 ? "TWA" : "TWS", index == 0 ? angles : speeds))
            return;
    }
    // Both counts are below the number of lines, so the products cannot
    // overflow.
    if (angles >= total || speeds >= total) {
        emit refused(angles >= total ? 1 : 2, QStringLiteral("the count is larger than the file"));
        return;
    }
    // Example: 3 angles and 2 wind speeds need 2 + 2 + 3 + 6 = 13 lines, or 13 + 6 x 2 = 25 lines
    // with the optimum blocks.
    const std::size_t grid = 2 + std::size_t(speeds) + angles + std::size_t(angles) * speeds;
    const std::size_t withOptima = grid + 6 * std::size_t(speeds);
    if (total != grid && total != withOptima) {
        emit refused(2, QStringLiteral("%1 angles and %2 wind speeds need %3 or %4 lines, the file has %5")
                            .arg(angles)
                            .arg(speeds)
                            .arg(grid)
                            .arg(withOptima)
                            .arg(total));
        return;
    }

    std::vector<double> windSpeeds(speeds);
    std::vector<double> windAngles(angles);
    // The first line after the two counts; index then runs on through the speeds, the angles and
    // the boat speeds.
    std::size_t index = 2;
    for (double &value : windSpeeds) {
        if (!lines.number(index++, value))
            return;
    }
    for (double &value : windAngles) {
        if (!lines.number(index++, value))
            return;
    }
    std::vector<PolarPoint> points;
    points.reserve(std::size_t(angles) * speeds);
    // ++index in the loop header also moves past the line of a missing point that continue skips.
    for (std::size_t k = 0; k < std::size_t(angles) * speeds; ++k, ++index) {
        PolarPoint point;
        bool missing = false;
        if (!lines.number(index, point.boatspeed, true, &missing)) {
            if (missing)
                continue;
            return;
        }
        // Wind speed varies fastest: with 2 wind speeds, k = 3 gives windSpeeds[1] and
        // windAngles[1].
        point.tws = windSpeeds[k % speeds];
        point.twa = windAngles[k / speeds];
        point.line = int(index + 1);
        points.push_back(point);
    }
    // Reached only when every line fitted the layout.
    for (const PolarPoint &point : points)
        emit dataItem(point);
}
