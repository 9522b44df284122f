/*
 * Shared helpers for the boatspeed factor: read configuration 5, build and fill factor editors,
 * follow a sensor's raw boat speed, and write factors. Factors are written as sensor corrections
 * of raw id 13 with offset 0. writeRunFactors then asks WindOffsetStore whether the server holds
 * each one and shows a message box that says so. Editors are filled with signals blocked, so
 * filling them does not write.
 */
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
#include <QStringList>

// The pictures live in the library's resources.
static void initBoatspeedArtwork()
{
#ifdef VELTORA_HAS_BOATSPEED_ARTWORK
    // Registered only when the build defines VELTORA_HAS_BOATSPEED_ARTWORK. Otherwise initImages
    // does nothing.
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
    // Clears text a previous showNotRead set. Otherwise a value equal to the minimum, 0.1 on a
    // factor editor, would still show "(not read from the server)".
    editor->setSpecialValueText(QString());
    editor->setValue(value);
    editor->setEnabled(enabled);
}

void showNotRead(QDoubleSpinBox *editor)
{
    const QSignalBlocker blocker(editor);
    // The special text stands in for the minimum, so no number is shown.
    editor->setSpecialValueText(NotRead);
    // The spin box shows the special text only while it holds its minimum.
    editor->setValue(editor->minimum());
    editor->setEnabled(false);
}

bool showFactor(QDoubleSpinBox *editor, int sensor, const char *owner)
{
    // A sensor id below 1 means none: the editor shows 1.0, disabled, and false is returned.
    if (sensor < 1) {
        showValue(editor, 1.0, false);
        return false;
    }
    double k = 1.0;
    double d = 0.0;
    // Only the gain k is shown. The offset d is read and not used.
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
    using WindOffsetStore::Stored;
    const QString title = QStringLiteral("Calibration Factors");
    writeFactor(portSensor, portFactor);
    writeFactor(starboardSensor, starboardFactor);
    // The writes are notifications: only the server's answer tells they were stored.
    const Stored port = WindOffsetStore::sensorCorrectionStored(portSensor, RawBoatspeed, portFactor, 0.0);
    const Stored starboard
        = WindOffsetStore::sensorCorrectionStored(starboardSensor, RawBoatspeed, starboardFactor, 0.0);
    // Both Held gives the information box. Neither NotConfirmed gives the critical box, since at
    // least one is then NotHeld. Otherwise a warning follows. For example, port Held and starboard
    // NotConfirmed list "The port factor is applied." and the starboard line about the lost link.
    if (port == Stored::Held && starboard == Stored::Held) {
        QMessageBox box(QMessageBox::Information, title, QStringLiteral("Factor for boatspeed sensor applied!"),
                        QMessageBox::Ok);
        box.exec();
        return;
    }
    if (port != Stored::NotConfirmed && starboard != Stored::NotConfirmed) {
        qWarning() << "Boatspeed factors not held by the server after writing them";
        showRunError(title, QStringLiteral("Factor NOT applied: the server does not hold the new factor."));
        return;
    }
    // The link went before the server answered: what it confirmed is told,
    // the rest is not known (it may hold it, or not).
    qWarning() << "Boatspeed factors not confirmed by the server: the link to it was lost";
    QStringList lines;
    const bool oneSensor = portSensor == starboardSensor;
    // In a one-sensor run both halves write the same sensor, so per-side lines would describe one
    // factor twice.
    if (oneSensor) {
        lines << QStringLiteral("Factor not confirmed: the link to the server was lost.");
    } else {
        const auto line = [](const char *side, Stored stored) {
            const QString name = QString::fromLatin1(side);
            switch (stored) {
            case Stored::Held:
                return QStringLiteral("The %1 factor is applied.").arg(name);
            case Stored::NotHeld:
                return QStringLiteral("The %1 factor is NOT applied: the server does not hold it.").arg(name);
            case Stored::NotConfirmed:
                // Falls through to the return after the switch, which also covers any value
                // outside the enum.
                break;
            }
            return QStringLiteral("The %1 factor is not confirmed: the link to the server was lost.").arg(name);
        };
        lines << line("port", port) << line("starboard", starboard);
    }
    lines << (oneSensor ? QStringLiteral("Check the factor once the link is back.")
                        : QStringLiteral("Check the factors once the link is back."));
    QMessageBox box(QMessageBox::Warning, title, lines.join(QLatin1Char('\n')), QMessageBox::Ok);
    box.exec();
}

void showRunError(const QString &title, const QString &text)
{
    // Without a parent, exec() blocks until the user dismisses the box.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Cancel);
    box.exec();
}

} // namespace BoatspeedSettings
