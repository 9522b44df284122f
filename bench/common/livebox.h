#pragma once

#include "configmanager.h"
#include "serverboxsim.h"
#include "simthread.h"
#include "testserverbox.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSignalSpy>

#include <cstdio>

// What the live benchmarks share: the program's settings in test mode and the
// simulated box live on the benchmark's own address with the program's
// configuration link to it.

// Names the benchmark's settings and turns them to test mode (the box's test
// ports, no map tiles); call after the application object exists.
inline void useBenchSettings(const char *program)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QString::fromLatin1(program));
    TestServerBox::useTestPorts();
}

// Starts the box on the address with its values moving and links to it;
// false, with a line on the error stream, when either is not up.
inline bool startLiveBox(SimThread &sim, ConfigManager &link, const QHostAddress &address,
                         const char *program)
{
    if (!sim.start(address, TestServerBox::options())) {
        std::fprintf(stderr, "%s: cannot start the simulator on %s\n", program,
                     qPrintable(address.toString()));
        return false;
    }
    sim.run([](ServerBoxSim &box) { box.setLive(true, 100); });
    QSignalSpy up(&link, &ConfigManager::connectionToServer);
    ConfigManager::setServerAddress(address);
    if (!up.wait(10000)) {
        std::fprintf(stderr, "%s: no link to the simulator\n", program);
        return false;
    }
    return true;
}
