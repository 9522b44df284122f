/*
 * The single or aft depth panel, laid out in two mirrored columns: the main sensor on config 6 and
 * the aft sensor on config 1353. Each has a mounting offset kept as a correction of the sensor's
 * raw depth value, plus two settings of its config. Choosing a sensor runs its column's refresh
 * slot, which re-reads the offset for that sensor and the column's settings. Each editor writes
 * its own value at once.
 */
#include "depthsinglewidget.h"

#include "pagereads.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {

const int DepthConfig = 6;
const int AftDepthConfig = 1353;
const int DepthRaw = 38;

} // namespace

DepthSingleWidget::DepthSingleWidget(QWidget *parent)
    : QWidget(parent)
    , m_offset(PageReads::newDoubleSpinBox(this, 0, 20, 0.01, 2, "offset"))
    , m_draft(PageReads::newDoubleSpinBox(this, 0, 100, 0.1, 2, "draft"))
    , m_alarm(PageReads::newDoubleSpinBox(this, 0, 100, 0.1, 2, "alarm"))
    , m_aftOffset(PageReads::newDoubleSpinBox(this, 0, 10, 0.01, 2, "aftOffset"))
    , m_rudderDraft(PageReads::newDoubleSpinBox(this, 0, 30, 0.2, 2, "rudderDraft"))
    , m_aftAlarm(PageReads::newDoubleSpinBox(this, 0, 30, 0.2, 2, "aftAlarm"))
{
    auto *offsetLabel = new QLabel(QStringLiteral("Mounting Offset (m)"), this);
    offsetLabel->setWordWrap(true);
    // Both sensor choices use the key "sensor" but on different configs, so they store separate
    // sensors.
    m_sensor = new SensorConfigComboBox2(DepthConfig, QStringLiteral("sensor"), this);
    m_sensor->setObjectName(QStringLiteral("sensor"));
    // Read before the valueChanged connections, so the loaded values are not written back;
    // refreshAftOffset below keeps the same order.
    refreshOffset();
    connect(m_sensor, &SensorConfigComboBox2::sensorChanged, this, &DepthSingleWidget::refreshOffset);
    connect(m_offset, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DepthSingleWidget::updateOffset);
    connect(m_draft, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DepthSingleWidget::writeDraft);
    connect(m_alarm, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DepthSingleWidget::writeAlarm);

    m_aftSensor = new SensorConfigComboBox2(AftDepthConfig, QStringLiteral("sensor"), this);
    m_aftSensor->setObjectName(QStringLiteral("aftSensor"));
    refreshAftOffset();
    connect(m_aftSensor, &SensorConfigComboBox2::sensorChanged, this, &DepthSingleWidget::refreshAftOffset);
    connect(m_aftOffset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &DepthSingleWidget::updateAftOffset);
    connect(m_rudderDraft, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &DepthSingleWidget::writeRudderDraft);
    connect(m_aftAlarm, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &DepthSingleWidget::writeRudderAlarm);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 0, 40, 0);
    grid->setSpacing(4);
    const QList<QWidget *> left = {new QLabel(QStringLiteral("Depth Sensor"), this),
                                   m_sensor,
                                   offsetLabel,
                                   m_offset,
                                   new QLabel(QStringLiteral("Draft (m)"), this),
                                   m_draft,
                                   new QLabel(QStringLiteral("Alarm below Water depth (m)"), this),
                                   m_alarm};
    const QList<QWidget *> right = {new QLabel(QStringLiteral("Aft Depth Sensor"), this),
                                    m_aftSensor,
                                    new QLabel(QStringLiteral("Aft Sensor Offset (m)"), this),
                                    m_aftOffset,
                                    new QLabel(QStringLiteral("Rudder Draft (m)"), this),
                                    m_rudderDraft,
                                    new QLabel(QStringLiteral("Alarm below Aft depth (m)"), this),
                                    m_aftAlarm};
    // left and right hold eight widgets each, label above editor, so right.at(row) stays in range
    // and each editor sits under its label.
    for (int row = 0; row < left.size(); ++row) {
        grid->addWidget(left.at(row), row, 0);
        grid->addWidget(right.at(row), row, 2);
    }
    grid->addItem(new QSpacerItem(0, 20), 0, 1, 1, 3);
}

void DepthSingleWidget::updateOffset(double value)
{
    // The offset goes to the sensor chosen when the edit is made; a fixed 1.0 fills the third
    // argument.
    ServerInterface::writeSensorCorrection(m_sensor->sensorId(), DepthRaw, 1.0, value);
}

void DepthSingleWidget::writeDraft(double value)
{
    // Config 6's "draft" and "alarm" are also edited on the port-starboard panel.
    ServerInterface::writeConfigSetting(DepthConfig, "draft", value);
}

void DepthSingleWidget::writeAlarm(double value)
{
    ServerInterface::writeConfigSetting(DepthConfig, "alarm", value);
}

void DepthSingleWidget::writeRudderDraft(double value)
{
    // Must match the "rudder_draft" key that refreshAftOffset reads, or the shown value would not
    // be the written one.
    ServerInterface::writeConfigSetting(AftDepthConfig, "rudder_draft", value);
}

void DepthSingleWidget::writeRudderAlarm(double value)
{
    // Same key "alarm" as writeAlarm, but on the aft config, so the two alarms stay separate.
    ServerInterface::writeConfigSetting(AftDepthConfig, "alarm", value);
}

void DepthSingleWidget::updateAftOffset(double value)
{
    ServerInterface::writeSensorCorrection(m_aftSensor->sensorId(), DepthRaw, 1.0, value);
}

void DepthSingleWidget::refreshOffset()
{
    PageReads::showCorrectionOffset(m_offset, m_sensor->sensorId(), DepthRaw);
    // Reloading draft and alarm here also picks up values changed on the port-starboard panel,
    // since DepthCalibration runs this on every panel switch.
    PageReads::showConfig(DepthConfig, {{m_draft, "draft"}, {m_alarm, "alarm"}});
}

void DepthSingleWidget::refreshAftOffset()
{
    PageReads::showCorrectionOffset(m_aftOffset, m_aftSensor->sensorId(), DepthRaw);
    PageReads::showConfig(AftDepthConfig, {{m_rudderDraft, "rudder_draft"}, {m_aftAlarm, "alarm"}});
}
