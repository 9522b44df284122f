/*
 * Builds the panel of one boatspeed sensor and ties its parts to the server. Choosing a sensor
 * fires sensorChanged into refreshFactors, which shows that sensor's stored factor, records
 * whether it was read and points the raw-data reader at the sensor. Edits of the factor are
 * written through updateFactor only when the factor was read. Raw values from the reader arrive in
 * newValueReceived and are shown with the factor applied. The buttons push the factor run and the
 * 3-D correction page.
 */
#include "singlewidget.h"

#include "boatspeedsettings.h"
#include "bsfactor.h"
#include "globalstate.h"
#include "menumanager.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "unit.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace BoatspeedSettings;

SingleWidget::SingleWidget(const QVariantMap &config, rawDataClient *client, QWidget *parent)
    : QWidget(parent)
{
    m_reader = new rawDataReader(client);
    connect(m_reader, qOverload<double>(&rawDataReader::newValue), this, &SingleWidget::newValueReceived);
    auto *sensorLabel = new QLabel(QStringLiteral("Boatspeed Sensor"), this);
    auto *factorLabel = new QLabel(QStringLiteral("Boatspeed Sensor Factor"), this);
    m_factor = makeFactorEditor(this, QStringLiteral("factor"));
    m_reading = new QLabel(this);
    m_reading->setObjectName(QStringLiteral("reading"));
    m_reading->setStyleSheet(QStringLiteral("QWidget {font:15px}"));
    m_run = new QPushButton(QStringLiteral("Calibration Run"), this);
    m_run->setObjectName(QStringLiteral("calibrationRun"));
    connect(m_run, &QPushButton::clicked, this, &SingleWidget::FCorr);
    m_correction = new QPushButton(QStringLiteral("3D Correction"), this);
    m_correction->setObjectName(QStringLiteral("correction3D"));
    connect(m_correction, &QPushButton::clicked, this, &SingleWidget::HCorr);
    m_enable3D = new QCheckBox(QStringLiteral("Enable 3D Correction"), this);
    m_enable3D->setObjectName(QStringLiteral("enable3D"));
    // Set before toggled is connected, so showing the stored flag writes nothing back. A missing
    // key shows the box unchecked.
    m_enable3D->setChecked(config.value(QStringLiteral("3d_calibration"), false).toBool());
    connect(m_enable3D, &QCheckBox::toggled, this, &SingleWidget::toggle3D);
    // Without this feature both 3-D controls are hidden, though the check box is still set from
    // the configuration.
    if (!GlobalState::instance()->supportsFeature(QStringLiteral("3d-boatspeed-correction"))) {
        m_correction->hide();
        m_enable3D->hide();
    }
    m_sensor = new SensorConfigComboBox2(ConfigId, QStringLiteral("sensor"), this);
    m_sensor->setObjectName(QStringLiteral("sensor"));
    connect(m_sensor, &SensorConfigComboBox2::sensorChanged, this, &SingleWidget::refreshFactors);
    // The first display of the factor happens before valueChanged is connected, so it never
    // reaches updateFactor.
    refreshFactors();
    connect(m_factor, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &SingleWidget::updateFactor);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 20, 10, 10);
    grid->addWidget(sensorLabel, 0, 0);
    grid->addWidget(m_sensor, 0, 1);
    grid->addWidget(m_reading, 0, 2);
    grid->setRowMinimumHeight(2, 30);
    grid->addWidget(factorLabel, 3, 0);
    grid->addWidget(m_factor, 3, 1);
    grid->addWidget(m_run, 3, 2);
    grid->setRowMinimumHeight(7, 30);
    grid->addWidget(m_enable3D, 8, 0);
    grid->addWidget(m_correction, 8, 1);
    grid->setRowMinimumHeight(9, 30);
}

void SingleWidget::HCorr()
{
    MenuManager::instance()->pushPage(QStringLiteral("calibration/BS3DCalib.qml"));
}

void SingleWidget::FCorr()
{
    const int sensor = m_sensor->sensorId();
    // No run is started without a chosen sensor, which matches refreshFactors disabling the run
    // button.
    if (sensor < 1)
        return;
    MenuManager *menu = MenuManager::instance();
    menu->pushPage(new BSFactor(sensor, menu->pageStack()), QString());
}

void SingleWidget::refreshFactors()
{
    const int sensor = m_sensor->sensorId();
    m_factorRead = showFactor(m_factor, sensor, "SingleWidget");
    m_run->setEnabled(sensor > 0);
    // Without the stored factor the reading "with sensor factor" would be wrong.
    m_reader->setSource(m_factorRead ? sensor : 0, RawBoatspeed);
    m_reading->clear();
}

void SingleWidget::updateFactor(double value)
{
    // A factor that was not read is a preset, so edits to it are not written over the stored
    // value.
    if (m_factorRead)
        writeFactor(m_sensor->sensorId(), value);
}

void SingleWidget::toggle3D(bool enabled)
{
    ServerInterface::writeConfigSetting(ConfigId, "3d_calibration", enabled);
}

void SingleWidget::newValueReceived(double val)
{
    // Example: a raw 5.00 with a factor of 1.04 shows "with sensor factor: 5.20kn", both to two
    // decimals. The factor is the editor's current value.
    const double raw = convertUnit(val, 12);
    m_reading->setText(QStringLiteral(" Raw boatspeed: %1kn\n with sensor factor: %2kn")
                           .arg(QString::number(raw, 'f', 2), QString::number(m_factor->value() * raw, 'f', 2)));
}
