#include "localfiles.h"

#include "ftpclient.h"

#include <QFile>
#include <QFileInfo>

bool LocalFiles::exists(const QString &name) const
{
    return QFileInfo::exists(FtpClient::localPath(name));
}

bool LocalFiles::isGzip(const QString &name) const
{
    QFile file(FtpClient::localPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == QByteArray("\x1f\x8b", 2);
}
