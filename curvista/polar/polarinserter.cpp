/*
 * Buffers the points handed to addData and, on commit, replaces the stored points of one set in a
 * single transaction. The insert statement is prepared once, on the same connection the
 * transaction uses, and commit rebinds it for each buffered point. Commit does not empty the
 * buffer, so points() still returns it and a second commit writes the same points again until
 * clear() is called.
 */
#include "polarinserter.h"

#include "sqlitetransaction.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>

PolarInserter::PolarInserter(QSqlDatabase *db, int sailId)
    : m_sailId(sailId)
    , m_insertQuery(db ? *db : QSqlDatabase())
    , m_db(db)
{
    // Prepared on the connection that commit's transaction uses; without a database, commit stops
    // at its null check before this query is ever run.
    m_insertQuery.prepare(QStringLiteral("INSERT INTO PolarData (sailId, tws, twa, boatspeed) "
                                         "VALUES (:sailId, :tws, :twa, :boatspeed);"));
}

PolarInserter::~PolarInserter() = default;

void PolarInserter::addData(PolarPoint point)
{
    m_points.append(point);
}

bool PolarInserter::commit()
{
    // Reset first, so that a failed commit reports zero points and only this attempt's error.
    m_count = 0;
    m_error.clear();
    if (!m_db) {
        m_error = QStringLiteral("no polar file");
        return false;
    }
    if (m_points.isEmpty()) {
        m_error = QStringLiteral("no polar points");
        return false;
    }
    // The existence check, the delete and every insert run inside this transaction, and only
    // transaction.commit() at the end makes them stand.
    SqliteTransaction transaction(*m_db);
    QSqlQuery query(*m_db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM Sail WHERE sailId = :sailId;"));
    query.bindValue(QStringLiteral(":sailId"), m_sailId);
    if (!transaction.exec(query) || !query.next()) {
        m_error = transaction.errorText();
        return false;
    }
    if (query.value(0).toInt() == 0) {
        m_error = QStringLiteral("there is no set %1").arg(m_sailId);
        qDebug() << "PolarInserter:" << m_error;
        return false;
    }
    // The set's old points go first, so the set ends with exactly the inserted ones; a (tws, twa)
    // repeated within the buffer still fails UNIQUE(sailId,tws,twa) and is skipped.
    query.prepare(QStringLiteral("DELETE FROM PolarData WHERE sailId = :sailId;"));
    query.bindValue(QStringLiteral(":sailId"), m_sailId);
    if (!transaction.exec(query)) {
        m_error = transaction.errorText();
        return false;
    }
    for (const PolarPoint &point : qAsConst(m_points)) {
        m_insertQuery.bindValue(QStringLiteral(":sailId"), m_sailId);
        m_insertQuery.bindValue(QStringLiteral(":tws"), point.tws);
        m_insertQuery.bindValue(QStringLiteral(":twa"), point.twa);
        m_insertQuery.bindValue(QStringLiteral(":boatspeed"), point.boatspeed);
        // A refused point, for example tws 0 against CHECK (tws > 0), is only logged and the loop
        // goes on.
        if (m_insertQuery.exec())
            ++m_count;
        else
            qDebug() << "not inserting: tws" << point.tws << "twa" << point.twa << "bs" << point.boatspeed;
    }
    // Returning without a commit when every insert failed also leaves the delete uncommitted, so
    // the set keeps its old points.
    if (m_count == 0) {
        m_error = QStringLiteral("no point could be written");
        return false;
    }
    if (!transaction.commit()) {
        m_error = transaction.errorText();
        // Nothing was written, so the count of this attempt goes back to zero.
        m_count = 0;
        return false;
    }
    return true;
}
