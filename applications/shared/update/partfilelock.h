#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The lock a download holds on its part file from before the file is made
// until it has taken its final name or gone: a QLockFile beside it (the part
// file's name + ".lock"). A clean of the folder (two Marovex of one user share
// the firmware folder) deletes a part file only while it holds its lock, so
// that it never takes one that another process is writing. The lock of a
// process that has ended is stale and taken over (by its process id); its age
// alone never makes it stale, as a download may run for long.
namespace PartFileLock {

// The lock file of a part file (a path).
QString lockFileName(const QString &partName);
// The part file's lock, held until the pointer goes (its file with it); null
// when another download holds it (error LockFailedError) or it cannot be made.
std::unique_ptr<QLockFile> tryLock(const QString &partName, QLockFile::LockError *error = nullptr);

} // namespace PartFileLock
