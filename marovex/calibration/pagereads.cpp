/*
 * Reads settings and sensor corrections from the server, keeping a failed call apart from an empty
 * answer, and shows the results in editors. readMap carries the server reads here, and config and
 * correctionOffset (through readSensorCorrection) log failures. The show functions set widgets
 * with their signals blocked and disable any editor whose value was not read, so a later edit
 * cannot write presets over stored values. newDoubleSpinBox and writeWhenTypingEnds make editors
 * emit valueChanged only when typing ends.
 */
#include "pagereads.h"

#include "sensorcorrection.h"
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

QVariantMap readMap(const char *method, const QVariantMap &params, bool *read)
{
    bool answered = false;
    const QVariant result = ServerInterface::callServer(method, params, &answered);
    // An answer that carries no value counts as read: nothing is stored yet, so callers get the
    // empty map and may write.
    if (answered && !result.isValid()) {
        *read = true;
        return {};
    }
    *read = answered && result.userType() == QMetaType::QVariantMap;
    if (answered && !*read)
        qWarning().noquote() << QString::fromLatin1(method) << "answered with no object but"
                             << QString::fromLatin1(result.typeName());
    return result.toMap();
}

QVariantMap config(int configID, bool *read)
{
    const QVariantMap settings = readMap("getConfigSetting", {{QStringLiteral("configID"), configID}}, read);
    if (!*read)
        qWarning() << "configuration" << configID << "not read from the server";
    return settings;
}

double correctionOffset(int sensorID, int rawID, bool *read)
{
    double k = 1.0;
    double d = 0.0;
    *read = readSensorCorrection(sensorID, rawID, &k, &d);
    if (!*read)
        qWarning() << "correction of sensor" << sensorID << "raw id" << rawID << "not read from the server";
    return d;
}

void showSetting(QCheckBox *box, bool read, bool checked)
{
    // Blocked so that setting the state does not fire toggled and write the shown value back to
    // the server.
    const QSignalBlocker blocker(box);
    box->setChecked(read && checked);
    box->setEnabled(read);
    box->setToolTip(read ? QString() : notReadText());
}

void showCorrectionOffset(QDoubleSpinBox *box, int sensorID, int rawID)
{
    bool read = false;
    const double offset = correctionOffset(sensorID, rawID, &read);
    // For a sensor id below 1, read is true and the offset is 0, so the box shows 0 but stays
    // disabled.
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
    // Without keyboard tracking, valueChanged fires on Enter or focus loss rather than on every
    // keystroke.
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
    // Non-finite input is caught here, so wrap180 only ever gets a finite angle.
    return std::isfinite(degrees) ? WindWizardMath::wrap180(degrees) : 0.0;
}

} // namespace PageReads
