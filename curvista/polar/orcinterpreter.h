#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

// One row of an ORC speed guide sheet, normally one polar point of one sail.
// A field is a null string until a cell of its column is seen.
struct OrcRecord
{
    QString sail;
    QString id;
    QString tws;
    QString condition;
    QString twa;
    QString btv;
    QString vmg;
    QString aws;
    QString awa;
    QString heel;
    QString reef;
    QString flat;
};

// Collects the cells of a speed guide sheet into one OrcRecord per row: row
// 1 names the columns ("sail", "tws", "twa", "btv", ... after trimming and
// lower-casing), every other row fills the fields of the columns it names.
// Cells of other columns are ignored.
class ORC_Interpreter : public QObject
{
    Q_OBJECT
public:
    // The records in ascending row order.
    QVector<OrcRecord> records() const;
    // The same by sheet row.
    const QMap<unsigned, OrcRecord> &recordsByRow() const { return m_records; }
    // The SYLK line of the first cell of a row's record (0 when the cell
    // did not come from a SYLK_Parser).
    int lineOf(unsigned row) const { return m_lines.value(row); }
    const QMap<unsigned, QString> &columnNames() const { return m_columnNames; }

public slots:
    void addData(unsigned row, unsigned col, const QVariant &data);

private:
    QMap<unsigned, QString> m_columnNames;
    QMap<unsigned, QString OrcRecord::*> m_columnFields; // the field each named column fills
    QMap<unsigned, OrcRecord> m_records;
    QMap<unsigned, int> m_lines;
    // The record of the row read last (cells come row by row).
    unsigned m_currentRow = 0;
    OrcRecord *m_current = nullptr;
};
