/*
 * Serves QR code images to QML. requestImage splits the id with textOf, refuses other ids and
 * texts over 2000 characters with an empty image, and draws the code at the requested size or 240
 * by 240.
 */
#include "qrcodeprovider.h"

#include <QDebug>
#include <QUrl>
#include <QZXing.h>

namespace {

const QLatin1String encodePrefix("encode/");
// QR codes hold at most a few kilobytes; longer texts are refused.
const int maxTextLength = 2000;

} // namespace

QrCodeProvider::QrCodeProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

bool QrCodeProvider::textOf(const QString &id, QString *text)
{
    if (!id.startsWith(encodePrefix))
        return false;
    *text = QUrl::fromPercentEncoding(id.mid(encodePrefix.size()).toUtf8());
    return true;
}

QImage QrCodeProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QString text;
    // The length limit counts characters after decoding.
    if (!textOf(id, &text) || text.size() > maxTextLength) {
        qWarning().noquote() << "QrCodeProvider: not a QR code request (image://QZXing/encode/<text>)";
        return QImage();
    }
    const QSize imageSize
        = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(240, 240);
    const QImage image = QZXing::encodeData(text, QZXing::EncoderFormat_QR_CODE, imageSize,
                                            QZXing::EncodeErrorCorrectionLevel_L);
    // The caller learns the size actually drawn.
    if (size)
        *size = image.size();
    return image;
}
