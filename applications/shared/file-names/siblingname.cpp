#include "siblingname.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

int fileNameLength(const QString &name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    return QFile::encodeName(name).size();
#endif
}

QString siblingName(const QString &path, const QString &prefix, const QString &ending, int reserve)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    // The folder as given: a relative path stays relative, "a" gives "a" + ending.
    const QString folder = path.left(path.size() - fileName.size());
    const int room = maxFileNameLength - reserve;
    const QString whole = prefix + fileName + ending;
    if (fileNameLength(whole) <= room)
        return folder + whole;

    const QString mark = QLatin1Char('~')
                         + QString::fromLatin1(
                             QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    QString kept = fileName;
    while (!kept.isEmpty() && fileNameLength(prefix + kept + mark + ending) > room) {
        kept.chop(1);
        // A character outside the basic plane is two units: never half of one.
        if (!kept.isEmpty() && kept.at(kept.size() - 1).isHighSurrogate())
            kept.chop(1);
    }
    return folder + prefix + kept + mark + ending;
}
