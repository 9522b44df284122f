#pragma once

#include <QHostAddress>
#include <QString>

class QIODevice;
class QObject;

namespace Veltora {
class QFtp;
}

// The device update FTP conversation of the display rows and the Q9 page:
// one connection to the device on the FTP port (setting "Network/FtpPort",
// the devices' 21), user "ftp" with the FTP password setting, directory
// "update", the archive stored as "image" in binary, then QUIT.
namespace DeviceUpload {

// Queues the whole conversation on ftp; returns the id of the store.
int queue(Veltora::QFtp *ftp, const QHostAddress &device, QIODevice *image);

// After a store that broke or was aborted: a new connection removes the
// part of "image" the device holds (best effort: a missing file is fine).
// The connection is a child of parent and deletes itself when it ends.
void removePartialImage(const QHostAddress &device, QObject *parent);

// The client's error text in one line (it never holds the password).
QString failureReason(const Veltora::QFtp *ftp);

} // namespace DeviceUpload
