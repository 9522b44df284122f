/*
 * Reads a text polar by running every layout's parser in turn on the same bytes and keeping the
 * first whose run gives no refusal, whose repeated points agree, and whose points pass
 * isPlausiblePolar; each layout that fails leaves one reason. Each run builds a fresh parser whose
 * signals are bound by lambdas to a local point list and refusal string, and these fill during the
 * parse call itself. Writing hands the points of an accepted reading to a PolarInserter and
 * commits them, and importTextFile chains the read and the write, reporting either the refusals or
 * the write's failure.
 */
#include "textpolarimport.h"

#include "polarinserter.h"
#include "seatrackparser.h"
#include "tableparser.h"

#include <QFile>
#include <QMap>

#include <functional>
#include <sstream>
#include <utility>

namespace {

// Folds identical repeats of a point into the first; false with the reason
// when a TWS and TWA come again with another speed.
bool mergeRepeats(QList<PolarPoint> &points, QString &reason)
{
    // Keyed by the exact (TWS, TWA) pair; the first point of each key is kept with its line, so a
    // later conflict can name both lines.
    QMap<std::pair<double, double>, PolarPoint> first;
    QList<PolarPoint> merged;
    merged.reserve(points.size());
    for (const PolarPoint &point : qAsConst(points)) {
        const auto key = std::make_pair(point.tws, point.twa);
        const auto earlier = first.constFind(key);
        if (earlier == first.constEnd()) {
            first.insert(key, point);
            merged << point;
        } else if (earlier->boatspeed != point.boatspeed) {
            reason = QStringLiteral("line %1: TWS %2, TWA %3 has the speed %4 here and %5 at line %6")
                         .arg(point.line)
                         .arg(point.tws)
                         .arg(point.twa)
                         .arg(point.boatspeed)
                         .arg(earlier->boatspeed)
                         .arg(earlier->line);
            // On a conflict the caller's list is left as it was.
            return false;
        }
    }
    // The points keep the order in which each key first appeared.
    points = merged;
    return true;
}

struct Layout
{
    QString name;
    // Parses the text into points, connecting the parser's signals.
    std::function<void(std::istream &, QList<PolarPoint> &, QString &)> parse;
};

template <typename Parser, typename... Args>
void runParser(std::istream &text, QList<PolarPoint> &points, QString &refusal, Args... args)
{
    Parser parser;
    // A connection with no context object is direct, so each emitted point lands in points before
    // parse returns.
    QObject::connect(&parser, &Parser::dataItem, [&points](PolarPoint point) { points << point; });
    QObject::connect(&parser, &Parser::refused, [&refusal](int line, const QString &reason) {
        // A later refusal in the same run overwrites an earlier one.
        refusal = QStringLiteral("line %1: %2").arg(line).arg(reason);
    });
    // The extra arguments are the parser's own: a FileFormat for Table_Parser, none for
    // Seatrack_Parser.
    parser.parse(text, args...);
}

const QVector<Layout> &layouts()
{
    // Built once; its order is the order in which readTextPolar tries the layouts.
    static const QVector<Layout> list {
        {QStringLiteral("Seatrack polar"),
         [](std::istream &text, QList<PolarPoint> &points, QString &refusal) {
             runParser<Seatrack_Parser>(text, points, refusal);
         }},
        {QStringLiteral("table of (TWA, boat speed) pairs"),
         [](std::istream &text, QList<PolarPoint> &points, QString &refusal) {
             runParser<Table_Parser>(text, points, refusal, AngleThenSpeed);
         }},
        {QStringLiteral("table of (boat speed, TWA) pairs"),
         [](std::istream &text, QList<PolarPoint> &points, QString &refusal) {
             runParser<Table_Parser>(text, points, refusal, SpeedThenAngle);
         }},
    };
    return list;
}

} // namespace

bool isPlausiblePolar(const QList<PolarPoint> &points, QString *reason)
{
    QString why;
    // With no points the loop does not run, so this reason stands.
    if (points.isEmpty())
        why = QStringLiteral("no polar points");
    for (const PolarPoint &point : points) {
        // Each check is written negated so that a NaN fails it rather than passing.
        if (!(point.twa >= 0.0 && point.twa <= 180.0))
            why = QStringLiteral("TWA %1 is outside 0 to 180").arg(point.twa);
        else if (!(point.boatspeed >= 0.0 && point.boatspeed <= 90.0))
            why = QStringLiteral("boat speed %1 is outside 0 to 90").arg(point.boatspeed);
        else if (!(point.tws >= 0.0 && point.tws <= maxImportWindSpeed))
            why = QStringLiteral("TWS %1 is outside 0 to %2").arg(point.tws).arg(maxImportWindSpeed);
        else if (!(point.boatspeed <= 3.0 * point.tws))
            why = QStringLiteral("boat speed %1 is above 3 x TWS %2").arg(point.boatspeed).arg(point.tws);
        else
            continue;
        // Only the first offending point is reported, prefixed with its line.
        why = QStringLiteral("line %1: %2").arg(point.line).arg(why);
        break;
    }
    if (why.isEmpty())
        return true;
    if (reason)
        *reason = why;
    return false;
}

TextPolarReading readTextPolar(const QByteArray &text)
{
    TextPolarReading reading;
    // A byte order mark (Windows editors write one) is no part of line 1.
    const int start = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The text after any byte order mark, copied once and shared by every layout's stream.
    const std::string bytes(text.constData() + start, std::size_t(text.size() - start));
    for (const Layout &layout : layouts()) {
        // A fresh stream for each layout, since the previous parser has consumed its own.
        std::istringstream stream(bytes);
        QList<PolarPoint> points;
        QString refusal;
        layout.parse(stream, points, refusal);
        // The checks short-circuit: repeats are merged only when the parser refused nothing, and
        // plausibility is judged on the merged points. Any failing step leaves its reason in
        // refusal.
        if (refusal.isEmpty() && mergeRepeats(points, refusal) && isPlausiblePolar(points, &refusal)) {
            reading.points = points;
            reading.layout = layout.name;
            return reading;
        }
        reading.refusals << QStringLiteral("%1: %2").arg(layout.name, refusal);
    }
    // No layout took the text: points and layout are empty, with one refusal per layout.
    return reading;
}

TextPolarReading readTextPolarFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TextPolarReading reading;
        reading.refusals << QStringLiteral("The file can not be read: %1").arg(file.errorString());
        return reading;
    }
    return readTextPolar(file.readAll());
}

int writeTextPolar(QSqlDatabase *db, int sailId, const QList<PolarPoint> &points, QString *failure)
{
    PolarInserter inserter(db, sailId);
    for (const PolarPoint &point : points)
        inserter.addData(point);
    const bool written = inserter.commit();
    if (failure)
        *failure = written ? QString() : inserter.errorText();
    // A failed commit gives 0 whatever count the inserter holds.
    return written ? inserter.count() : 0;
}

int importTextFile(const QString &path, QSqlDatabase *db, int sailId, QStringList *failures)
{
    const TextPolarReading reading = readTextPolarFile(path);
    QStringList why = reading.refusals;
    int written = 0;
    if (reading.accepted()) {
        QString failure;
        written = writeTextPolar(db, sailId, reading.points, &failure);
        // A successful write clears the refusals of earlier layouts; a failed one replaces them
        // with the write's failure alone.
        why = written > 0 ? QStringList() : QStringList {failure};
    }
    if (failures)
        *failures = why;
    return written;
}
