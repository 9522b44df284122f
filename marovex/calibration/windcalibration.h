#pragma once

#include "livelines.h"
#include "valuerequest.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class SensorConfigComboBox2;
class rawDataClient;
class rawDataReader;
class smallDataClient;

// The page "wind": the wind sensors, the mast-head unit's mounting offset and
// speed factor, the mast rotation offset (each a linear sensor correction on
// the server), the mast height and the switches of the wind processing
// (configuration 2), the buttons to the true wind correction tables and the
// offset wizard, twelve live wind values and the raw mast-head readings.
// Opening the page writes nothing; every edit writes one key or one whole
// correction. An editor whose stored value could not be read stays disabled,
// so that no default is ever written over the server's value.
class WindCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit WindCalibration(QWidget *parent);

    SensorConfigComboBox2 *angleSensor() const { return m_angleSensor; }
    SensorConfigComboBox2 *speedSensor() const { return m_speedSensor; }
    SensorConfigComboBox2 *deckSensor() const { return m_deckSensor; }
    SensorConfigComboBox2 *mastSensor() const { return m_mastSensor; }
    QDoubleSpinBox *mountingOffset() const { return m_mountingOffset; }
    QDoubleSpinBox *speedFactor() const { return m_speedFactor; }
    QDoubleSpinBox *mastOffset() const { return m_mastOffset; }
    QDoubleSpinBox *mastHeight() const { return m_mastHeight; }
    // By configuration key.
    QCheckBox *switchBox(const QString &key) const { return m_switches.value(key); }
    QPushButton *autoOffsetButton() const { return m_autoOffset; }
    QPushButton *twaButton() const { return m_twaButton; }
    QPushButton *twsButton() const { return m_twsButton; }
    QLabel *rawAngleText() const { return m_rawAngle; }
    QLabel *rawSpeedText() const { return m_rawSpeed; }
    QLabel *valueLabel(int dataId) const { return m_live->label(dataId); }
    smallDataClient *channel() const { return m_live->client(); }
    // What could not be read from the server (empty when all was read).
    QLabel *note() const { return m_note; }

    // An angle in degrees brought into -180..180 (270 gives -90).
    static double wrapAngle(double degrees);

private slots:
    void readData(Response res);
    void refreshOffsets();
    void updateMHUOffset(double value);
    void updateMWSFactor(double value);
    void updateMastRotation(double value);
    void updateMastHeight(double value);
    void refreshMastRotation();
    void TWACalibration();
    void TWSCalibration();
    void MWAAutoOffset();
    void newValueReceivedAWA(double val);
    void newValueReceivedAWS(double val);
    void toggleSetting(const char *name, bool enabled);

private:
    QDoubleSpinBox *spinBox(double minimum, double maximum, double step, int decimals);
    // Shows the stored correction (or the presets) in the spin box, silently;
    // false when the server did not answer.
    bool showCorrection(QDoubleSpinBox *box, int sensor, int rawID, char part);
    void updateNote();

    QGridLayout *m_grid;
    rawDataClient *m_rawClient;
    rawDataReader *m_angleReader = nullptr;
    rawDataReader *m_speedReader = nullptr;
    LiveLines *m_live = nullptr;
    SensorConfigComboBox2 *m_angleSensor = nullptr;
    SensorConfigComboBox2 *m_speedSensor = nullptr;
    SensorConfigComboBox2 *m_deckSensor = nullptr;
    SensorConfigComboBox2 *m_mastSensor = nullptr;
    QDoubleSpinBox *m_mountingOffset = nullptr;
    QDoubleSpinBox *m_speedFactor = nullptr;
    QDoubleSpinBox *m_mastOffset = nullptr;
    QDoubleSpinBox *m_mastHeight = nullptr;
    QPushButton *m_autoOffset = nullptr;
    QPushButton *m_twaButton = nullptr;
    QPushButton *m_twsButton = nullptr;
    QLabel *m_rawAngle = nullptr;
    QLabel *m_rawSpeed = nullptr;
    QLabel *m_note = nullptr;
    QHash<QString, QCheckBox *> m_switches;
    // What the server answered; an editor without it is never written.
    bool m_settingsRead = false;
    bool m_offsetRead = false;
    bool m_factorRead = false;
    bool m_mastRead = false;
};
