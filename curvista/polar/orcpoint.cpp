/*
 * Converts one OrcRecord of text cells into an OrcPoint and checks it. toNumber parses a whole
 * trimmed cell without locale, required turns a missing or bad cell into a reason, and optional
 * turns one into a NULL. inRange checks converted values against inclusive bounds. fromRecord runs
 * these in a fixed order and reports only the first reason found.
 */
#include "orcpoint.h"

#include "orcinterpreter.h"
#include "polarpoint.h"

#include <charconv>
#include <cmath>

namespace {

// The cell as a finite number in C notation (blanks around it and a leading
// '+' allowed); false for a missing cell or any other text.
bool toNumber(const QString &cell, double &value)
{
    const QChar *begin = cell.constData();
    const QChar *end = begin + cell.size();
    while (begin < end && begin->isSpace())
        ++begin;
    while (end > begin && end[-1].isSpace())
        --end;
    // Cells longer than 64 characters after trimming are refused, which keeps the copy inside the
    // fixed buffer.
    if (begin == end || end - begin > 64)
        return false;
    char latin1[64];
    int length = 0;
    // from_chars takes chars, so the cell is narrowed; any non-ASCII character refuses it.
    for (const QChar *c = begin; c < end; ++c) {
        if (c->unicode() > 0x7f)
            return false;
        latin1[length++] = char(c->unicode());
    }
    const char *first = latin1;
    const char *last = latin1 + length;
    // from_chars rejects a leading '+', so it is skipped. A lone "+" and "+-5" keep it and fail.
    if (*first == '+' && length > 1 && first[1] != '-')
        ++first;
    // The parse must consume the whole text and give a finite value. " 12.5 " passes, "12,5" stops
    // at the comma and fails, and "inf" parses but is refused by isfinite.
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

double twoDecimals(double value)
{
    // Rounds half away from zero at the second decimal: 45.678 gives 45.68.
    return std::round(value * 100.0) / 100.0;
}

bool required(const QString &cell, const char *name, double &value, QString *reason)
{
    // Only an empty or null cell counts as missing. A cell of spaces goes on to toNumber and is
    // reported as not a number.
    if (cell.isEmpty()) {
        *reason = QStringLiteral("no %1").arg(QLatin1String(name));
        return false;
    }
    if (!toNumber(cell, value)) {
        // A long cell is cut: the reason is shown in a message box.
        const QString shown = cell.size() > 40 ? cell.left(40) + QStringLiteral("...") : cell;
        *reason = QStringLiteral("%1 \"%2\" is not a number").arg(QLatin1String(name), shown);
        return false;
    }
    return true;
}

// A null QVariant of type double for a missing or non-numeric cell.
QVariant optional(const QString &cell)
{
    double value = 0.0;
    // A bad optional value is not an error: heel "abc" silently becomes NULL.
    if (!toNumber(cell, value))
        return QVariant(QVariant::Double);
    return twoDecimals(value);
}

bool inRange(const QVariant &value, const char *name, double low, double high, QString *reason)
{
    // Null values, from absent optional cells, always pass.
    if (value.isNull())
        return true;
    const double number = value.toDouble();
    if (number >= low && number <= high)
        return true;
    *reason = QStringLiteral("%1 %2 is outside %3 to %4")
                  .arg(QLatin1String(name), QString::number(number), QString::number(low), QString::number(high));
    return false;
}

} // namespace

bool OrcPoint::fromRecord(const OrcRecord &record, OrcPoint *point, QString *reason)
{
    QString why;
    OrcPoint p;
    // Short-circuits in order: tws, then twa, then btv. Only the first failure's reason is kept.
    bool ok = required(record.tws, "TWS", p.tws, &why) && required(record.twa, "TWA", p.twa, &why)
        && required(record.btv, "boat speed", p.boatspeed, &why);
    if (ok) {
        // A null sail (no sail column or no cell) and an empty cell both name the set "".
        p.sail = record.sail.isNull() ? QStringLiteral("") : record.sail;
        // Only TWA is rounded here; TWS and boat speed keep their full value.
        p.twa = twoDecimals(p.twa);
        p.heeling = optional(record.heel);
        p.reef = optional(record.reef);
        p.flat = optional(record.flat);
        // The negated comparison also refuses NaN. TWS 0 fails here, before inRange, whose low
        // bound of 0 would accept it.
        if (!(p.tws > 0.0)) {
            why = QStringLiteral("TWS %1 is not above 0").arg(p.tws);
            ok = false;
        } else if (!(p.boatspeed > 0.0)) {
            why = QStringLiteral("boat speed %1 is not above 0").arg(p.boatspeed);
            ok = false;
        } else {
            ok = inRange(p.tws, "TWS", 0, maxImportWindSpeed, &why) && inRange(p.twa, "TWA", 0, 180, &why) && inRange(p.heeling, "heel", -90, 90, &why)
                && inRange(p.reef, "reef", 0, 1, &why) && inRange(p.flat, "flat", 0, 1, &why);
        }
    }
    // point and reason are written only on their matching outcome, so either may be null.
    if (ok && point)
        *point = p;
    if (!ok && reason)
        *reason = why;
    return ok;
}
