/*
 * Builds the wind calibration page. Four sensor choosers feed linear sensor corrections on the
 * server: the mounting offset and mast rotation offset as d with k = 1, and the speed factor as k
 * with d = 0. Configuration 2 holds the mast height and the switches. Each editor is loaded before
 * its change signal is connected, or with signals blocked, and each write checks the matching
 * "read" flag, so loading never writes back. LiveLines polls twelve values, and two rawDataReaders
 * on one rawDataClient show the raw mast-head readings with the current offset or factor applied.
 */
#include "windcalibration.h"

#include "globalstate.h"
#include "menumanager.h"
#include "mhuoffsetwizard.h"
#include "pagereads.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "sensorconfigcombobox2.h"
#include "sensorcorrection.h"
#include "serverinterface.h"
#include "smalldataclient.h"
#include "unit.h"
#include "valueconfig.h"

#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>

#include <cmath>

namespace {

// Poll interval handed to LiveLines for the live values.
const int PollMs = 200;
// The configuration of the mast-head sensor choosers, and also the one whose settings are read
// here and written by updateMastHeight and toggleSetting.
const int ConfigId = 2;
// Raw ids used both to read and to write the corrections and to point the raw readers.
const int AngleRaw = 31;
const int SpeedRaw = 29;
const int MastRaw = 24;
// Mapped with ValueConfig::configId to find the configuration of the mast rotation sensor chooser.
const int MastAngleValue = 141;
const int Knots = 12;
const QString LabelStyle = QStringLiteral("QWidget {font:14px bold}");

// key is the configuration setting written on toggle, gridRow is its layout row, and feature is
// checked with supportsFeature to decide whether the box is hidden.
struct Switch
{
    const char *key;
    const char *text;
    int gridRow;
    const char *feature;
};

// The two 3D switches sit in rows 13 and 14, the same rows as the TWA and TWS table buttons in
// columns 2–3.
const Switch Switches[] = {
    {"twa_calibration", "Enable TWA Correction", 13, "3d-wind-correction"},
    {"tws_calibration", "Enable TWS Correction", 14, "3d-wind-correction"},
    {"heel_correction", "Enable Heel Correction", 10, ""},
    {"twd_filter", "Enable TWD Filtering", 11, ""},
    {"twd_cog", "Overwrite True wind with Ground wind", 12, ""},
    {"motion_correction", "Enable Rate Gyro based Motion Correction", 9, "motion-compensation"},
};

// Plain-text, word-wrapped label styled like the live values, used for the raw readings and the
// note.
QLabel *textLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(LabelStyle);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The live values in the order they are requested, and their grid rows.
const QVector<LiveLines::Line> LiveValues = {
    {113, 3, "Calculated Wind Angle Apparent (AWA)", 1},
    {114, 3, "Wind Angle True (TWA)", 1},
    {111, 12, "Calculated  Wind Speed Apparent (AWS)", 2},
    {112, 12, "Wind Speed True (TWS)", 2},
    {141, 3, "Mast Angle", 1},
    {160, 3, "3D TWA Correction (Upwash)", 1, 0},
    {161, 12, "3D TWS Correction (Acceleration)", 2, 0},
    {143, 12, "AWS Deck", 2, 0},
    {144, 12, "TWS Deck", 2, 0},
    {145, 3, "AWA Deck", 1, 0},
    {146, 3, "TWA Deck", 1, 0},
    {175, 3, "Gradient", 2, 0},
};
// Entry i is the grid row of LiveValues[i], e.g. TWA (114) goes to row 4 and AWS (111) to row 3;
// rows 7 and below span three columns.
const int LiveRows[] = {2, 4, 3, 5, 6, 7, 8, 12, 10, 11, 9, 13};

} // namespace

