#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;

// Creates a SQLite file in one step. build runs on a connection named
// "CreateDB" to a new, empty file in the same folder as path and must return
// true only after everything it wrote is committed. Then the new file takes
// the place of path (an existing file is replaced by a rename, so a reader
// sees the old file or the new one, never a part). When opening, build or
// the rename fails, the result is false, the file at path is as it was and
// the new file is gone. A symbolic link at path is followed: its target is
// replaced.
//
// A path whose name leaves no room for SQLite's journal beside it (see
// sqliteNameFits) is refused before anything is made.
//
// Log lines: "could not create file" (no new file in the folder, or a name
// too long for its journal), "could not open database", "could not replace
// file", each followed by path.
bool createSqliteFile(const QString &path, const std::function<bool(QSqlDatabase &db)> &build);

// True when SQLite can make its journal ("-journal") beside the file at path:
// a longer name can be read but never written. maxSqliteNameLength is the
// longest such name, in the units the file system counts.
bool sqliteNameFits(const QString &path);
extern const int maxSqliteNameLength;
