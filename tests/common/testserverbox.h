#pragma once

#include "serverports.h"
#include "simthread.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

// The simulated server box as tests and benchmarks run it. The box serves
// HTTP on port 80, which only root may bind; here it serves on an unprivileged
// port instead (every suite on its own address, so they share the port), and
// the program's setting "Network/HttpPort" is pointed at it.
namespace TestServerBox {

constexpr quint16 HttpPort = 18080;
// The same for FTP (the box's 21), when a suite runs the box's FTP service.
constexpr quint16 FtpPort = 12121;

inline SimThread::Options options()
{
    SimThread::Options options;
    options.httpPort = HttpPort;
    return options;
}

// Sets "Network/HttpPort" and "Network/FtpPort" to the test ports, in the test-mode settings (never
// the user's own), and turns the chart's map tiles off, so nothing is fetched from outside. Call it
// after the test has set its application name.
inline void useTestPorts()
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings().setValue(ServerPorts::httpPortKey(), HttpPort);
    QSettings().setValue(ServerPorts::ftpPortKey(), FtpPort);
    QSettings().setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
}

// "http://<address>:<port>": where a suite's box serves HTTP, for the URLs
// and log texts a test expects.
inline QString httpOrigin(const char *address)
{
    return QStringLiteral("http://%1:%2").arg(QLatin1String(address)).arg(HttpPort);
}

} // namespace TestServerBox
