#pragma once

#include <QHostAddress>
#include <QString>

class QIODevice;
class QLabel;
class QObject;
class QProgressBar;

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

// Sends the file at fileName to the device on a new connection, a child of
// parent, whose done signal ends the run; nullptr, with the reason, when the
// file cannot be read.
Veltora::QFtp *start(const QHostAddress &device, const QString &fileName, QObject *parent, QString *reason);

// The store of a connection made by start() began: the device may hold a
// part of the image once the run broke or was aborted.
bool storeBegan(const Veltora::QFtp *ftp);

// After a store that broke or was aborted: a new connection removes the
// part of "image" the device holds (best effort: a missing file is fine).
// The connection is a child of parent and deletes itself when it ends.
void removePartialImage(const QHostAddress &device, QObject *parent);

// The client's error text in one line (it never holds the password).
QString failureReason(const Veltora::QFtp *ftp);

// A failed run as a page shows it: "Update failed" in the state label with
// the reason as its tool tip, and the reason as plain text on the bar.
void showFailure(QLabel *state, QProgressBar *bar, const QString &reason);

} // namespace DeviceUpload
