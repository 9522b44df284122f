#pragma once

#include "polarpoint.h"

#include <QObject>
#include <QString>

#include <istream>

// A polar table as text: each line a TWS followed by pairs of TWA and boat
// speed (in the order format names). Lines that do not start with a number
// (headers, comments, blank lines) are skipped. A line that starts with a
// number but holds anything else than whole pairs of numbers after it breaks
// the layout: refused names it and parsing ends. A TWA-by-TWS grid (a first
// line of labels and ascending wind speeds, then lines of an angle and as
// many speeds) is refused at its first line.
class Table_Parser : public QObject
{
    Q_OBJECT
signals:
    void dataItem(PolarPoint point);
    void refused(int line, QString reason);

public slots:
    void parse(std::istream &text_stream, FileFormat format);
};
