#include "orcpolarwriter.h"

#include "orcpoint.h"
#include "sqlitetransaction.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>

OrcPolarWriter::OrcPolarWriter(QSqlDatabase *db)
    : m_insertQuery(db ? *db : QSqlDatabase())
    , m_db(db)
{
    m_insertQuery.prepare(QStringLiteral(
        "INSERT INTO PolarData (sailId, tws, twa, boatspeed, heeling, reef, flat) "
        "VALUES (:sailId, :tws, :twa, :boatspeed, :heeling, :reef, :flat);"));
}

OrcPolarWriter::~OrcPolarWriter() = default;

bool OrcPolarWriter::writeDatabase(const QList<OrcRecord> &records)
{
    m_inserted = 0;
    m_sailIndex.clear();
    m_sailIds.clear();
    m_sailCount = 0;
    m_error.clear();
    if (!m_db) {
        m_error = QStringLiteral("no polar file");
        return false;
    }
    SqliteTransaction transaction(*m_db);
    QSqlQuery query(*m_db);
    if (!transaction.exec(query, QStringLiteral("DELETE FROM PolarData;"))
        || !transaction.exec(query, QStringLiteral("DELETE FROM Sail;"))) {
        m_error = transaction.errorText();
        return false;
    }
    for (const OrcRecord &record : records)
        writeRecord(record);
    if (m_inserted == 0) {
        m_error = QStringLiteral("no point could be written");
        return false;
    }
    if (!transaction.commit()) {
        m_error = transaction.errorText();
        m_inserted = 0;
        return false;
    }
    return true;
}

void OrcPolarWriter::writeRecord(const OrcRecord &record)
{
    const QString sail = record.sail.isNull() ? QStringLiteral("") : record.sail;
    if (!m_sailIndex.contains(sail)) {
        QSqlQuery insertSail(*m_db);
        insertSail.prepare(QStringLiteral("INSERT OR REPLACE INTO Sail (static, active, name, description) "
                                          "VALUES (0, 1, :name, '');"));
        insertSail.bindValue(QStringLiteral(":name"), sail);
        if (!insertSail.exec()) {
            qDebug() << "query failed:" << insertSail.lastError().text();
            return;
        }
        m_sailIndex.insert(sail, m_sailCount);
        m_sailIds.insert(sail, insertSail.lastInsertId());
        ++m_sailCount;
        qDebug() << "insert" << sail << m_sailCount;
        qDebug() << "map:" << m_sailIndex.value(sail);
    }

    OrcPoint point;
    QString reason;
    if (!OrcPoint::fromRecord(record, &point, &reason)) {
        qDebug() << "not inserting:" << reason << "tws" << record.tws << "twa" << record.twa << "bs" << record.btv
                 << "heel" << record.heel;
        return;
    }
    m_insertQuery.bindValue(QStringLiteral(":sailId"), m_sailIds.value(sail));
    m_insertQuery.bindValue(QStringLiteral(":tws"), point.tws);
    m_insertQuery.bindValue(QStringLiteral(":twa"), point.twa);
    m_insertQuery.bindValue(QStringLiteral(":boatspeed"), point.boatspeed);
    m_insertQuery.bindValue(QStringLiteral(":heeling"), point.heeling);
    m_insertQuery.bindValue(QStringLiteral(":reef"), point.reef);
    m_insertQuery.bindValue(QStringLiteral(":flat"), point.flat);
    if (m_insertQuery.exec()) {
        ++m_inserted;
    } else {
        qDebug() << "query failed:" << m_insertQuery.lastError().text();
        qDebug() << "not inserting:"
                 << "tws" << record.tws << "twa" << record.twa << "bs" << record.btv << "heel" << record.heel;
    }
}
