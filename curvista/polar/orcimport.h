#pragma once

#include "orcinterpreter.h"
#include "orcpoint.h"

#include <QString>
#include <QVector>

#include <istream>

class QSqlDatabase;

// A row of a speed guide that is not imported, and why.
struct OrcRefusal
{
    unsigned row = 0; // sheet row
    int line = 0; // SYLK line of the row's first cell
    QString reason;
};

// What a speed guide offers: the rows that can be written, converted and in
// row order, and the rows refused. failure says why the file gives no row at
// all (it cannot be read, or holds no speed guide row); it is empty
// otherwise.
struct OrcSpeedGuide
{
    QVector<OrcPoint> points;
    QVector<OrcRefusal> refused;
    QString failure;
};

// Parses SYLK text into records and checks each row as it would be written:
// a row without a numeric tws, twa or btv, with a value PolarData refuses, or
// repeating the TWS and TWA of an earlier row of its sail, is refused.
OrcSpeedGuide readOrcSpeedGuide(std::istream &text);
OrcSpeedGuide readOrcSpeedGuideFile(const QString &path);

// Reads the speed guide at path and, when it offers rows, replaces the sets,
// points and samples of the open polar file by its sails and the rows that
// can be written (refused rows are logged and left out). Returns the number
// of points written; 0 when nothing changed, with the reason in failure.
int importOrcFile(const QString &path, QSqlDatabase *db, QString *failure = nullptr);
