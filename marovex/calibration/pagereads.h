#pragma once

#include <QAbstractSpinBox>
#include <QSignalBlocker>
#include <QString>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

class QCheckBox;
class QDoubleSpinBox;
class QWidget;

// Reads of the calibration pages that tell a failed call from an answer, so
// that a page never shows presets that its next write would store over what
// the server holds.
namespace PageReads {

// The text an editor shows when its setting could not be read.
QString notReadText();

// A read whose answer is an object, as a map. A null answer means nothing
// is stored yet: the empty map. *read is false when the call failed or the
// answer is no object (logged).
QVariantMap readMap(const char *method, const QVariantMap &params, bool *read);

// "getConfigSetting" of one configuration, as a map; *read is false when the
// call failed (an empty object or null is an answer).
QVariantMap config(int configID, bool *read);

// The offset "d" of a sensor's linear correction (0 when absent). For a
// sensor id below 1 there is nothing to read: 0 and *read true.
double correctionOffset(int sensorID, int rawID, bool *read);

// Sets a spin box silently: the value with `enabled` when it was read;
// otherwise disabled, showing notReadText().
template<typename SpinBox, typename Value>
void showSetting(SpinBox *box, bool read, Value value, bool enabled = true)
{
    const QSignalBlocker blocker(box);
    if (!read) {
        box->setSpecialValueText(notReadText());
        box->setValue(box->minimum());
        box->setEnabled(false);
        return;
    }
    box->setSpecialValueText(QString());
    box->setValue(value);
    box->setEnabled(enabled);
}

// A check box set silently, disabled when its setting was not read.
void showSetting(QCheckBox *box, bool read, bool checked);

// A sensor's offset "d" for one raw id shown in its spin box, enabled only
// for a chosen sensor (id above 0).
void showCorrectionOffset(QDoubleSpinBox *box, int sensorID, int rawID);

// Numbers of one configuration shown in their spin boxes, each with its key.
void showConfig(int configID, std::initializer_list<std::pair<QDoubleSpinBox *, const char *>> boxes);

// Spin boxes of the pages write once, when the typing ends.
void writeWhenTypingEnds(QAbstractSpinBox *box);

// A spin box of a page, writing once when the typing ends.
QDoubleSpinBox *newDoubleSpinBox(QWidget *parent, double minimum, double maximum, double step, int decimals,
                                 const char *objectName);

// An angle in degrees turned into -180 to 180 (350 gives -10; what is not a
// finite number gives 0).
double wrapAngle(double degrees);

} // namespace PageReads
