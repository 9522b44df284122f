#include "partfilelock.h"

#include "siblingname.h"

namespace PartFileLock {

QString lockFileName(const QString &partName)
{
    // Room is left for the ".rmlock" QLockFile adds while it takes over a
    // stale lock.
    return siblingName(partName, QString(), QStringLiteral(".lock"), 7);
}

std::unique_ptr<QLockFile> tryLock(const QString &partName, QLockFile::LockError *error)
{
    auto lock = std::make_unique<QLockFile>(lockFileName(partName));
    lock->setStaleLockTime(0);
    const bool locked = lock->tryLock(0);
    if (error)
        *error = lock->error();
    if (!locked)
        lock.reset();
    return lock;
}

} // namespace PartFileLock
