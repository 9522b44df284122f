#pragma once

#include "devicepeer.h"
#include "serverboxsim.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QVector>

class UpdateCloud;

// The boat the executable serves when no option names another: one box,
// which is the boat's Q9 device, its PANOLA, PANOLA2 and MURO beside it, a
// polar file in its FTP folder and, with a port and a certificate, the
// update cloud that the programs' device update downloads from. Every
// device runs a version one step behind the cloud's and, once an update
// archive is installed, comes back with the cloud's version of its type.
namespace DefaultBoat {

// Where the executable places the displays beside a box on the loopback
// network (reserved in tests/common/testaddresses.h).
QVector<QHostAddress> displayAddresses();

// The versions document the boat's cloud publishes: the programs' own
// built-in one (applications/shared/update/versions.json).
QByteArray versionsDocument();
// Its "veltora" member: device type (upper case) to version.
QMap<QString, QString> deviceVersions();
// The archive of a type and version as the programs name it:
// "veltora-<type in lower case>-update-<version>.tar.gz".
QString archiveName(const QString &type, const QString &version);
// The size of each archive the cloud serves: a little above the least
// size the programs take.
constexpr qint64 archiveSize = 1200000;

// The box's options: HTTP and FTP on the ports, the box its Q9 device,
// the polar file; the cloud when cloudPort is not 0.
ServerBoxOptions options(quint16 httpPort, quint16 ftpPort, quint16 cloudPort = 0,
                         const QString &cloudCertificate = QString(), const QString &cloudKey = QString());
// The boat's displays on the addresses (at most three), each with its FTP
// service on ftpPort.
QVector<DevicePeerSettings> displays(const QVector<QHostAddress> &addresses, quint16 ftpPort);
// A device of the boat comes back from an installed update with the cloud's
// version of its type (a type the cloud does not know keeps its own).
DevicePeerSettings followingCloud(DevicePeerSettings settings);

// Fills a cloud: the versions document, a whole archive of every device
// type it names under "/firmware/", and the release-notes page.
void fillCloud(UpdateCloud *cloud);

} // namespace DefaultBoat
