/*
 * Builds the FTP command sequences that put an update image on a device or remove a broken one.
 * queueLogin queues the connect, the login and the change into the update folder; queue adds the
 * binary store and the close. start opens the file and records, through a dynamic property, when
 * the store begins. removePartialImage queues a delete on a fresh connection that cleans itself
 * up.
 */
#include "deviceupload.h"

#include "qftp.h"
#include "serverports.h"
#include "updatesettings.h"

#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

namespace DeviceUpload {

namespace {

const QString user = QStringLiteral("ftp");
const QString folder = QStringLiteral("update");
const QString image = QStringLiteral("image");
const char storeBeganProperty[] = "storeBegan";

void queueLogin(Veltora::QFtp *ftp, const QHostAddress &device)
{
    ftp->connectToHost(device.toString(), ServerPorts::ftpPort());
    ftp->login(user, UpdateSettings::ftpPassword());
    ftp->cd(folder);
}

} // namespace

int queue(Veltora::QFtp *ftp, const QHostAddress &device, QIODevice *imageFile)
{
    queueLogin(ftp, device);
    const int store = ftp->put(imageFile, image, Veltora::QFtp::Binary);
    ftp->close();
    return store;
}

Veltora::QFtp *start(const QHostAddress &device, const QString &fileName, QObject *parent, QString *reason)
{
    auto *ftp = new Veltora::QFtp(parent);
    // The file is a child of the client, so deleting the client on failure also deletes the file.
    auto *file = new QFile(fileName, ftp);
    if (!file->open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("cannot read %1: %2").arg(fileName, file->errorString());
        delete ftp;
        return nullptr;
    }
    const int store = queue(ftp, device, file);
    // storeBegan reads this flag to tell whether the device may hold part of the image.
    QObject::connect(ftp, &Veltora::QFtp::commandStarted, ftp, [ftp, store](int id) {
        if (id == store)
            ftp->setProperty(storeBeganProperty, true);
    });
    return ftp;
}

bool storeBegan(const Veltora::QFtp *ftp)
{
    return ftp && ftp->property(storeBeganProperty).toBool();
}

void removePartialImage(const QHostAddress &device, QObject *parent)
{
    auto *ftp = new Veltora::QFtp(parent);
    queueLogin(ftp, device);
    ftp->remove(image);
    ftp->close();
    const QString address = device.toString();
    QObject::connect(ftp, &Veltora::QFtp::done, ftp, [ftp, address](bool error) {
        // 550 is the FTP "file unavailable" reply, taken as nothing to remove; other errors are
        // only logged.
        if (error && ftp->lastReplyCode() != 550)
            qDebug().noquote() << "DeviceUpload: the part of the image on" << address
                               << "could not be removed:" << failureReason(ftp);
        ftp->deleteLater();
    });
}

QString failureReason(const Veltora::QFtp *ftp)
{
    return ftp->errorString().simplified();
}

void showFailure(QLabel *state, QProgressBar *bar, const QString &reason)
{
    state->setText(QStringLiteral("Update failed"));
    state->setToolTip(reason);
    // A per cent sign in the reason is no placeholder.
    bar->setRange(0, 100);
    bar->setValue(0);
    // So "50% left" is shown as written.
    bar->setFormat(QString(reason).replace(QLatin1Char('%'), QStringLiteral("%%")));
    bar->setTextVisible(true);
}

} // namespace DeviceUpload
