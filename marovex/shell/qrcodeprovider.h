#pragma once

#include <QQuickImageProvider>

// The QR code pictures of the QML documents: "image://QZXing/encode/<text>"
// is the QR code of the text, drawn by QZXing's encoder. The text is taken
// percent-decoded, so that a text with "#", "?", "%" or "/" in it (written as
// encodeURIComponent writes it) reaches the encoder byte for byte.
class QrCodeProvider : public QQuickImageProvider
{
public:
    QrCodeProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The text an image id stands for; false for an id that is not "encode/...".
    static bool textOf(const QString &id, QString *text);
};
