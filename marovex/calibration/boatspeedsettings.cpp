#include "boatspeedsettings.h"

#include "serverinterface.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QSignalBlocker>

namespace BoatspeedSettings {

namespace {

const QString NotRead = QStringLiteral("(not read from the server)");

} // namespace

QVariantMap readConfig(bool *ok)
{
    const QVariant result
        = ServerInterface::callServer("getConfigSetting", {{QStringLiteral("configID"), ConfigId}});
    *ok = result.isValid();
    return result.toMap();
}

void writeWhenTypingEnds(QDoubleSpinBox *editor)
{
    editor->setKeyboardTracking(false);
}

QDoubleSpinBox *makeFactorEditor(QWidget *parent, const QString &objectName)
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setObjectName(objectName);
    editor->setRange(0.1, 5.0);
    editor->setSingleStep(0.01);
    editor->setDecimals(2);
    writeWhenTypingEnds(editor);
    return editor;
}

void showValue(QDoubleSpinBox *editor, double value, bool enabled)
{
    const QSignalBlocker blocker(editor);
    editor->setSpecialValueText(QString());
    editor->setValue(value);
    editor->setEnabled(enabled);
}

void showNotRead(QDoubleSpinBox *editor)
{
    const QSignalBlocker blocker(editor);
    // The special text stands in for the minimum, so no number is shown.
    editor->setSpecialValueText(NotRead);
    editor->setValue(editor->minimum());
    editor->setEnabled(false);
}

bool showFactor(QDoubleSpinBox *editor, int sensor, const char *owner)
{
    if (sensor < 1) {
        showValue(editor, 1.0, false);
        return false;
    }
    const QVariant result = ServerInterface::callServer(
        "getSensorCorrection", {{QStringLiteral("sensorID"), sensor}, {QStringLiteral("rawID"), RawBoatspeed}});
    if (!result.isValid()) {
        qWarning().noquote() << QString::fromLatin1(owner) + QLatin1Char(':') << "factor of sensor" << sensor << "not read from the server";
        showNotRead(editor);
        return false;
    }
    double k = 1.0;
    const QVariantMap correction = result.toMap();
    for (auto it = correction.cbegin(); it != correction.cend(); ++it) {
        if (it.key().startsWith(QLatin1Char('k')))
            k = it.value().toDouble();
    }
    showValue(editor, k, true);
    return true;
}

void writeFactor(int sensor, double factor)
{
    ServerInterface::writeSensorCorrection(sensor, RawBoatspeed, factor, 0.0);
}

} // namespace BoatspeedSettings
