#include "partfilelock.h"

#include "siblingname.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace PartFileLock {

namespace {

// The age in ms of the lock file name when it names no process (it cannot be
// read, is empty or garbled); -1 when it names one, which QLockFile judges,
// or is not there.
qint64 unreadableAge(const QString &name)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (QLockFile(name).getLockInfo(&pid, &host, &application))
        return -1;
    const QFileInfo info(name);
    if (!info.exists())
        return -1;
    // A time in the future (a clock set back) counts as well: QLockFile
    // judges the ages of its own files so.
    return qAbs(info.fileTime(QFileDevice::FileModificationTime).msecsTo(QDateTime::currentDateTimeUtc()));
}

// Removes the lock file name when it names no process and is older than
// unreadableStaleMs; true when it went. Under the lock that QLockFile takes
// to take over a stale lock (name + ".rmlock"), looked at again there: two
// processes that find it at once never remove the new lock the first one
// made in its place (young, or naming a live process).
bool removeUnreadable(const QString &name)
{
    if (unreadableAge(name) <= unreadableStaleMs)
        return false;
    QLockFile removal(name + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0))
        return false;
    const qint64 age = unreadableAge(name);
    if (age <= unreadableStaleMs)
        return false;
    QFile file(name);
    if (!file.remove()) {
        qWarning().noquote() << "PartFileLock: the lock file" << name
                             << "names no process but cannot be removed:" << file.errorString();
        return false;
    }
    qInfo().noquote() << "PartFileLock: removed the lock file" << name << "- it names no process and is"
                      << age / 1000 << "s old";
    return true;
}

// Why the lock file name cannot be made, in the system's words (QLockFile
// keeps no reason): found by making it once more as QLockFile does, a new
// file with a process id in it, which goes again at once.
QString failureReason(const QString &name)
{
    QFile probe(name);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return probe.errorString();
    const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    // A full disk or a size limit takes part of a write without an error; the
    // write of the rest then fails with the reason.
    QString reason;
    for (qint64 written = 0; written < content.size();) {
        const qint64 n = probe.write(content.constData() + written, content.size() - written);
        if (n <= 0) {
            reason = probe.errorString();
            break;
        }
        written += n;
    }
    probe.close();
    probe.remove();
    return reason.isEmpty() ? QStringLiteral("no reason known, it could be made at a second try") : reason;
}

} // namespace

QString lockFileName(const QString &partName)
{
    // Room is left for the ".rmlock" QLockFile adds while it takes over a
    // stale lock.
    return siblingName(partName, QString(), QStringLiteral(".lock"), 7);
}

std::unique_ptr<QLockFile> tryLock(const QString &partName, QLockFile::LockError *error, QString *reason)
{
    const QString name = lockFileName(partName);
    auto lock = std::make_unique<QLockFile>(name);
    // QLockFile judges a lock it can read by its process alone; one it
    // cannot read it would judge by its age alone, which 0 turns off:
    // removeUnreadable() judges those.
    lock->setStaleLockTime(0);
    bool locked = lock->tryLock(0);
    if (!locked && lock->error() == QLockFile::LockFailedError && removeUnreadable(name))
        locked = lock->tryLock(0);
    const QLockFile::LockError lockError = lock->error();
    if (error)
        *error = lockError;
    if (reason)
        *reason = locked || lockError == QLockFile::LockFailedError ? QString() : failureReason(name);
    if (!locked)
        lock.reset();
    return lock;
}

} // namespace PartFileLock
