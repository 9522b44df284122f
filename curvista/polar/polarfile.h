#pragma once

#include <QString>
#include <QStringList>

// The polar file: a SQLite database (page size 4096, user version 2) with
// the tables Sail, PolarData and SampleData and the triggers Active_Sail and
// Delete_Sail_Data. The server box reads the same file, so names, types,
// constraints and column order are fixed.

// The statements that build a new polar file, one at a time and in order:
// page size, user version, BEGIN, the three tables, the default set
// "BestPerf", the two triggers, COMMIT.
QStringList polarFileStatements();

// Makes path a new polar file holding only the default set. The file is
// built beside path and replaces it only when complete: on failure (logged)
// the result is false and an existing file at path is unchanged.
bool createPolarFile(const QString &path);

// True when path is a polar file: user version 2 and the three tables with
// their columns in order. Otherwise false with the reason ("file not
// found", "empty file", "not a SQLite file", "user version 1, not 2",
// "no table Sail", "the file can not be read (database is locked)", ...).
// Reads the file on a connection of its own, so it may run on any thread,
// and writes nothing to a sound file. A write that a crash cut off (a hot
// journal beside the file) is rolled back first, as any program that opens
// the file would do; when that is not possible the reason says so.
bool checkPolarFile(const QString &path, QString *reason = nullptr);
