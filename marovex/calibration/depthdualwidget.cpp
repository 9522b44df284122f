/*
 * The port-starboard depth panel has a port and a starboard sensor choice on config 6. Each sensor
 * has a mounting offset kept as a correction of that sensor's raw depth value, and the panel also
 * holds the draft and alarm settings of config 6. Refresh slots read server values into the
 * editors, and change slots write each edit at once.
 */
#include "depthdualwidget.h"

#include "pagereads.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

namespace {

const int DepthConfig = 6;
const int DepthRaw = 38;

} // namespace

DepthDualWidget::DepthDualWidget(QWidget *parent)
    : QWidget(parent)
    , m_portOffset(PageReads::newDoubleSpinBox(this, 0, 20, 0.01, 2, "portOffset"))
    , m_starboardOffset(PageReads::newDoubleSpinBox(this, 0, 20, 0.01, 2, "starboardOffset"))
    , m_draft(PageReads::newDoubleSpinBox(this, 0, 100, 0.1, 2, "draft"))
    , m_alarm(PageReads::newDoubleSpinBox(this, 0, 100, 0.1, 2, "alarm"))
{
    m_port = new SensorConfigComboBox2(DepthConfig, QStringLiteral("port"), this);
    m_port->setObjectName(QStringLiteral("portSensor"));
    m_starboard = new SensorConfigComboBox2(DepthConfig, QStringLiteral("starboard"), this);
    m_starboard->setObjectName(QStringLiteral("starboardSensor"));
    // An offset belongs to one sensor, so choosing another sensor re-reads the offset for the new
    // one.
    connect(m_port, &SensorConfigComboBox2::sensorChanged, this, &DepthDualWidget::refreshPortOffset);
    connect(m_starboard, &SensorConfigComboBox2::sensorChanged, this, &DepthDualWidget::refreshSBoardOffset);
    // The first reads run before the valueChanged connections below, so showing them cannot reach
    // the write slots.
    refreshSBoardOffset();
    refreshPortOffset();
    refreshDraft();
    connect(m_portOffset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &DepthDualWidget::updatePortOffset);
    connect(m_starboardOffset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &DepthDualWidget::updateSBoardOffset);
    connect(m_draft, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DepthDualWidget::writeDraft);
    connect(m_alarm, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DepthDualWidget::writeAlarm);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 5, 40, 0);
    grid->addWidget(new QLabel(QStringLiteral("Port Sensor"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Starboard Sensor"), this), 0, 2, 1, 2);
    grid->addWidget(m_port, 1, 0);
    grid->addWidget(m_starboard, 1, 2);
    grid->setRowMinimumHeight(2, 20);
    grid->addWidget(new QLabel(QStringLiteral("Port Mounting Offset (m)"), this), 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Starboard Mounting Offset (m)"), this), 3, 2, 1, 2);
    grid->addWidget(m_portOffset, 4, 0);
    grid->addWidget(m_starboardOffset, 4, 2);
    grid->setRowMinimumHeight(5, 30);
    grid->addWidget(new QLabel(QStringLiteral("Draft (m)"), this), 6, 0);
    grid->addWidget(m_draft, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("Alarm below Watter depth (m)"), this), 7, 0);
    grid->addWidget(m_alarm, 7, 1);
}

void DepthDualWidget::updatePortOffset(double value)
{
    // Writes the offset for whichever port sensor is chosen now, with a fixed 1.0 as the third
    // argument; only the offset comes from the editor.
    ServerInterface::writeSensorCorrection(m_port->sensorId(), DepthRaw, 1.0, value);
}

void DepthDualWidget::updateSBoardOffset(double value)
{
    ServerInterface::writeSensorCorrection(m_starboard->sensorId(), DepthRaw, 1.0, value);
}

void DepthDualWidget::writeDraft(double value)
{
    // The same "draft" and "alarm" keys of config 6 are written by the single-sensor panel, so
    // both panels edit one value.
    ServerInterface::writeConfigSetting(DepthConfig, "draft", value);
}

void DepthDualWidget::writeAlarm(double value)
{
    ServerInterface::writeConfigSetting(DepthConfig, "alarm", value);
}

void DepthDualWidget::refreshDraft()
{
    // Reads both settings of config 6 in one call; DepthCalibration calls this on every panel
    // switch, so edits made on the other panel show here.
    PageReads::showConfig(DepthConfig, {{m_draft, "draft"}, {m_alarm, "alarm"}});
}

void DepthDualWidget::refreshPortOffset()
{
    // Reads the correction of the sensor chosen at the time of the call.
    PageReads::showCorrectionOffset(m_portOffset, m_port->sensorId(), DepthRaw);
}

void DepthDualWidget::refreshSBoardOffset()
{
    PageReads::showCorrectionOffset(m_starboardOffset, m_starboard->sensorId(), DepthRaw);
}
