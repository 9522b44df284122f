#include "orcimport.h"

#include "orcpoint.h"
#include "orcpolarwriter.h"
#include "sylkparser.h"

#include <QDebug>
#include <QFile>
#include <QHash>

#include <sstream>
#include <string>

namespace {

struct PointKey
{
    QString sail;
    double tws;
    double twa;
    bool operator==(const PointKey &other) const
    {
        return sail == other.sail && tws == other.tws && twa == other.twa;
    }
};

uint qHash(const PointKey &key, uint seed = 0)
{
    return ::qHash(key.sail, seed) ^ ::qHash(key.tws, seed) ^ (::qHash(key.twa, seed) << 1);
}

} // namespace

OrcSpeedGuide readOrcSpeedGuide(std::istream &text)
{
    SYLK_Parser parser;
    ORC_Interpreter interpreter;
    QObject::connect(&parser, &SYLK_Parser::dataItem, &interpreter, &ORC_Interpreter::addData);
    parser.parse(text);

    OrcSpeedGuide guide;
    const QList<OrcRecord> records = interpreter.records();
    const QVector<ORC_Interpreter::Source> sources = interpreter.sources();
    if (records.isEmpty()) {
        guide.failure = QStringLiteral("The file holds no speed guide rows.");
        return guide;
    }
    QHash<PointKey, unsigned> seen; // point -> the row that gave it
    for (int i = 0; i < records.size(); ++i) {
        const OrcRecord &record = records.at(i);
        const ORC_Interpreter::Source source = sources.at(i);
        OrcPoint point;
        QString reason;
        if (OrcPoint::fromRecord(record, &point, &reason)) {
            const PointKey key {record.sail.isNull() ? QStringLiteral("") : record.sail, point.tws, point.twa};
            const auto earlier = seen.constFind(key);
            if (earlier == seen.constEnd()) {
                seen.insert(key, source.row);
                guide.records << record;
                continue;
            }
            reason = QStringLiteral("repeats TWS %1, TWA %2 of row %3")
                         .arg(point.tws)
                         .arg(point.twa)
                         .arg(*earlier);
        }
        guide.refused.append({source.row, source.line, reason});
        qDebug() << "not inserting: row" << source.row << "line" << source.line << reason;
    }
    return guide;
}

OrcSpeedGuide readOrcSpeedGuideFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        OrcSpeedGuide guide;
        guide.failure = QStringLiteral("The file can not be read: %1").arg(file.errorString());
        return guide;
    }
    const QByteArray bytes = file.readAll();
    std::istringstream text(std::string(bytes.constData(), std::size_t(bytes.size())));
    return readOrcSpeedGuide(text);
}

int importOrcFile(const QString &path, QSqlDatabase *db, QString *failure)
{
    const OrcSpeedGuide guide = readOrcSpeedGuideFile(path);
    QString why = guide.failure;
    int written = 0;
    if (why.isEmpty() && guide.records.isEmpty())
        why = QStringLiteral("No row of the speed guide can be imported.");
    if (why.isEmpty()) {
        OrcPolarWriter writer(db);
        if (writer.writeDatabase(guide.records))
            written = writer.count();
        else
            why = writer.errorText();
    }
    if (failure)
        *failure = why;
    return written;
}
