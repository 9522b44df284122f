/*
 * Replaces the polar file's sets and points with those of a speed guide. Both writeDatabase
 * overloads go through replaceContent. It clears the writer's state, deletes PolarData and Sail
 * inside one SqliteTransaction, calls the row writer for each index, and commits only when at
 * least one point was inserted. sailId makes and caches one Sail row per name, and insertPoint
 * reuses the single prepared INSERT for every point.
 */
#include "orcpolarwriter.h"

#include "sqlitetransaction.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>

// With no database the query is built on a default QSqlDatabase, so the member always exists;
// replaceContent then refuses to run.
OrcPolarWriter::OrcPolarWriter(QSqlDatabase *db)
    : m_insertQuery(db ? *db : QSqlDatabase())
    , m_db(db)
{
    m_insertQuery.prepare(QStringLiteral(
        "INSERT INTO PolarData (sailId, tws, twa, boatspeed, heeling, reef, flat) "
        "VALUES (:sailId, :tws, :twa, :boatspeed, :heeling, :reef, :flat);"));
}

OrcPolarWriter::~OrcPolarWriter() = default;

bool OrcPolarWriter::writeDatabase(const QVector<OrcRecord> &records)
{
    // The set is requested before the record is converted, so a refused record still makes its
    // set.
    return replaceContent(records.size(), [&](int i) { writeRecord(records.at(i)); });
}

bool OrcPolarWriter::writeDatabase(const QVector<OrcPoint> &points)
{
    // These points are converted already; a point whose set cannot be made is skipped.
    return replaceContent(points.size(), [&](int i) {
        const QVariant id = sailId(points.at(i).sail);
        if (id.isValid())
            insertPoint(id, points.at(i));
    });
}

bool OrcPolarWriter::replaceContent(int rows, const std::function<void(int)> &writeRow)
{
    // All per-run state is reset first, so one writer can run several imports in turn.
    m_inserted = 0;
    m_sailIndex.clear();
    m_sailIds.clear();
    m_lastSailId = QVariant();
    m_sailCount = 0;
    m_error.clear();
    if (!m_db) {
        m_error = QStringLiteral("no polar file");
        return false;
    }
    SqliteTransaction transaction(*m_db);
    QSqlQuery query(*m_db);
    // Points are deleted before the sets. Any failure returns before the row loop with the
    // transaction's error text and without committing.
    if (!transaction.exec(query, QStringLiteral("DELETE FROM PolarData;"))
        || !transaction.exec(query, QStringLiteral("DELETE FROM Sail;"))) {
        m_error = transaction.errorText();
        return false;
    }
    for (int i = 0; i < rows; ++i)
        writeRow(i);
    // Zero inserts counts as failure and nothing is committed, even though the deletes already ran
    // inside the transaction.
    if (m_inserted == 0) {
        m_error = QStringLiteral("no point could be written");
        return false;
    }
    if (!transaction.commit()) {
        m_error = transaction.errorText();
        // Reset so count() does not report points that the failed commit did not keep.
        m_inserted = 0;
        return false;
    }
    return true;
}

void OrcPolarWriter::writeRecord(const OrcRecord &record)
{
    const QVariant id = sailId(record.sail.isNull() ? QStringLiteral("") : record.sail);
    if (!id.isValid())
        return;
    OrcPoint point;
    QString reason;
    if (!OrcPoint::fromRecord(record, &point, &reason)) {
        qDebug() << "not inserting:" << reason << "tws" << record.tws << "twa" << record.twa << "bs" << record.btv
                 << "heel" << record.heel;
        return;
    }
    insertPoint(id, point);
}

QVariant OrcPolarWriter::sailId(const QString &name)
{
    // Rows come sail by sail: the set of the row before is the likely one.
    if (m_lastSailId.isValid() && name == m_lastSail)
        return m_lastSailId;
    // Name lookup for sets other than the last one, for example when rows of one sail are
    // interleaved with another.
    const auto known = m_sailIds.constFind(name);
    if (known != m_sailIds.constEnd()) {
        m_lastSail = name;
        m_lastSailId = *known;
        return *known;
    }
    QSqlQuery insertSail(*m_db);
    insertSail.prepare(QStringLiteral("INSERT OR REPLACE INTO Sail (static, active, name, description) "
                                      "VALUES (0, 1, :name, '');"));
    insertSail.bindValue(QStringLiteral(":name"), name);
    // A failed insert returns an invalid id without caching it, so the next row with the same name
    // tries the insert again.
    if (!insertSail.exec()) {
        qDebug() << "query failed:" << insertSail.lastError().text();
        return {};
    }
    // m_sailIndex and m_sailCount are used only for the log lines below.
    m_sailIndex.insert(name, m_sailCount);
    // The id of the new Sail row becomes the sailId bound into each PolarData row of this set.
    const QVariant id = insertSail.lastInsertId();
    m_sailIds.insert(name, id);
    m_lastSail = name;
    m_lastSailId = id;
    ++m_sailCount;
    qDebug() << "insert" << name << m_sailCount;
    qDebug() << "map:" << m_sailIndex.value(name);
    return id;
}

void OrcPolarWriter::insertPoint(const QVariant &sailId, const OrcPoint &point)
{
    // The names made once: a bound position costs Qt a new name each time.
    static const QString names[] = {QStringLiteral(":sailId"),    QStringLiteral(":tws"),
                                    QStringLiteral(":twa"),       QStringLiteral(":boatspeed"),
                                    QStringLiteral(":heeling"),   QStringLiteral(":reef"),
                                    QStringLiteral(":flat")};
    m_insertQuery.bindValue(names[0], sailId);
    m_insertQuery.bindValue(names[1], point.tws);
    m_insertQuery.bindValue(names[2], point.twa);
    m_insertQuery.bindValue(names[3], point.boatspeed);
    m_insertQuery.bindValue(names[4], point.heeling);
    m_insertQuery.bindValue(names[5], point.reef);
    m_insertQuery.bindValue(names[6], point.flat);
    // Only successful executes are counted, so count() is the number of points actually inserted.
    // A null QVariant in heeling, reef or flat binds as SQL NULL.
    if (m_insertQuery.exec()) {
        ++m_inserted;
    } else {
        qDebug() << "query failed:" << m_insertQuery.lastError().text();
        qDebug() << "not inserting:"
                 << "tws" << point.tws << "twa" << point.twa << "bs" << point.boatspeed << "heel" << point.heeling;
    }
}
