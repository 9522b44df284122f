#pragma once

#include "orcinterpreter.h"

#include <QMap>
#include <QSqlQuery>
#include <QString>

class QSqlDatabase;

// Writes the records of a speed guide into the open polar file: one set per
// sail name (in the order first met), one point per record. Everything the
// file held before (sets, points, samples) is replaced in one transaction.
class OrcPolarWriter
{
public:
    explicit OrcPolarWriter(QSqlDatabase *db);
    ~OrcPolarWriter();

    OrcPolarWriter(const OrcPolarWriter &) = delete;
    OrcPolarWriter &operator=(const OrcPolarWriter &) = delete;

    // True when the records replaced the file's content and count() points
    // were written. False when nothing changed: no database, a failed
    // statement or commit (errorText()), or no record that could be written.
    // A record that cannot be written is skipped and logged.
    bool writeDatabase(const QList<OrcRecord> &records);
    int count() const { return m_inserted; }
    QString errorText() const { return m_error; }

private:
    void writeRecord(const OrcRecord &record);

    int m_inserted = 0;
    QSqlQuery m_insertQuery;
    QSqlDatabase *m_db;
    QMap<QString, int> m_sailIndex; // name -> ordinal of the set
    QMap<QString, QVariant> m_sailIds; // name -> its sailId
    int m_sailCount = 0;
    QString m_error;
};
