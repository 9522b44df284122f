#include "pagereads.h"

#include "serverinterface.h"
#include "windwizardmath.h"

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

void showCorrectionOffset(QDoubleSpinBox *box, int sensorID, int rawID)
{
    bool read = false;
    const double offset = correctionOffset(sensorID, rawID, &read);
    showSetting(box, read, offset, sensorID > 0);
}

void showConfig(int configID, std::initializer_list<std::pair<QDoubleSpinBox *, const char *>> boxes)
{
    bool read = false;
    const QVariantMap settings = config(configID, &read);
    for (const auto &box : boxes)
        showSetting(box.first, read, settings.value(QString::fromLatin1(box.second)).toDouble());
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
    return std::isfinite(degrees) ? WindWizardMath::wrap180(degrees) : 0.0;
}

} // namespace PageReads
