#include "partfilelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

// Holds the lock of the part file named by its argument as a download of
// another process does, for the suites that show what a clean does beside
// such a download. It writes "locked" once it holds the lock and lets go
// when its input closes; with "--crash" it ends at once without letting go,
// as a process that died mid-download.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: partlockholder PART-FILE [--crash]\n", stderr);
        return 2;
    }
    const auto lock = PartFileLock::tryLock(arguments.at(1));
    if (!lock) {
        std::fputs("partlockholder: the lock cannot be had\n", stderr);
        return 1;
    }
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    if (arguments.contains(QStringLiteral("--crash")))
        std::_Exit(3);
    QFile input;
    if (input.open(stdin, QIODevice::ReadOnly))
        input.readAll();
    return 0;
}
