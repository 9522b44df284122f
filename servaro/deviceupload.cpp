#include "deviceupload.h"

#include "qftp.h"
#include "serverports.h"
#include "updatesettings.h"

#include <QDebug>

namespace DeviceUpload {

namespace {

const QString user = QStringLiteral("ftp");
const QString folder = QStringLiteral("update");
const QString image = QStringLiteral("image");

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

void removePartialImage(const QHostAddress &device, QObject *parent)
{
    auto *ftp = new Veltora::QFtp(parent);
    queueLogin(ftp, device);
    ftp->remove(image);
    ftp->close();
    const QString address = device.toString();
    QObject::connect(ftp, &Veltora::QFtp::done, ftp, [ftp, address](bool error) {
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

} // namespace DeviceUpload
