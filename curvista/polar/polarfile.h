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
// "no table Sail", ...). Opens the file read-only, on a connection of its
// own: it may run on any thread.
bool checkPolarFile(const QString &path, QString *reason = nullptr);
