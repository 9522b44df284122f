#pragma once

#include "polarpoint.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// True when the points look like a boat's polar: at least one, and each
// with 0 <= TWA <= 180, 0 <= boat speed <= 90, 0 <= TWS <= 100 (a wind
// speed that is not finite never is) and boat speed <= 3 x TWS. Otherwise
// false with the first offending point's line in reason.
bool isPlausiblePolar(const QList<PolarPoint> &points, QString *reason = nullptr);

// A text polar read with the first layout that takes it. Layouts are tried
// in order: Seatrack, a table of (TWA, boat speed) pairs, a table of (boat
// speed, TWA) pairs. A layout is refused at the first line that breaks it,
// when the same TWS and TWA come twice with different speeds (an identical
// repeat counts once), or when its points are not a plausible polar.
struct TextPolarReading
{
    QList<PolarPoint> points;
    QString layout; // the accepted layout's name; empty when none took the file
    QStringList refusals; // each refused layout's first refusal, "layout: line N: reason"

    bool accepted() const { return !layout.isEmpty(); }
};

TextPolarReading readTextPolar(const QByteArray &text);
TextPolarReading readTextPolarFile(const QString &path);

// Replaces the points of set sailId by the given points (see
// PolarInserter::commit); the number written, 0 with failure set when
// nothing changed.
int writeTextPolar(QSqlDatabase *db, int sailId, const QList<PolarPoint> &points, QString *failure = nullptr);

// Reads the text polar at path and, when a layout takes it, replaces the
// points of set sailId by its points. Returns the number of points written;
// 0 when nothing changed, with each layout's refusal (or the write's
// failure) in failures.
int importTextFile(const QString &path, QSqlDatabase *db, int sailId, QStringList *failures = nullptr);
