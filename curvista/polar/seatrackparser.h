#pragma once

#include "polarpoint.h"

#include <QObject>
#include <QString>

#include <istream>

// A Seatrack polar: one number per line. The TWA count A, the TWS count B,
// the B wind speeds, the A angles, then A x B boat speeds (wind speed
// varying fastest); an empty speed line is a missing point. The file ends
// there or after the 6 x B lines of its optimum blocks, which are not read.
// Counts that are not whole numbers of at least 1, or that do not match the
// file's lines, and lines that hold anything but one number break the
// layout: refused names the line and parsing ends.
class Seatrack_Parser : public QObject
{
    Q_OBJECT
signals:
    void dataItem(PolarPoint point);
    void refused(int line, QString reason);

public slots:
    void parse(std::istream &text_stream);
};
