#pragma once

#include "polarpoint.h"

#include <QObject>
#include <QString>

#include <istream>

// A polar table as text: each line a TWS followed by pairs of TWA and boat
// speed (in the order format names). Lines that do not start with a number
// (headers, comments, blank lines) are skipped. A line that starts with a
// number but holds anything else than whole pairs of numbers after it breaks
// the layout: refused names it and parsing ends. A file that holds a
// TWA-by-TWS grid (a header line of labels and ascending wind speeds, with or
// without units, then lines of an angle and as many boat speeds) is refused
// at the grid's header, whatever stands above it, and gives no point.
class Table_Parser : public QObject
{
    Q_OBJECT
signals:
    void dataItem(PolarPoint point);
    void refused(int line, QString reason);

public slots:
    void parse(std::istream &text_stream, FileFormat format);
};
