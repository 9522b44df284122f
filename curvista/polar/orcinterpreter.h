#pragma once

#include <QList>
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
    // Where a record came from: its sheet row and the SYLK line of its
    // first cell (0 when the cell did not come from a SYLK_Parser).
    struct Source
    {
        unsigned row = 0;
        int line = 0;
    };

    // The records in ascending row order.
    QList<OrcRecord> records() const;
    // The source of each record, in the same order.
    QVector<Source> sources() const;
    const QMap<unsigned, QString> &columnNames() const { return m_columnNames; }

public slots:
    void addData(unsigned row, unsigned col, QVariant data);

private:
    QMap<unsigned, QString> m_columnNames;
    QMap<unsigned, OrcRecord> m_records;
    QMap<unsigned, int> m_lines;
};