WindCalibration::WindCalibration(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_rawClient(new rawDataClient(this))
{
    // Fixed texts of column 0 and the unit labels.
    auto *angleCaption = new QLabel(QStringLiteral("Wind Mast Head Angle Sensor"), this);
    auto *speedCaption = new QLabel(QStringLiteral("Wind Mast Head Speed Sensor"), this);
    auto *deckCaption = new QLabel(QStringLiteral("Deck Wind Sensor"), this);
    auto *mastCaption = new QLabel(QStringLiteral("Mast Rotation Sensor"), this);
    auto *mastOffsetCaption = new QLabel(QStringLiteral("Mast Rotation Sensor Offset"), this);
    auto *offsetCaption = new QLabel(QStringLiteral("Wind Sensor Mounting Offset"), this);
    auto *factorCaption = new QLabel(QStringLiteral("Wind Sensor Speed Factor"), this);
    auto *heightCaption = new QLabel(QStringLiteral("Mast Height above Waterline"), this);
    auto *mastOffsetUnit = new QLabel(QStringLiteral("°"), this);
    auto *offsetUnit = new QLabel(QStringLiteral("°"), this);
    auto *heightUnit = new QLabel(QStringLiteral("m"), this);
    m_rawAngle = textLabel(this);
    m_rawSpeed = textLabel(this);
    m_live = new LiveLines(this, LiveValues, PollMs);
    for (const LiveLines::Line &line : LiveValues) {
        QLabel *label = m_live->label(line.dataId);
        label->setStyleSheet(LabelStyle);
        label->setWordWrap(true);
    }
    m_note = textLabel(this);
    m_note->hide();

    m_angleSensor = new SensorConfigComboBox2(ConfigId, QStringLiteral("sensor_angle"), this);
    m_speedSensor = new SensorConfigComboBox2(ConfigId, QStringLiteral("sensor_speed"), this);
    m_deckSensor = new SensorConfigComboBox2(9, QStringLiteral("sensor"), this);
    m_mastSensor = new SensorConfigComboBox2(ValueConfig::configId(MastAngleValue), QStringLiteral("sensor"), this);

    m_mountingOffset = spinBox(-180.0, 180.0, 0.1, 1);
    m_speedFactor = spinBox(0.1, 5.0, 0.01, 2);
    m_mastOffset = spinBox(-180.0, 180.0, 0.1, 1);
    m_mastHeight = spinBox(0.0, 100.0, 0.5, 1);

    m_autoOffset = new QPushButton(QStringLiteral("Auto Offset"), this);
    m_twaButton = new QPushButton(QStringLiteral("3D TWA Correction"), this);
    m_twsButton = new QPushButton(QStringLiteral("3D TWS Correction"), this);
    connect(m_autoOffset, &QPushButton::clicked, this, &WindCalibration::MWAAutoOffset);
    connect(m_twaButton, &QPushButton::clicked, this, &WindCalibration::TWACalibration);
    connect(m_twsButton, &QPushButton::clicked, this, &WindCalibration::TWSCalibration);

    // Both readers share the one raw client; refreshOffsets points each at its sensor and raw id.
    m_angleReader = new rawDataReader(m_rawClient);
    m_speedReader = new rawDataReader(m_rawClient);
    connect(m_angleReader, qOverload<double>(&rawDataReader::newValue), this,
            &WindCalibration::newValueReceivedAWA);
    connect(m_speedReader, qOverload<double>(&rawDataReader::newValue), this,
            &WindCalibration::newValueReceivedAWS);

    // A failed read leaves the settings' editors disabled: their defaults
    // (no switch, mast height 0) are not the boat's.
    const QVariantMap settings = PageReads::config(ConfigId, &m_settingsRead);
    // Set before the valueChanged connection further down, so loading the height writes nothing.
    m_mastHeight->setValue(settings.value(QStringLiteral("mast_height")).toDouble());
    m_mastHeight->setEnabled(m_settingsRead);

    for (const Switch &entry : Switches) {
        auto *box = new QCheckBox(QString::fromLatin1(entry.text), this);
        box->setChecked(settings.value(QString::fromLatin1(entry.key)).toBool());
        box->setEnabled(m_settingsRead);
        const char *key = entry.key;
        // The captured key points into the static Switches table, so it outlives the connection.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { toggleSetting(key, on); });
        m_switches.insert(QString::fromLatin1(entry.key), box);
    }

    connect(m_speedSensor, &SensorConfigComboBox2::sensorChanged, this, &WindCalibration::refreshOffsets);
    connect(m_angleSensor, &SensorConfigComboBox2::sensorChanged, this, &WindCalibration::refreshOffsets);
    connect(m_deckSensor, &SensorConfigComboBox2::sensorChanged, this, &WindCalibration::refreshOffsets);
    connect(m_mastSensor, &SensorConfigComboBox2::sensorChanged, this, &WindCalibration::refreshMastRotation);
    // Initial load of the three correction editors; showCorrection blocks their signals, so this
    // does not reach the update slots.
    refreshOffsets();
    refreshMastRotation();

    connect(m_mountingOffset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &WindCalibration::updateMHUOffset);
    connect(m_speedFactor, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &WindCalibration::updateMWSFactor);
    connect(m_mastOffset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &WindCalibration::updateMastRotation);
    connect(m_mastHeight, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &WindCalibration::updateMastHeight);
    connect(m_live->client(), &smallDataClient::ServerValue, this, &WindCalibration::readData);

    m_grid->setContentsMargins(20, 20, 20, 20);
    m_grid->setColumnMinimumWidth(1, 140);
    m_grid->setColumnMinimumWidth(2, 10);
    m_grid->addWidget(angleCaption, 0, 0);
    m_grid->addWidget(m_angleSensor, 0, 1, 1, 3);
    m_grid->addWidget(m_rawAngle, 0, 5);
    m_grid->addWidget(speedCaption, 1, 0);
    m_grid->addWidget(m_speedSensor, 1, 1, 1, 3);
    m_grid->addWidget(m_rawSpeed, 1, 5);
    m_grid->addWidget(deckCaption, 2, 0);
    m_grid->addWidget(m_deckSensor, 2, 1, 1, 3);
    m_grid->addWidget(mastCaption, 3, 0);
    m_grid->addWidget(m_mastSensor, 3, 1, 1, 3);
    m_grid->addWidget(mastOffsetCaption, 4, 0);
    m_grid->addWidget(m_mastOffset, 4, 1);
    m_grid->addWidget(mastOffsetUnit, 4, 2);
    m_grid->addWidget(offsetCaption, 5, 0);
    m_grid->addWidget(m_mountingOffset, 5, 1);
    m_grid->addWidget(offsetUnit, 5, 2);
    m_grid->addWidget(m_autoOffset, 5, 3);
    m_grid->addWidget(factorCaption, 6, 0);
    m_grid->addWidget(m_speedFactor, 6, 1);
    m_grid->addWidget(heightCaption, 7, 0);
    m_grid->addWidget(m_mastHeight, 7, 1);
    m_grid->addWidget(heightUnit, 7, 2);
    m_grid->addWidget(m_note, 8, 0, 1, 4);
    for (const Switch &entry : Switches)
        m_grid->addWidget(m_switches.value(QString::fromLatin1(entry.key)), entry.gridRow, 0, 1, 2);
    m_grid->addWidget(m_twaButton, 13, 2, 1, 2);
    m_grid->addWidget(m_twsButton, 14, 2, 1, 2);
    for (int i = 0; i < LiveValues.size(); ++i)
        m_grid->addWidget(m_live->label(LiveValues.at(i).dataId), LiveRows[i], 5, 1, LiveRows[i] >= 7 ? 3 : 1);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 15, 0, 1, 8);

    GlobalState *state = GlobalState::instance();
    // Without motion compensation the mast height row is hidden but still loaded.
    if (!state->supportsFeature(QStringLiteral("motion-compensation"))) {
        for (QWidget *widget : {static_cast<QWidget *>(heightCaption), static_cast<QWidget *>(m_mastHeight),
                                static_cast<QWidget *>(heightUnit)})
            widget->hide();
    }
    if (!state->supportsFeature(QStringLiteral("3d-wind-correction"))) {
        m_twaButton->hide();
        m_twsButton->hide();
    }
    // A switch is hidden when its feature is not supported; its state is still loaded from the
    // settings.
    for (const Switch &entry : Switches) {
        if (!state->supportsFeature(QString::fromLatin1(entry.feature)))
            m_switches.value(QString::fromLatin1(entry.key))->hide();
    }
    // Runs last, after all four read flags have been set.
    updateNote();
}

