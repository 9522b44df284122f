/*
 * Builds the heading page from configuration 10. It has the heading sensor, a manual variation
 * used as a fallback, a switch to use COG as heading, a button opening the compass point table,
 * and five live values polled every 200 ms. refreshOffsets rereads the stored configuration
 * whenever the sensor changes or use_cog is toggled. It then sets the editors, the East/West
 * label, whether the sensor box is enabled and whether the correction button is visible. Variation
 * edits are written at once; the East/West text follows them.
 */
#include "headingcalibration.h"

#include "pagereads.h"
#include "pointtablepage.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "smalldataclient.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>

namespace {

const int HeadingConfig = 10;
// This is passed as "rawID" to the compass point table page.
const int DeviationRawId = 17;
const int PollMs = 200;
const int Degrees = 3;

// The live lines, in the order they are requested, from grid row 14 on.
const QVector<LiveLines::Line> liveValues = {
    {101, Degrees, "Heading - True", 1},
    {197, Degrees, "Heading - Magnetic", 1},
    {142, Degrees, "Magnetic Variation", 2},
    {105, Degrees, "Course over Ground (COG)", 1},
    {1334, Degrees, "Course over Ground - Magnetic", 1},
};
// The five live lines take rows 14 to 18.
const int FirstLiveRow = 14;

const char *helpText
    = "Follow the compass sensor manufacturer instructions to perform compass swing calibration. Usually this is "
      "done by going circles immediately after power up or by pressing the respective buttons on the compass "
      "sensor. Compass swing calibration is absolutely necessary to get reliable heading readings! Magnetic "
      "variation is received from any GPS sensor. In case of no variation data received from GPS, the manual "
      "variation is used for all calculations. ";

} // namespace

HeadingCalibration::HeadingCalibration(QWidget *parent)
    : QWidget(parent)
{
    auto *sensorLabel = new QLabel(QStringLiteral("Heading Sensor"), this);
    auto *variationLabel = new QLabel(QStringLiteral("Manual Variation (fallback for no GPS)"), this);
    m_variation = new QDoubleSpinBox(this);
    // The range is ±180 at 0.1 resolution, the same bounds and rounding refreshOffsets applies to
    // the stored value.
    m_variation->setRange(-180.0, 180.0);
    m_variation->setSingleStep(0.1);
    m_variation->setDecimals(1);
    // Written once when typing ends, not on every keystroke.
    m_variation->setKeyboardTracking(false);
    // Holds only "East", "West" or nothing, set by showEastWest and refreshOffsets.
    m_eastWest = new QLabel(this);
    m_useCog = new QCheckBox(QStringLiteral("Use GPS Course over Ground as Heading"), this);
    connect(m_useCog, &QCheckBox::toggled, this, &HeadingCalibration::toggleUseCOG);
    m_correction = new QPushButton(QStringLiteral("Compass Correction"), this);
    connect(m_correction, &QPushButton::clicked, this, &HeadingCalibration::openCalibration);
    auto *help = new QLabel(QString::fromLatin1(helpText), this);
    help->setWordWrap(true);

    m_sensor = new SensorConfigComboBox2(HeadingConfig, QStringLiteral("sensor"), this);
    connect(m_sensor, &SensorConfigComboBox2::sensorChanged, this, &HeadingCalibration::refreshOffsets);
    // This runs before valueChanged is connected, so showing the stored variation does not write
    // it back.
    refreshOffsets(m_sensor->sensorId());
    connect(m_variation, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &HeadingCalibration::updateVariation);

    // Unlike the GPS page, these lines are polled at PollMs (200 ms).
    m_live = new LiveLines(this, liveValues, PollMs);
    connect(m_live->client(), &smallDataClient::ServerValue, this, &HeadingCalibration::readData);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(sensorLabel, 0, 0, 1, 3);
    grid->addWidget(m_sensor, 1, 0, 1, 2);
    grid->setRowMinimumHeight(3, 20);
    grid->addWidget(variationLabel, 8, 0);
    grid->addWidget(m_variation, 8, 1);
    grid->addWidget(m_eastWest, 8, 2);
    grid->setRowMinimumHeight(9, 15);
    grid->addWidget(m_useCog, 10, 0, 1, 3);
    grid->setRowMinimumHeight(11, 10);
    grid->addWidget(help, 12, 0, 1, 3);
    grid->setRowMinimumHeight(13, 20);
    // The button shares row 13, the gap row under the help text, in the right-hand column.
    grid->addWidget(m_correction, 13, 2);
    for (int i = 0; i < liveValues.size(); ++i)
        grid->addWidget(m_live->label(liveValues.at(i).dataId), FirstLiveRow + i, 0, 1, 3);
    // rowCount() is one past the last used row, so the spacer always sits below the last live
    // line.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), grid->rowCount(), 0, 1, 2);
    grid->setColumnMinimumWidth(7, 10);
}

void HeadingCalibration::readData(Response res)
{
    m_live->show(res);
}

void HeadingCalibration::refreshOffsets(int sensor)
{
    // Without the stored settings the editors stay disabled: their defaults
    // would be written over the boat's on the first step.
    bool read = false;
    const QVariantMap config = PageReads::config(HeadingConfig, &read);
    // A stored value that is not finite becomes 0. Otherwise it is clamped to ±180 and rounded to
    // one decimal. Examples: 200.37 becomes 180.0; -3.46 becomes round(-34.6) = -35, then -3.5.
    double variation = config.value(QStringLiteral("variation")).toDouble();
    if (!std::isfinite(variation))
        variation = 0.0;
    variation = std::round(qBound(-180.0, variation, 180.0) * 10.0) / 10.0;
    const bool useCog = config.value(QStringLiteral("use_cog")).toBool();
    PageReads::showSetting(m_variation, read, variation);
    PageReads::showSetting(m_useCog, read, useCog);
    // The box stays locked while COG replaces heading, or when there is no sensor to pick.
    m_sensor->setEnabled(!useCog && m_sensor->hasSensors());
    // The button is hidden for sensor 0 or while use_cog is on. openCalibration still checks for
    // an id of at least 1 itself.
    m_correction->setVisible(sensor != 0 && !useCog);
    // The East/West text appears only for a value actually read. Otherwise it is cleared rather
    // than showing East for the default 0.
    if (read)
        showEastWest(variation);
    else
        m_eastWest->clear();
}

// With keyboard tracking off, this runs on each step or committed edit. The label is updated from
// the same value.
void HeadingCalibration::updateVariation(double value)
{
    ServerInterface::writeConfigSetting(HeadingConfig, "variation", value);
    showEastWest(value);
}

void HeadingCalibration::toggleUseCOG(bool enabled)
{
    // After writing, the stored configuration is reread, so the sensor box and correction button
    // follow the new use_cog.
    ServerInterface::writeConfigSetting(HeadingConfig, "use_cog", enabled);
    refreshOffsets(m_sensor->sensorId());
}

void HeadingCalibration::openCalibration()
{
    const int sensor = m_sensor->sensorId();
    // With no sensor chosen, nothing opens.
    if (sensor < 1)
        return;
    openPointTablePage(QStringLiteral("calibration/PointTableCompass.qml"),
                       {{QStringLiteral("rawID"), DeviationRawId},
                        {QStringLiteral("sensorID"), sensor},
                        {QStringLiteral("sensorName"), m_sensor->currentText()}});
}

void HeadingCalibration::showEastWest(double variation)
{
    // Negative values read as West; zero and positive as East. So -2.5 shows West and 0 shows
    // East.
    m_eastWest->setText(variation < 0 ? QStringLiteral("West") : QStringLiteral("East"));
}
