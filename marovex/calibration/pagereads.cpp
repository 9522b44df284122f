#include "pagereads.h"

#include "serverinterface.h"

#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>

#include <cmath>

namespace PageReads {

QString notReadText()
{
    return QStringLiteral("not read from the server");
}

QVariantMap config(int configID, bool *read)
{
    const QVariant result
        = ServerInterface::callServer("getConfigSetting", {{QStringLiteral("configID"), configID}});
    *read = result.isValid();
    if (!*read)
        qWarning() << "configuration" << configID << "not read from the server";
    return result.toMap();
}

double correctionOffset(int sensorID, int rawID, bool *read)
{
    *read = true;
    if (sensorID < 1)
        return 0.0;
    const QVariant result = ServerInterface::callServer(
        "getSensorCorrection", {{QStringLiteral("sensorID"), sensorID}, {QStringLiteral("rawID"), rawID}});
    *read = result.isValid();
    if (!*read) {
        qWarning() << "correction of sensor" << sensorID << "raw id" << rawID << "not read from the server";
        return 0.0;
    }
    const QVariantMap correction = result.toMap();
    for (auto it = correction.cbegin(); it != correction.cend(); ++it) {
        if (it.key().startsWith(QLatin1Char('d')))
            return it.value().toDouble();
    }
    return 0.0;
}

void showSetting(QCheckBox *box, bool read, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(read && checked);
    box->setEnabled(read);
    box->setToolTip(read ? QString() : notReadText());
}

void writeWhenTypingEnds(QAbstractSpinBox *box)
{
    box->setKeyboardTracking(false);
}

QDoubleSpinBox *newDoubleSpinBox(QWidget *parent, double minimum, double maximum, double step, int decimals,
                                 const char *objectName)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setObjectName(QString::fromLatin1(objectName));
    writeWhenTypingEnds(box);
    return box;
}

double wrapAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped > 180.0)
        wrapped -= 360.0;
    else if (wrapped < -180.0)
        wrapped += 360.0;
    return wrapped;
}

} // namespace PageReads
