/*
 * Turns an ORC speed guide in SYLK form into points ready for the polar file, then writes them.
 * readOrcSpeedGuideFile wraps the file in a stream for readOrcSpeedGuide. That function feeds each
 * parsed cell to an ORC_Interpreter, converts every row record with OrcPoint::fromRecord, and then
 * refuses any row that repeats the set, TWS and TWA of an earlier row. importOrcFile writes the
 * remaining points through OrcPolarWriter only when the guide has no failure and at least one
 * point; otherwise it only reports the reason.
 */
#include "orcimport.h"

#include "orcpoint.h"
#include "orcpolarwriter.h"
#include "sylkparser.h"

#include <QDebug>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <istream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A converted row for the search of repeats: set (by number), TWS, TWA and
// its place in the records.
struct PointKey
{
    int sail;
    double tws;
    double twa;
    int index;
    // Ordering by index last puts the earliest point first within each group of equal set, TWS and
    // TWA, so the loop after the sort keeps that one and refuses the rest.
    bool operator<(const PointKey &other) const
    {
        return std::tie(sail, tws, twa, index) < std::tie(other.sail, other.tws, other.twa, other.index);
    }
    // Compares exact doubles. fromRecord rounds TWA to two decimals but not TWS, so TWS 10 and
    // 10.0 match while 10 and 10.001 do not.
    bool samePoint(const PointKey &other) const
    {
        return sail == other.sail && tws == other.tws && twa == other.twa;
    }
};

// Reads an open file as a stream, a block at a time.
class FileBuffer : public std::streambuf
{
public:
    explicit FileBuffer(QFile &file)
        : m_file(file)
    {
    }

protected:
    // Refills the whole block from the file. A read of 0 (end of file) and a read of -1 (error)
    // both end the stream, so a read error looks like the end of the text.
    int_type underflow() override
    {
        const qint64 read = m_file.read(m_block, sizeof m_block);
        if (read <= 0)
            return traits_type::eof();
        setg(m_block, m_block, m_block + read);
        return traits_type::to_int_type(m_block[0]);
    }

private:
    QFile &m_file;
    char m_block[16384];
};

} // namespace

OrcSpeedGuide readOrcSpeedGuide(std::istream &text)
{
    SYLK_Parser parser;
    ORC_Interpreter interpreter;
    // Both objects live in this thread, so each cell reaches the interpreter directly while parse
    // runs and the records are complete once parse returns.
    QObject::connect(&parser, &SYLK_Parser::dataItem, &interpreter, &ORC_Interpreter::addData);
    parser.parse(text);

    OrcSpeedGuide guide;
    const QMap<unsigned, OrcRecord> &records = interpreter.recordsByRow();
    if (records.isEmpty()) {
        guide.failure = QStringLiteral("The file holds no speed guide rows.");
        return guide;
    }
    // Each row converted into the guide's points, or refused at once.
    guide.points.reserve(records.size());
    std::vector<unsigned> rows; // the row of each point
    rows.reserve(std::size_t(records.size()));
    QHash<QString, int> sails;
    std::vector<PointKey> keys;
    keys.reserve(std::size_t(records.size()));
    OrcPoint point;
    QString reason;
    // QMap iterates in ascending row order, so each point's index in guide.points rises with its
    // row.
    for (auto record = records.cbegin(); record != records.cend(); ++record) {
        if (!OrcPoint::fromRecord(*record, &point, &reason)) {
            guide.refused.append({record.key(), interpreter.lineOf(record.key()), reason});
            continue;
        }
        // Numbers the sets in the order first met. A new name gets the hash size from before the
        // insert, and a known name keeps its number: sails A, B, A get 0, 1, 0.
        const int sail = *sails.insert(point.sail, sails.value(point.sail, sails.size()));
        keys.push_back({sail, point.tws, point.twa, guide.points.size()});
        rows.push_back(record.key());
        guide.points.append(point);
    }
    // A point that an earlier row of its set has already is refused.
    std::sort(keys.begin(), keys.end());
    std::vector<bool> repeated(rows.size());
    std::size_t first = 0; // the first key of the point being looked at
    // first marks the start of the current run of equal points, and every later key in the run is
    // a repeat. With rows 5, 9 and 12 all in set A at TWS 10, TWA 45, rows 9 and 12 are refused
    // and the reason names row 5.
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (!keys[first].samePoint(keys[k])) {
            first = k;
            continue;
        }
        const unsigned row = rows[std::size_t(keys[k].index)];
        repeated[std::size_t(keys[k].index)] = true;
        guide.refused.append({row, interpreter.lineOf(row),
                              QStringLiteral("repeats TWS %1, TWA %2 of row %3")
                                  .arg(keys[k].tws)
                                  .arg(keys[k].twa)
                                  .arg(rows[std::size_t(keys[first].index)])});
    }
    // Runs whenever anything was refused. When only conversions failed, repeated is all false and
    // every point is kept; the move loop keeps the survivors in row order. A row is refused at
    // most once, because a failed conversion never gets a key, so sorting by row gives one entry
    // per row.
    if (!guide.refused.isEmpty()) {
        int kept = 0;
        for (int i = 0; i < guide.points.size(); ++i) {
            if (!repeated[std::size_t(i)])
                guide.points[kept++] = std::move(guide.points[i]);
        }
        guide.points.resize(kept);
        std::sort(guide.refused.begin(), guide.refused.end(),
                  [](const OrcRefusal &a, const OrcRefusal &b) { return a.row < b.row; });
        for (const OrcRefusal &refusal : qAsConst(guide.refused))
            qDebug() << "not inserting: row" << refusal.row << "line" << refusal.line << refusal.reason;
    }
    return guide;
}

OrcSpeedGuide readOrcSpeedGuideFile(const QString &path)
{
    QFile file(path);
    // An unreadable file is reported through failure with the file's own error text, and the guide
    // is left without points or refusals.
    if (!file.open(QIODevice::ReadOnly)) {
        OrcSpeedGuide guide;
        guide.failure = QStringLiteral("The file can not be read: %1").arg(file.errorString());
        return guide;
    }
    FileBuffer buffer(file);
    std::istream text(&buffer);
    return readOrcSpeedGuide(text);
}

int importOrcFile(const QString &path, QSqlDatabase *db, QString *failure)
{
    const OrcSpeedGuide guide = readOrcSpeedGuideFile(path);
    QString why = guide.failure;
    int written = 0;
    // A readable guide whose rows were all refused still leaves the database untouched.
    if (why.isEmpty() && guide.points.isEmpty())
        why = QStringLiteral("No row of the speed guide can be imported.");
    if (why.isEmpty()) {
        OrcPolarWriter writer(db);
        if (writer.writeDatabase(guide.points))
            written = writer.count();
        else
            why = writer.errorText();
    }
    // On success failure is set to an empty string, so a caller can reuse one variable across
    // imports.
    if (failure)
        *failure = why;
    return written;
}
