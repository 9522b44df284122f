#include "pindialog.h"

#include "pinproof.h"
#include "serverinterface.h"

#include <QDebug>
#include <QSettings>

namespace {
constexpr int minimumPinLength = 4;
}

PINDialog::PINDialog(QWidget *parent)
    : QDialog(parent)
{
}

QString PINDialog::proofSetting()
{
    return QStringLiteral("pin");
}

QString PINDialog::requiredPin()
{
    QString serverPin
        = ServerInterface::callServer("getService", {{QStringLiteral("name"), QStringLiteral("PIN")}})
              .toString()
              .trimmed();
    if (serverPin.size() < minimumPinLength)
        return QString();

    qDebug() << "Server requires PIN for Marovex";
    QSettings settings;
    const QString proof = settings.value(proofSetting()).toString();
    if (PinProof::verify(proof, serverPin)) {
        if (!PinProof::isCurrent(proof))
            settings.setValue(proofSetting(), PinProof::make(serverPin));
        return QString();
    }
    settings.remove(proofSetting());
    return serverPin;
}
