/*
 * Checks by reading back whether the server holds calibration values written to it, and tells the
 * user the outcome. Sensor corrections are compared on both k and d. Table points are found by x
 * and y and then judged on z. Both comparisons go through numberNear, which accepts only non-text
 * numbers within 1e-6 of the expected value. storeCorrectionPoint writes a point, reads it back
 * and passes the result to report, which shows it in a modal box.
 */
#include "windoffsetstore.h"

#include "serverinterface.h"
#include "windwizardmath.h"

#include <QDebug>
#include <QMessageBox>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace {

constexpr double Tolerance = 1e-6;

// A text that parses as a number is refused, so "1.5" sent back as a string does not count as
// held. A missing key gives an invalid variant whose conversion fails, so it is refused too.
bool numberNear(const QVariant &value, double expected)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && value.userType() != QMetaType::QString && std::isfinite(v)
        && std::fabs(v - expected) <= Tolerance;
}

} // namespace

namespace WindOffsetStore {

Stored sensorCorrectionStored(int sensorId, int rawId, double k, double d)
{
    // Sensor ids below 1 are answered NotHeld without asking the server.
    if (sensorId < 1)
        return Stored::NotHeld;
    bool answered = false;
    const QVariantMap correction = ServerInterface::callServer("getSensorCorrection",
                                                               {{QStringLiteral("sensorID"), sensorId},
                                                                {QStringLiteral("rawID"), rawId}},
                                                               &answered)
                                       .toMap();
    // Without an answer there is nothing to compare, so the result is NotConfirmed rather than
    // NotHeld.
    if (!answered)
        return Stored::NotConfirmed;
    return numberNear(correction.value(QStringLiteral("k")), k) && numberNear(correction.value(QStringLiteral("d")), d)
        ? Stored::Held
        : Stored::NotHeld;
}

bool sensorCorrectionHeld(int sensorId, int rawId, double k, double d)
{
    return sensorCorrectionStored(sensorId, rawId, k, d) == Stored::Held;
}

bool correctionPointHeld(const char *type, double x, double y, double z)
{
    const QVariantList points
        = ServerInterface::callServer("getCorrectionPoints",
                                      {{QStringLiteral("type"), QString::fromLatin1(type)}})
              .toList();
    // Only the first point whose x and y match decides the result; any later entry at the same
    // place is not looked at.
    for (const QVariant &entry : points) {
        const QVariantMap point = entry.toMap();
        if (numberNear(point.value(QStringLiteral("x")), x)
            && numberNear(point.value(QStringLiteral("y")), y))
            return numberNear(point.value(QStringLiteral("z")), z);
    }
    return false;
}

void storeCorrectionPoint(const char *type, const QVariant &x, const QVariant &y, double z)
{
    ServerInterface::callServer("writeCorrectionPoint",
                                {{QStringLiteral("type"), QString::fromLatin1(type)},
                                 {QStringLiteral("table"), QStringLiteral("default")},
                                 {QStringLiteral("x"), x},
                                 {QStringLiteral("y"), y},
                                 {QStringLiteral("z"), z}});
    // The read-back compares plain numbers, so x and y are converted here even though they were
    // sent as the variants hold them.
    report(correctionPointHeld(type, x.toDouble(), y.toDouble(), z),
           QStringLiteral("Offset written to calibration table!"));
}

void report(bool held, const QString &storedText)
{
    const QString title = QStringLiteral("Calibration Offset");
    if (held) {
        QMessageBox box(QMessageBox::Information, title, storedText, QMessageBox::Ok);
        box.exec();
        return;
    }
    qWarning().noquote() << "Calibration offset not confirmed by the server";
    QMessageBox box(QMessageBox::Critical, title, WindWizardMath::notStoredText(), QMessageBox::Cancel);
    box.exec();
}

} // namespace WindOffsetStore
