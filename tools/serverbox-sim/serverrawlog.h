#pragma once

#include <QString>

// The server box's own raw log, "log/raw_log.db" of its FTP folder: a SQLite
// file with the table LogData (sensorId, rawId, type, value, log_time), as the
// box keeps it. The box drops its oldest rows and loses some on the way, so
// its ROWIDs start above 1 and have a gap.
namespace ServerRawLog {

struct Layout
{
    qint64 firstRowId = 1001;
    int rows = 300;
    int rowsBeforeGap = 150;
    qint64 gapLength = 50; // ROWIDs missing after rowsBeforeGap rows (0: none)
    qint64 firstTimeMs = 1000000; // log_time of the first row
    int stepMs = 10;
};

// Row n (1 to rows) holds sensorId 1 + (n - 1) % 3, rawId 10, type 1, the
// value n and the log time firstTimeMs + (n - 1) * stepMs.
qint64 rowIdOf(const Layout &layout, int n);

// Writes path as such a log (page size 4096, incremental auto-vacuum, user
// version 1, LogData its only table), replacing what is there.
// False with the reason on failure.
bool write(const QString &path, const Layout &layout = {}, QString *error = nullptr);

} // namespace ServerRawLog
