/*
 * Reads the points of one set, or of the sets marked active when the set id is 0, into m_points,
 * keyed by TWS and TWA. read builds its statement from the current set id on every call, so
 * setSailId takes effect on the next read. Rows are converted one at a time, and a row that fails
 * conversion is skipped without ending the read. read does not empty m_points before adding to it.
 */
#include "sqlippointreader.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace {

// A stored number: REAL or INTEGER, or text that is a number in C
// notation; false for NULL, other text, blobs and non-finite values.
bool toNumber(const QVariant &value, double &number)
{
    bool ok = false;
    switch (value.userType()) {
    // Integer columns are taken as doubles too; text is trimmed first, so " 5.5 " passes.
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        number = value.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    // A NULL is refused even when its conversion reports success.
    return ok && !value.isNull() && std::isfinite(number);
}

} // namespace

SQLIpPointReader::SQLIpPointReader(QSqlDatabase *db)
    : m_db(db)
{
}

SQLIpPointReader::~SQLIpPointReader() = default;

void SQLIpPointReader::buildQuery()
{
    // With set 0 the statement joins Sail to select the active set and holds no parameter, so read
    // binds nothing.
    m_query = m_sailId != 0 ? "SELECT polarId,tws,twa,boatspeed FROM PolarData WHERE sailId = :sailId;"
                            : "SELECT PolarData.polarId,tws,twa,boatspeed FROM PolarData "
                              "JOIN Sail ON Sail.sailId = PolarData.sailId WHERE active = 1;";
}

int SQLIpPointReader::read()
{
    if (!m_db)
        return 1;
    buildQuery();
    QSqlQuery query(*m_db);
    // Each row is read once, in order.
    query.setForwardOnly(true);
    query.prepare(QString::fromStdString(m_query));
    if (m_sailId != 0)
        query.bindValue(QStringLiteral(":sailId"), m_sailId);
    if (!query.exec()) {
        qDebug() << "query failed" << query.lastError().text();
        return 3;
    }
    while (query.next()) {
        double tws = 0.0;
        double twa = 0.0;
        double boatspeed = 0.0;
        // Columns 1 to 3 are tws, twa and boatspeed; column 0, the polarId, serves only the
        // warning.
        if (!toNumber(query.value(1), tws) || !toNumber(query.value(2), twa)
            || !toNumber(query.value(3), boatspeed)) {
            qWarning() << "SQLIpPointReader: skipped polarId" << query.value(0).toLongLong()
                       << "(TWS, TWA or boat speed is not a number)";
            continue;
        }
        // Only rows whose three numbers are all finite get here.
        m_points.insert(tws, twa, boatspeed);
    }
    return 0;
}
