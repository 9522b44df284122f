#pragma once

#include "orcinterpreter.h"
#include "orcpoint.h"

#include <QMap>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class QSqlDatabase;

// Writes the rows of a speed guide into the open polar file: one set per
// sail name (in the order first met), one point per row. Everything the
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
    // A record that cannot be written is skipped and logged; its set is
    // made all the same.
    bool writeDatabase(const QVector<OrcRecord> &records);
    // The same for rows converted already (OrcPoint::fromRecord).
    bool writeDatabase(const QVector<OrcPoint> &points);
    int count() const { return m_inserted; }
    QString errorText() const { return m_error; }

private:
    bool replaceContent(int rows, const std::function<void(int)> &writeRow);
    void writeRecord(const OrcRecord &record);
    // The id of the set of that name, made when it is new; invalid when it
    // cannot be made.
    QVariant sailId(const QString &name);
    void insertPoint(const QVariant &sailId, const OrcPoint &point);

    int m_inserted = 0;
    QSqlQuery m_insertQuery;
    QSqlDatabase *m_db;
    QMap<QString, int> m_sailIndex; // name -> ordinal of the set
    QMap<QString, QVariant> m_sailIds; // name -> its sailId
    QString m_lastSail; // the set of the row written last, and its id
    QVariant m_lastSailId;
    int m_sailCount = 0;
    QString m_error;
};
