#pragma once

#include <QString>
#include <QtGlobal>

// The server box's ports that are settings of the program. The box on the
// boat serves on the defaults; a box elsewhere (the simulated one run by an
// ordinary user, who may not bind ports below 1024) may serve on others.
namespace ServerPorts {

constexpr quint16 defaultHttpPort = 80;
constexpr quint16 defaultFtpPort = 21;

// "Network/HttpPort": the port of the box's web server ("/api/", "/media/").
QString httpPortKey();
// The setting, or the default when it is not set or is no port (1 to 65535).
quint16 httpPort();
// "Network/FtpPort": the port of the FTP service of the box and the devices.
QString ftpPortKey();
quint16 ftpPort();

} // namespace ServerPorts
