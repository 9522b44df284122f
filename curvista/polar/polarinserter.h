#pragma once

#include "polarpoint.h"

#include <QList>
#include <QObject>
#include <QSqlQuery>
#include <QString>

class QSqlDatabase;

// Collects the points of one text polar and writes them as the points of one
// set of the open polar file.
class PolarInserter : public QObject
{
    Q_OBJECT
public:
    PolarInserter(QSqlDatabase *db, int sailId);
    ~PolarInserter() override;

    // Replaces the set's points by the collected ones in one transaction.
    // True when committed (count() points written). False when nothing
    // changed: no points, no such set, no point the file takes, or a failed
    // statement or commit (errorText()). A point the file refuses (TWS or
    // boat speed 0) is skipped and logged.
    bool commit();
    int count() const { return m_count; }
    QList<PolarPoint> points() const { return m_points; }
    void clear() { m_points.clear(); }
    QString errorText() const { return m_error; }

public slots:
    void addData(PolarPoint point);

private:
    int m_sailId;
    int m_count = 0;
    QSqlQuery m_insertQuery;
    QSqlDatabase *m_db;
    QList<PolarPoint> m_points;
    QString m_error;
};
