#include "boatspeedsettings.h"

#include "rawdataclient.h"
#include "rawdatareader.h"
#include "pagereads.h"
#include "sensorcorrection.h"
#include "serverinterface.h"
#include "windoffsetstore.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QSignalBlocker>

// The pictures live in the library's resources.
static void initBoatspeedArtwork()
{
#ifdef VELTORA_HAS_BOATSPEED_ARTWORK
    Q_INIT_RESOURCE(boatspeed_artwork);
#endif
}

namespace BoatspeedSettings {

namespace {

const QString NotRead = QStringLiteral("(not read from the server)");

} // namespace

QVariantMap readConfig(bool *ok)
{
    return PageReads::config(ConfigId, ok);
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
    double k = 1.0;
    double d = 0.0;
    if (!readSensorCorrection(sensor, RawBoatspeed, &k, &d)) {
        qWarning().noquote() << QString::fromLatin1(owner) + QLatin1Char(':') << "factor of sensor" << sensor << "not read from the server";
        showNotRead(editor);
        return false;
    }
    showValue(editor, k, true);
    return true;
}

rawDataReader *followBoatspeed(rawDataClient *client, int sensor)
{
    auto *reader = new rawDataReader(client);
    reader->setSource(sensor, RawBoatspeed);
    return reader;
}

void initImages()
{
    initBoatspeedArtwork();
}

void writeFactor(int sensor, double factor)
{
    ServerInterface::writeSensorCorrection(sensor, RawBoatspeed, factor, 0.0);
}

void writeRunFactors(int portSensor, double portFactor, int starboardSensor, double starboardFactor)
{
    writeFactor(portSensor, portFactor);
    writeFactor(starboardSensor, starboardFactor);
    // The writes are notifications: only the server's answer tells they were stored.
    if (WindOffsetStore::sensorCorrectionHeld(portSensor, RawBoatspeed, portFactor, 0.0)
        && WindOffsetStore::sensorCorrectionHeld(starboardSensor, RawBoatspeed, starboardFactor, 0.0)) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Calibration Factors"),
                        QStringLiteral("Factor for boatspeed sensor applied!"), QMessageBox::Ok);
        box.exec();
        return;
    }
    qWarning() << "Boatspeed factors not held by the server after writing them";
    showRunError(QStringLiteral("Calibration Factors"),
                 QStringLiteral("Factor NOT applied: the server does not hold the new factor."));
}

void showRunError(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Cancel);
    box.exec();
}

} // namespace BoatspeedSettings