// Non-finite and in-range values, including ±180, are returned unchanged. E.g. 190 gives fmod(370,
// 360) = 10 → −170, and −190 gives fmod(−10, 360) = −10, +360 = 350 → 170.
double WindCalibration::wrapAngle(double degrees)
{
    if (!std::isfinite(degrees) || (degrees >= -180.0 && degrees <= 180.0))
        return degrees;
    double wrapped = std::fmod(degrees + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

QDoubleSpinBox *WindCalibration::spinBox(double minimum, double maximum, double step, int decimals)
{
    auto *box = new QDoubleSpinBox(this);
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    // A typed value is one write when the typing ends; a step is one write.
    box->setKeyboardTracking(false);
    return box;
}

bool WindCalibration::showCorrection(QDoubleSpinBox *box, int sensor, int rawID, char part)
{
    // Neutral factor and offset before the read.
    double k = 1.0;
    double d = 0.0;
    const bool read = readSensorCorrection(sensor, rawID, &k, &d);
    if (!read)
        qWarning() << "WindCalibration: correction of sensor" << sensor << "raw id" << rawID << "not read";
    // Blocked so that showing the stored value does not fire valueChanged and write it straight
    // back.
    const QSignalBlocker blocker(box);
    box->setValue(part == 'k' ? k : wrapAngle(d));
    // Editable only with a sensor chosen and the correction read; the result is returned even when
    // no sensor is chosen.
    box->setEnabled(sensor > 0 && read);
    return read;
}

// Lists every failed read, e.g. "Not read from the server (not editable): wind settings, speed
// factor"; the note is hidden when all four were read.
void WindCalibration::updateNote()
{
    QStringList missing;
    if (!m_settingsRead)
        missing << QStringLiteral("wind settings");
    if (!m_offsetRead)
        missing << QStringLiteral("mounting offset");
    if (!m_factorRead)
        missing << QStringLiteral("speed factor");
    if (!m_mastRead)
        missing << QStringLiteral("mast rotation offset");
    m_note->setText(missing.isEmpty() ? QString()
                                      : QStringLiteral("Not read from the server (not editable): ")
                                            + missing.join(QStringLiteral(", ")));
    m_note->setVisible(!missing.isEmpty());
}

void WindCalibration::readData(Response res)
{
    m_live->show(res);
}

// Called at startup and after any of the three mast-head and deck choosers changes: it re-reads
// both corrections, points the raw readers at the new sensors and clears the stale raw texts.
void WindCalibration::refreshOffsets()
{
    const int angleSensor = m_angleSensor->sensorId();
    const int speedSensor = m_speedSensor->sensorId();
    m_offsetRead = showCorrection(m_mountingOffset, angleSensor, AngleRaw, 'd');
    m_factorRead = showCorrection(m_speedFactor, speedSensor, SpeedRaw, 'k');
    // The offset wizard needs a chosen angle sensor.
    m_autoOffset->setEnabled(angleSensor > 0);
    m_angleReader->setSource(angleSensor, AngleRaw);
    m_speedReader->setSource(speedSensor, SpeedRaw);
    m_rawAngle->clear();
    m_rawSpeed->clear();
    updateNote();
}

void WindCalibration::refreshMastRotation()
{
    m_mastRead = showCorrection(m_mastOffset, m_mastSensor->sensorId(), MastRaw, 'd');
    updateNote();
}

void WindCalibration::updateMHUOffset(double value)
{
    // Writes the whole correction with factor 1 and the new offset; nothing is written if the
    // correction was never read.
    if (m_offsetRead)
        ServerInterface::writeSensorCorrection(m_angleSensor->sensorId(), AngleRaw, 1.0, value);
}

void WindCalibration::updateMWSFactor(double value)
{
    // Writes the whole correction with the new factor and offset 0.
    if (m_factorRead)
        ServerInterface::writeSensorCorrection(m_speedSensor->sensorId(), SpeedRaw, value, 0.0);
}

void WindCalibration::updateMastRotation(double value)
{
    // Same scheme as the mounting offset: factor 1, with the edited value as the offset.
    if (m_mastRead)
        ServerInterface::writeSensorCorrection(m_mastSensor->sensorId(), MastRaw, 1.0, value);
}

void WindCalibration::updateMastHeight(double value)
{
    if (m_settingsRead)
        ServerInterface::writeConfigSetting(ConfigId, "mast_height", value);
}

void WindCalibration::TWACalibration()
{
    // Pages of the advanced table are pushed when the advanced-wind-correction feature is
    // supported, otherwise the basic ones.
    MenuManager::instance()->pushPage(GlobalState::instance()->supportsFeature(QStringLiteral("advanced-wind-correction"))
                                          ? QStringLiteral("calibration/TWA3DTableAdv.qml")
                                          : QStringLiteral("calibration/TWA3DTable.qml"));
}

void WindCalibration::TWSCalibration()
{
    MenuManager::instance()->pushPage(GlobalState::instance()->supportsFeature(QStringLiteral("advanced-wind-correction"))
                                          ? QStringLiteral("calibration/TWS3DTableAdv.qml")
                                          : QStringLiteral("calibration/TWS3DTable.qml"));
}

void WindCalibration::MWAAutoOffset()
{
    // Pushing the wizard replaces (and deletes) this page; going back makes
    // the page anew, which reads the stored offset.
    auto *wizard = new MHUOffsetWizard(m_angleSensor->sensorId(), MenuManager::instance()->pageStack());
    MenuManager::instance()->pushPage(wizard, QString());
}

void WindCalibration::newValueReceivedAWA(double val)
{
    // Shows the raw angle plus the offset currently in the editor, wrapped: raw 350 with offset 15
    // gives 365 → 5°.
    const double corrected = wrapAngle(val + m_mountingOffset->value());
    m_rawAngle->setText(QStringLiteral("Raw AWA: ") + QString::number(val, 'f', 1)
                        + QStringLiteral("° \nwith correction offset: ") + QString::number(corrected, 'f', 1)
                        + QStringLiteral("°"));
}

void WindCalibration::newValueReceivedAWS(double val)
{
    // Converted to unit code 12 before display; the corrected line multiplies by the factor
    // currently in the editor, e.g. 10.00 × 1.05 = 10.50 kn.
    const double knots = convertUnit(val, std::uint8_t(Knots));
    m_rawSpeed->setText(QStringLiteral("Raw AWS: ") + QString::number(knots, 'f', 2)
                        + QStringLiteral("kn \nwith correction factor: ")
                        + QString::number(knots * m_speedFactor->value(), 'f', 2) + QStringLiteral("kn"));
}

void WindCalibration::toggleSetting(const char *name, bool enabled)
{
    // Writes the key only when the settings were read; a box the user could toggle anyway leaves
    // the server unchanged.
    if (m_settingsRead)
        ServerInterface::writeConfigSetting(ConfigId, name, enabled);
}
