#pragma once

#include <QString>
#include <QVariant>

struct OrcRecord;

// The values of one speed guide row as they go into PolarData: TWS and boat
// speed as given, TWA, heel, reef and flat rounded to two decimals; heel,
// reef and flat are a null QVariant (NULL) when absent or not a number.
struct OrcPoint
{
    QString sail; // the set's name: the sail cell, "" when there is none
    double tws = 0.0;
    double twa = 0.0;
    double boatspeed = 0.0;
    QVariant heeling;
    QVariant reef;
    QVariant flat;

    // Converts the record's cells (C locale, the whole trimmed cell, finite
    // numbers only). False with the reason when a required value (tws, twa,
    // btv) is missing or not a number, any value lies outside what
    // PolarData takes, or TWS lies beyond any sailing wind (above 100 kn).
    static bool fromRecord(const OrcRecord &record, OrcPoint *point, QString *reason);
};
