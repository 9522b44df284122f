/*
 * Turns the picture element's settings into face properties: the stretch flag, and the first
 * non-empty picture entry resolved against the server's address into an image URL.
 */
#include "picture.h"

#include "mediaentries.h"
#include "smalldataclient.h"

#include <QDebug>

Picture::Picture(QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/Picture/Picture.qml"), parent)
{
}

void Picture::configure(const ElementConfig &config, double textSizeFactor)
{
    Q_UNUSED(textSizeFactor)
    if (config == m_config)
        return;
    m_config = config;
    setFaceProperty("stretch", config.value(QStringLiteral("Stretch")).toBool());

    const QStringList entries = config.value(QStringLiteral("Picture")).toStringList();
    for (const QString &entry : entries) {
        if (entry.isEmpty())
            continue;
        // Only the first entry counts; one that is refused changes nothing.
        const QUrl url = resolvePictureEntry(entry, smallDataClient::serverAddress());
        if (url.isEmpty())
            return;
        // FullyEncoded keeps a percent-encoded file name encoded in the string the face reads.
        setFaceProperty("imageSource", url.toString(QUrl::FullyEncoded));
        qDebug() << "imageSource" << url;
        return;
    }
}
