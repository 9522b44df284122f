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
// alone never makes the lock of a live process stale, as a download may run
// for long. A lock file that names no process at all (empty or garbled: its
// process crashed or lost power right after making it, or the file system
// was damaged) is stale once it is older than unreadableStaleMs.
namespace PartFileLock {

// How old a lock file that names no process must be to be stale. QLockFile
// makes the file and writes its process id into it right after, in one call:
// a younger one may be a lock whose maker is between those two steps, and
// taking it would let two downloads write one part file. That step takes
// microseconds; 5 s is far beyond it on a loaded machine, and short enough
// that the download the user starts again after a crash goes ahead.
constexpr int unreadableStaleMs = 5000;

// The lock file of a part file (a path).
QString lockFileName(const QString &partName);
// The part file's lock, held until the pointer goes (its file with it); null
// when another download holds it (error LockFailedError) or it cannot be made
// (another error; reason then tells why in the system's words, "Permission
// denied" or "No space left on device").
std::unique_ptr<QLockFile> tryLock(const QString &partName, QLockFile::LockError *error = nullptr,
                                   QString *reason = nullptr);

} // namespace PartFileLock
